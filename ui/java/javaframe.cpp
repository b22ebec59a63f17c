// Java windows inside our frames.
#include "ui/java/javaframe.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QMdiArea>
#include <QResizeEvent>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "app/core/msgqueue.h"
#include "app/doc/velmoradoc.h"
#include "javabridge/bridge.h"
#include "platform/core/events.h"
#include "platform/core/strings.h"
#include "platform/widgets/msgbox.h"
#include "ui/doc/docframes.h"
#include "ui/doc/equationframe.h"
#include "ui/frame/mainframe.h"
#include "ui/java/x11.h"
#include "ui/resource.h"
#include "ui/shell/velmoraapp.h"

namespace {

// Embeds X11 windows of the Java side in the program's MDI frames and acts towards them as a small
// window manager. A JavaView takes the Java window into its own native window and enters itself in
// a map by window id, where DispatchEvent finds the view that is to handle a raw X event.
// JavaFrame wraps the view and passes menu commands to the Java bridge. Closing is a round trip:
// the frame refuses the close event, the view sends a delete request, and the frame goes when the
// Java window's destruction is reported.
std::map<uint32_t, JavaView*>& Hosted()
{
    static std::map<uint32_t, JavaView*> views;
    return views;
}

// The hosting frame's own title follows the Java window's name at the next idle pass; the view
// may be gone by then.
class QMSetTitle : public QMsg {
public:
    QMSetTitle(JavaView* view, const QString& title) : QMsg(nullptr), view(view), title(title) {}
    void execute() override
    {
        if (view)
            if (auto* frame = qobject_cast<JavaFrame*>(view->parentWidget()))
                frame->TakeJavaTitle(title);
    }
    // A QPointer turns null when the view is deleted, so a title still queued then has no effect.
    QPointer<JavaView> view;
    QString title;
};

// The Edit menu's commands and the Flowchart menu's go to the Java side.
bool IsMenuCommand(int id)
{
    // Both tests are inclusive ranges and depend on the numeric order of the identifiers: any id
    // between the ends goes to Java, whether or not the command map has a row for it.
    return (id >= ID_EDIT_CLEAR && id <= ID_EDIT_SELECT_ALL) || (id >= ID_FLOW_FIRST && id <= ID_FLOW_LAST);
}

// Null without a document, or when its windows object is of another type; callers test for it.
CDocFrames* DocFrames(CVelmoraDoc* doc) { return doc ? dynamic_cast<CDocFrames*>(doc->Windows()) : nullptr; }

}  // namespace

// JavaView

JavaView::JavaView(uint32_t java, QWidget* parent) : QWidget(parent), javaWindow(java)
{
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The keyboard focus goes to the Java window through X, in GiveFocus, so Qt must not give it
    // to this widget.
    setFocusPolicy(Qt::NoFocus);
    hostWindow = static_cast<uint32_t>(winId());
    xcb_connection_t* c = X11Connection();
    if (!c)
        return;
    // Where the Java side put its window.
    if (xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, java), nullptr)) {
        // The geometry reply is relative to the window's parent, so the origin is translated to
        // the root window; the untranslated position serves only if that fails. This has to come
        // before the reparenting, which moves the window.
        xcb_translate_coordinates_reply_t* t =
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, java, X11Root(), 0, 0), nullptr);
        formerRect = QRect(t ? t->dst_x : g->x, t ? t->dst_y : g->y, g->width, g->height);
        std::free(t);
        std::free(g);
    }
    // The Java window's requests to map, move and size come to us; its name changes and its end too.
    uint32_t mask = 0;
    // Setting an event mask replaces this client's whole mask, so the events already selected on
    // the host window are read first and kept; without them Qt would stop receiving its own.
    if (xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, hostWindow), nullptr)) {
        mask = a->your_event_mask;
        std::free(a);
    }
    mask |= XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, hostWindow, XCB_CW_EVENT_MASK, &mask);
    // X keeps event masks per client, so this does not disturb what the Java side selected on its
    // window.
    const uint32_t javaMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, java, XCB_CW_EVENT_MASK, &javaMask);
    // The redirect mask is set before the window becomes a child, so requests it makes from then
    // on are caught.
    xcb_reparent_window(c, java, hostWindow, 0, 0);
    // A click into the Java window activates its frame first, as a window manager's would.
    xcb_grab_button(c, 0, java, XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_SYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE,
                    XCB_NONE, XCB_BUTTON_INDEX_ANY, XCB_MOD_MASK_ANY);
    Hosted()[java] = this;
    Fit();
    xcb_flush(c);
}

JavaView::~JavaView()
{
    Hosted().erase(javaWindow);
}

