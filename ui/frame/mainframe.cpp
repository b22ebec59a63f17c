// The program's MDI frame window: menus, toolbar, status bar, child frames, Find and Replace.
#include "ui/frame/mainframe.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDataStream>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include "app/doc/velmoradoc.h"
#include "ui/frame/childframe.h"
#include "ui/frame/findreplace.h"
#include "ui/frame/lockstate.h"
#include "ui/frame/menutable.h"
#include "ui/frame/toolbarimages.h"
#include "platform/core/strings.h"
#include "platform/core/text.h"
#include "platform/core/status.h"
#include "ui/resource.h"

// Ties menus, toolbar, keys and MDI children together through one command chain. A triggered
// action calls RouteCommand, which builds the chain from the active child and its document, asks
// the links in order which of them owns the id, and sends the command to that owner alone.
// UpdateCommands puts the same question to enable, check and rename the actions. The map of
// actions by command id serves menus, toolbar and shortcuts alike, so code that deletes an action
// must also take it out of the map. Closing, moving and dropped files are passed on to callbacks.
std::function<void()> CMainFrame::beep = [] { QApplication::beep(); };

namespace {

// The status text handler is a plain function without an object, so it finds the frame here.
// CreateBars sets the pointer and the destructor clears it.
CMainFrame* g_statusFrame = nullptr;

// The status bar's message pane; the idle message "Ready" when no text is given.
void ShowStatusText(const char* text, bool updateNow)
{
    if (!g_statusFrame)
        return;
    g_statusFrame->MessagePane()->setText(text ? FromWindows1252(text) : QString("Ready"));
    // Paints at once, for callers that will not return to the event loop soon.
    if (updateNow)
        g_statusFrame->repaint();
}

// Both ends of the id range are usable, hence the added one.
constexpr int kMaxRecent = ID_FILE_MRU_LAST - ID_FILE_MRU_FILE1 + 1;

}  // namespace

CMainFrame::CMainFrame(CCmdTarget* appTarget) : app(appTarget)
{
    setObjectName("MainFrame");
    setWindowTitle(LoadAppString(IDR_MAINFRAME));
    mdi = new QMdiArea;
    mdi->setObjectName("MdiClient");
    mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi->setBackground(QColor(128, 128, 128));
    // Closing a window activates the one behind it, the one active before it.
    mdi->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    setCentralWidget(mdi);
    // The menus come first: MakeAction returns an existing action, so the toolbar shares the
    // menu's actions with their texts. The other way round, the menus would receive the toolbar's
    // actions, most of them without text.
    CreateMenus();
    CreateBars();
    CreateChildKeys();
    setAcceptDrops(true);
    resize(800, 600);

    // Activation passing to another document's frame is told (the slider bars move): a null
    // activation (the main window lost the focus) changes nothing.
    connect(mdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
        auto* now = qobject_cast<CChildFrame*>(w);
        if (now) {
            CVelmoraDoc* before = lastActive ? lastActive->GetDocument() : nullptr;
            CVelmoraDoc* after = now->GetDocument();
            // Switching between two frames of one document is not reported, because the document
            // stays the same.
            if (before != after && onDocumentActivated)
                onDocumentActivated(before, after);
            lastActive = now;
        }
        UpdateTitle();
    });
}

CMainFrame::~CMainFrame()
{
    // The child frames go with the MDI client after this object has ceased to be a CMainFrame.
    disconnect(mdi, nullptr, this, nullptr);
    // Only the frame the handler currently writes to may remove it.
    if (g_statusFrame == this) {
        g_statusFrame = nullptr;
        SetStatusTextHandler(nullptr);
    }
    if (findDialog)
        delete findDialog.data();
}

