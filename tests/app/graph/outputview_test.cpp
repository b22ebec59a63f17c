// Graph page logic: defaults, curves of runs and datasets, colours, runs in progress, modes
// and zoom stacks, axis labels, boxes and the output commands' states.
#include <gtest/gtest.h>

#include <algorithm>

#include "page_support.h"
#include "platform/draw/draw_record.h"

namespace {

// Decay runs 500 steps of 0.02, and y mirrors x, so both curves stay within 0 to 1. The tests hand
// such a text to PageDoc, which compiles it and makes the graph window on first use. They then add
// runs, choose variables and call Refresh, after which the page's plot holds one curve for each
// drawn variable of each run. Checks go through curve names, palette positions and axis state
// rather than pixels.
const char* const Decay = "METHOD RK4\nSTOPTIME = 10\nDT = 0.02\nx' = -x\nINIT x = 1\ny = 1 - x\n";
const char* const ArrayModel =
    "STOPTIME = 1\nDT = 0.5\nINIT a[1..3] = i\nd/dt(a[1..3]) = -a[i]\nb = a[1] + 1\nc = 2\n";

// Turns a curve's colour back into its palette position, so that tests can state how far the
// colours have moved. A colour outside the first seven gives -1, which equals none of the expected
// positions.
int ColourIndex(Colour c)
{
    for (int i = 0; i < 7; ++i)
        if (Plot::Colours[i] == c)
            return i;
    return -1;
}

// Lists the curves in the plot's own order. Tests compare the whole list, so a surplus curve, a
// missing one or a changed order fails as well. A run's curve is named by variable and run number,
// as "x:2"; a dataset has its bare name.
std::vector<std::string> Names(const Plot& p)
{
    std::vector<std::string> n;
    for (const Plot::Curve& c : p.Curves())
        n.push_back(c.name);
    return n;
}

}

TEST(OutputViewTest, DefaultPageFollowsThePreferences)
{
    PageDoc w(Decay);
    // The preferences must be set before the first call of Page(): PageDoc makes the window then,
    // and the page takes its defaults from the settings as they are at that moment.
    w.settings.DashedLines = true;
    w.settings.Gridlines = false;
    w.settings.Legend = true;
    w.settings.TableView = true;
    COutputView& page = w.Page();
    // The comparison is exact, so it also shows that no further style bit is set.
    EXPECT_EQ(page.GetPlot().style, PS_Lines | PS_Colours | PS_Dashes);
    EXPECT_TRUE(page.LegendShown());
    EXPECT_TRUE(page.TableMode());
    ASSERT_NE(page.XVariable(), nullptr);
    ASSERT_NE(page.XVariable()->asSymID(), nullptr);
    EXPECT_EQ(page.XVariable()->asSymID()->sym, &w.m->symbols[model::SS_TIME]);
    EXPECT_TRUE(page.GetPlot().titleFont.bold);
    EXPECT_FLOAT_EQ(page.GetLegend().centreX, 0.3f);
    EXPECT_FLOAT_EQ(page.GetParams().centreX, 0.7f);
    EXPECT_EQ(page.GetLegend().background, MakeColour(240, 240, 255));
    EXPECT_EQ(page.GetParams().background, MakeColour(255, 255, 240));
    for (COutputView::Mode m : {COutputView::NormalMode, COutputView::FftMode, COutputView::ScopeMode})
        EXPECT_EQ(page.Stack(m).size(), 1u);
    // Holds even though each mode's stack has a single entry.
    EXPECT_TRUE(page.CanZoomOut());
}

TEST(OutputViewTest, ArrayElementsTakeConsecutiveColoursAndTheNextVariableStartsFurther)
{
    PageDoc w(ArrayModel);
    w.AddRun({"a", "b"});
    COutputView& page = w.Page();
    page.SetYVariables(SymVars(w, {"a", "b"}));
    page.Refresh(COutputView::RefreshAll);
    // A reference to the page's own plot, so the checks after the second Refresh see the rebuilt
    // curves without fetching the plot again.
    const Plot& p = page.GetPlot();
    ASSERT_EQ(Names(p), (std::vector<std::string>{"a[1]:1", "a[2]:1", "a[3]:1", "b:1"}));
    EXPECT_EQ(ColourIndex(p.Curves()[0].colour), 0);
    EXPECT_EQ(ColourIndex(p.Curves()[1].colour), 1);
    EXPECT_EQ(ColourIndex(p.Curves()[2].colour), 2);
    EXPECT_EQ(ColourIndex(p.Curves()[3].colour), 3);
    // The dash pattern counts on with the colour, curve by curve, while the group counts
    // variables: b is the fourth curve but the second variable, hence dash 3 and group 1.
    EXPECT_EQ(p.Curves()[3].dash, 3);
    EXPECT_EQ(p.Curves()[3].group, 1);

    // A hidden array still moves the colours of what follows.
    std::vector<YVarID> vars = SymVars(w, {"a", "b"});
    vars[0].shown = false;
    page.SetYVariables(vars);
    page.Refresh(COutputView::RefreshData);
    ASSERT_EQ(Names(p), (std::vector<std::string>{"b:1"}));
    // The three hidden elements of a still use up 0, 1 and 2, so b keeps 3 and hiding a variable
    // does not recolour the others.
    EXPECT_EQ(ColourIndex(p.Curves()[0].colour), 3);
}

