// The real message box, over a given parent window.
#pragma once

#include <string>

#include "platform/core/msgbox.h"

class QWidget;

// AppMessageBox modal over parent (null: the active window). A handler set by
// SetMessageBoxHandler answers instead, as for every other box.
int AppMessageBox(const std::string& text, unsigned type, QWidget* parent);
int AppMessageBox(unsigned stringId, unsigned type, QWidget* parent);
