// The tab control of a graph window: one tab and one page widget per page of the window, the
// Run Model toolbar, the mode toolbar and the text area with the run statistics or the readout.
#pragma once

#include <QAction>
#include <QTabBar>
#include <QWidget>
#include <map>
#include <string>
#include <vector>

class COutputFrame;
class CGraphPageWnd;
class ToolBarEx;

class COutputTab : public QWidget {
    Q_OBJECT
public:
    // The mode buttons in toolbar order (ORDER GraphButtons).
    static const int Buttons[17];

    // The tab of frame's window: a widget and a tab for every page, the window's current page
    // shown.
    explicit COutputTab(COutputFrame* frame);
    ~COutputTab() override;

    int PageCount() const { return static_cast<int>(pages.size()); }
    CGraphPageWnd* GetPage(int index) const;
    CGraphPageWnd* CurrentPage() const { return current; }
    int CurrentIndex() const;
    // The window's page becomes current.
    void SelectPage(int index);
    // The window's pages: added at the end, removed, made current.
    void PageAdded(int index);
    void PageRemoved(int index);
    void PageSelected(int index);
    QTabBar* Bar() const { return bar; }
    QAction* Action(int id) const;
    ToolBarEx* ModeBar() const { return bar2; }
    QWidget* TextArea() const { return text; }

    // The command of a button (as a click with the toolbar's key flags); false when not ours.
    bool OnCommand(int id, Qt::KeyboardModifiers flags = Qt::NoModifier);

    // Every button from the window's state: Run Model, Lock, Overlay, FFT, Oscilloscope.
    void UpdateButtons();
    void UpdateOscilloscopeButton();
    void UpdateZoomOutButton();
    void UpdateInitialButtons();
    void UpdateRunText();
    const std::string& RunText() const { return runText; }
    // Check states from the current page; graph-only buttons by its table mode.
    void UpdateChecks();

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void LayoutChildren();
    void PaintText(QWidget* w);
    void DataPoints(bool ctrl);

    COutputFrame* frame;
    QTabBar* bar;
    ToolBarEx* bar1;
    ToolBarEx* bar2;
    QWidget* text;
    std::vector<CGraphPageWnd*> pages;
    CGraphPageWnd* current = nullptr;
    std::map<int, QAction*> actions;
    std::string runText;
    int textWidth = 0;
};

// The toolbar images: 17 mode images of 12 x 12, the Run Model image of 24 x 12.
QIcon GraphToolbarImage(int index);
QIcon RunModelImage();