JavaView* JavaView::ForWindow(uint32_t window)
{
    auto it = Hosted().find(window);
    return it == Hosted().end() ? nullptr : it->second;
}

QString JavaView::JavaTitle() const
{
    // _NET_WM_NAME holds UTF-8 and is preferred; the older WM_NAME is read as Latin-1.
    std::string t = X11TextProperty(javaWindow, "_NET_WM_NAME");
    if (!t.empty())
        return QString::fromStdString(t);
    return QString::fromLatin1(X11TextProperty(javaWindow, "WM_NAME").c_str());
}

void JavaView::Fit()
{
    xcb_connection_t* c = X11Connection();
    if (!c || destroyed)
        return;
    // X refuses a width or height of zero, so a view of 0 by 0 still gives 1 by 1. The values must
    // stand in the order of the mask bits: x, y, width, height, border.
    const uint32_t values[] = {0, 0, uint32_t(std::max(1, width())), uint32_t(std::max(1, height())), 0};
    xcb_configure_window(c, javaWindow,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT | XCB_CONFIG_WINDOW_BORDER_WIDTH,
                         values);
    SendPosition();
}

void JavaView::SendPosition()
{
    xcb_connection_t* c = X11Connection();
    if (!c || destroyed)
        return;
    // The Java window sits at 0, 0 in the host window, so the host's origin on the root is also
    // its own. The server's own events would give the position relative to the host.
    xcb_translate_coordinates_reply_t* t =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, hostWindow, X11Root(), 0, 0), nullptr);
    if (!t)
        return;
    // As a window manager tells a client where its window is on the screen.
    xcb_configure_notify_event_t ev = {};
    ev.response_type = XCB_CONFIGURE_NOTIFY;
    ev.event = javaWindow;
    ev.window = javaWindow;
    ev.above_sibling = XCB_NONE;
    ev.x = t->dst_x;
    ev.y = t->dst_y;
    ev.width = uint16_t(std::max(1, width()));
    ev.height = uint16_t(std::max(1, height()));
    std::free(t);
    xcb_send_event(c, 0, javaWindow, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&ev));
    xcb_flush(c);
}

void JavaView::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    Fit();
    if (xcb_connection_t* c = X11Connection())
        xcb_flush(c);
}

// Only a request: the Java side may keep its window open, and nothing is torn down here. The rest
// follows when DestroyNotify reaches HandleEvent.
void JavaView::RequestClose()
{
    xcb_connection_t* c = X11Connection();
    if (!c || destroyed)
        return;
    xcb_client_message_event_t ev = {};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = javaWindow;
    ev.type = X11Atom("WM_PROTOCOLS");
    ev.data.data32[0] = X11Atom("WM_DELETE_WINDOW");
    ev.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the server delivers the message to the client that created the
    // window, whatever events that client selected.
    xcb_send_event(c, 0, javaWindow, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ev));
    xcb_flush(c);
}

void JavaView::GiveFocus()
{
    xcb_connection_t* c = X11Connection();
    // X answers a focus request for a window that is not viewable with an error, hence the
    // visibility test.
    if (!c || destroyed || !isVisible())
        return;
    // If the Java window later becomes unviewable, the focus falls back to its parent. The
    // WM_TAKE_FOCUS message that follows lets the client place the focus inside its window.
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, javaWindow, XCB_CURRENT_TIME);
    xcb_client_message_event_t ev = {};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = javaWindow;
    ev.type = X11Atom("WM_PROTOCOLS");
    ev.data.data32[0] = X11Atom("WM_TAKE_FOCUS");
    ev.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, javaWindow, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ev));
    xcb_flush(c);
}

void JavaView::ShowJavaWindow(bool show)
{
    xcb_connection_t* c = X11Connection();
    if (!c || destroyed)
        return;
    if (show)
        xcb_map_window(c, javaWindow);
    else
        xcb_unmap_window(c, javaWindow);
    xcb_flush(c);
}

bool JavaView::DispatchEvent(void* event)
{
    auto* e = static_cast<xcb_generic_event_t*>(event);
    uint32_t window = 0;
    // The high bit marks events sent by another client; without it they take the same cases as the
    // server's own.
    switch (e->response_type & 0x7F) {
    case XCB_MAP_REQUEST: window = reinterpret_cast<xcb_map_request_event_t*>(e)->window; break;
    case XCB_CONFIGURE_REQUEST: window = reinterpret_cast<xcb_configure_request_event_t*>(e)->window; break;
    case XCB_DESTROY_NOTIFY: window = reinterpret_cast<xcb_destroy_notify_event_t*>(e)->window; break;
    case XCB_PROPERTY_NOTIFY: window = reinterpret_cast<xcb_property_notify_event_t*>(e)->window; break;
    // For a grabbed button, this field holds the window with the grab, which is the key in the
    // map.
    case XCB_BUTTON_PRESS: window = reinterpret_cast<xcb_button_press_event_t*>(e)->event; break;
    default: return false;
    }
    JavaView* view = ForWindow(window);
    return view && view->HandleEvent(e);
}

