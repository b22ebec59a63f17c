// Graph windows as documents without a display hold them: their record in the model state and
// across a recompile, pages, copies, and the axes their pages give runs.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "page_support.h"
#include "app/graph/graphwindows.h"
#include "app/storage/modelstate.h"
#include "app/storage/tagstream.h"
#include "doc_access.h"

using graph_support::NumberedRun;
using graph_support::RecordingView;

namespace {

const char* const Decay = "METHOD RK4\nSTOPTIME = 10\nDT = 0.02\nk = 1\nx' = -k*x\nINIT x = 1\ny = 1 - x\n";

// Two windows: the first locked, set up for k, showing x; the second overlaying, with two pages
// of which the second is shown, showing y on the right axis there.
void TwoWindows(CVelmoraDoc& doc)
{
    symbol* x = &doc.GetModel()->symbols[static_cast<size_t>(doc.GetModel()->find("x"))];
    symbol* y = &doc.GetModel()->symbols[static_cast<size_t>(doc.GetModel()->find("y"))];
    GraphWindow* a = doc.NewGraphWindow(TagRect{0, 0, 300, 200}, true, nullptr);
    a->SetParameter(doc.FindParameterDefault("k"));
    a->Page(0)->SetYVariables({YVarID(new SymID(x, MEASURE_FINAL))});
    a->SetLock(true);
    GraphWindow* b = doc.NewGraphWindow(TagRect{20, 30, 420, 330}, true, nullptr);
    b->SetOverlay(true);
    b->NewPage();
    b->Page(1)->SetYVariables({YVarID(new SymID(y), true, true)});
    b->Page(1)->ToggleStyle(PS_Grid);
}

std::string Record(GraphWindow& w, bool withRect)
{
    std::ostringstream out;
    TagWriter root(out);
    w.SaveRecord(root, 0, withRect);
    root.finish();
    return out.str();
}

}  // namespace

