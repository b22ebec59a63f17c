// Small widget helpers.
#include "platform/widgets.h"

#include <QFont>
#include <QFontMetrics>
#include <QWidget>
#include <atomic>

// Measures fonts, registers fallback font families and passes status texts on. SetStatusText calls
// the handler last stored by SetStatusTextHandler, and does nothing while there is none.
int GetFontHeight(const QWidget* w)
{
    if (!w)
        return 0;
    return QFontMetrics(w->font(), const_cast<QWidget*>(w)).height();
}

void InstallFontSubstitutions()
{
    QFont::insertSubstitution("Arial", "Liberation Sans");
    QFont::insertSubstitution("Courier", "Liberation Mono");
    QFont::insertSubstitution("Courier New", "Liberation Mono");
    QFont::insertSubstitution("Times New Roman", "Liberation Serif");
    QFont::insertSubstitution("MS Sans Serif", "Sans Serif");
}

namespace {
std::atomic<void (*)(const char*, bool)> statusHandler{nullptr};
}

void SetStatusText(const char* text, bool updateNow)
{
    // Loaded once, so the null test and the call use the same pointer even if another thread
    // changes the handler in between.
    if (auto h = statusHandler.load())
        h(text, updateNow);
}

void SetStatusTextHandler(void (*handler)(const char*, bool)) { statusHandler.store(handler); }