// One action per id: if the id is already known, its action is returned and the text argument is
// ignored.
QAction* CMainFrame::MakeAction(int id, const QString& text)
{
    auto it = actions.find(id);
    if (it != actions.end())
        return it->second;
    auto* a = new QAction(text, this);
    a->setData(id);
    a->setShortcutContext(Qt::WindowShortcut);
    // The id is captured by value, so the action runs whatever its command's owner is at that
    // moment. The update afterwards shows the new state in menus and toolbar.
    connect(a, &QAction::triggered, this, [this, id] {
        RouteCommand(id);
        UpdateCommands();
    });
    // Adding the action to the frame itself makes its shortcut work even when it stands in no
    // menu.
    addAction(a);
    actions[id] = a;
    return a;
}

QAction* CMainFrame::Action(int id) const
{
    auto it = actions.find(id);
    return it == actions.end() ? nullptr : it->second;
}

void CMainFrame::CreateMenus()
{
    int count = 0;
    const MenuRow* rows = MainMenuRows(count);
    // stack[d] is the popup opened last at depth d, and a row of depth d goes into stack[d - 1]. A
    // popup must therefore precede its rows, an ordinary row needs a depth of at least 1, and a
    // popup can be at depth 3 at most.
    QMenu* stack[4] = {};
    for (int i = 0; i < count; ++i) {
        const MenuRow& r = rows[i];
        const QString text = r.text ? QString::fromLatin1(r.text) : QString();
        if (r.id == kPopup) {
            QMenu* m = r.depth == 0 ? menuBar()->addMenu(text) : stack[r.depth - 1]->addMenu(text);
            stack[r.depth] = m;
            connect(m, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommands);
            if (r.depth == 0 && text == "&File")
                fileMenu = m;
            else if (r.depth == 0 && text == "&Window")
                windowMenu = m;
            else if (text == "&Integration Method")
                methodMenu = m;
            else if (text == "E&xamples")
                examplesMenu = m;
            else if (text == "&How Do I")
                howDoIMenu = m;
            continue;
        }
        QMenu* parent = stack[r.depth - 1];
        if (r.id == kSeparator) {
            parent->addSeparator();
            continue;
        }
        if (r.id == ID_NONE_PLACEHOLDER) {
            // One "(none)" per submenu: placeholders are not commands and stay disabled.
            QAction* a = parent->addAction(text);
            a->setData(ID_NONE_PLACEHOLDER);
            a->setEnabled(false);
            continue;
        }
        QAction* a = MakeAction(r.id, text);
        parent->addAction(a);
        if (r.id == ID_FILE_MRU_FILE1)
            recentPlaceholder = a;
    }
    // This connection is made after the one to UpdateCommands and so runs second; UpdateWindowMenu
    // therefore updates again once its new items exist.
    connect(windowMenu, &QMenu::aboutToShow, this, &CMainFrame::UpdateWindowMenu);

    int nAccel = 0;
    const AccelRow* accel = AcceleratorRows(nAccel);
    for (int i = 0; i < nAccel; ++i) {
        QAction* a = Action(accel[i].id);
        if (!a)
            a = MakeAction(accel[i].id, QString());  // bold, italic, underline, flowchart groups
        a->setShortcut(accel[i].keys);
    }
}

// The keys of the child windows' own menu: Ctrl+F4 closes the active one as its close button
// does (asking first where that asks), Ctrl+F6 and Ctrl+Tab go to the next one, with Shift to
// the previous one.
void CMainFrame::CreateChildKeys()
{
    auto key = [this](std::initializer_list<QKeySequence> keys, std::function<void()> act) {
        auto* a = new QAction(this);
        a->setShortcuts(QList<QKeySequence>(keys));
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, std::move(act));
        addAction(a);
        // These actions are kept out of the map of commands, so UpdateCommands never disables
        // them.
        childKeys.append(a);
    };
    key({QKeySequence(Qt::CTRL | Qt::Key_F4)}, [this] {
        if (CChildFrame* child = ActiveChild())
            child->close();
    });
    key({QKeySequence(Qt::CTRL | Qt::Key_F6), QKeySequence(Qt::CTRL | Qt::Key_Tab)},
        [this] { mdi->activateNextSubWindow(); });
    // With Shift held, Qt reports the Tab key as Key_Backtab.
    key({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F6), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab)},
        [this] { mdi->activatePreviousSubWindow(); });
}

