// The run progress dialog: one modeless dialog for the whole application, updated every 100
// milliseconds from the fields the worker writes. Controls carry their ids as object names.
#pragma once

#include <QDialog>
#include <QTimer>

#include "app/run/runprogress.h"

class QLabel;
class Thread;
class QProgressBar;
class QPushButton;

class RunDialog : public QDialog, public RunProgress {
public:
    // Control ids.
    enum { IDC_PROGRESS = 1021, IDC_STOP = 1022, IDC_COUNTER = 1023, IDC_STATUS = 1024, IDC_VALUE = 1025 };

    explicit RunDialog(QWidget* parent = nullptr);
    ~RunDialog() override;

    // Resets the fields and controls; for a document starts the timer, sets the caption
    // (IDS_RUNNING) and shows the dialog: the first time centred on the document's active
    // window, afterwards where it was last (the user may have moved it).
    void show(RunDocument* doc, bool solver) override;
    // Hides the dialog and stops the timer.
    void hide() override;
    // One tick: solver texts or the job's progress, then the run counter, which also executes
    // the queued messages so that the runs of a sequence appear while it goes on.
    void OnTimer();
    bool TimerRunning() const { return timer.isActive(); }

protected:
    // Escape and the close box ask Stop, as the button does.
    void reject() override;
    void moveEvent(QMoveEvent* e) override;

private:
    void Stop();
    void Place(RunDocument* doc);

    QProgressBar* bar;
    QPushButton* button;
    QLabel* counterText;
    QLabel* statusText;
    QLabel* valueText;
    QTimer timer;
    bool placed = false;
    QPoint place;   // the frame's top-left corner, kept between runs
};

// The program's run context: the worker, the one progress dialog (made hidden over parent) and
// the wait cursor. RemoveRunContext deletes the dialog and empties the context.
void InstallRunContext(Thread* worker, QWidget* parent);
void RemoveRunContext();