TEST(OutputViewTest, DatasetVariablesShiftColoursShownOrNot)
{
    PageDoc w(Decay);
    const int d1 = AddDataset(w, "first", 5);
    const int d2 = AddDataset(w, "second", 5);
    w.AddRun({"x"});
    COutputView& page = w.Page();
    std::vector<YVarID> vars;
    // The second argument is the shown flag. The hidden first dataset takes colour 0 without
    // drawing, the second takes 1, and x of the run gets 2.
    vars.emplace_back(new DatID(&w.datasets, d1), false);
    vars.emplace_back(new DatID(&w.datasets, d2), true);
    vars.emplace_back(new SymID(w.Sym("x")));
    page.SetYVariables(vars);
    page.Refresh(COutputView::RefreshAll);
    const Plot& p = page.GetPlot();
    ASSERT_EQ(Names(p), (std::vector<std::string>{"second", "x:1"}));
    EXPECT_EQ(ColourIndex(p.Curves()[0].colour), 1);
    EXPECT_EQ(ColourIndex(p.Curves()[1].colour), 2);

    // Not against time: no datasets, yet they still shift the run's colours.
    page.SetXVariable(new SymID(w.Sym("x")));
    page.Refresh(COutputView::RefreshData);
    ASSERT_EQ(Names(p), (std::vector<std::string>{"x:1"}));
    EXPECT_EQ(ColourIndex(p.Curves()[0].colour), 2);
}

TEST(OutputViewTest, ARunWithoutTheXVariableAddsNoCurves)
{
    // Run 1 records TIME and x, run 2 also y. With y on the X axis run 1 has nothing to plot
    // against, so its curve is left out while the page still counts as filled by run 2.
    PageDoc w(Decay);
    w.AddRun({"x"});
    w.AddRun({"x", "y"});
    COutputView& page = w.Page();
    page.SetXVariable(new SymID(w.Sym("y")));
    page.SetYVariables(SymVars(w, {"x"}));
    page.Refresh(COutputView::RefreshAll);
    EXPECT_EQ(Names(page.GetPlot()), (std::vector<std::string>{"x:2"}));
    EXPECT_FALSE(page.IsEmpty());
}

TEST(OutputViewTest, RunsInProgressClearThePageUnlessKeptAndEndingWithoutOneChangesNothing)
{
    PageDoc w(Decay);
    w.AddRun({"x"});
    COutputView& page = w.Page();
    page.SetYVariables(SymVars(w, {"x"}));
    page.Refresh(COutputView::RefreshAll);
    ASSERT_EQ(page.GetPlot().Curves().size(), 1u);

    // No run in progress: the curves stay.
    page.EndRunProgress();
    EXPECT_EQ(page.GetPlot().Curves().size(), 1u);
    page.SetTableMode(true);
    page.EndRunProgress();
    page.SetTableMode(false);
    EXPECT_EQ(page.GetPlot().Curves().size(), 1u);

    // The window does not hold this run, so this reference must keep it alive while the page is
    // given the bare pointer.
    RCPtr<::Run> owned = w.AddRun({"x"}, -1, false);   // not committed yet
    // With false the first call drops the committed curves, so the curves of the run in progress
    // start at index 0. The next call for the same progress clears nothing and adds a second
    // curve.
    page.ShowRunProgress(owned.get(), false);
    EXPECT_EQ(Names(page.GetPlot()), (std::vector<std::string>{"x:2"}));
    EXPECT_EQ(page.FirstProgressCurve(), 0);
    page.ShowRunProgress(owned.get(), false);
    EXPECT_EQ(page.GetPlot().Curves().size(), 2u);
    page.EndRunProgress();
    // Ending removes the progress curves but does not bring back those dropped at the start; that
    // takes the Refresh below. When the curves were kept, only x:2 goes and x:1 remains.
    EXPECT_TRUE(page.GetPlot().Curves().empty());
    EXPECT_FALSE(page.RunInProgress());

    page.Refresh(COutputView::RefreshData);
    page.ShowRunProgress(owned.get(), true);
    EXPECT_EQ(Names(page.GetPlot()), (std::vector<std::string>{"x:1", "x:2"}));
    page.EndRunProgress();
    EXPECT_EQ(Names(page.GetPlot()), (std::vector<std::string>{"x:1"}));
}

