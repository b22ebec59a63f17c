// Small widget helpers: font heights and the faces that stand in for the program's fonts.
#pragma once

class QWidget;

// The text height of the font the widget uses, measured for the widget.
int GetFontHeight(const QWidget* w);

// Maps the program's faces to the installed ones: "Arial" to Liberation Sans, "Courier" and
// "Courier New" to Liberation Mono, "Times New Roman" to Liberation Serif, "MS Sans Serif" to
// the system's sans-serif face. Call once after the application object exists.
void InstallFontSubstitutions();
