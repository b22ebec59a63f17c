// The status bar's message, which the main frame shows through a handler it installs.
#pragma once

// The status bar's message: text, or the idle message when text is null; with updateNow the
// main window is redrawn at once. Without a handler nothing happens.
void SetStatusText(const char* text, bool updateNow = false);
void SetStatusTextHandler(void (*handler)(const char* text, bool updateNow));