TEST(OutputViewTest, SwitchingFftOnAndOffReturnsTheScales)
{
    PageDoc w(Decay);
    w.AddRun({"x"});
    COutputView& page = w.Page();
    page.SetYVariables(SymVars(w, {"x"}));
    page.Refresh(COutputView::RefreshAll);
    // Four divisions from 2 to 6. Setting a scale also turns off the axis's automatic flag, which
    // is why axis 0 must come back as not automatic, whereas axis 1, where only the logarithmic
    // flag is set, must come back automatic.
    page.GetPlot().Axis(0).SetScale(AxisScale{4, 2, 6});
    page.GetPlot().Axis(1).logarithmic = true;
    // Taken just before the switch, because earlier steps may have set titles too; the switch
    // itself must add exactly one.
    const int titles = w.Retitled();
    page.SetFft(true);
    EXPECT_TRUE(page.GetPlot().Axis(0).automatic);
    EXPECT_FALSE(page.GetPlot().Axis(1).logarithmic);
    EXPECT_EQ(page.DefaultAxisLabel(0, false), "FREQ");
    EXPECT_EQ(w.Retitled(), titles + 1);
    EXPECT_EQ(w.Window().Title(), "Run 1: x vs. FREQ");
    page.SetFft(false);
    const AxisScale s = page.GetPlot().Axis(0).GetScale();
    EXPECT_FALSE(page.GetPlot().Axis(0).automatic);
    EXPECT_EQ(s.divisions, 4);
    EXPECT_EQ(s.min, 2);
    EXPECT_EQ(s.max, 6);
    EXPECT_TRUE(page.GetPlot().Axis(1).logarithmic);
    EXPECT_TRUE(page.GetPlot().Axis(1).automatic);
    // Switching there and back leaves one entry in each stack: a change of mode swaps the scales
    // in use and is not recorded as a zoom step.
    EXPECT_EQ(page.Stack(COutputView::FftMode).size(), 1u);
    EXPECT_EQ(page.Stack(COutputView::NormalMode).size(), 1u);
}

TEST(OutputViewTest, AxisLabelsDefaultToTheVariables)
{
    PageDoc w(Decay);
    w.AddRun({"x", "y"});
    COutputView& page = w.Page();
    std::vector<YVarID> vars = SymVars(w, {"x", "y"});
    page.SetYVariables(vars);
    page.Refresh(COutputView::RefreshAll);
    EXPECT_EQ(page.GetPlot().Axis(0).title, "TIME");
    EXPECT_EQ(page.GetPlot().Axis(1).title, "x, y");
    EXPECT_EQ(page.GetPlot().Axis(2).title, "");
    // Moves y to the right-hand axis. Axis 1 is the left one and axis 2 the right one, so the
    // joined label "x, y" splits into one label each.
    vars[1].right = true;
    page.SetYVariables(vars);
    page.Refresh(COutputView::RefreshData);
    EXPECT_EQ(page.GetPlot().Axis(1).title, "x");
    EXPECT_EQ(page.GetPlot().Axis(2).title, "y");
    page.SetAxisLabel(1, "amount");
    EXPECT_EQ(page.GetPlot().Axis(1).title, "amount");
    // With true the label set by hand is passed over and the one made from the variables is
    // returned; with false a label set by hand wins. SetAxisLabelDefault then drops "amount" for
    // good.
    EXPECT_EQ(page.DefaultAxisLabel(1, true), "x");
    page.SetAxisLabelDefault(1);
    EXPECT_EQ(page.GetPlot().Axis(1).title, "x");
}

