// The program runs a model document and shows its graph window.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <sstream>

#include "app/doc/headlesswindows.h"
#include "app/run/rundoc.h"
#include "app/storage/modelstate.h"
#include "app/storage/tagdump.h"
#include "app/storage/tagstream.h"
#include "app/core/thread.h"
#include "app_fixture.h"
#include "ui/controls/toolbarex.h"
#include "ui/frame/mainframe.h"
#include "ui/graph/graphpagewnd.h"
#include "ui/graph/outputframe.h"
#include "ui/graph/outputtab.h"
#include "ui/resource.h"

namespace {

using DocRunTest = AppFixture;

// A graph window's stored record with its rectangle, as the document file holds it.
std::string WindowRecord(COutputFrame* w)
{
    std::ostringstream out;
    TagWriter root(out);
    w->Window().SaveRecord(root, 0, true);
    root.finish();
    return out.str();
}

// The frame of the document's first graph window.
COutputFrame* FirstFrame(CVelmoraDoc* doc)
{
    return doc->GraphWindows().Empty() ? nullptr : dynamic_cast<COutputFrame*>(doc->GraphWindows().At(0)->View());
}

const char* const Decay = "METHOD RK4\r\nSTOPTIME = 10\r\nDT = 0.02\r\nx' = -x\r\nINIT x = 1\r\ny = 1 - x\r\n";

std::string ReadBytes(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        return std::string();
    const QByteArray b = f.readAll();
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

// The listing of the graph windows' record (item 11 of the model state in root item 9) of a
// document file: every item with its type, offset and value, which fix its bytes; without the
// offsets when asked.
std::string GraphWindowsListing(const std::string& bytes, bool withOffsets = true)
{
    std::istringstream in(DumpDocument(bytes));
    std::string line, out;
    bool inside = false;
    while (std::getline(in, line)) {
        if (line.rfind("  11 record@", 0) == 0)
            inside = true;
        else if (inside && line.rfind("    ", 0) != 0)
            inside = false;
        if (!inside)
            continue;
        if (!withOffsets) {
            const size_t at = line.find('@'), end = line.find(' ', at);
            line.erase(at, end == std::string::npos ? std::string::npos : end - at);
        }
        out += line + "\n";
    }
    return out;
}

}

TEST_F(DocRunTest, DecayModelRunGivesOneCaptionedGraphWindow)
{
    WriteFile("decay.txt", Decay);
    ASSERT_TRUE(Start({QString::fromStdString(Home() + "decay.txt")}));
    ASSERT_EQ(app->DocTemplate().Documents().size(), 1u);
    CVelmoraDoc* doc = app->DocTemplate().Documents()[0];
    ASSERT_TRUE(app->MainFrame()->RouteCommand(ID_RUN));
    auto done = [&] { return !doc->GraphWindows().Empty() && doc->GraphWindows().At(0)->LastRunNumber() > 0; };
    for (int i = 0; i < 500 && (!done() || doc->IsRunning() || !app->Worker()->isIdle()); ++i) {
        app->Worker()->waitIdle(20);
        Flush();
        app->OnIdle(0);
    }
    ASSERT_EQ(doc->GraphWindows().Count(), 1);
    COutputFrame* w = FirstFrame(doc);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->mdiArea(), app->MainFrame()->MdiClient());
    // A new window without a stored place lies inside the MDI area, where the user sees it.
    const QRect area = app->MainFrame()->MdiClient()->viewport()->rect();
    EXPECT_TRUE(area.contains(w->geometry())) << area.width() << "x" << area.height() << " "
                                              << w->geometry().x() << "," << w->geometry().y() << " "
                                              << w->geometry().width() << "x" << w->geometry().height();
    EXPECT_EQ(w->windowTitle().toStdString(), doc->GetTitle() + " - Run 1: x', x, y vs. TIME");
    const QString text = QString::fromStdString(w->Tab()->RunText());
    EXPECT_TRUE(QRegularExpression("^Run 1: 500 steps in \\S+ seconds$").match(text).hasMatch()) << text.toStdString();
    ToolBarEx* buttons = w->CurrentPage()->VarButtons();
    ASSERT_TRUE(buttons);
    QStringList names;
    for (QAction* a : buttons->actions())
        names << a->text();
    EXPECT_EQ(names, (QStringList{"x'", "x", "y"}));
    // Closing the only graph window asks before its run goes.
    answer = IDCANCEL;
    messages.clear();
    EXPECT_FALSE(w->close());
    EXPECT_EQ(messages, std::vector<std::string>{"Run 1 will be discarded if this window is closed."});
    answer = IDOK;
    Quit();
}

