// Message boxes of the program: text, buttons and icon as type bits; the answer as an id.
#pragma once

#include <functional>
#include <string>

class QWidget;

enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_YESNOCANCEL = 0x3,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONINFORMATION = 0x40,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

int AppMessageBox(const std::string& text, unsigned type = MB_OK, QWidget* parent = nullptr);
using MessageBoxHandler = std::function<int(const std::string& text, unsigned type)>;
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);
