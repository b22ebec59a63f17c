// The frame of every document window.
#include "ui/frame/childframe.h"

#include <QAction>
#include <QCloseEvent>
#include <algorithm>
#include <QMdiArea>

#include "app/doc/velmoradoc.h"
#include "platform/core/placement.h"

// Ties an MDI child window to its document: the caption combines both titles, and canClose can
// veto a close. Move and resize events record the geometry while the window is neither maximized
// nor minimized, and NormalRect returns that record in the other states. When the document goes
// first, DetachAndDestroy cuts the link before the frame is deleted.
std::function<void(CChildFrame*)> CChildFrame::onDestroyed;

CChildFrame::CChildFrame(CVelmoraDoc* d, const QString& title) : doc(d), ownTitle(title)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // Each frame's own Close carries Ctrl+F4 in the main window: with two frames the key would
    // be ambiguous and do nothing. The main frame's key closes the active one; the menu still
    // shows the key.
    for (QAction* a : actions())
        if (a->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_F4)) {
            a->setShortcuts({});
            a->setText(a->text() + "\tCtrl+F4");
        }
    OnUpdateFrameTitle();
}

CChildFrame::~CChildFrame()
{
    if (onDestroyed)
        onDestroyed(this);
}

void CChildFrame::SetFrameTitle(const QString& title)
{
    ownTitle = title;
    OnUpdateFrameTitle();
}

void CChildFrame::OnUpdateFrameTitle()
{
    if (doc)
        setWindowTitle(QString::fromStdString(doc->GetTitle()) + " - " + ownTitle);
    else
        setWindowTitle(ownTitle);
}

void CChildFrame::DetachAndDestroy()
{
    doc = nullptr;
    // With the function cleared, a later close no longer asks on behalf of the departed document.
    canClose = nullptr;
    hide();
    if (QMdiArea* area = mdiArea())
        area->removeSubWindow(this);
    deleteLater();
}

QRect CChildFrame::NormalRect() const
{
    return (isMaximized() || isMinimized()) && normalRect.isValid() ? normalRect : geometry();
}

void CChildFrame::closeEvent(QCloseEvent* e)
{
    // A copy: answering may close the document, which makes the frame forget its function.
    const std::function<bool(CChildFrame*)> ask = canClose;
    if (ask && !ask(this)) {
        e->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(e);
}

void CChildFrame::moveEvent(QMoveEvent* e)
{
    QMdiSubWindow::moveEvent(e);
    if (!isMaximized() && !isMinimized())
        normalRect = geometry();
}

void CChildFrame::resizeEvent(QResizeEvent* e)
{
    QMdiSubWindow::resizeEvent(e);
    if (!isMaximized() && !isMinimized())
        normalRect = geometry();
}

QRect CChildFrame::DefaultRect(QMdiArea* area, QSize size)
{
    QRect r(QPoint(0, 0), size);
    if (!area)
        return r;
    const QRect client = area->viewport()->rect();
    // Three windows in the list give an offset of 48. The offset wraps at a quarter of the client
    // size: in a client 800 wide, ten windows give 216 % 200 = 16.
    const int step = 24 * std::max(0, static_cast<int>(area->subWindowList().size()) - 1);
    r.moveTo(step % std::max(1, client.width() / 4), step % std::max(1, client.height() / 4));
    WindowPlacement clamped;
    if (client.width() >= 200 && client.height() >= 150 &&
        ClampPlacement(WindowPlacement::FromRect(r), client, clamped))
        r = clamped.Rect();
    return r;
}
