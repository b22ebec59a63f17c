// The worker's pause: a gate of a mutex and a condition variable that opens when resumed, and
// at once when a stop has been asked for, before or after the pause began.
#pragma once

#include <condition_variable>
#include <mutex>

class PauseGate {
public:
    // Blocks until Resume or RequestStop; returns at once when a stop was asked since the last
    // Reset, or a Resume came before the pause. Returns whether a stop was asked.
    bool Pause();
    // Opens the gate (or lets the next pause pass).
    void Resume();
    // Opens the gate for good, until Reset.
    void RequestStop();
    // A new job: no stop asked, no resume pending.
    void Reset();
    bool IsPaused() const;

private:
    mutable std::mutex lock;
    std::condition_variable cv;
    bool stop = false;
    bool resumed = false;
    bool paused = false;
};
