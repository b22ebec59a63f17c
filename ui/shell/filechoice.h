// The file dialogs that choose a model file to open or to save as.
#pragma once

#include <string>

class QWidget;

// Empty when the user cancels. A name typed without an extension gets ".vlx" when saving.
std::string ChooseModelFile(QWidget* parent, bool save, const std::string& suggestion);
