// The one message box every part of the program calls. Tests replace its handler to record
// the texts and give answers; the widget library shows the real box.
#pragma once

#include <functional>
#include <string>

// Buttons, icons and answers, valued as the program's callers and stored tests expect.
enum : unsigned {
    MB_OK = 0x00,
    MB_OKCANCEL = 0x01,
    MB_ABORTRETRYIGNORE = 0x02,
    MB_YESNOCANCEL = 0x03,
    MB_YESNO = 0x04,
    MB_RETRYCANCEL = 0x05,
    MB_TYPEMASK = 0x0F,
    MB_ICONHAND = 0x10,
    MB_ICONSTOP = 0x10,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONWARNING = 0x30,
    MB_ICONASTERISK = 0x40,
    MB_ICONINFORMATION = 0x40,
    MB_ICONMASK = 0xF0,
    MB_DEFBUTTON2 = 0x100,
    MB_DEFBUTTON3 = 0x200,
    MB_TASKMODAL = 0x2000,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// Shows text with the buttons and icon of type, modal over the active window, titled with the
// application's name; returns the button pressed (IDCANCEL for Escape where there is a Cancel
// button). Without a window system the text goes to standard error and the answer is the
// box's cancelling one (Cancel, else No, else its only button).
int AppMessageBox(const std::string& text, unsigned type = MB_OK);
// The same with a string-table text.
int AppMessageBox(unsigned stringId, unsigned type = MB_OK);
// The same titled with caption instead of the application's name (libraries the program loads
// name themselves).
int AppMessageBox(const std::string& text, unsigned type, const std::string& caption);

// Replaces what AppMessageBox does (null restores the real box); returns the previous handler.
using MessageBoxHandler = std::function<int(const std::string& text, unsigned type)>;
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);
// The handler set by SetMessageBoxHandler, or null.
MessageBoxHandler CurrentMessageBoxHandler();

// The real box, installed by the widget library when it loads.
void SetMessageBoxShower(MessageBoxHandler shower);

// The title of every message box (default "Velmora"); while a box with a caption of its own
// is up, that caption on the thread that shows it.
void SetMessageBoxTitle(const std::string& title);
std::string MessageBoxTitle();
