// The frame of dialogs and message boxes: a caption with its close button and system menu, and
// no minimise or maximise buttons, whatever the window manager would give by default.
#pragma once

#include <Qt>

class QWidget;

// The flags a dialog window takes: flags without the minimise and maximise buttons, with the
// title, system menu and close button asked for explicitly.
Qt::WindowFlags DialogFrameFlags(Qt::WindowFlags flags);
// Every dialog window of the application takes those flags when it is shown.
void InstallDialogFrames();
// The width that shows a dialog's whole title in its caption, besides the frame's buttons.
int TitleFitWidth(const QWidget* dialog);
