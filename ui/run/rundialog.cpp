// The run progress dialog.
#include "ui/run/rundialog.h"

#include <QApplication>
#include <QPointer>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "app/core/format.h"
#include "app/core/msgqueue.h"
#include "app/run/rundoc.h"
#include "app/core/thread.h"
#include "app/doc/velmoradoc.h"
#include "platform/core/strings.h"
#include "ui/frame/childframe.h"
#include "ui/frame/mainframe.h"

namespace {

// Shows the progress of a run and passes the user's Stop to the worker. InstallRunContext puts the
// worker and the single dialog into the shared run context; show resets the controls and starts
// the timer, and OnTimer then polls the progress fields until hide stops it. Stop only asks the
// worker to end and leaves the dialog open. RemoveRunContext empties the context before it deletes
// the dialog.
template <class W>
W* Control(W* w, int id)
{
    w->setObjectName(QString::number(id));
    return w;
}

}

RunDialog::RunDialog(QWidget* parent)
    : QDialog(parent),
      bar(Control(new QProgressBar(this), IDC_PROGRESS)),
      button(Control(new QPushButton("Stop", this), IDC_STOP)),
      counterText(Control(new QLabel("1", this), IDC_COUNTER)),
      statusText(Control(new QLabel(this), IDC_STATUS)),
      valueText(Control(new QLabel(this), IDC_VALUE))
{
    setModal(false);
    // Progress is counted in thousandths: a value of 250 fills a quarter of the bar.
    bar->setRange(0, 1000);
    bar->setTextVisible(false);
    bar->setMinimumWidth(200);
    counterText->setMinimumWidth(40);
    statusText->setMinimumWidth(160);
    valueText->setMinimumWidth(160);
    auto* grid = new QGridLayout(this);
    grid->addWidget(counterText, 0, 0);
    grid->addWidget(bar, 0, 1);
    grid->addWidget(statusText, 1, 0, 1, 2);
    grid->addWidget(valueText, 2, 0, 1, 2);
    grid->addWidget(button, 3, 1, Qt::AlignRight);
    statusText->hide();
    valueText->hide();
    connect(button, &QPushButton::clicked, this, [this] { Stop(); });
    timer.setInterval(100);
    connect(&timer, &QTimer::timeout, this, [this] { OnTimer(); });
}

RunDialog::~RunDialog()
{
    RunContext& ctx = AppRunContext();
    // The parent may delete the dialog while the context still points at it. The test leaves
    // another dialog's entry alone.
    if (ctx.dialog == this)
        ctx.dialog = nullptr;
}

void RunDialog::show(RunDocument* doc, bool solverMode)
{
    RunProgress::show(doc, solverMode);
    // The first run counts at once, before the worker has counted it.
    counterText->setText("1");
    button->setText("Stop");
    if (solverMode) {
        bar->hide();
        statusText->setText(QString());
        valueText->setText(QString());
        statusText->show();
        valueText->show();
    } else {
        bar->setValue(0);
        bar->show();
        statusText->hide();
        valueText->hide();
    }
    // Without a document only the fields and controls are reset: no timer, no caption, no window.
    if (!doc)
        return;
    timer.start();
    setWindowTitle(QString::fromStdString(FormatAppString1(IDS_RUNNING, doc->GetTitle())));
    Place(doc);
    QDialog::show();
}

void RunDialog::Place(RunDocument* doc)
{
    // The position is worked out once; later runs go straight to the move with the kept place.
    if (!placed) {
        // Over the window the run was started from: the document's active frame, else the
        // main window.
        QWidget* over = parentWidget();
        if (auto* main = qobject_cast<CMainFrame*>(over))
            if (CChildFrame* child = main->ActiveChild())
                if (child->GetDocument() && static_cast<RunDocument*>(child->GetDocument()) == doc)
                    over = child;
        // With no window to centre on, placed stays false and the next run tries again.
        if (!over)
            return;
        // The size must be settled before it is halved below. A 300 by 120 dialog over a centre at
        // (800, 500) gets its corner at (650, 440).
        adjustSize();
        place = over->mapToGlobal(over->rect().center()) - QPoint(width() / 2, height() / 2);
        placed = true;
    }
    move(place);
}

void RunDialog::moveEvent(QMoveEvent* e)
{
    QDialog::moveEvent(e);
    // Moves of the hidden dialog are ignored, so only a position it had on screen is remembered.
    if (isVisible())
        place = pos();   // where the user puts it, it comes back
}

void RunDialog::hide()
{
    QDialog::hide();
    timer.stop();
    RunProgress::hide();
}

void RunDialog::OnTimer()
{
    if (solver) {
        // The flag is cleared before the field is read, so a change flagged during the read is
        // shown at the next tick instead of being lost.
        if (statusChanged.exchange(false))
            statusText->setText(QString::fromUtf8(LoadAppString(static_cast<unsigned>(status.load()))));
        if (valueChanged.exchange(false))
            valueText->setText(QString::fromStdString(FormatNumber(value, 6)));
    } else if (Thread* t = AppRunContext().worker) {
        int p = 0;
        if (t->progress(p))
            bar->setValue(p);
    }
    button->setText(paused ? "Done" : "Stop");
    if (counterChanged.exchange(false)) {
        counterText->setText(QString::number(counter.load()));
        AppQueue().DispatchMessages();
    }
}

// QDialog::reject is not called, so Escape cannot hide the dialog while the worker is still
// finishing.
void RunDialog::reject() { Stop(); }

void RunDialog::Stop()
{
    // Also resumes a worker paused after a fit (Stop and Done are one button).
    if (Thread* t = AppRunContext().worker)
        t->stop();
}

namespace {
// The parent frame may delete the dialog first.
QPointer<RunDialog> theDialog;
}

void InstallRunContext(Thread* worker, QWidget* parent)
{
    RunContext& ctx = AppRunContext();
    ctx.worker = worker;
    // An existing dialog is kept, and parent then has no effect. The QPointer turns null when a
    // parent deletes the dialog, so a new one is made here.
    if (!theDialog)
        theDialog = new RunDialog(parent);
    ctx.dialog = theDialog;
    ctx.waitCursor = [](bool on) {
        // Qt stacks override cursors: each call with true needs its own call with false.
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
}

void RemoveRunContext()
{
    RunContext& ctx = AppRunContext();
    ctx.worker = nullptr;
    ctx.dialog = nullptr;
    ctx.running = nullptr;
    ctx.waitCursor = nullptr;
    delete theDialog.data();
}
