// The windows the Java bridge asks for.
#include "ui/java/javahost.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QMenu>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "javabridge/windowhost.h"
#include "ui/frame/mainframe.h"
#include "ui/frame/menutable.h"
#include "ui/java/javaframe.h"
#include "ui/java/x11.h"

namespace {

enum : uint16_t { kShift = 1, kLock = 2, kControl = 4, kAlt = 8, kNumLock = 16 };

// What a key pressed in a Java window stands for: a command, a menu of the menu bar, or one of
// the main frame's child-window keys.
struct KeyTarget {
    int command = 0;
    QPointer<QAction> menu;
    QPointer<QAction> childKey;
};

// The active Java frame's window takes the keyboard again (after a menu, when the main window
// is activated).
void RefocusJavaFrame(CMainFrame* main)
{
    QPointer<CMainFrame> frame = main;
    QTimer::singleShot(0, main, [frame] {
        if (!frame || !frame->isActiveWindow() || QApplication::activePopupWidget() || QApplication::activeModalWidget())
            return;
        if (auto* f = qobject_cast<JavaFrame*>(frame->MdiClient()->activeSubWindow()))
            if (JavaView* v = f->GetJavaView())
                v->GiveFocus();
    });
}

// The main window's activation.
class ActivationFilter : public QObject {
public:
    explicit ActivationFilter(CMainFrame* main) : QObject(main), main(main) {}
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched == main && e->type() == QEvent::WindowActivate)
            RefocusJavaFrame(main);
        return false;
    }
    CMainFrame* main;
};

class JavaKeys {
public:
    // The first keycode of a keysym in the server's keyboard mapping (0 when none).
    static xcb_keycode_t KeyCode(xcb_connection_t* c, uint32_t keysym)
    {
        const xcb_setup_t* setup = xcb_get_setup(c);
        const int first = setup->min_keycode, count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* r =
            xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, xcb_keycode_t(first), uint8_t(count)), nullptr);
        if (!r)
            return 0;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(r);
        xcb_keycode_t found = 0;
        for (int k = 0; k < count && !found; ++k)
            for (int s = 0; s < r->keysyms_per_keycode; ++s)
                if (syms[k * r->keysyms_per_keycode + s] == keysym) {
                    found = xcb_keycode_t(first + k);
                    break;
                }
        std::free(r);
        return found;
    }

    // The X keysym of a letter, digit, function or Tab key, or 0 (Backtab is Tab with Shift).
    static uint32_t KeySym(int qtKey)
    {
        if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
            return uint32_t('a' + (qtKey - Qt::Key_A));
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
            return uint32_t('0' + (qtKey - Qt::Key_0));
        if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
            return uint32_t(0xFFBE + (qtKey - Qt::Key_F1));   // XK_F1 on
        if (qtKey == Qt::Key_Tab || qtKey == Qt::Key_Backtab)
            return 0xFF09;   // XK_Tab
        return 0;
    }
    // The X modifiers of a key combination.
    static uint16_t Modifiers(QKeyCombination k)
    {
        uint16_t mods = 0;
        if (k.keyboardModifiers() & Qt::ControlModifier)
            mods |= kControl;
        if (k.keyboardModifiers() & Qt::ShiftModifier)
            mods |= kShift;
        if (k.keyboardModifiers() & Qt::AltModifier)
            mods |= kAlt;
        return mods;
    }

    void Build(CMainFrame* main)
    {
        xcb_connection_t* c = X11Connection();
        if (!c || built)
            return;
        built = true;
        int n = 0;
        const AccelRow* rows = AcceleratorRows(n);
        for (int i = 0; i < n; ++i) {
            const QKeyCombination k = rows[i].keys[0];
            const xcb_keycode_t code = KeyCode(c, KeySym(k.key()));
            if (!code)
                continue;
            targets[{code, Modifiers(k)}].command = rows[i].id;
        }
        // Ctrl+F4, Ctrl+F6 and Ctrl+Tab go round the child windows from a Java window too.
        for (QAction* a : main->ChildKeyActions())
            for (const QKeySequence& s : a->shortcuts()) {
                if (s.isEmpty())
                    continue;
                const xcb_keycode_t code = KeyCode(c, KeySym(s[0].key()));
                if (code)
                    targets[{code, Modifiers(s[0])}].childKey = a;
            }
        // Alt and a top-level menu's mnemonic open that menu.
        for (QAction* a : main->menuBar()->actions()) {
            const QString t = a->text();
            const int amp = t.indexOf('&');
            if (amp < 0 || amp + 1 >= t.size())
                continue;
            const xcb_keycode_t code = KeyCode(c, KeySym(Qt::Key_A + (t[amp + 1].toUpper().unicode() - 'A')));
            if (code)
                targets[{code, kAlt}].menu = a;
        }
    }

    // Passive grabs on the Java window for every key that means something to the program,
    // with and without Caps Lock and Num Lock.
    void Grab(uint32_t window)
    {
        xcb_connection_t* c = X11Connection();
        if (!c)
            return;
        for (const auto& t : targets)
            for (uint16_t locks : {uint16_t(0), uint16_t(kLock), uint16_t(kNumLock), uint16_t(kLock | kNumLock)})
                xcb_grab_key(c, 1, window, uint16_t(t.first.second | locks), t.first.first, XCB_GRAB_MODE_ASYNC,
                             XCB_GRAB_MODE_ASYNC);
        xcb_flush(c);
    }

    // A grabbed key pressed in a hosted window.
    bool Handle(CMainFrame* main, xcb_key_press_event_t* e, bool press)
    {
        if (!JavaView::ForWindow(e->event))
            return false;
        auto it = targets.find({e->detail, uint16_t(e->state & (kShift | kControl | kAlt))});
        if (it == targets.end())
            return false;
        if (!press)
            return true;
        const int command = it->second.command;
        QPointer<QAction> menu = it->second.menu;
        QPointer<QAction> childKey = it->second.childKey;
        QPointer<CMainFrame> frame = main;
        QTimer::singleShot(0, main, [frame, command, menu, childKey] {
            if (!frame)
                return;
            if (childKey) {
                childKey->trigger();
            } else if (command) {
                frame->UpdateCommands();
                if (QAction* a = frame->Action(command))
                    if (a->isEnabled())
                        a->trigger();
            } else if (menu) {
                // The menu takes the keys that follow: the keyboard goes to the main window
                // while it is open, and back to the Java window afterwards.
                if (xcb_connection_t* c = X11Connection()) {
                    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, xcb_window_t(frame->winId()), XCB_CURRENT_TIME);
                    xcb_flush(c);
                }
                frame->menuBar()->setActiveAction(menu);
                if (QMenu* popup = menu->menu())
                    QObject::connect(popup, &QMenu::aboutToHide, frame, [frame] { RefocusJavaFrame(frame); },
                                     Qt::SingleShotConnection);
            }
        });
        return true;
    }

