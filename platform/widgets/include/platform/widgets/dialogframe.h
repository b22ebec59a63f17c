// The frame of dialogs and message boxes.
#pragma once

class QWidget;

// The width that shows a dialog's whole title in its caption, beside the icon and the buttons
// a window manager puts there.
int TitleFitWidth(const QWidget* dialog);
