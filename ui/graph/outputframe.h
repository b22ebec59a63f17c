// A graph window's frame: an MDI child whose client is the tab control of its pages. It owns
// the window it shows (app/graph/graphwindow.h) and is that window's view.
#pragma once

#include <QRect>
#include <memory>
#include <string>

#include "app/doc/velmoradoc.h"
#include "app/graph/graphwindow.h"
#include "ui/frame/childframe.h"

class COutputFrame;
class COutputTab;
class CGraphPageWnd;
class QMdiArea;

// What a graph window's frame needs of the program around its document.
class COutputDocument {
public:
    virtual ~COutputDocument() = default;
    // The document of the child frame's caption, when there is one.
    virtual CVelmoraDoc* Document() { return nullptr; }
    // The worker thread has no job.
    virtual bool WorkerIdle() = 0;
    // The Run command posted to the main window (the initial-conditions tool).
    virtual void PostRunCommand() = 0;
    // Run Model of a time-plot window: the document's Run command.
    virtual void RunModel() = 0;
    // The area graph windows are made in; none makes top-level frames (tests).
    virtual QMdiArea* MdiArea() { return nullptr; }
};

class COutputFrame : public CChildFrame, public GraphWindowView {
    Q_OBJECT
public:
    // The frame of window (which it takes over) at rect (empty: default place); shown and
    // activated when asked.
    static COutputFrame* Create(COutputDocument* host, GraphWindow* window, const QRect& rect, bool show);
    ~COutputFrame() override;

    GraphWindow& Window() const { return *window; }
    COutputTab* Tab() const { return tab; }
    COutputDocument* Doc() const { return odoc; }
    CGraphPageWnd* CurrentPage() const;

    // The window's menu commands and its current page's (Copy, Save Window As, Print); the
    // tab's buttons never come this way.
    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;
    // The document goes before the frame: the window goes now, the frame hides and goes later.
    void DetachFromDocument();

    // GraphWindowView.
    void PageAdded(int index) override;
    void PageRemoved(int index) override;
    void PageSelected(int index) override;
    void RunsChanged() override;
    void StateChanged() override;
    void TitleChanged() override;
    void AxesChanged() override;
    void RepaintReadout() override;
    TagRect PlacementRect() const override;
    bool IsShown() const override { return isVisible(); }
    void ShowWindow() override;

private:
    COutputFrame(COutputDocument* host, GraphWindow* window);
    void Place(const QRect& rect);
    void ChooseVariables();

    COutputDocument* odoc;
    std::unique_ptr<GraphWindow> window;
    COutputTab* tab = nullptr;
};
