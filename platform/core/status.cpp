// The status bar's message handler.
#include "platform/core/status.h"

#include <atomic>

namespace {
std::atomic<void (*)(const char*, bool)> statusHandler{nullptr};
}

void SetStatusText(const char* text, bool updateNow)
{
    if (auto h = statusHandler.load())
        h(text, updateNow);
}

void SetStatusTextHandler(void (*handler)(const char*, bool)) { statusHandler.store(handler); }
