// The analysis commands of the Model and Window menus in the started program: their update
// states, and each run through the main frame, the document and its graph window.
#include <QApplication>
#include <QMdiArea>
#include <cmath>

#include "app/run/analysisruns.h"
#include "app/run/rundoc.h"
#include "app/core/thread.h"
#include "app_fixture.h"
#include "ui/doc/apphost.h"
#include "ui/frame/mainframe.h"
#include "ui/graph/outputframe.h"
#include "ui/graph/outputtab.h"
#include "ui/resource.h"

namespace {

// The program's host with the analysis dialogs answered by the test.
class AnsweringHost : public CAppDocHost {
public:
    // An empty function answers false, as a cancelled dialog does, so a test sets only the ones it
    // needs. The function stores its settings in the document and returns true to start the
    // analysis.
    bool BoundaryValueDialog(CVelmoraDoc& d) override { return bvp && bvp(d); }
    bool CurveFitDialog(CVelmoraDoc& d) override { return fit && fit(d); }
    bool OptimizeDialog(CVelmoraDoc& d) override { return optimize && optimize(d); }
    bool SensitivityDialog(CVelmoraDoc& d) override { return sensitivity && sensitivity(d); }
    // As the dialog does: a new window for the parameter, with x's final values.
    bool ParameterPlotDialog(CVelmoraDoc& d, GraphWindow* from, const ParamDefault*& key) override
    {
        // Noted before the answer is decided, so a cancelled dialog is counted too.
        plotFrom.push_back(from);
        // The key goes back to the caller through the reference. With plotKey null the answer is
        // false and no window is made.
        key = plotKey;
        if (!key)
            return false;
        GraphWindow* w = d.Windows()->CreateGraphWindow(TagRect(), true, nullptr);
        if (!w)
            return false;
        w->SetParameter(key);
        // The final value of x gives one point for each run of the series, so a series of four
        // values makes a plot of four rows.
        w->SetFirstPageYVariables({YVarID(new SymID(d.FindFitVariable("x"), MEASURE_FINAL))});
        return true;
    }
    bool CheckDTReport(CVelmoraDoc&, const CheckDTReportTexts& r) override
    {
        // Keeps a copy, so the texts can be checked after the command has returned.
        reports.push_back(r);
        return true;
    }
    std::function<bool(CVelmoraDoc&)> bvp, fit, optimize, sensitivity;
    // Null stands for a dialog that is cancelled; a test sets it to let the plot run.
    const ParamDefault* plotKey = nullptr;
    std::vector<GraphWindow*> plotFrom;   // the window of each Parameter Plot dialog
    std::vector<CheckDTReportTexts> reports;
};

class AnalysesTest : public AppFixture {
protected:
    // The program started without a document, then one opened over text with the test's host.
    CVelmoraDoc* OpenModel(const std::string& text)
    {
        WriteFile("model.txt", text);
        // Starts the program only if the test has not done so already.
        if (!app && !Start())
            return nullptr;
        // This has to follow Start, since there is no app before it, and comes before the opening
        // so that the document has the test's host from the start.
        app->DocTemplate().SetDocHost(&host);
        const std::string path = Home() + "model.txt";
        CVelmoraDoc* doc = app->OpenDocumentFileKind(&path, false);
        // A null result covers a failed start, a failed opening and a compile command that was not
        // taken, so one check of the result in the test is enough.
        if (doc && !app->MainFrame()->RouteCommand(ID_COMPILE))
            return nullptr;
        return doc;
    }
    void TearDown() override
    {
        // The host is a member of this class and is destroyed before the members of the base
        // fixture, so the program gets its usual host back before anything is torn down.
        if (app)
            app->DocTemplate().SetDocHost(&AppDocHost());
        AppFixture::TearDown();
    }
    // Idle passes until the worker has no job and the document left its running state.
    void Finish(CVelmoraDoc* doc)
    {
        // Both conditions are needed: the worker can be idle while the document still has to take
        // in the result during an idle pass. The limit of 1000 passes makes a run that never ends
        // fail below instead of hanging the test.
        for (int i = 0; i < 1000 && (doc->IsRunning() || !app->Worker()->isIdle()); ++i) {
            app->Worker()->waitIdle(10);
            Flush();
            app->OnIdle(0);
        }
        Flush();
        app->OnIdle(0);
        // A failed assertion leaves only this helper; the test that called it goes on.
        ASSERT_FALSE(doc->IsRunning());
    }
    bool Enabled(int id)
    {
        // The actions keep the state of their last update, so they are brought up to date before
        // one is read.
        app->MainFrame()->UpdateCommands();
        return app->MainFrame()->Action(id)->isEnabled();
    }
    const std::vector<RCPtr<::Run>>& Runs(CVelmoraDoc* doc)
    {
        // Lets the function return a reference even when no graph window is open.
        static const std::vector<RCPtr<::Run>> none;
        // Takes the first graph window with an output frame. With several windows open a test has
        // to search them itself, as the Parameter Plot tests do.
        for (GraphWindow* w : doc->GraphWindows())
            if (dynamic_cast<COutputFrame*>(w->View()))
                return w->Runs();
        return none;
    }

