// The frame of every document window: its caption is the document's title and its own.
#pragma once

#include <QMdiSubWindow>
#include <functional>

#include "ui/frame/cmdtarget.h"

class CVelmoraDoc;
class QMdiArea;

class CChildFrame : public QMdiSubWindow, public CCmdTarget {
    Q_OBJECT
public:
    CChildFrame(CVelmoraDoc* doc, const QString& ownTitle);
    ~CChildFrame() override;

    CVelmoraDoc* GetDocument() const { return doc; }
    // The document is going: the frame forgets it, hides and deletes itself later (it may be
    // inside its own close handling).
    void DetachAndDestroy();
    const QString& OwnTitle() const { return ownTitle; }
    // Sets the own title and refreshes the caption.
    void SetFrameTitle(const QString& title);
    // Caption: the document's title, " - " and the own title (the own title alone without one).
    void OnUpdateFrameTitle();
    // The view's command target, consulted before the frame's own.
    virtual CCmdTarget* ViewTarget() { return nullptr; }
    // The frame's normal rectangle inside the MDI client.
    QRect NormalRect() const;
    // The place of a new child of area that has no stored one: cascaded after the children
    // already there, of the given size, kept inside the area's visible part when there is room.
    static QRect DefaultRect(QMdiArea* area, QSize size);

    // Asked before the frame closes; false keeps it open. Set by the document's windows.
    std::function<bool(CChildFrame*)> canClose;
    // Called once when the frame goes away (the application forgets help frames).
    static std::function<void(CChildFrame*)> onDestroyed;

    bool printPreview = false;

protected:
    // The document is going but the frame stays until its own window goes (Java windows).
    void ForgetDocument()
    {
        doc = nullptr;
        canClose = nullptr;
    }
    void closeEvent(QCloseEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    CVelmoraDoc* doc;
    QString ownTitle;
    QRect normalRect;
};
