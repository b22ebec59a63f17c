// The program's MDI frame window: menus, toolbar, status bar, child frames, Find and Replace.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <map>

#include "ui/frame/cmdtarget.h"

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTextEdit;
class QToolBar;
class CChildFrame;
class CVelmoraDoc;
#include "ui/frame/findreplace.h"

class CMainFrame : public QMainWindow, public CCmdTarget {
    Q_OBJECT
public:
    // The target that gets the commands no frame handles (the application).
    explicit CMainFrame(CCmdTarget* appTarget);
    ~CMainFrame() override;

    // Routes a command down the chain of the active child frame: its view, the frame, its
    // document's windows, this frame, the application. The first link whose update handler
    // claims the id owns it and alone executes it, and only while it is enabled. False when
    // nobody owns it or it is disabled.
    bool RouteCommand(int id);
    // The same down the chain of the given child frame (a button of that window), or of a
    // document's windows alone (its graph windows' Run).
    bool RouteCommandFor(CChildFrame* child, int id);
    bool RouteDocumentCommand(CVelmoraDoc* doc, int id);
    // The link that owns the command for the active child frame; null when none does.
    CCmdTarget* CommandOwner(int id);
    // Runs every command's update handler and applies the result to its action.
    void UpdateCommands();

    QAction* Action(int id) const;
    QMdiArea* MdiClient() const { return mdi; }
    CChildFrame* ActiveChild() const;
    QMenu* MethodMenu() const { return methodMenu; }
    QMenu* ExamplesMenu() const { return examplesMenu; }
    QMenu* HowDoIMenu() const { return howDoIMenu; }
    QToolBar* ToolBar() const { return toolBar; }
    QLabel* MessagePane() const { return message; }

    // Replaces a submenu's items by one per (id, text); an empty list leaves it alone.
    void FillMenu(QMenu* menu, const std::vector<std::pair<int, QString>>& items);
    // The recent-file items, most recent first (at most four).
    void SetRecentFiles(const QStringList& paths);
    // Adds a child frame to the MDI client.
    void AddChild(CChildFrame* frame);

    // Find and Replace over an editor (the equations view's Find, Replace and Find Next).
    void FindReplace(QTextEdit* editor, bool replace);
    void FindNext(QTextEdit* editor);
    CFindReplaceDialog* FindDialog() const { return findDialog; }
    const QString& FindText() const { return findText; }

    // The bars' state into and out of the settings ("Settings\ControlBar").
    QByteArray SaveBarState() const;
    void LoadBarState(const QByteArray& state);

    // Hooks the application sets: the close request, the dropped files.
    std::function<void()> onClose;
    std::function<void(const QString&)> onOpenFile;
    // The frame moved (slider bars go back to their places); the system's settings changed.
    std::function<void()> onMoved;
    // Activation passed from one document's frames to another's (before may be null).
    std::function<void(CVelmoraDoc* before, CVelmoraDoc* after)> onDocumentActivated;
    std::function<void()> onSettingChange;
    // The sound of a failed search; tests count it.
    static std::function<void()> beep;

    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;

    // The child windows' keys (Ctrl+F4, Ctrl+F6 and the like), which are no commands: a hosted
    // foreign window that has the keyboard passes them on.
    const QList<QAction*>& ChildKeyActions() const { return childKeys; }

    // Caps Lock, Num Lock, Scroll Lock indicators.
    QLabel* Indicator(int i) const { return indicators[i]; }

protected:
    void closeEvent(QCloseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    // The command targets for a child frame (or a document without one) in routing order;
    // returns their count.
    int CommandChain(CChildFrame* child, CVelmoraDoc* doc, CCmdTarget* (&chain)[5]);
    // The first link of the chain that claims ui.id, with ui filled by it; null when none does.
    static CCmdTarget* Owner(CCmdTarget* const* chain, int n, CCmdUI& ui);
    static bool Dispatch(CCmdTarget* const* chain, int n, int id);
    void CreateMenus();
    void CreateBars();
    void CreateChildKeys();
    QAction* MakeAction(int id, const QString& text);
    void UpdateTitle();
    void UpdateWindowMenu();
    void UpdateIndicators();
    // Searches once from the end of the selection; selects the match.
    bool SearchOnce();
    bool SelectionMatches();
    bool ReplaceSelection();
    void OnFindCommand(int what);

    CCmdTarget* app;
    QMdiArea* mdi;
    QToolBar* toolBar = nullptr;
    QLabel* message = nullptr;
    QLabel* indicators[3] = {};
    std::map<int, QAction*> actions;
    QMenu* fileMenu = nullptr;
    QMenu* windowMenu = nullptr;
    QMenu* methodMenu = nullptr;
    QMenu* examplesMenu = nullptr;
    QMenu* howDoIMenu = nullptr;
    QPointer<CChildFrame> lastActive;  // the frame activated last, for the slider bars
    QList<QAction*> windowItems;
    QList<QAction*> childKeys;
    QList<QAction*> recentItems;
    QAction* recentPlaceholder = nullptr;

    // Find and Replace: the open dialog, the editor it searches, the remembered texts.
    QPointer<CFindReplaceDialog> findDialog;
    QPointer<QTextEdit> target;
    bool findOnly = true;
    bool wholeWord = false;
    bool matchCase = false;
    QString findText;
    QString replaceText;
};