bool JavaView::HandleEvent(void* event)
{
    auto* e = static_cast<xcb_generic_event_t*>(event);
    xcb_connection_t* c = X11Connection();
    switch (e->response_type & 0x7F) {
    case XCB_MAP_REQUEST: {
        // This map is not redirected again: the server redirects only requests from clients other
        // than the one that selected the mask.
        xcb_map_window(c, javaWindow);
        Fit();
        xcb_flush(c);
        // Mapped only now: the active frame's window takes the keyboard.
        auto* frame = qobject_cast<JavaFrame*>(parentWidget());
        // The focus waits for the next turn of the event loop. With the view as its context, the
        // call is dropped if the view is deleted first.
        if (frame && frame->mdiArea() && frame->mdiArea()->activeSubWindow() == frame)
            QTimer::singleShot(0, this, [this] { GiveFocus(); });
        return true;
    }
    // The grab from the constructor is synchronous, so the pointer stays frozen from the press
    // until xcb_allow_events. A path that left out that call would block the mouse.
    case XCB_BUTTON_PRESS: {
        auto* b = reinterpret_cast<xcb_button_press_event_t*>(e);
        if (auto* frame = qobject_cast<JavaFrame*>(parentWidget())) {
            if (QMdiArea* area = frame->mdiArea()) {
                // A frame that is already active gets no activation change, so it is given the
                // focus directly.
                if (area->activeSubWindow() != frame)
                    area->setActiveSubWindow(frame);
                else
                    GiveFocus();
            }
        }
        // The click goes on to the Java side.
        xcb_allow_events(c, XCB_ALLOW_REPLAY_POINTER, b->time);
        xcb_flush(c);
        return true;
    }
    // A request for 800 by 600 in a view of 480 by 360 is answered with 480 by 360, and the event
    // from SendPosition tells the client so even when nothing changed.
    case XCB_CONFIGURE_REQUEST:
        // Whatever the Java side asked, its window keeps the view's place and size.
        Fit();
        xcb_flush(c);
        return true;
    case XCB_PROPERTY_NOTIFY: {
        const xcb_atom_t atom = reinterpret_cast<xcb_property_notify_event_t*>(e)->atom;
        if (atom == XCB_ATOM_WM_NAME || atom == X11Atom("_NET_WM_NAME")) {
            AppQueue().QueueMessage(new QMSetTitle(this, JavaTitle()));
            // An X event starts no idle pass of its own.
            PostWakeUp();
        }
        return false;
    }
    case XCB_DESTROY_NOTIFY: {
        if (reinterpret_cast<xcb_destroy_notify_event_t*>(e)->event != hostWindow)
            return false;
        // From here on Fit, SendPosition, RequestClose, GiveFocus and ShowJavaWindow return early
        // and no longer use the dead window id.
        destroyed = true;
        Hosted().erase(javaWindow);
        if (auto* frame = qobject_cast<JavaFrame*>(parentWidget()))
            frame->JavaWindowDestroyed();
        return true;
    }
    default: return false;
    }
}

// JavaFrame

JavaFrame::JavaFrame(CVelmoraDoc* doc, const JRef& window) : CChildFrame(doc, "Flowchart"), windowObject(window)
{
    // Closing asks the Java side; the frame goes when the Java window does.
    setAttribute(Qt::WA_DeleteOnClose, false);
}

JavaFrame::~JavaFrame() = default;

