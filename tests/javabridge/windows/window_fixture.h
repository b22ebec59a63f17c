// The program started on a display with a window manager, its Java side ready: the real
// application, main frame and documents, the flowchart archive and Java folder in its home,
// in-memory user and machine settings and the built reaction server registered.
#pragma once

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiArea>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include <xcb/xcb.h>

#include "app/doc/velmoradoc.h"
#include "javabridge/bridge.h"
#include "javabridge/jvm.h"
#include "platform/core/settings.h"
#include "platform/widgets/msgbox.h"
#include "ui/frame/mainframe.h"
#include "ui/java/javaframe.h"
#include "ui/java/x11.h"
#include "ui/resource.h"
#include "ui/shell/velmoraapp.h"

class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        const QString bin = VELMORA_BIN_DIR;
        ASSERT_TRUE(QFile::link(bin + "/qf.jar", home.filePath("qf.jar")));
        ASSERT_TRUE(QFile::link(bin + "/Java", home.filePath("Java")));
        // The virtual machine's console, for the JNI checks' warnings.
        Java::SetConsoleSink([this](const std::string& text) {
            std::lock_guard<std::mutex> g(consoleLock);
            console += text;
        });
        SetUserSettings(&store);
        SetMachineSettings(&machine);
        SetMessageBoxHandler([this](const std::string& text, unsigned) {
            messages.push_back(text);
            return answer;
        });
        AppStartOptions o;
        o.homeFolder = home.path().toStdString() + "/";
        o.redirectLog = false;
        o.shell = false;
        o.reactionServer = VELMORA_BIN_DIR "/libquorlin.so";
        app = std::make_unique<CVelmoraApp>(o);
        ASSERT_TRUE(app->InitInstance({}));
        main = app->MainFrame();
        main->resize(1100, 900);
        main->show();
        main->activateWindow();
        ASSERT_TRUE(WaitFor([this] { return main->isActiveWindow(); }));
    }
    void TearDown() override
    {
        if (app) {
            for (CVelmoraDoc* d : std::vector<CVelmoraDoc*>(app->DocTemplate().Documents()))
                app->CloseDocument(d);
            WaitFor([this] { return main->MdiClient()->subWindowList().isEmpty(); }, 3000);
            app->ExitInstance();
            app.reset();
        }
        SetMessageBoxHandler(nullptr);
        SetMachineSettings(nullptr);
        SetUserSettings(nullptr);
        std::lock_guard<std::mutex> g(consoleLock);
        EXPECT_EQ(OurWarnings(console), "");
        EXPECT_EQ(console.find("FATAL"), std::string::npos) << console;
    }

    // The JNI checks' warnings, less those whose native method is the runtime's own (its font
    // and X11 code check their exceptions late): a warning's first frame is the native method
    // that made the call; ours are the Java side's natives, or none for the program's own calls.
    static std::string OurWarnings(const std::string& console)
    {
        std::string ours;
        const std::string mark = "WARNING in native method";
        for (size_t at = console.find(mark); at != std::string::npos;) {
            const size_t next = console.find(mark, at + mark.size());
            const std::string block = console.substr(at, next == std::string::npos ? std::string::npos : next - at);
            const size_t frame = block.find("\tat ");
            const std::string method = frame == std::string::npos ? std::string() : block.substr(frame + 4, 40);
            const bool runtimes = (method.rfind("java.", 0) == 0 || method.rfind("jdk.", 0) == 0 ||
                                   method.rfind("sun.", 0) == 0) &&
                                  method.rfind("sun.awt.windows.", 0) != 0;
            if (!runtimes)
                ours += block;
            at = next;
        }
        return ours;
    }

    // Pumps events (and so the idle passes) until the condition holds or the time is up.
    static bool WaitFor(const std::function<bool()>& condition, int ms = 8000)
    {
        QElapsedTimer t;
        t.start();
        while (!condition()) {
            if (t.elapsed() > ms)
                return false;
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        return true;
    }
    static void Pump(int ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    // The document's frames hosting Java windows.
    std::vector<JavaFrame*> JavaFrames() const
    {
        std::vector<JavaFrame*> frames;
        for (QMdiSubWindow* w : main->MdiClient()->subWindowList())
            if (auto* f = qobject_cast<JavaFrame*>(w))
                frames.push_back(f);
        return frames;
    }
    // A new flowchart document, its frame shown and its Java window mapped.
    JavaFrame* NewFlowchart()
    {
        const size_t before = JavaFrames().size();
        main->RouteCommand(ID_NEW_FLOWCHART);
        JavaFrame* frame = nullptr;
        WaitFor([&] {
            auto frames = JavaFrames();
            frame = frames.size() > before ? frames.back() : nullptr;
            return frame && frame->isVisible() && IsMapped(frame->GetJavaView()->JavaWindow());
        });
        return frame;
    }

    // X queries.
    static xcb_connection_t* X() { return X11Connection(); }
    static QRect Geometry(uint32_t w)
    {
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(X(), xcb_get_geometry(X(), w), nullptr);
        if (!g)
            return QRect();
        QRect r(g->x, g->y, g->width, g->height);
        std::free(g);
        return r;
    }
    static uint32_t Parent(uint32_t w)
    {
        xcb_query_tree_reply_t* t = xcb_query_tree_reply(X(), xcb_query_tree(X(), w), nullptr);
        const uint32_t p = t ? t->parent : 0;
        std::free(t);
        return p;
    }
    static bool IsMapped(uint32_t w)
    {
        xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(X(), xcb_get_window_attributes(X(), w), nullptr);
        const bool mapped = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(a);
        return mapped;
    }
    // Whether the X focus is the window or one of its descendants.
    static bool HasFocus(uint32_t w)
    {
        xcb_get_input_focus_reply_t* f = xcb_get_input_focus_reply(X(), xcb_get_input_focus(X()), nullptr);
        uint32_t focus = f ? f->focus : 0;
        std::free(f);
        for (int depth = 0; focus > 1 && depth < 16; ++depth, focus = Parent(focus))
            if (focus == w)
                return true;
        return false;
    }
    // Keys typed as a person would (through the X test extension).
    static void Type(const char* keys)
    {
        const std::string command = std::string("xdotool key ") + keys;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    // Java calls on the user-interface thread's env.
    Java::Bridge& Java() { return app->GetJava(); }
    void CallInt2(const JRef& obj, const char* cls, const char* name, int a, int b)
    {
        JNIEnv* env = Java().Env();
        JRef c = JRef::FromClass(env, cls);
        env->CallVoidMethod(obj.get(), Java().MethodID(c, name, "(II)V"), a, b);
        CheckJava(env);
    }

    QTemporaryDir home;
    MemorySettingsStore store;
    MemorySettingsStore machine;   // class registrations
    std::unique_ptr<CVelmoraApp> app;
    CMainFrame* main = nullptr;
    std::vector<std::string> messages;
    int answer = IDOK;
    std::mutex consoleLock;
    std::string console;
};
