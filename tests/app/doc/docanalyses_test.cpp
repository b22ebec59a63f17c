// The document's analysis commands: Repeat Batch Runs and Parameter Plot, refusals that leave
// the running state as it was, and analysis settings across a recompile and a saved file.
#include "run/analysis_fixture.h"
#include "doc_access.h"

using namespace analysis_test;
using doc_test::TempDir;

namespace {

// The solution is x = 2 - e^(-0.5t), so x climbs from 1 to about 1.39 at STOPTIME, below its limit
// c/k = 2. Both k and c are parameters, which gives the tests one to vary and another to solve
// for.
const char* const Decay = "k = 0.5\r\nc = 1\r\nx' = -k*x + c\r\nINIT x = 1\r\nSTOPTIME = 1\r\n";

// Members not set here keep their SeriesSpec defaults. Series(3, 0.1, 0.3) spans 0.1 to 0.3 in
// three runs, and the last of them is labelled 0.3 in the batch test.
SeriesSpec Series(int runs, double first, double last)
{
    SeriesSpec s;
    s.runs = runs;
    s.initial = first;
    s.final = last;
    return s;
}

}  // namespace

using DocAnalysesTest = AnalysisFixture;

// Walks one document through the states that turn the command on and off, then runs it once. The
// steps build on each other: the current series and the auto method are both still in force at the
// final run.
TEST_F(DocAnalysesTest, RepeatBatchRunsNeedsACurrentSeriesInAnAllowedMode)
{
    CVelmoraDoc& d = Open(Decay);
    EXPECT_FALSE(d.CanRepeatBatchRuns());
    d.SetSeries(d.FindParameter("k"), Series(3, 0.1, 0.3), false);
    EXPECT_FALSE(d.CanRepeatBatchRuns());   // a series, but not the current one
    d.SetSeries(d.FindParameter("k"), Series(3, 0.1, 0.3), true);
    EXPECT_TRUE(d.CanRepeatBatchRuns());
    d.SetBatchMode(1);
    EXPECT_TRUE(d.CanRepeatBatchRuns());
    // The refusal depends on mode and method together: mode 1 passed just before with the model's
    // own method, and mode 0 passes just after with auto.
    d.SetIntegrationMethod(model::iml.find("auto"));
    EXPECT_FALSE(d.CanRepeatBatchRuns());   // means need a fixed step
    d.SetBatchMode(0);
    EXPECT_TRUE(d.CanRepeatBatchRuns());
    ASSERT_TRUE(d.OnRepeatBatchRuns());
    // Starting the batch only hands the work over, so the runs are counted after Settle.
    Settle();
    ASSERT_EQ(Runs().size(), 3u);
    EXPECT_EQ(Runs()[2]->label, "0.3");
    // The batch put its own values into k; afterwards k must hold the 0.5 of the text again.
    EXPECT_EQ(d.FindParameter("k")->param(), 0.5);
}

// The host stands in for the dialog: plotKey is the parameter it picks, with null meaning Don't
// Run, and plotFrom records the window the request came from.
TEST_F(DocAnalysesTest, ParameterPlotRunsTheChosenParameter)
{
    CVelmoraDoc& d = Open(Decay);
    const ParamDefault* k = d.FindParameterDefault("k");
    // The series is stored but not made current. The plot still finds it through its parameter,
    // unlike Repeat Batch Runs, which needs a current one.
    d.SetSeries(k->sym, Series(4, 0.1, 0.4), false);
    window->SetParameter(k);
    view->SetY({YVarID(new SymID(d.FindFitVariable("x"), MEASURE_FINAL))});
    // Don't Run: nothing starts.
    EXPECT_FALSE(d.OnParameterPlot(window));
    EXPECT_EQ(host.plotFrom, window);
    host.plotKey = k;
    ASSERT_TRUE(d.OnParameterPlot());
    // The earlier call left the window here, so null shows that the dialog was asked again, this
    // time without a window.
    EXPECT_EQ(host.plotFrom, nullptr);
    Settle();
    ASSERT_EQ(Runs().size(), 1u);
    EXPECT_EQ(Runs()[0]->key, k);
    // A parameter plot gives one run with a row for each of the four values, where a batch would
    // give four separate runs.
    EXPECT_EQ(Runs()[0]->output.rows, 4);
}