TEST(OutputViewTest, BoxesSayWhenTheyHaveNothingAndParametersShowTheirRange)
{
    PageDoc w("k = 0.1\nn = 3\nINIT x = 1\nx' = -k * x\n");
    COutputView& page = w.Page();
    page.Refresh(COutputView::RefreshAll);
    RecordingDrawContext dc;
    int row = 0;
    page.GetLegend().Measure(&dc, row);
    // Without runs each box still has a row 0 to draw, and it holds the message instead of an
    // entry.
    page.GetLegend().DrawItem(&dc, 0, 0, 0);
    page.GetParams().Measure(&dc, row);
    page.GetParams().DrawItem(&dc, 0, 0, 0);
    EXPECT_EQ(dc.Texts(), (std::vector<std::string>{"No legend", "No parameters"}));

    // The runs record the document's parameters as they were; k changes between them.
    w.AddRun({"x"});
    w.Sym("k")->param() = 0.5;
    w.AddRun({"x"});
    page.Refresh(COutputView::RefreshData);
    // Without this the two messages recorded above would stay among the texts searched below.
    dc.Clear();
    page.GetParams().Measure(&dc, row);
    for (int i = 0; i < page.GetParams().RowCount(); ++i)
        page.GetParams().DrawItem(&dc, i, 0, 0);
    const std::vector<std::string> texts = dc.Texts();
    const auto k = std::find(texts.begin(), texts.end(), "k");
    ASSERT_NE(k, texts.end());
    // A row draws its name and its value as two texts in succession, so the value is the text
    // after the name. k was 0.1 in the first run and 0.5 in the second and shows as a range; n was
    // 3 in both and shows as a single number.
    EXPECT_EQ(*(k + 1), " = 0.1...0.5");
    const auto n = std::find(texts.begin(), texts.end(), "n");
    ASSERT_NE(n, texts.end());
    EXPECT_EQ(*(n + 1), " = 3");
}

TEST(OutputViewTest, EmptyPagesOfferNoOutputAndTheSaveNameCutsTheLastDot)
{
    PageDoc w(Decay);
    // Two dots, so that the test can tell cutting at the last dot ("model.old") from cutting at
    // the first ("model").
    w.doc.SetTitle("model.old.txt");
    COutputView& page = w.Page();
    page.SetYVariables(SymVars(w, {"x"}));
    page.Refresh(COutputView::RefreshAll);
    EXPECT_TRUE(page.IsEmpty());
    // A variable is chosen but there is no run to draw it from, so all three commands are
    // disabled. Their texts still follow the mode, graph or table.
    for (const OutputCommandState& s : {page.CopyState(), page.SaveState(), page.PrintState()})
        EXPECT_FALSE(s.enabled) << s.text;
    EXPECT_EQ(page.CopyState().text, "&Copy Graph\tCtrl+C");
    EXPECT_EQ(page.SaveState().text, "Save &Graph As...");
    EXPECT_EQ(page.PrintState().text, "&Print Graph...\tCtrl+P");
    EXPECT_EQ(page.DefaultSaveName(), "model.old graph");

    page.SetTableMode(true);
    EXPECT_TRUE(page.IsEmpty());
    EXPECT_EQ(page.DefaultSaveName(), "model.old table");
    EXPECT_EQ(page.CopyState().text, "&Copy Table\tCtrl+C");
    EXPECT_EQ(page.PrintState().text, "&Print Table...\tCtrl+P");
    w.AddRun({"x"});
    page.Refresh(COutputView::RefreshData);
    EXPECT_FALSE(page.IsEmpty());
    EXPECT_TRUE(page.SaveState().enabled);
    page.SetTableMode(false);
    EXPECT_FALSE(page.IsEmpty());
}

TEST(OutputViewTest, CopyOfAPageKeepsVariablesScalesLabelsAndBoxes)
{
    PageDoc w(Decay);
    COutputView& page = w.Page();
    page.SetYVariables(SymVars(w, {"x", "y"}));
    page.GetPlot().Axis(1).SetScale(AxisScale{5, 0, 5});
    page.SetAxisLabel(0, "time");
    page.GetLegend().centreX = 0.9f;
    page.SetLegendShown(true);
    // The new page takes over the settings of the first and becomes the current one; page 0 stays
    // in place, so the copy is looked up at index 1.
    w.Window().NewPage();
    ASSERT_EQ(w.Window().PageCount(), 2);
    EXPECT_EQ(w.Window().CurrentIndex(), 1);
    COutputView& copy = *w.Window().Page(1);
    EXPECT_EQ(copy.YVariables().size(), 2u);
    EXPECT_FALSE(copy.GetPlot().Axis(1).automatic);
    EXPECT_EQ(copy.GetPlot().Axis(1).GetScale().max, 5);
    EXPECT_EQ(copy.DefaultAxisLabel(0, false), "time");
    EXPECT_FLOAT_EQ(copy.GetLegend().centreX, 0.9f);
    EXPECT_TRUE(copy.LegendShown());
}

