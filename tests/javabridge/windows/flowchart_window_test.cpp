// Flowchart windows of the Java client hosted in our frames, on a display with a window
// manager: place and size, the Java side's own moves, titles, hidden frames, keys, closing.
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QTest>

#include "window_fixture.h"
#include "doc_access.h"

using FlowchartWindow = WindowFixture;

TEST_F(FlowchartWindow, NewFlowchartHostsTheJavaWindowAtTheOriginWithItsParentsSize)
{
    JavaFrame* frame = NewFlowchart();
    ASSERT_NE(frame, nullptr);
    JavaView* view = frame->GetJavaView();
    const uint32_t java = view->JavaWindow();
    EXPECT_EQ(Parent(java), uint32_t(view->winId()));
    EXPECT_TRUE(WaitFor([&] { return Geometry(java) == QRect(QPoint(0, 0), view->size()); }))
        << Geometry(java).x() << "," << Geometry(java).y() << " " << Geometry(java).width() << "x"
        << Geometry(java).height() << " in " << view->width() << "x" << view->height();
    EXPECT_EQ(frame->OwnTitle(), "Flowchart - Model");
    EXPECT_EQ(frame->windowTitle(), QString::fromStdString(frame->GetDocument()->GetTitle()) + " - Flowchart - Model");
    EXPECT_TRUE(frame->IsFlowchart());
    EXPECT_TRUE(messages.empty()) << messages.front();
}

TEST_F(FlowchartWindow, TheWindowFollowsTheFrameNotTheJavaSide)
{
    JavaFrame* frame = NewFlowchart();
    ASSERT_NE(frame, nullptr);
    JavaView* view = frame->GetJavaView();
    const uint32_t java = view->JavaWindow();
    frame->resize(640, 420);
    EXPECT_TRUE(WaitFor([&] { return Geometry(java) == QRect(QPoint(0, 0), view->size()); }));
    EXPECT_LT(view->width(), 640);
    // The Java side moves and sizes its frame: nothing changes.
    CallInt2(frame->WindowObject(), "java/awt/Component", "setLocation", 40, 50);
    CallInt2(frame->WindowObject(), "java/awt/Component", "setSize", 100, 80);
    Pump(600);
    EXPECT_EQ(Geometry(java), QRect(QPoint(0, 0), view->size()));
    EXPECT_EQ(Parent(java), uint32_t(view->winId()));
}

TEST_F(FlowchartWindow, TheFramesTitleIsFlowchartAndTheJavaTitle)
{
    JavaFrame* frame = NewFlowchart();
    ASSERT_NE(frame, nullptr);
    JNIEnv* env = Java().Env();
    JRef frameClass = JRef::FromClass(env, "java/awt/Frame");
    env->CallVoidMethod(frame->WindowObject().get(), Java().MethodID(frameClass, "setTitle", "(Ljava/lang/String;)V"),
                        Java().NewString(": rabbits").get());
    CheckJava(env);
    EXPECT_TRUE(WaitFor([&] { return frame->OwnTitle() == "Flowchart: rabbits"; })) << frame->OwnTitle().toStdString();
}

TEST_F(FlowchartWindow, OtherJavaFramesStayHiddenUntilTheJavaSideShowsThem)
{
    ASSERT_NE(NewFlowchart(), nullptr);
    JNIEnv* env = Java().Env();
    JRef cls = JRef::FromClass(env, "qf/HostedFrame");
    JRef other = Java().NewObject(cls, Java().MethodID(cls, "<init>", "(Ljava/lang/String;)V"), Java().NewString(" - Other").get());
    JRef component = JRef::FromClass(env, "java/awt/Component");
    Java().CallVoidMethod(other, Java().MethodID(component, "addNotify", "()V"));
    JavaFrame* hosted = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        for (JavaFrame* f : JavaFrames())
            if (!f->IsFlowchart())
                hosted = f;
        return hosted != nullptr;
    }));
    Pump(300);
    EXPECT_FALSE(hosted->isVisible());
    EXPECT_EQ(hosted->GetDocument(), nullptr);
    // No command of a flowchart window.
    CCmdUI ui;
    ui.id = ID_FLOW_GROUP;
    EXPECT_TRUE(hosted->OnUpdateCommand(ui));
    EXPECT_FALSE(ui.enabled);
    Java().CallVoidMethod(other, Java().MethodID(component, "setVisible", "(Z)V"), jboolean(JNI_TRUE));
    EXPECT_TRUE(WaitFor([&] { return hosted->isVisible() && IsMapped(hosted->GetJavaView()->JavaWindow()); }));
    // Disposed by the Java side, the frame goes too.
    JRef window = JRef::FromClass(env, "java/awt/Window");
    Java().CallVoidMethod(other, Java().MethodID(window, "dispose", "()V"));
    EXPECT_TRUE(WaitFor([&] {
        for (JavaFrame* f : JavaFrames())
            if (!f->IsFlowchart())
                return false;
        return true;
    }));
}

TEST_F(FlowchartWindow, ProgramKeysWorkWhileTheFlowchartHasTheKeyboard)
{
    JavaFrame* frame = NewFlowchart();
    ASSERT_NE(frame, nullptr);
    const uint32_t java = frame->GetJavaView()->JavaWindow();
    ASSERT_TRUE(WaitFor([&] { return HasFocus(java); }));
    // An empty flowchart: Ctrl+R runs the model, which has no variables.
    Type("ctrl+r");
    EXPECT_TRUE(WaitFor([&] { return !messages.empty(); }));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Cannot run model because no variables have been defined.");
    ASSERT_TRUE(WaitFor([&] { return HasFocus(java); }));
    Type("alt+f");
    EXPECT_TRUE(WaitFor([&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu && menu->title() == "&File";
    }));
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
}

