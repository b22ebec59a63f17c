// The message box's replaceable handler and the headless answer.
#include "platform/core/msgbox.h"

#include <cstdio>
#include <mutex>

#include "platform/core/strings.h"

namespace {

std::mutex lock;
MessageBoxHandler handler;
MessageBoxHandler shower;
std::string title = "Velmora";
// The caption of the box being shown on this thread, when it has its own.
thread_local const std::string* caption = nullptr;

// No window system: the text on standard error, the cancelling answer.
int Headless(const std::string& text, unsigned type)
{
    std::fprintf(stderr, "%s: %s\n", MessageBoxTitle().c_str(), text.c_str());
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL: return IDCANCEL;
    case MB_YESNO: return IDNO;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    default: return IDOK;
    }
}

}

int AppMessageBox(const std::string& text, unsigned type)
{
    MessageBoxHandler h;
    {
        std::lock_guard<std::mutex> g(lock);
        h = handler ? handler : shower;
    }
    return h ? h(text, type) : Headless(text, type);
}

int AppMessageBox(unsigned stringId, unsigned type) { return AppMessageBox(std::string(LoadAppString(stringId)), type); }

int AppMessageBox(const std::string& text, unsigned type, const std::string& own)
{
    const std::string* outer = caption;
    caption = &own;
    struct Restore {
        const std::string* outer;
        ~Restore() { caption = outer; }
    } restore{outer};
    return AppMessageBox(text, type);
}

// Returns the former handler so that a caller can put it back later; an empty one brings back the
// real box.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler h)
{
    std::lock_guard<std::mutex> g(lock);
    MessageBoxHandler previous = std::move(handler);
    handler = std::move(h);
    return previous;
}

MessageBoxHandler CurrentMessageBoxHandler()
{
    std::lock_guard<std::mutex> g(lock);
    return handler;
}

void SetMessageBoxShower(MessageBoxHandler s)
{
    std::lock_guard<std::mutex> g(lock);
    shower = std::move(s);
}

void SetMessageBoxTitle(const std::string& t)
{
    std::lock_guard<std::mutex> g(lock);
    title = t;
}

std::string MessageBoxTitle()
{
    if (caption)
        return *caption;
    std::lock_guard<std::mutex> g(lock);
    return title;
}