    AnsweringHost host;
};

const char* const Decay = "METHOD RK4\r\nk = 0.5\r\nc = 0\r\nx' = -k*x + c\r\nINIT x = 1\r\nSTOPTIME = 1\r\n";

}  // namespace

TEST_F(AnalysesTest, CommandsFollowTheWorkerAndTheCurrentSeries)
{
    CVelmoraDoc* doc = OpenModel(Decay);
    ASSERT_TRUE(doc);
    for (int id : {ID_SENSITIVITY, ID_CHECK_DT, ID_BOUNDARY_VALUE, ID_CURVE_FIT, ID_OPTIMIZE, ID_PARAMETER_PLOT})
        EXPECT_TRUE(Enabled(id)) << id;
    // Nothing to repeat yet: the command needs a current series, which SetSeries gives below.
    EXPECT_FALSE(Enabled(ID_REPEAT_BATCH_RUNS));
    SeriesSpec s;
    // Three runs from 0.1 to 0.3 use k = 0.1, 0.2 and 0.3, and so the last one is labelled 0.3.
    s.runs = 3;
    s.initial = 0.1;
    s.final = 0.3;
    doc->SetSeries(doc->FindParameter("k"), s, true);
    EXPECT_TRUE(Enabled(ID_REPEAT_BATCH_RUNS));
    ASSERT_TRUE(app->MainFrame()->RouteCommand(ID_REPEAT_BATCH_RUNS));
    Finish(doc);
    ASSERT_EQ(Runs(doc).size(), 3u);
    EXPECT_EQ(Runs(doc).back()->label, "0.3");
    // While a run goes on, the analyses wait.
    doc->GetModel()->symbols[model::SS_STOPTIME].param() = 1e9;
    // The stop time of 1e9 keeps the run going while the states are read. Output every 1e6 holds
    // it to about 1000 output steps.
    doc->GetModel()->symbols[model::SS_DTOUT].param() = 1e6;
    ASSERT_TRUE(app->MainFrame()->RouteCommand(ID_RUN));
    for (int id : {ID_SENSITIVITY, ID_CHECK_DT, ID_BOUNDARY_VALUE, ID_CURVE_FIT, ID_OPTIMIZE, ID_REPEAT_BATCH_RUNS})
        EXPECT_FALSE(Enabled(id)) << id;
    // The run is far too long to wait for, so it is stopped before Finish looks for an idle
    // worker.
    app->Worker()->stop();
    Finish(doc);
    Quit();
}