// Run Model of a parameter-plot window whose page shows nothing asks the document's Parameter
// Plot from that window; with y variables it runs without asking.
TEST_F(DocAnalysesTest, ParameterPlotFromAWindowWithoutVariables)
{
    CVelmoraDoc& d = Open(Decay);
    const ParamDefault* k = d.FindParameterDefault("k");
    d.SetSeries(k->sym, Series(3, 0.1, 0.3), false);
    window->SetParameter(k);
    EXPECT_FALSE(window->RunParameterPlot());   // Don't Run
    // The counter goes up even when the answer is Don't Run, so the next request brings it to 2.
    EXPECT_EQ(host.asked, 1);
    EXPECT_EQ(host.plotFrom, window);
    host.plotKey = k;
    ASSERT_TRUE(window->RunParameterPlot());
    Settle();
    EXPECT_EQ(host.asked, 2);
    ASSERT_EQ(Runs().size(), 1u);
    EXPECT_EQ(Runs()[0]->key, k);
    EXPECT_EQ(Runs()[0]->output.rows, 3);

    view->SetY({YVarID(new SymID(d.FindFitVariable("x"), MEASURE_FINAL))});
    // Cleared so that a dialog opened by mistake would show up as a window recorded here.
    host.plotFrom = nullptr;
    ASSERT_TRUE(window->RunParameterPlot());
    Settle();
    EXPECT_EQ(host.asked, 2) << "a page with y variables runs without the dialog";
    EXPECT_EQ(host.plotFrom, nullptr);
    EXPECT_EQ(Runs().size(), 2u);
}

// Without a worker every submit is refused: the process goes and the running state is left,
// the boundary-value evaluator's STOPTIME restored with it.
TEST_F(DocAnalysesTest, RefusedSubmitLeavesTheRunningState)
{
    CVelmoraDoc& d = Open(Decay);
    // The fixture's worker is swapped for none, so each command gets as far as its submit and
    // fails there.
    run_doc_support::UseWorker(nullptr, &progress);
    host.bvp = [](CVelmoraDoc& doc) {
        BVPInfo info;
        info.conditions = {{doc.FindFitVariable("x"), 1.5, 0.5}};
        info.unknowns = {DefaultUnknown(doc.FindParameter("c"), 1)};
        doc.SetBVP(info);
        return true;
    };
    host.sensitivity = [](CVelmoraDoc&) { return true; };
    // The three commands share one signature, which lets a single loop call them through member
    // pointers. Each starts from what the previous refusal left, so leftover running state would
    // also show in the next round.
    for (auto start : {&CVelmoraDoc::OnCheckDT, &CVelmoraDoc::OnSensitivity, &CVelmoraDoc::OnBoundaryValue}) {
        EXPECT_FALSE((d.*start)());
        EXPECT_FALSE(d.IsRunning());
        EXPECT_EQ(AppRunContext().running, nullptr);
        EXPECT_FALSE(progress.visible);
    }
    // Messages still waiting are handled first, so the STOPTIME read next is the settled one.
    AppQueue().DispatchMessages();
    EXPECT_EQ(d.GetModel()->symbols[model::SS_STOPTIME].param(), 1.0);
    // The checks since the swap are EXPECT, which do not leave the test, so the fixture gets its
    // worker back even after a failure.
    run_doc_support::UseWorker(worker.get(), &progress);
}

// A solver asked for while the worker has another job is refused before it builds anything:
// the running document stays the running one.
TEST_F(DocAnalysesTest, SolverWhileTheWorkerIsBusyIsRefused)
{
    // A billion steps of DT = 1 keep the worker busy while the second command is tried. DTOUT =
    // 1e8 divides the run into just ten output intervals, so its output stays small.
    CVelmoraDoc& d = Open("a = 1\r\nx' = 1\r\nINIT x = 0\r\nSTOPTIME = 1e9\r\nDT = 1\r\nDTOUT = 1e8\r\n");
    ASSERT_TRUE(d.StartSingleRun());
    ASSERT_TRUE(d.IsRunning());
    host.optimize = [](CVelmoraDoc& doc) {
        OptimizeInfo info;
        info.params = {DefaultFitParameter(doc.FindParameter("a"), 1)};
        info.expression = "a^2";
        doc.SetOptimize(info);
        return true;
    };
    // Drops earlier messages so the comparison below sees the refusal alone.
    boxes.texts.clear();
    EXPECT_FALSE(d.OnOptimize());
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"Cannot run \"\" because \"\" is already running."});
    EXPECT_EQ(AppRunContext().running, &d);
    EXPECT_TRUE(d.GetModel()->symbols[model::SS_TIME].has(SK_OUTPUT));   // the run's marks stay
    // The run would not end by itself within the test, so it is stopped and then settled before
    // the document goes.
    worker->stop();
    Settle();
    EXPECT_FALSE(d.IsRunning());
}