TEST_F(DocRunTest, TwoPageWindowStateIsWrittenReadAndWrittenAgainByteForByte)
{
    WriteFile("decay.txt", Decay);
    ASSERT_TRUE(Start({QString::fromStdString(Home() + "decay.txt")}));
    CVelmoraDoc* doc = app->DocTemplate().Documents()[0];
    ASSERT_TRUE(app->MainFrame()->RouteCommand(ID_RUN));
    for (int i = 0; i < 500 && (doc->GraphWindows().Empty() || doc->GraphWindows().At(0)->LastRunNumber() == 0 ||
                                !app->Worker()->isIdle());
         ++i) {
        app->Worker()->waitIdle(20);
        Flush();
        app->OnIdle(0);
    }
    ASSERT_EQ(doc->GraphWindows().Count(), 1);
    COutputFrame* w = FirstFrame(doc);
    w->Tab()->OnCommand(ID_NEW_PAGE);
    w->Tab()->OnCommand(ID_FFT);
    w->Tab()->OnCommand(ID_GRID);
    w->CurrentPage()->Page().GetPlot().Axis(0).SetScale(AxisScale{5, 0, 5});
    w->Window().SetLock(true);
    std::string error;
    const std::string path = Home() + "saved.vlx";
    ASSERT_TRUE(doc->OnSaveDocument(path, error)) << error;
    const std::string first = WindowRecord(w);
    answer = IDOK;
    Quit();

    ASSERT_TRUE(Start({QString::fromStdString(path)}));
    ASSERT_EQ(app->DocTemplate().Documents().size(), 1u);
    CVelmoraDoc* again = app->DocTemplate().Documents()[0];
    again->EnsureCompiled(false);
    Flush();
    ASSERT_EQ(again->GraphWindows().Count(), 1);
    COutputFrame* w2 = FirstFrame(again);
    ASSERT_EQ(w2->Tab()->PageCount(), 2);
    EXPECT_TRUE(w2->Tab()->GetPage(1)->Page().Fft());
    EXPECT_EQ(w2->Tab()->GetPage(1)->Page().GetPlot().Axis(0).GetScale().max, 5);
    EXPECT_TRUE(w2->Window().Locked());
    EXPECT_EQ(WindowRecord(w2), first);
    answer = IDOK;
    Quit();
}

// A document the program saved with two graph windows, one locked and one with two pages, opened
// and saved again without a display (as vrun doc resave does) keeps the windows' record. A
// document that was never opened has no analysis settings yet, which its first open gives it:
// from the second save on the record keeps its place, and so its bytes.
// VELMORA_GRAPH_WINDOWS_FIXTURE names a file that receives the program's second save (the
// fixture of vrun's cases).
TEST_F(DocRunTest, GraphWindowsOfAProgramDocumentSurviveAHeadlessResave)
{
    WriteFile("decay.txt", "METHOD RK4\r\nSTOPTIME = 1\r\nDT = 0.25\r\nx' = -x\r\nINIT x = 1\r\ny = 1 - x\r\n");
    ASSERT_TRUE(Start({QString::fromStdString(Home() + "decay.txt")}));
    CVelmoraDoc* doc = app->DocTemplate().Documents()[0];
    ASSERT_TRUE(app->MainFrame()->RouteCommand(ID_RUN));
    for (int i = 0; i < 500 && (doc->GraphWindows().Empty() || doc->GraphWindows().At(0)->LastRunNumber() == 0 ||
                                !app->Worker()->isIdle());
         ++i) {
        app->Worker()->waitIdle(20);
        Flush();
        app->OnIdle(0);
    }
    COutputFrame* locked = FirstFrame(doc);
    ASSERT_TRUE(locked);
    // The document's New Window command.
    doc->OnNewWindow();
    Flush();
    ASSERT_EQ(doc->GraphWindows().Count(), 2);
    COutputFrame* paged = FirstFrame(doc);
    ASSERT_NE(paged, locked);
    paged->Tab()->OnCommand(ID_NEW_PAGE);
    paged->Tab()->OnCommand(ID_GRID);
    locked->Tab()->OnCommand(ID_LOCK);
    ASSERT_TRUE(locked->Window().Locked());
    ASSERT_EQ(paged->Window().PageCount(), 2);
    std::string error;
    const std::string first = Home() + "first.vlx";
    ASSERT_TRUE(doc->OnSaveDocument(first, error)) << error;
    answer = IDOK;
    Quit();
    // The program opens its document and saves it again.
    ASSERT_TRUE(Start({QString::fromStdString(first)}));
    ASSERT_EQ(app->DocTemplate().Documents()[0]->GraphWindows().Count(), 2);
    const std::string path = Home() + "windows.vlx";
    ASSERT_TRUE(app->DocTemplate().Documents()[0]->OnSaveDocument(path, error)) << error;
    Quit();
    const std::string saved = ReadBytes(path);
    const QByteArray fixture = qgetenv("VELMORA_GRAPH_WINDOWS_FIXTURE");
    if (!fixture.isEmpty()) {
        QFile::remove(QString::fromLocal8Bit(fixture));
        ASSERT_TRUE(QFile::copy(QString::fromStdString(path), QString::fromLocal8Bit(fixture)));
    }

    CVelmoraDoc headless;
    headless.SetWindows(new CHeadlessWindows(headless));
    ASSERT_TRUE(headless.OnOpenDocument(path, AppSettings::DefaultFontSpec(), error)) << error;
    ASSERT_EQ(headless.GraphWindows().Count(), 2);
    int lockedOnes = 0, pages = 0;
    for (const GraphWindow* w : headless.GraphWindows()) {
        lockedOnes += w->Locked();
        pages += w->PageCount();
    }
    EXPECT_EQ(lockedOnes, 1);
    EXPECT_EQ(pages, 3);
    const std::string again = Home() + "again.vlx";
    ASSERT_TRUE(headless.OnSaveDocument(again, error)) << error;
    const std::string listing = GraphWindowsListing(saved);
    EXPECT_NE(listing.find("    1 record@"), std::string::npos) << listing;
    EXPECT_EQ(GraphWindowsListing(ReadBytes(again)), listing);
    EXPECT_EQ(GraphWindowsListing(ReadBytes(first), false), GraphWindowsListing(saved, false));
}