// The child windows' keys work from the flowchart too: Ctrl+F6 goes to the next window and back,
// Ctrl+F4 closes the flowchart's window as its close button does.
TEST_F(FlowchartWindow, ChildWindowKeysWorkWhileTheFlowchartHasTheKeyboard)
{
    JavaFrame* frame = NewFlowchart();
    ASSERT_NE(frame, nullptr);
    main->RouteCommand(ID_EQUATIONS);
    main->MdiClient()->setActiveSubWindow(frame);
    const uint32_t java = frame->GetJavaView()->JavaWindow();
    ASSERT_TRUE(WaitFor([&] { return HasFocus(java); }));
    Type("ctrl+F6");
    EXPECT_TRUE(WaitFor([&] { return main->ActiveChild() && main->ActiveChild() != frame; }));
    Type("ctrl+shift+F6");
    EXPECT_TRUE(WaitFor([&] { return main->ActiveChild() == frame; }));
    ASSERT_TRUE(WaitFor([&] { return HasFocus(java); }));
    QPointer<JavaFrame> closing(frame);
    Type("ctrl+F4");
    EXPECT_TRUE(WaitFor([&] { return !closing || !closing->isVisible(); }));
    EXPECT_FALSE(main->MdiClient()->subWindowList().isEmpty()) << "the Equations window stays";
}

TEST_F(FlowchartWindow, TheJavaCommandsNameTheMenuItems)
{
    JavaFrame* frame = NewFlowchart();
    ASSERT_NE(frame, nullptr);
    main->UpdateCommands();
    QAction* group = main->Action(ID_FLOW_GROUP);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->text(), "G&roup");
    EXPECT_FALSE(group->isEnabled());   // nothing selected
    EXPECT_FALSE(main->Action(2011)->isEnabled());   // Import Image: no such command
    EXPECT_TRUE(main->Action(2001)->isEnabled());
    EXPECT_EQ(main->Action(2001)->text(), "C&opy Image");
    EXPECT_EQ(main->Action(ID_EDIT_COPY)->text(), "&Copy\tCtrl+C");
}

TEST_F(FlowchartWindow, ClosingAsksTheJavaSideAndARefusalKeepsTheFrame)
{
    JavaFrame* frame = NewFlowchart();
    ASSERT_NE(frame, nullptr);
    CVelmoraDoc* doc = frame->GetDocument();
    // A flowchart with an icon asks before its window goes; the Equations window stays open.
    doc->GetFlowchart()->SetModelData("flowchart 1\n0\tR\t40\t40\t0\t\t\t1\n");
    main->RouteCommand(ID_EQUATIONS);
    main->MdiClient()->setActiveSubWindow(frame);
    QPointer<JavaFrame> kept(frame);
    frame->close();
    // The Java side's question: "Close" has the focus, Tab moves to "Keep".
    Pump(1500);
    Type("Tab space");
    Pump(1000);
    EXPECT_TRUE(kept);
    EXPECT_TRUE(kept && kept->isVisible());
    // Asked again and answered Close: the Java window goes, and the frame with it.
    frame->close();
    Pump(1500);
    Type("space");
    EXPECT_TRUE(WaitFor([&] { return kept.isNull(); }));
    EXPECT_NE(doc->GetFlowchart(), nullptr);   // the document keeps its flowchart
}

TEST_F(FlowchartWindow, ADrawnIconChangesTheDocumentAndItsEquations)
{
    JavaFrame* frame = NewFlowchart();
    ASSERT_NE(frame, nullptr);
    CVelmoraDoc* doc = frame->GetDocument();
    doc->SetModifiedFlag(false);
    main->MdiClient()->setActiveSubWindow(frame);
    main->RouteCommand(2015);   // Tools, Reservoir
    // A click on the canvas: the Java side's event thread makes the icon and reports the change.
    const QPoint at = frame->GetJavaView()->mapToGlobal(QPoint(120, 100));
    const std::string click = "mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " click 1";
    Type(("--delay 50 " + click).c_str());
    EXPECT_TRUE(WaitFor([&] { return doc->IsModified(); }));
    EXPECT_TRUE(DocTestAccess::FlowchartChanged(*doc));
    EXPECT_EQ(doc->GetFlowchart()->GetEquations(), "R1' = 0\r\nINIT R1 = 1\r\n");
    // Copy Image puts the canvas on the clipboard as a bitmap file.
    main->RouteCommand(2001);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    const QByteArray bmp = data->data("image/bmp");
    ASSERT_GT(bmp.size(), 54);
    EXPECT_EQ(bmp.left(2), "BM");
}

TEST_F(FlowchartWindow, TheJythonConsoleIsAHostedWindowOfItsOwn)
{
    JavaFrame* frame = NewFlowchart();
    ASSERT_NE(frame, nullptr);
    main->RouteCommand(ID_JYTHON);
    JavaFrame* console = nullptr;
    EXPECT_TRUE(WaitFor([&] {
        for (JavaFrame* f : JavaFrames())
            if (!f->IsFlowchart() && f->isVisible())
                console = f;
        return console != nullptr;
    }));
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(console->OwnTitle(), "Flowchart - Jython");
    EXPECT_TRUE(messages.empty());
}