// Sets one of each kind of analysis setting, then runs the same checks three times: as set, after
// a recompile and after saving and opening. Symbols are compared with fresh lookups, so a setting
// still pointing into an old model fails.
TEST_F(DocAnalysesTest, SettingsSurviveARecompileAndTheFile)
{
    TempDir dir;
    doc_test::Put(dir.File("d.txt"), "0 1\n1 2\n");
    CVelmoraDoc& d = Open(Decay);
    ASSERT_GE(d.ImportVectorDataset(dir.File("d.txt"), "d"), 0);
    d.SetSensitivity({d.FindParameter("c"), d.FindParameter("k")});
    BVPInfo bvp;
    bvp.conditions = {{d.FindFitVariable("x"), 1.5, 0.5}};
    bvp.unknowns = {DefaultUnknown(d.FindParameter("c"), 1)};
    bvp.tolerance = 1e-4;
    d.SetBVP(bvp);
    d.DefineCurveFitInfo(0.01);
    d.AddSingleFit("x", "#d");
    // 0.25 and 0.75 are exact in float, so the guess can be compared with == after the file.
    d.AddFitParameter("k", 0, 2, 0.25f, 0.75f);
    OptimizeInfo opt;
    opt.params = {DefaultFitParameter(d.FindParameter("c"), 1)};
    opt.expression = "x^2";
    d.SetOptimize(opt);
    d.SetSeries(d.FindParameter("k"), Series(5, 0.1, 0.5), true);
    d.SetBatchMode(2);

    // An ASSERT in here leaves the lambda but not the test, so later stages still run and the
    // stage name tells which one failed.
    auto check = [](CVelmoraDoc& doc, const char* when) {
        ASSERT_TRUE(doc.GetSensitivity()) << when;
        ASSERT_EQ(doc.GetSensitivity()->size(), 2u) << when;
        EXPECT_EQ((*doc.GetSensitivity())[0], doc.FindParameter("c")) << when;
        ASSERT_TRUE(doc.GetBVP() && doc.GetBVP()->conditions.size() == 1) << when;
        EXPECT_EQ(doc.GetBVP()->conditions[0].var, doc.FindFitVariable("x")) << when;
        EXPECT_EQ(doc.GetBVP()->unknowns[0].maximum, 10) << when;
        EXPECT_EQ(doc.GetBVP()->tolerance, 1e-4) << when;
        ASSERT_TRUE(doc.GetCurveFit() && doc.GetCurveFit()->params.size() == 1) << when;
        EXPECT_EQ(doc.GetCurveFit()->params[0].sym, doc.FindParameter("k")) << when;
        EXPECT_EQ(doc.GetCurveFit()->params[0].guess2, 0.75) << when;
        EXPECT_EQ(doc.GetCurveFit()->var, doc.FindFitVariable("x")) << when;
        EXPECT_EQ(doc.GetCurveFit()->dataset, doc.GetDatasets().find("#d")) << when;
        EXPECT_EQ(doc.GetCurveFit()->tolerance, 0.01) << when;
        ASSERT_TRUE(doc.GetOptimize() && doc.GetOptimize()->params.size() == 1) << when;
        EXPECT_EQ(doc.GetOptimize()->params[0].sym, doc.FindParameter("c")) << when;
        EXPECT_EQ(doc.GetOptimize()->expression, "x^2") << when;
        EXPECT_EQ(doc.GetBatchMode(), 2) << when;
        EXPECT_EQ(doc.CurrentSeriesParameter(), doc.FindParameter("k")) << when;
        EXPECT_TRUE(doc.CanRepeatBatchRuns()) << when;
    };
    check(d, "as set");
    // The extra parameter in front makes the text differ and gives the recompile a new symbol to
    // place ahead of k and c.
    d.LoadEquations(PlainText(std::string("z = 2\r\n") + Decay));
    ASSERT_TRUE(d.CompileModel(false));
    check(d, "after a recompile");
    std::string error;
    ASSERT_TRUE(d.OnSaveDocument(dir.File("m.vlx"), error)) << error;
    // The first document is gone before the file is opened, so the last check can rest only on
    // what was saved. The plain window pointer is cleared so it does not dangle.
    view.reset();
    window = nullptr;
    doc.reset();

    CVelmoraDoc back(&host);
    back.SetWindows(new CHeadlessWindows(back));
    ASSERT_TRUE(back.OnOpenDocument(dir.File("m.vlx"), AppSettings::DefaultFontSpec(), error)) << error;
    // The settings are checked against symbols of a model, so the opened document is compiled
    // first.
    ASSERT_TRUE(back.CompileModel(false));
    check(back, "after the file");
}