TEST(OutputViewTest, RemovedDatasetLeavesTheVariables)
{
    PageDoc w(Decay);
    const int d = AddDataset(w, "data", 3);
    COutputView& page = w.Page();
    std::vector<YVarID> vars = SymVars(w, {"x"});
    vars.emplace_back(new DatID(&w.datasets, d));
    page.SetYVariables(vars);
    const int titles = w.Retitled();
    // The page looks in the dataset manager before it drops a variable, so the notice alone
    // changes nothing. The dataset has to be discarded first for the second call to take effect.
    page.DatasetRemoved(d);   // still there: kept
    EXPECT_EQ(page.YVariables().size(), 2u);
    w.datasets.discard(d);
    page.DatasetRemoved(d);
    EXPECT_EQ(page.YVariables().size(), 1u);
    EXPECT_EQ(w.Retitled(), titles + 2);
}

TEST(OutputViewTest, SpectraThatCannotBeMadeAreReportedAndLeftOut)
{
    PageDoc w(Decay);
    // Cut to one row, which is too short for a spectrum. Both x and y of run 1 are therefore
    // reported, giving two messages, which PageDoc collects in errors instead of showing a box.
    w.AddRun({"x", "y"}, 1);
    w.AddRun({"x", "y"});
    COutputView& page = w.Page();
    page.SetYVariables(SymVars(w, {"x", "y"}));
    page.SetFft(true);
    EXPECT_EQ(Names(page.GetPlot()), (std::vector<std::string>{"x:2", "y:2"}));
    ASSERT_EQ(w.errors.size(), 2u);
    EXPECT_NE(w.errors[0].find("two or more"), std::string::npos) << w.errors[0];
    EXPECT_EQ(page.DefaultAxisLabel(0, false), "FREQ");
    page.SetTableMode(true);
    // The header is exactly 20 characters long, tabs included. Unlike the graph, the table keeps
    // the columns of run 1.
    EXPECT_EQ(page.CopyText().substr(0, 20), "FREQ\tx:1\ty:1\tx:2\ty:2");
}

TEST(OutputViewTest, AgainstTheElementIndexArraysShowTheirLastRow)
{
    PageDoc w(ArrayModel);
    w.AddRun({"a", "b"});
    COutputView& page = w.Page();
    page.SetXVariable(new IdxID);
    page.SetYVariables(SymVars(w, {"b", "a"}));
    page.Refresh(COutputView::RefreshAll);
    const Plot& p = page.GetPlot();
    ASSERT_EQ(Names(p), (std::vector<std::string>{"a[]:1"}));
    const XYDataset& d = *p.Curves()[0].data;
    // One point for each element of a, with the element's index, counted from 1, as X. The scalar
    // b has no elements to spread along this axis and gives no curve.
    ASSERT_EQ(d.count(), 3);
    EXPECT_EQ(d.x(0), 1);
    EXPECT_EQ(d.x(2), 3);
    EXPECT_EQ(ColourIndex(p.Curves()[0].colour), 0);   // a scalar does not count here
    EXPECT_EQ(page.DefaultAxisLabel(0, false), "[i]");
}

TEST(OutputViewTest, OscilloscopeCutsRunCurvesIntoSweepsAtTheTrigger)
{
    // The trigger is zero for the first half of each second, so sweeps start at 0.5, 1.5, ...
    PageDoc w("METHOD Euler\nSTOPTIME = 3\nDT = 0.25\nINIT x = 0\nx' = 1\n"
                 "trigger = IF mod(TIME, 1) < 0.5 THEN 0 ELSE 1\n");
    // The trigger only needs to be recorded in the run; it is never chosen as a page variable.
    w.AddRun({"x", "trigger"});
    COutputView& page = w.Page();
    page.SetXVariable(new SymID(w.Sym("x")));
    page.SetYVariables(SymVars(w, {"x"}));
    page.SetScope(true);
    EXPECT_EQ(page.DefaultAxisLabel(0, false), "TIME");
    const Plot& p = page.GetPlot();
    ASSERT_EQ(p.Curves().size(), 1u);
    ASSERT_NE(p.Curves()[0].sweeps, nullptr);
    const Plot::SweepList& s = *p.Curves()[0].sweeps;
    // Steps of 0.25 up to 3 give 13 rows, and the trigger rises at 0.5, 1.5 and 2.5. These three
    // starts and the stretch before the first make four sweeps. The end of a sweep is one past its
    // last row, so the last ends at 13.
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[1].startX, 0.5);
    EXPECT_EQ(s[2].startX, 1.5);
    EXPECT_EQ(s.back().end, 13);
    // Sweeps are drawn from their own start, and triggers lie 1 apart, so X stays within 1
    // although the run lasts until 3.
    EXPECT_LE(p.Curves()[0].ranges.x.max, 1.0);
}