void CMainFrame::CreateBars()
{
    toolBar = new QToolBar(tr("Toolbar"), this);
    toolBar->setObjectName("ToolBar");
    toolBar->setIconSize(QSize(kToolbarImageWidth, kToolbarImageHeight));
    int count = 0;
    const int* ids = ToolbarIds(count);
    for (int i = 0; i < count; ++i) {
        if (!ids[i]) {
            toolBar->addSeparator();
            continue;
        }
        // The text given here counts only for an id that no menu row has created yet.
        QAction* a = MakeAction(ids[i], ids[i] == ID_FILE_NEW ? tr("New") : QString());
        a->setIcon(QIcon(ToolbarImage(ids[i])));
        a->setIconVisibleInMenu(false);
        toolBar->addAction(a);
    }
    // Tool tips and the buttons' names (what a screen reader says) name the command without
    // its accelerator or mnemonic.
    for (QAction* a : toolBar->actions()) {
        // "&Open...\tCtrl+O" becomes "&Open...", then "Open...", then "Open".
        QString tip = a->text().section('\t', 0, 0).remove('&').remove("...");
        if (int(a->data().toInt()) == ID_APP_ABOUT)
            tip = tr("About");
        a->setToolTip(tip);
        a->setIconText(tip);
    }
    addToolBar(Qt::TopToolBarArea, toolBar);
    // The button is a child that Qt creates under an internal name, so the code also copes with
    // not finding it.
    if (auto* more = toolBar->findChild<QToolButton*>("qt_toolbar_ext_button"))
        more->setAccessibleName(tr("More Buttons"));   // shown when the bar is too narrow

    QStatusBar* bar = statusBar();
    bar->setObjectName("StatusBar");
    message = new QLabel(tr("Ready"));
    message->setObjectName("MessagePane");
    bar->addWidget(message, 1);
    const char* names[3] = {"CAP", "NUM", "SCRL"};
    for (int i = 0; i < 3; ++i) {
        indicators[i] = new QLabel;
        indicators[i]->setObjectName(names[i]);
        indicators[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        indicators[i]->setAlignment(Qt::AlignCenter);
        // Wide enough for the longest of the three texts, so the panes keep their place when a
        // lock key is toggled.
        indicators[i]->setMinimumWidth(indicators[i]->fontMetrics().horizontalAdvance(" SCRL "));
        bar->addPermanentWidget(indicators[i]);
    }
    UpdateIndicators();
    // The handler is installed last, because a message needs the pane created above.
    g_statusFrame = this;
    SetStatusTextHandler(ShowStatusText);
}

CChildFrame* CMainFrame::ActiveChild() const
{
    QMdiSubWindow* w = mdi->activeSubWindow();
    if (!w) {
        // Without an active window (a dialog has the focus) the current one still counts.
        w = mdi->currentSubWindow();
    }
    return qobject_cast<CChildFrame*>(w);
}

bool CMainFrame::RouteCommand(int id) { return RouteCommandFor(ActiveChild(), id); }

bool CMainFrame::RouteCommandFor(CChildFrame* child, int id)
{
    // Five slots are the most that CommandChain fills: view, frame, document windows, main frame
    // and application.
    CCmdTarget* chain[5] = {};
    const int n = CommandChain(child, child ? child->GetDocument() : nullptr, chain);
    return Dispatch(chain, n, id);
}

// Reaches a document's windows without any child frame, so neither a view nor a frame can claim
// the command first.
bool CMainFrame::RouteDocumentCommand(CVelmoraDoc* doc, int id)
{
    CCmdTarget* chain[5] = {};
    const int n = CommandChain(nullptr, doc, chain);
    return Dispatch(chain, n, id);
}

CCmdTarget* CMainFrame::CommandOwner(int id)
{
    CCmdTarget* chain[5] = {};
    const int n = CommandChain(ActiveChild(), ActiveChild() ? ActiveChild()->GetDocument() : nullptr, chain);
    CCmdUI ui;
    ui.id = id;
    return Owner(chain, n, ui);
}

CCmdTarget* CMainFrame::Owner(CCmdTarget* const* chain, int n, CCmdUI& ui)
{
    // The order of the chain is the priority: the first link that claims the id wins and has
    // filled ui. If none does, the result is null.
    for (int i = 0; i < n; ++i)
        if (chain[i]->OnUpdateCommand(ui))
            return chain[i];
    return nullptr;
}

bool CMainFrame::Dispatch(CCmdTarget* const* chain, int n, int id)
{
    // Only the link that answers for the menu item gets the command: an id that one link
    // does not know never falls through to another that means something else by it.
    CCmdUI ui;
    ui.id = id;
    CCmdTarget* owner = Owner(chain, n, ui);
    // Asked again at the moment of execution, so a disabled command does not run even if its
    // action still looks enabled.
    if (!owner || !ui.enabled)
        return false;
    return owner->OnCommand(id);
}

int CMainFrame::CommandChain(CChildFrame* child, CVelmoraDoc* doc, CCmdTarget* (&chain)[5])
{
    int n = 0;
    if (child) {
        // The index moves on only for a view that has a target; a null is overwritten by the frame
        // on the next line, so the chain has no gaps.
        chain[n] = child->ViewTarget();
        n += chain[n] != nullptr;
        chain[n++] = child;
    }
    // A document whose windows object is missing or is no command target simply adds no link.
    if (doc)
        if (auto* t = dynamic_cast<CCmdTarget*>(doc->Windows()))
            chain[n++] = t;
    chain[n++] = this;
    if (app)
        chain[n++] = app;
    return n;
}

void CMainFrame::UpdateCommands()
{
    CCmdTarget* chain[5] = {};
    CChildFrame* active = ActiveChild();
    const int n = CommandChain(active, active ? active->GetDocument() : nullptr, chain);
    for (auto& [id, action] : actions) {
        // A fresh ui for every action, so that no check mark or text carries over from the command
        // before.
        CCmdUI ui;
        ui.id = id;
        const bool handled = Owner(chain, n, ui) != nullptr;
        action->setEnabled(handled && ui.enabled);
        action->setCheckable(ui.checkable);
        if (ui.checkable)
            action->setChecked(ui.checked);
        if (ui.textSet)
            action->setText(ui.text);
    }
    // Each Run button follows its own window's document, active or not.
    for (QMdiSubWindow* w : mdi->subWindowList()) {
        auto* b = w->findChild<QWidget*>("RunButton");
        if (!b)
            continue;
        auto* frame = qobject_cast<CChildFrame*>(w);
        CCmdTarget* own[5] = {};
        // Uses the chain of the button's own window instead of the active one's, so two documents
        // can show different states at once.
        const int m = CommandChain(frame, frame ? frame->GetDocument() : nullptr, own);
        CCmdUI ui;
        ui.id = ID_RUN;
        const bool handled = Owner(own, m, ui) != nullptr;
        b->setEnabled(handled && ui.enabled);
    }
    UpdateIndicators();
    UpdateTitle();
}

bool CMainFrame::OnCommand(int id)
{
    switch (id) {
    case ID_VIEW_TOOLBAR: toolBar->setVisible(!toolBar->isVisible()); return true;
    case ID_VIEW_STATUS_BAR: statusBar()->setVisible(!statusBar()->isVisible()); return true;
    case ID_WINDOW_CASCADE: mdi->cascadeSubWindows(); return true;
    case ID_WINDOW_TILE: mdi->tileSubWindows(); return true;
    default: break;
    }
    if (id >= ID_WINDOW_CHILD_FIRST && id < ID_WINDOW_CHILD_FIRST + windowItems.size()) {
        const QList<QMdiSubWindow*> list = mdi->subWindowList();
        const int i = id - ID_WINDOW_CHILD_FIRST;
        // The list is read anew here, so an item whose window has closed since the menu was built
        // does nothing. The id still counts as handled.
        if (i < list.size())
            mdi->setActiveSubWindow(list[i]);
        return true;
    }
    return false;
}

bool CMainFrame::OnUpdateCommand(CCmdUI& ui)
{
    switch (ui.id) {
    // isHidden tells whether the bar itself was hidden; isVisible would also be false while the
    // whole frame is not shown.
    case ID_VIEW_TOOLBAR: ui.SetCheck(!toolBar->isHidden()); return true;
    case ID_VIEW_STATUS_BAR: ui.SetCheck(!statusBar()->isHidden()); return true;
    case ID_WINDOW_CASCADE:
    case ID_WINDOW_TILE: ui.Enable(!mdi->subWindowList().isEmpty()); return true;
    default: break;
    }
    if (ui.id >= ID_WINDOW_CHILD_FIRST && ui.id < ID_WINDOW_CHILD_FIRST + windowItems.size()) {
        const QList<QMdiSubWindow*> list = mdi->subWindowList();
        const int i = ui.id - ID_WINDOW_CHILD_FIRST;
        ui.SetCheck(i < list.size() && list[i] == mdi->activeSubWindow());
        return true;
    }
    return false;
}

void CMainFrame::UpdateTitle()
{
    CChildFrame* child = ActiveChild();
    CVelmoraDoc* doc = child ? child->GetDocument() : nullptr;
    const QString title = doc ? QString(LoadAppString(IDR_MAINFRAME)) + " - " + QString::fromStdString(doc->GetTitle()) : QString(LoadAppString(IDR_MAINFRAME));
    // This runs after every command and every activation, so the caption is set only when it
    // really changes.
    if (windowTitle() != title)
        setWindowTitle(title);
}

// The Window menu lists the open child frames after its own items.
void CMainFrame::UpdateWindowMenu()
{
    for (QAction* a : windowItems) {
        // The id leaves the map before its action is deleted. Otherwise UpdateCommands would touch
        // a dead pointer, and MakeAction below would return it in place of a new item.
        actions.erase(a->data().toInt());
        windowMenu->removeAction(a);
        delete a;
    }
    windowItems.clear();
    const QList<QMdiSubWindow*> list = mdi->subWindowList();
    if (list.isEmpty())
        return;
    windowItems.append(windowMenu->addSeparator());
    windowItems.back()->setData(-1);
    for (int i = 0; i < list.size() && ID_WINDOW_CHILD_FIRST + i <= ID_WINDOW_CHILD_LAST; ++i) {
        // The item's number doubles as its mnemonic: the window at index 0 captioned "Plot"
        // becomes "&1 Plot".
        QAction* a = MakeAction(ID_WINDOW_CHILD_FIRST + i, QString("&%1 %2").arg(i + 1).arg(list[i]->windowTitle()));
        windowMenu->addAction(a);
        windowItems.append(a);
    }
    UpdateCommands();
}

void CMainFrame::UpdateIndicators()
{
    const LockState s = ReadLockState();
    const bool on[3] = {s.caps, s.num, s.scroll};
    const char* text[3] = {"CAP", "NUM", "SCRL"};
    for (int i = 0; i < 3; ++i)
        indicators[i]->setText(on[i] ? text[i] : "");
}

void CMainFrame::FillMenu(QMenu* menu, const std::vector<std::pair<int, QString>>& items)
{
    // With nothing to add, the menu keeps its first entry, the placeholder.
    if (items.empty())
        return;
    const QList<QAction*> old = menu->actions();
    if (!old.isEmpty()) {
        QAction* first = old.first();
        menu->removeAction(first);
        const int id = first->data().toInt();
        // The first entry may carry an id without being registered under it, as the "(none)" items
        // are. Comparing the pointers keeps another action with that id in the map; a registered
        // one must go, or MakeAction could return the action about to be deleted.
        if (Action(id) == first) {
            actions.erase(id);
            removeAction(first);
        }
        first->deleteLater();
    }
    for (const auto& [id, text] : items)
        menu->addAction(MakeAction(id, text));
}

void CMainFrame::SetRecentFiles(const QStringList& paths)
{
    // The old entries go completely before new ones are made, because the new ones use the same
    // ids from ID_FILE_MRU_FILE1 upwards.
    for (QAction* a : recentItems) {
        actions.erase(a->data().toInt());
        fileMenu->removeAction(a);
        delete a;
    }
    recentItems.clear();
    const bool any = !paths.isEmpty();
    // The placeholder is hidden but never taken out of the menu: it marks the place where the
    // entries are inserted.
    recentPlaceholder->setVisible(!any);
    for (int i = 0; i < paths.size() && i < kMaxRecent; ++i) {
        const int id = ID_FILE_MRU_FILE1 + i;
        if (i == 0) {
            // The first entry takes over the placeholder's identifier and place.
            actions.erase(id);
            removeAction(recentPlaceholder);
        }
        QAction* a = new QAction(QString("&%1 %2").arg(i + 1).arg(paths[i]), this);
        a->setData(id);
        connect(a, &QAction::triggered, this, [this, id] { RouteCommand(id); UpdateCommands(); });
        // Each entry goes directly before the placeholder and so after the earlier ones, which
        // keeps the order of paths.
        fileMenu->insertAction(recentPlaceholder, a);
        actions[id] = a;
        recentItems.append(a);
    }
    if (!any) {
        // The loop at the top has erased the first entry's mapping, so the placeholder gets the id
        // back and is updated as a command again.
        actions[ID_FILE_MRU_FILE1] = recentPlaceholder;
        addAction(recentPlaceholder);
    }
}

void CMainFrame::AddChild(CChildFrame* frame)
{
    mdi->addSubWindow(frame);
}

QByteArray CMainFrame::SaveBarState() const
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    // LoadBarState reads these four values in the same order; a change of the layout needs a new
    // version number there as well.
    s << quint8(1) << !toolBar->isHidden() << !statusBar()->isHidden() << saveState();
    return out;
}

