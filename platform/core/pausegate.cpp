// The worker's pause gate.
#include "platform/core/pausegate.h"

// Blocks the caller until another thread calls Resume or RequestStop, and returns true for a stop.
// A Resume made beforehand lets the next Pause through; a stop lasts until Reset.
bool PauseGate::Pause()
{
    std::unique_lock<std::mutex> g(lock);
    paused = true;
    cv.wait(g, [this] { return stop || resumed; });
    paused = false;
    resumed = false;
    return stop;
}

void PauseGate::Resume()
{
    std::lock_guard<std::mutex> g(lock);
    resumed = true;
    cv.notify_all();
}

void PauseGate::RequestStop()
{
    std::lock_guard<std::mutex> g(lock);
    stop = true;
    cv.notify_all();
}

void PauseGate::Reset()
{
    std::lock_guard<std::mutex> g(lock);
    stop = false;
    resumed = false;
}

bool PauseGate::IsPaused() const
{
    std::lock_guard<std::mutex> g(lock);
    return paused;
}