private:
    std::map<std::pair<xcb_keycode_t, uint16_t>, KeyTarget> targets;
    bool built = false;
};

class JavaEventFilter : public QAbstractNativeEventFilter {
public:
    explicit JavaEventFilter(CMainFrame* main) : main(main) {}
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t" || !main)
            return false;
        auto* e = static_cast<xcb_generic_event_t*>(message);
        const uint8_t kind = e->response_type & 0x7F;
        if (kind == XCB_KEY_PRESS || kind == XCB_KEY_RELEASE)
            return keys.Handle(main, reinterpret_cast<xcb_key_press_event_t*>(e), kind == XCB_KEY_PRESS);
        // The keyboard went into a hosted Java window inside the main window: the main window
        // stays the active one (its frames would otherwise take the next click for activation).
        if (kind == XCB_FOCUS_OUT) {
            auto* f = reinterpret_cast<xcb_focus_out_event_t*>(e);
            return f->detail == XCB_NOTIFY_DETAIL_INFERIOR && f->event == xcb_window_t(main->winId());
        }
        return JavaView::DispatchEvent(e);
    }

    QPointer<CMainFrame> main;
    JavaKeys keys;
};

JavaFrame* HostingFrame(unsigned long window)
{
    JavaView* v = JavaView::ForWindow(uint32_t(window));
    return v ? qobject_cast<JavaFrame*>(v->parentWidget()) : nullptr;
}

class JavaWindowHost : public Java::WindowHost {
public:
    explicit JavaWindowHost(CMainFrame* main) : main(main), filter(main) {}

    void CreateJavaFrame(CVelmoraDoc* doc, unsigned long window, const JRef& object) override
    {
        JavaFrame::Create(doc, uint32_t(window), object);
        filter.keys.Build(main);
        filter.keys.Grab(uint32_t(window));
    }
    void EnableMainWindow(bool enable) override
    {
        if (main)
            main->setEnabled(enable);
    }
    bool ActivateFrame(unsigned long window) override
    {
        JavaFrame* f = HostingFrame(window);
        if (!f || !main)
            return false;
        main->MdiClient()->setActiveSubWindow(f);
        return true;
    }
    bool ShowFrame(unsigned long window, bool show) override
    {
        JavaFrame* f = HostingFrame(window);
        if (!f)
            return false;
        f->setVisible(show);
        if (show) {
            f->GetJavaView()->ShowJavaWindow(true);
            if (main)
                main->MdiClient()->setActiveSubWindow(f);
        }
        return true;
    }
    bool FrameRect(unsigned long window, Java::WinRect& r) override
    {
        JavaFrame* f = HostingFrame(window);
        if (!f)
            return false;
        const QRect g = f->geometry();
        r = {g.x(), g.y(), g.width(), g.height()};
        return true;
    }
    Java::WinRect DefaultWindowBounds() override
    {
        if (!main)
            return {0, 0, 480, 360};
        const QRect g = CChildFrame::DefaultRect(main->MdiClient(), QSize(480, 360));
        return {g.x(), g.y(), g.width(), g.height()};
    }
    void PutBitmapOnClipboard(const std::string& bmp) override
    {
        auto* data = new QMimeData;
        data->setData("image/bmp", QByteArray(bmp.data(), int(bmp.size())));
        QGuiApplication::clipboard()->setMimeData(data);
    }

    QPointer<CMainFrame> main;
    JavaEventFilter filter;
};

}  // namespace

void InstallJavaWindowHost(CMainFrame* main)
{
    static JavaWindowHost* host = nullptr;
    if (host) {
        QCoreApplication::instance()->removeNativeEventFilter(&host->filter);
        delete host;
    }
    host = new JavaWindowHost(main);
    Java::SetWindowHost(host);
    QCoreApplication::instance()->installNativeEventFilter(&host->filter);
    main->installEventFilter(new ActivationFilter(main));
    // An activated Java frame gives its window the keyboard; another frame takes it back for
    // the main window.
    QObject::connect(main->MdiClient(), &QMdiArea::subWindowActivated, main, [main](QMdiSubWindow* w) {
        static QPointer<JavaFrame> last;
        auto* f = qobject_cast<JavaFrame*>(w);
        if (f && f->GetJavaView()) {
            f->GetJavaView()->GiveFocus();
        } else if (last && main->isActiveWindow()) {
            if (xcb_connection_t* c = X11Connection()) {
                xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, xcb_window_t(main->winId()), XCB_CURRENT_TIME);
                xcb_flush(c);
            }
        }
        last = f;
    });
}