void CMainFrame::LoadBarState(const QByteArray& state)
{
    if (state.isEmpty())
        return;
    QDataStream s(state);
    quint8 version = 0;
    bool toolbarOn = true, statusOn = true;
    QByteArray dock;
    s >> version >> toolbarOn >> statusOn >> dock;
    if (s.status() != QDataStream::Ok || version != 1)
        return;  // a damaged state keeps the default bars
    restoreState(dock);
    // Set after restoreState, which can change the toolbar's visibility itself, so that the stored
    // flags decide. The status bar is not part of what saveState records.
    toolBar->setVisible(toolbarOn);
    statusBar()->setVisible(statusOn);
}

void CMainFrame::closeEvent(QCloseEvent* e)
{
    // The application closes the documents first; the frame goes later, from the idle pass.
    e->ignore();
    if (onClose)
        onClose();
}

void CMainFrame::moveEvent(QMoveEvent* e)
{
    QMainWindow::moveEvent(e);
    if (onMoved)
        onMoved();
}

void CMainFrame::changeEvent(QEvent* e)
{
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::LocaleChange && onSettingChange)
        onSettingChange();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* e)
{
    // Any URL makes the drag acceptable; whether it is a local file is checked at the drop.
    if (e->mimeData()->hasUrls())
        e->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* e)
{
    // Several files dropped together are opened one by one in the order given, and URLs that are
    // not local files are skipped.
    for (const QUrl& url : e->mimeData()->urls())
        if (url.isLocalFile() && onOpenFile)
            onOpenFile(url.toLocalFile());
    e->acceptProposedAction();
}