TEST(GraphWindowTest, AnAutomaticLogarithmicTimeAxisSpansTheDecadesOfTheRun)
{
    struct Case {
        const char* what;
        const char* model;
        int divisions;
        double min, max;
    } cases[] = {
        {"TIME 0 to 1 by 0.1", "METHOD Euler\nSTOPTIME = 1\nDT = 0.1\nx = TIME\n", 1, 0.1, 1},
        // A stiff run whose first step after 0 is 1e-12: two decades a division up to 1e6.
        {"Robertson to 40000",
         "METHOD Stiff\nSTOPTIME = 40000\nDTMIN = 1e-12\nDT = 1e-12\nTOLERANCE = 1e-4\n"
         "INIT x = 1\nINIT y2 = 0\nINIT y3 = 0\nx' = -0.04*x + 1e4*y2*y3\n"
         "y2' = 0.04*x - 1e4*y2*y3 - 3e7*y2*y2\ny3' = 3e7*y2*y2\n",
         9, 1e-12, 1e6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PageDoc w(c.model);
        w.AddRun({"x"});
        COutputView& page = w.Page();
        page.SetYVariables(SymVars(w, {"x"}));
        page.GetPlot().Axis(0).logarithmic = true;
        page.Refresh(COutputView::RefreshAll);
        const AxisScale s = page.GetPlot().Axis(0).GetScale();
        EXPECT_EQ(s.divisions, c.divisions);
        EXPECT_NEAR(std::log10(s.min), std::log10(c.min), 1e-9);
        EXPECT_NEAR(std::log10(s.max), std::log10(c.max), 1e-9);
    }
}

TEST(GraphWindowTest, TheRecordReadsBackIntoNewWindowsAndIsWrittenAgainByteForByte)
{
    PageDoc a(Decay);
    TwoWindows(a.doc);
    const std::string state = WriteModelState(a.doc, true);

    PageDoc b(Decay);
    ReadModelState(state, b.doc);
    ASSERT_EQ(b.doc.GraphWindows().Count(), 2);
    // Made in entry order and shown from the back: entry 0 is the front window again.
    GraphWindow& paged = *b.doc.GraphWindows().At(0);
    GraphWindow& locked = *b.doc.GraphWindows().At(1);
    EXPECT_TRUE(locked.PlacementRect() == (TagRect{0, 0, 300, 200}));
    EXPECT_TRUE(locked.Locked());
    ASSERT_NE(locked.Parameter(), nullptr);
    EXPECT_EQ(locked.Parameter(), b.doc.FindParameterDefault("k"));
    EXPECT_EQ(locked.Page(0)->XVariable()->displayName(), "k");
    EXPECT_EQ(graph_support::YNames(*locked.Page(0)), std::vector<std::string>{"x(final)"});
    EXPECT_TRUE(paged.PlacementRect() == (TagRect{20, 30, 420, 330}));
    EXPECT_TRUE(paged.Overlay());
    EXPECT_FALSE(paged.Locked());
    ASSERT_EQ(paged.PageCount(), 2);
    EXPECT_EQ(paged.CurrentIndex(), 1);
    EXPECT_TRUE(paged.Page(1)->YVariables()[0].right);
    EXPECT_EQ(paged.Page(1)->GetPlot().style & PS_Grid, a.doc.GraphWindows().At(0)->Page(1)->GetPlot().style & PS_Grid);
    EXPECT_TRUE(paged.IsShown() && locked.IsShown());
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(Record(*b.doc.GraphWindows().At(i), true), Record(*a.doc.GraphWindows().At(i), true)) << i;
    // Read once, a document holds its analysis settings too: from then on the whole state is
    // written again byte for byte.
    const std::string again = WriteModelState(b.doc, true);
    PageDoc c(Decay);
    ReadModelState(again, c.doc);
    EXPECT_EQ(WriteModelState(c.doc, true), again);
}

TEST(GraphWindowTest, ARecompileKeepsEachWindowsPagesLockAndOverlay)
{
    PageDoc w(Decay);
    TwoWindows(w.doc);
    std::vector<std::string> before;
    for (GraphWindow* g : w.doc.GraphWindows())
        before.push_back(Record(*g, true));
    w.doc.LoadEquations(PlainText(std::string(Decay) + "z = 2*x\n"));
    ASSERT_TRUE(w.doc.CompileModel(true));
    ASSERT_EQ(w.doc.GraphWindows().Count(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(Record(*w.doc.GraphWindows().At(i), true), before[static_cast<size_t>(i)]) << i;
    // The parameter is the new model's record of k.
    EXPECT_EQ(w.doc.GraphWindows().At(1)->Parameter(), w.doc.FindParameterDefault("k"));
}

TEST(GraphWindowTest, ARecordWithoutRectanglesGoesToTheExistingWindowsFromTheBack)
{
    PageDoc a(Decay);
    TwoWindows(a.doc);
    const std::string state = WriteModelState(a.doc, false);
    PageDoc b(Decay);
    GraphWindow& only = b.Window();
    ReadModelState(state, b.doc);
    ASSERT_EQ(b.doc.GraphWindows().Count(), 1);
    // The last entry: the locked window's.
    EXPECT_TRUE(only.Locked());
    EXPECT_EQ(only.Parameter(), b.doc.FindParameterDefault("k"));
    EXPECT_EQ(only.PageCount(), 1);
}

TEST(GraphWindowTest, ADamagedRecordKeepsThePagesThereAreAndShowsTheFirst)
{
    PageDoc w(Decay);
    GraphWindow& window = w.Window();
    window.SetParameter(w.doc.FindParameterDefault("k"));
    std::ostringstream o;
    TagWriter root(o);
    TagWriter g(root, 0);
    g.writeString(1, "nothing");
    TagWriter pages(g, 4);
    for (int i : {0, 1, 5}) {
        TagWriter p(pages, i);
        p.writeBool(6, true);
        p.finish();
    }
    pages.finish();
    g.writeInt(5, 9);
    g.finish();
    root.finish();
    std::istringstream in(o.str());
    const TagReader r(in);
    window.LoadRecord(TagReader(r, 0));
    EXPECT_EQ(window.Parameter(), nullptr);   // an unknown name makes a time plot
    EXPECT_EQ(window.Page(0)->XVariable()->displayName(), "TIME");
    EXPECT_EQ(window.PageCount(), 2);         // page 5 is not the next one
    EXPECT_EQ(window.CurrentIndex(), 0);
    EXPECT_TRUE(window.Page(1)->GetPlot().style & PS_Grid);
}

TEST(GraphWindowTest, PagesComeAndGoThroughTheWindowAndItsViewFollows)
{
    PageDoc w(Decay);
    GraphWindow& window = w.Window();
    RecordingView& view = w.View();
    window.Page(0)->SetYVariables(SymVars(w, {"x"}));
    window.NewPage();
    window.Page(1)->SetYVariables(SymVars(w, {"y"}));
    window.NewPage();
    EXPECT_EQ(view.added, (std::vector<int>{1, 2}));
    EXPECT_EQ(window.CurrentIndex(), 2);
    EXPECT_EQ(graph_support::YNames(*window.Page(2)), std::vector<std::string>{"y"});
    window.SelectPage(1);
    window.DeletePage();
    EXPECT_EQ(view.removed, std::vector<int>{1});
    ASSERT_EQ(window.PageCount(), 2);
    EXPECT_EQ(window.CurrentIndex(), 1);   // the page to the right moved in
    EXPECT_EQ(view.selected.back(), 1);
    window.DeletePage();
    window.DeletePage();   // the last page stays
    EXPECT_EQ(window.PageCount(), 1);
    EXPECT_EQ(graph_support::YNames(*window.Page(0)), std::vector<std::string>{"x"});
    EXPECT_EQ(window.Title(), "x vs. TIME");
}

TEST(GraphWindowTest, DuplicateCopiesThePagesSharesTheRunsAndSitsDownRight)
{
    PageDoc w(Decay);
    GraphWindow& window = w.Window();
    w.View().rect = TagRect{10, 10, 210, 110};   // where the view has the window
    window.NewPage();
    window.SetLock(true);
    window.CommitRuns({NumberedRun(1)});   // ignored: locked
    window.SetLock(false);
    window.CommitRuns({NumberedRun(3)});
    window.SetLock(true);
    w.doc.SetModifiedFlag(false);
    GraphWindow* copy = window.Duplicate(false);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->Locked());
    EXPECT_EQ(copy->PageCount(), 2);
    EXPECT_EQ(copy->CurrentIndex(), 1);
    ASSERT_EQ(copy->Runs().size(), 1u);
    EXPECT_EQ(copy->Runs()[0].get(), window.Runs()[0].get());
    EXPECT_TRUE(copy->PlacementRect() == (TagRect{32, 32, 232, 132}));
    EXPECT_EQ(w.doc.GraphWindows().At(0), copy);
    EXPECT_TRUE(w.doc.IsModified());
    // Runs held by both windows ask nothing when one of them closes.
    EXPECT_TRUE(copy->CanClose());
    EXPECT_TRUE(w.errors.empty());
    GraphWindow* reset = window.Duplicate(true);
    EXPECT_FALSE(reset->Locked());
    EXPECT_FALSE(reset->Overlay());
}
