// Java windows inside our frames: the view that hosts the Java client's X window, and the
// child frame around it (flowchart windows hand it the Edit and Flowchart commands).
#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>

#include "javabridge/jref.h"
#include "ui/frame/childframe.h"

class CVelmoraDoc;
class JavaFrame;

// A native child widget into which the Java frame's X window is reparented. The Java side can
// neither move nor size its window: its requests are answered with the view's geometry.
class JavaView : public QWidget {
public:
    JavaView(uint32_t javaWindow, QWidget* parent);
    ~JavaView() override;

    uint32_t JavaWindow() const { return javaWindow; }
    // The Java window's screen rectangle before it was adopted.
    const QRect& FormerRect() const { return formerRect; }
    // The Java window's title as its properties hold it.
    QString JavaTitle() const;
    // Asks the Java side to close its window (WM_DELETE_WINDOW).
    void RequestClose();
    // The keyboard focus to the Java window.
    void GiveFocus();
    // A synthetic configure notice with the view's root position (the frame moved).
    void SendPosition();
    // Maps or unmaps the Java window.
    void ShowJavaWindow(bool show);

    // The view hosting a Java window, or null.
    static JavaView* ForWindow(uint32_t window);
    // An X event of our connection; true when it belonged to a hosted window and was handled.
    static bool DispatchEvent(void* xcbEvent);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent*) override {}

private:
    void Fit();
    bool HandleEvent(void* event);

    uint32_t javaWindow;
    uint32_t hostWindow = 0;
    QRect formerRect;
    bool destroyed = false;
};

class JavaFrame : public CChildFrame {
    Q_OBJECT
public:
    // Hosts the Java window in a new frame of the document (null for none), placed at the Java
    // window's former rectangle; shown at once for a flowchart window (window not empty).
    static JavaFrame* Create(CVelmoraDoc* doc, uint32_t javaWindow, const JRef& window);
    ~JavaFrame() override;

    JavaView* GetJavaView() const { return view; }
    const JRef& WindowObject() const { return windowObject; }
    bool IsFlowchart() const { return bool(windowObject); }
    // setVisible of the flowchart window.
    void SetVisible(bool visible);
    // The Java window is gone: the frame goes too.
    void JavaWindowDestroyed();
    // The document is going: the frame waits for its Java window to go.
    void Detach();
    // The own title becomes "Flowchart" followed by the Java window's title.
    void TakeJavaTitle(const QString& javaTitle);

    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;

protected:
    void closeEvent(QCloseEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    JavaFrame(CVelmoraDoc* doc, const JRef& window);

    QPointer<JavaView> view;
    JRef windowObject;
    bool closeRequested = false;
};
