// The keyboard's Caps Lock, Num Lock and Scroll Lock states for the status bar's indicators.
#pragma once

struct LockState {
    bool caps = false;
    bool num = false;
    bool scroll = false;
};

// All off where the window system cannot tell (the offscreen platform).
LockState ReadLockState();
