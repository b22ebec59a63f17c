// The tab control of a graph window: one tab per page, the Run Model toolbar, the mode
// toolbar and the text area with the run statistics or the readout.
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

    // A new window's tab with one default page, or a copy of every page of source.
    COutputTab(COutputFrame* frame, const COutputTab* source);
    ~COutputTab() override;

    int PageCount() const { return static_cast<int>(pages.size()); }
    CGraphPageWnd* GetPage(int index) const;
    CGraphPageWnd* GetOrAddPage(int index);
    CGraphPageWnd* CurrentPage() const { return current; }
    int CurrentIndex() const;
    void SelectPage(int index);
    QTabBar* Bar() const { return bar; }
    QAction* Action(int id) const;
    ToolBarEx* ModeBar() const { return bar2; }
    QWidget* TextArea() const { return text; }

    // The command of a button (as a click with the toolbar's key flags); false when not ours.
    bool OnCommand(int id, Qt::KeyboardModifiers flags = Qt::NoModifier);

    // The document runs (or stopped); sameKey: this window shows the running process.
    void UpdateRunState(bool running, bool sameKey);
    void UpdateLockButton();
    void UpdateOverlayButton();
    void UpdateOscilloscopeButton();
    void UpdateFftButton();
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
    CGraphPageWnd* AddPage(const CGraphPageWnd* copyOf);
    void DeletePage();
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
    bool running = false;
};

// The toolbar images: 17 mode images of 12 x 12, the Run Model image of 24 x 12.
QIcon GraphToolbarImage(int index);
QIcon RunModelImage();