// Throws before anything is made if there is no main window or display. A null document is
// allowed; the frame is then registered nowhere and has no close question.
JavaFrame* JavaFrame::Create(CVelmoraDoc* doc, uint32_t javaWindow, const JRef& window)
{
    CVelmoraApp* app = CVelmoraApp::Get();
    CMainFrame* main = app ? app->MainFrame() : nullptr;
    if (!main || !X11Connection())
        throw std::runtime_error("Java windows need the X11 display");
    auto* frame = new JavaFrame(doc, window);
    main->AddChild(frame);
    frame->view = new JavaView(javaWindow, frame);
    frame->setWidget(frame->view);
    const QRect former = frame->view->FormerRect();
    QMdiArea* area = main->MdiClient();
    QRect r(area->viewport()->mapFromGlobal(former.topLeft()), former.size());
    // The frame's border around the Java window's size.
    r.setSize(r.size() + (frame->sizeHint() - frame->view->sizeHint()).expandedTo(QSize(0, 0)));
    // A Java window without a real size yet falls back to the default: 1 by 1 with a border of 12
    // by 30 gives 13 by 31, below the limit.
    if (r.width() < 100 || r.height() < 60)
        r = CChildFrame::DefaultRect(area, QSize(480, 360));
    r.moveTo(std::max(0, r.x()), std::max(0, r.y()));
    frame->setGeometry(r);
    frame->TakeJavaTitle(frame->view->JavaTitle());
    if (CDocFrames* f = DocFrames(doc)) {
        f->AddJavaFrame(frame);
        // The lambda holds a plain pointer, so the document's frames object must outlive every
        // call of canClose.
        frame->canClose = [f](CChildFrame* c) { return f->CanCloseFrame(c); };
    }
    if (frame->IsFlowchart()) {
        frame->show();
        area->setActiveSubWindow(frame);
    } else {
        frame->hide();
    }
    return frame;
}

// No separator is added: a Java name of ": Main" gives "Flowchart: Main", while "Main" gives
// "FlowchartMain".
void JavaFrame::TakeJavaTitle(const QString& javaTitle) { SetFrameTitle("Flowchart" + javaTitle); }

void JavaFrame::SetVisible(bool visible)
{
    if (Java::Bridge* b = Java::Bridge::Instance())
        b->SetWindowVisible(windowObject, visible);
}

void JavaFrame::Detach()
{
    ForgetDocument();
    OnUpdateFrameTitle();
}

void JavaFrame::JavaWindowDestroyed()
{
    // Comes before ForgetDocument, as the document is needed to find the list. After an accepted
    // close this is the second removal of the same frame.
    if (CDocFrames* f = DocFrames(GetDocument()))
        f->RemoveJavaFrame(this);
    ForgetDocument();
    hide();
    if (QMdiArea* area = mdiArea())
        area->removeSubWindow(this);
    // Deferred because the call comes from HandleEvent of the view, a child of this frame, which
    // still has to return.
    deleteLater();
}

void JavaFrame::closeEvent(QCloseEvent* e)
{
    e->ignore();
    if (!view)
        return;
    // A copy keeps the function alive during the call even if canClose is replaced meanwhile.
    const std::function<bool(CChildFrame*)> ask = canClose;
    if (ask && !ask(this))
        return;
    // The document no longer counts this window; the Java side decides whether it goes.
    if (CDocFrames* f = DocFrames(GetDocument()))
        f->RemoveJavaFrame(this);
    if (view)
        view->RequestClose();
}

void JavaFrame::mousePressEvent(QMouseEvent* e)
{
    // The pointer may come straight from the Java window, which the frame's hover tracking
    // does not see: the title bar's buttons learn where it is first.
    QMouseEvent move(QEvent::MouseMove, e->position(), e->scenePosition(), e->globalPosition(), Qt::NoButton,
                     Qt::NoButton, e->modifiers());
    CChildFrame::mouseMoveEvent(&move);
    CChildFrame::mousePressEvent(e);
}

// Moving the frame leaves the Java window's place in its parent unchanged, so the server reports
// nothing to it; without this call it would go on using its old screen position.
void JavaFrame::moveEvent(QMoveEvent* e)
{
    CChildFrame::moveEvent(e);
    if (view)
        view->SendPosition();
}

bool JavaFrame::OnCommand(int id)
{
    if (!IsMenuCommand(id))
        return false;
    try {
        if (Java::Bridge* b = Java::Bridge::Instance())
            b->ExecuteCommand(windowObject, id);
    } catch (const std::exception& e) {
        AppMessageBox(e.what(), MB_OK | MB_ICONEXCLAMATION);
    }
    // Also true after a failure or without a bridge: the command counts as taken by this frame.
    return true;
}

bool JavaFrame::OnUpdateCommand(CCmdUI& ui)
{
    if (!IsMenuCommand(ui.id))
        return false;
    std::string text;
    bool enabled = false;
    try {
        if (Java::Bridge* b = Java::Bridge::Instance())
            enabled = b->UpdateCommand(windowObject, ui.id, text);
    } catch (const std::exception&) {
        enabled = false;   // asked again at every idle pass: a failing command stays disabled
    }
    ui.Enable(enabled);
    // The mark goes after the first byte, so "Cut" becomes "C&ut" and u is the access key. The
    // text must begin with a one-byte character, or the split would break its UTF-8.
    if (!text.empty())
        ui.SetText(QString::fromStdString(text.substr(0, 1) + "&" + text.substr(1)));
    else if (ui.id == ID_EDIT_COPY)
        ui.SetText(LoadAppString(IDS_COPY));
    return true;
}
