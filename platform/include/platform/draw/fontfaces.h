// The installed faces that stand in for the program's fonts.
#pragma once

// Maps the program's faces to the installed ones: "Arial" to Liberation Sans, "Courier" and
// "Courier New" to Liberation Mono, "Times New Roman" to Liberation Serif, "MS Sans Serif" to
// the system's sans-serif face. Call once after the application object exists.
void InstallFontSubstitutions();