TEST_F(AnalysesTest, SensitivityCheckDTAndParameterPlotFromTheMenus)
{
    CVelmoraDoc* doc = OpenModel(Decay);
    ASSERT_TRUE(doc);
    host.sensitivity = [](CVelmoraDoc& d) {
        d.SetSensitivity({d.FindParameter("k")});
        return true;
    };
    ASSERT_TRUE(app->MainFrame()->RouteCommand(ID_SENSITIVITY));
    Finish(doc);
    ASSERT_EQ(Runs(doc).size(), 1u);
    EXPECT_EQ(Runs(doc)[0]->label, "k");

    ASSERT_TRUE(app->MainFrame()->RouteCommand(ID_CHECK_DT));
    Finish(doc);
    ASSERT_EQ(host.reports.size(), 1u);
    EXPECT_EQ(host.reports[0].caption, "Check DT Report");
    // The check leaves one more run beside the sensitivity run, so the window goes from one to
    // two.
    EXPECT_EQ(Runs(doc).size(), 2u);

    const ParamDefault* k = doc->FindParameterDefault("k");
    SeriesSpec s;
    s.runs = 4;
    s.initial = 0.1;
    s.final = 0.4;
    doc->SetSeries(k->sym, s, false);
    host.plotKey = k;
    ASSERT_TRUE(app->MainFrame()->RouteCommand(ID_PARAMETER_PLOT));
    Finish(doc);
    bool plotted = false;
    // The plot has a window of its own, so every output window is searched. The whole series shows
    // up as a single run with key k and one row for each of its four values.
    for (GraphWindow* w : doc->GraphWindows())
        if (dynamic_cast<COutputFrame*>(w->View()))
            for (const RCPtr<::Run>& r : w->Runs())
                plotted = plotted || (r->key == k && r->output.rows == 4);
    EXPECT_TRUE(plotted);
    Quit();
}

// In a window that plots against a parameter, Parameter Plot, Choose Variables and (with no y
// variables) Run Model open the dialog from that window; elsewhere Parameter Plot is the
// document's, from no window.
TEST_F(AnalysesTest, ParameterPlotFromAParameterPlotWindow)
{
    CVelmoraDoc* doc = OpenModel(Decay);
    ASSERT_TRUE(doc);
    const ParamDefault* k = doc->FindParameterDefault("k");
    SeriesSpec s;
    s.runs = 3;
    s.initial = 0.1;
    s.final = 0.3;
    doc->SetSeries(k->sym, s, false);
    doc->OnNewWindow();
    ASSERT_EQ(doc->GraphWindows().Count(), 1);
    GraphWindow* time = doc->GraphWindows().At(0);
    Flush();
    ASSERT_EQ(app->MainFrame()->ActiveChild(), dynamic_cast<COutputFrame*>(time->View()));
    // The command counts as handled although the dialog is cancelled, plotKey still being null.
    ASSERT_TRUE(app->MainFrame()->RouteCommand(ID_PARAMETER_PLOT));   // Don't Run
    EXPECT_EQ(host.plotFrom, std::vector<GraphWindow*>{nullptr});

    // A parameter-plot window with no y variables.
    GraphWindow* plot = time->Duplicate(true);
    ASSERT_TRUE(plot);
    plot->SetParameter(k);
    // Without y variables the window has nothing to plot, which makes Run Model below ask through
    // the dialog.
    plot->SetFirstPageYVariables({});
    COutputFrame* frame = dynamic_cast<COutputFrame*>(plot->View());
    ASSERT_TRUE(frame);
    auto activate = [&] {
        app->MainFrame()->MdiClient()->setActiveSubWindow(frame);
        Flush();
        ASSERT_EQ(app->MainFrame()->ActiveChild(), frame);
    };
    activate();
    // Drops the null entry of the first dialog, so the list below holds only the calls from this
    // window.
    host.plotFrom.clear();
    ASSERT_TRUE(app->MainFrame()->RouteCommand(ID_PARAMETER_PLOT));
    ASSERT_TRUE(app->MainFrame()->RouteCommand(ID_CHOOSE_VARIABLES));
    ASSERT_TRUE(frame->Tab()->OnCommand(ID_RUN_MODEL, Qt::NoModifier));
    // Three commands, each opening the dialog once, and each time from the plot window.
    EXPECT_EQ(host.plotFrom, std::vector<GraphWindow*>(3, plot));

    // On Run the runs start.
    host.plotKey = k;
    activate();
    ASSERT_TRUE(app->MainFrame()->RouteCommand(ID_PARAMETER_PLOT));
    Finish(doc);
    // The three dialogs from before and this one.
    EXPECT_EQ(host.plotFrom.size(), 4u);
    EXPECT_EQ(host.plotFrom.back(), plot);
    bool plotted = false;
    for (GraphWindow* w : doc->GraphWindows())
        for (const RCPtr<::Run>& r : w->Runs())
            plotted = plotted || (r->key == k && r->output.rows == 3);
    EXPECT_TRUE(plotted);
    Quit();
}

