// Small widget helpers: font heights and the faces that stand in for the program's fonts.
#pragma once

class QWidget;

// The text height of the font the widget uses, measured for the widget.
int GetFontHeight(const QWidget* w);

// Maps the program's faces to the installed ones: "Arial" to Liberation Sans, "Courier" and
// "Courier New" to Liberation Mono, "Times New Roman" to Liberation Serif, "MS Sans Serif" to
// the system's sans-serif face. Call once after the application object exists.
void InstallFontSubstitutions();

// The status bar's message: text, or the idle message when text is null; with updateNow the
// main window is redrawn at once. The main frame installs the handler; without one nothing
// happens.
void SetStatusText(const char* text, bool updateNow = false);
void SetStatusTextHandler(void (*handler)(const char* text, bool updateNow));