TEST_F(AnalysesTest, SolversFromTheMenus)
{
    // The values are exp(-0.5 t), for example 0.60653066 at t = 1, so fitting x' = -k*x from k =
    // 0.3 has to arrive at k = 0.5.
    WriteFile("half.txt", "t x\n0 1\n1 0.60653066\n2 0.36787944\n3 0.22313016\n4 0.13533528\n");
    CVelmoraDoc* doc = OpenModel("x' = -k*x\r\nINIT x = 1\r\nk = 0.3\r\nSTOPTIME = 4\r\n");
    ASSERT_TRUE(doc);
    const int id = doc->ImportVectorDataset(Home() + "half.txt", "half");
    ASSERT_GE(id, 0);
    host.fit = [id](CVelmoraDoc& d) {
        CurveFitInfo info;
        info.params = {DefaultFitParameter(d.FindParameter("k"), 0.3)};
        info.var = d.FindFitVariable("x");
        info.dataset = id;
        info.tolerance = 1e-5;
        d.SetCurveFit(info);
        return true;
    };
    ASSERT_TRUE(app->MainFrame()->RouteCommand(ID_CURVE_FIT));
    Finish(doc);
    EXPECT_EQ(messages, std::vector<std::string>{});
    EXPECT_NEAR(doc->FindParameter("k")->param(), 0.5, 1e-3);
    ASSERT_EQ(Runs(doc).size(), 1u);   // the final run
    // Kept only to compare addresses later, never to be read through, because the next analysis
    // may replace the run.
    const ::Run* fitted = Runs(doc)[0].get();

    host.bvp = [](CVelmoraDoc& d) {
        BVPInfo info;
        // Asks for x = 0.5 at time 1. With x = exp(-k t) this means exp(-k) = 0.5, so k = ln 2,
        // about 0.693, which lies inside the range 0 to 2 set below.
        info.conditions = {{d.FindFitVariable("x"), 0.5, 1}};
        OptParm u(d.FindParameter("k"));
        u.setRange(0, 2);
        info.unknowns = {u};
        info.tolerance = 1e-6;
        d.SetBVP(info);
        return true;
    };
    ASSERT_TRUE(app->MainFrame()->RouteCommand(ID_BOUNDARY_VALUE));
    Finish(doc);
    EXPECT_NEAR(doc->FindParameter("k")->param(), std::log(2.0), 1e-4);
    ASSERT_EQ(Runs(doc).size(), 1u);
    const ::Run* solved = Runs(doc)[0].get();
    // Still a single run in the window, but a new one: the solver's final run took the place of
    // the fitted one.
    EXPECT_NE(solved, fitted);

    host.optimize = [](CVelmoraDoc& d) {
        OptimizeInfo info;
        info.params = {DefaultFitParameter(d.FindParameter("k"), 0.3)};
        // The expression is least where x = 0.25. At the stop time 4 that means exp(-4k) = 0.25,
        // so k = ln 4 / 4, about 0.347.
        info.expression = "(x - 0.25)^2";
        info.tolerance = 1e-6;
        d.SetOptimize(info);
        return true;
    };
    ASSERT_TRUE(app->MainFrame()->RouteCommand(ID_OPTIMIZE));
    Finish(doc);
    EXPECT_NEAR(doc->FindParameter("k")->param(), std::log(4.0) / 4, 1e-3);
    ASSERT_EQ(Runs(doc).size(), 1u);
    EXPECT_EQ(Runs(doc)[0].get(), solved);   // no final run
    Quit();
}
