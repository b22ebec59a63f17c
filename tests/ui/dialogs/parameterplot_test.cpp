// The Parameter Plot dialog in the program: opened from the menu, from a parameter-plot
// window's Choose Variables and from its Run Model button.
#include <QCheckBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>

#include "analysis_fixture.h"
#include "modal.h"
#include "app/graph/outputview.h"
#include "ui/dialogs/parameterplot.h"
#include "ui/dialogs/seriesview.h"
#include "ui/graph/choosedata.h"
#include "ui/graph/outputframe.h"
#include "ui/graph/outputtab.h"
#include "ui/resource.h"

namespace {

const char* const Decay = "METHOD RK4\r\nk = 0.5\r\nc = 1\r\nx' = -k*x\r\nINIT x = 1\r\ny = c*x\r\nSTOPTIME = 1\r\n";

class ParameterPlotTest : public ProgramFixture {
protected:
    // The series of the chosen parameter: n runs from a to b.
    static void Series(ParameterPlot* d, const char* param, const char* n, const char* a, const char* b)
    {
        Choose(Find<ODComboBox>(d, 1032), param);
        Find<QLineEdit>(d, 1033)->setText(n);
        Find<QLineEdit>(d, 1190)->setText(a);
        Find<QLineEdit>(d, 1191)->setText(b);
    }
    // Adds the variable to the y list with the output kinds 1200 + k.
    static void Output(ParameterPlot* d, const char* var, std::initializer_list<int> kinds)
    {
        Choose(Find<ODListBox>(d, 1194), var);
        Find<QPushButton>(d, 1195)->click();
        for (int k : kinds)
            Find<QCheckBox>(d, 1200 + k)->click();
    }
    static bool RunEnabled(ParameterPlot* d) { return Find<QPushButton>(d, 1210)->isEnabled(); }
    // The document's graph windows set up for that parameter.
    std::vector<GraphWindow*> PlotWindows(CVelmoraDoc* doc, const char* param)
    {
        std::vector<GraphWindow*> out;
        for (GraphWindow* w : doc->GraphWindows())
            if (w->Parameter() == doc->FindParameterDefault(param))
                out.push_back(w);
        return out;
    }
    // The y variables of the window's current page as their names.
    static QStringList YNames(GraphWindow* w)
    {
        QStringList l;
        for (const YVarID& y : w->CurrentPage()->YVariables())
            l << QString::fromStdString(y.get()->displayName());
        return l;
    }
};

}  // namespace

TEST_F(ParameterPlotTest, FromTheMenuANewWindowPlotsTheChosenOutputs)
{
    CVelmoraDoc* doc = OpenModel(Decay);
    ASSERT_TRUE(doc);
    int seen = 0;
    WhenModal<ParameterPlot>(
        [](ParameterPlot* d) {
            // No "(None)", the system symbols of the method, and no window to plot into yet.
            EXPECT_EQ(Entries(Find<ODComboBox>(d, 1032)),
                      (QStringList{"STARTTIME", "STOPTIME", "DT", "DTOUT", "k", "c", "INIT x"}));
            auto* create = Find<QCheckBox>(d, 1211);
            EXPECT_TRUE(create->isChecked());
            EXPECT_FALSE(create->isEnabled());
            EXPECT_FALSE(RunEnabled(d));
            Series(d, "c", "4", "1", "4");
            Output(d, "y", {});
            EXPECT_TRUE(RunEnabled(d));
            // A variable without an output kind is refused.
            Find<QPushButton>(d, 1210)->click();
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(d->ChosenParameter(), nullptr);
            Find<QCheckBox>(d, 1201)->click();   // Final
            Find<QCheckBox>(d, 1203)->click();   // Maximum
            Find<QPushButton>(d, 1210)->click();
        },
        &seen);
    Command(ID_PARAMETER_PLOT);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(messages, std::vector<std::string>{"You must select at least one kind of output for each Y axis variable."});
    Finish(doc);
    const std::vector<GraphWindow*> windows = PlotWindows(doc, "c");
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(YNames(windows[0]), (QStringList{"y(final)", "y(max)"}));
    ASSERT_EQ(windows[0]->Runs().size(), 1u);
    const ::Run& plot = *windows[0]->Runs()[0];
    EXPECT_EQ(plot.key, doc->FindParameterDefault("c"));
    EXPECT_EQ(plot.output.rows, 4);
    // The series is kept, not as the current batch series.
    SeriesSpec s;
    bool current = true;
    ASSERT_TRUE(doc->GetSeries(doc->FindParameter("c"), s, current));
    EXPECT_FALSE(current);
    EXPECT_EQ(s.runs, 4);
    EXPECT_EQ(s.final, 4);
    EXPECT_TRUE(doc->IsModified());

    // Opened again from the menu with the Equations window active (the parameter-plot window
    // would take the command itself): that window is the target for c.
    doc->Windows()->OpenEquationsWindow(false);
    WhenModal<ParameterPlot>(
        [&windows](ParameterPlot* d) {
            auto* create = Find<QCheckBox>(d, 1211);
            EXPECT_FALSE(create->isEnabled());
            Series(d, "c", "4", "1", "4");
            EXPECT_EQ(d->Target(), windows[0]);
            EXPECT_TRUE(create->isEnabled());
            EXPECT_TRUE(create->isChecked());   // as it was
            Series(d, "k", "3", "0.1", "0.3");
            EXPECT_FALSE(create->isEnabled());
            EXPECT_TRUE(create->isChecked());
            d->reject();
        },
        &seen);
    Command(ID_PARAMETER_PLOT);
    EXPECT_EQ(seen, 2);
    QuitWithoutSaving();
}

TEST_F(ParameterPlotTest, FromAParameterPlotWindowItTakesItsParameterAndVariables)
{
    CVelmoraDoc* doc = OpenModel(Decay);
    ASSERT_TRUE(doc);
    int seen = 0;
    // Don't Run makes the window and gives it the variables, without a run.
    WhenModal<ParameterPlot>(
        [](ParameterPlot* d) {
            Series(d, "k", "3", "0.1", "0.3");
            Output(d, "x", {1});
            Find<QPushButton>(d, 1209)->click();
        },
        &seen);
    Command(ID_PARAMETER_PLOT);
    Finish(doc);
    std::vector<GraphWindow*> windows = PlotWindows(doc, "k");
    ASSERT_EQ(windows.size(), 1u);
    GraphWindow* w = windows[0];
    auto* frame = dynamic_cast<COutputFrame*>(w->View());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(YNames(w), QStringList{"x(final)"});
    EXPECT_TRUE(w->Runs().empty());

    // Choose Variables in that window opens Parameter Plot over it.
    WhenModal<ParameterPlot>(
        [w](ParameterPlot* d) {
            EXPECT_EQ(d->Series()->selectedParameter(), w->Parameter());
            EXPECT_EQ(Find<QLineEdit>(d, 1033)->text(), "3");
            EXPECT_EQ(Entries(Find<ODListBox>(d, 1197)), QStringList{"x(final)"});
            EXPECT_EQ(d->Target(), w);
            EXPECT_FALSE(Find<QCheckBox>(d, 1211)->isChecked());
            // A locked target cannot take the run; a new window can.
            w->SetLock(true);
            Find<QCheckBox>(d, 1211)->click();
            Find<QCheckBox>(d, 1211)->click();
            EXPECT_FALSE(RunEnabled(d));
            Find<QCheckBox>(d, 1211)->click();
            EXPECT_TRUE(RunEnabled(d));
            Find<QCheckBox>(d, 1211)->click();
            w->SetLock(false);
            Find<QCheckBox>(d, 1211)->click();
            Find<QCheckBox>(d, 1211)->click();
            EXPECT_TRUE(RunEnabled(d));
            Output(d, "y", {0});
            Find<QPushButton>(d, 1210)->click();
        },
        &seen);
    ASSERT_TRUE(frame->OnCommand(ID_CHOOSE_VARIABLES));
    EXPECT_EQ(seen, 2);
    Finish(doc);
    EXPECT_EQ(PlotWindows(doc, "k").size(), 1u);
    EXPECT_EQ(YNames(w), (QStringList{"x(final)", "y(init)"}));
    ASSERT_EQ(w->Runs().size(), 1u);
    EXPECT_EQ(w->Runs()[0]->output.rows, 3);

    // Run Model of a parameter-plot window without y variables asks first.
    const ::Run* before = w->Runs()[0].get();
    w->SetFirstPageYVariables({});
    WhenModal<ParameterPlot>(
        [w](ParameterPlot* d) {
            EXPECT_EQ(d->Target(), w);
            EXPECT_EQ(Find<ODListBox>(d, 1197)->GetCount(), 0);
            Output(d, "x", {3});
            Find<QPushButton>(d, 1210)->click();
        },
        &seen);
    frame->Tab()->Action(ID_RUN_MODEL)->trigger();   // Run Model
    EXPECT_EQ(seen, 3);
    Finish(doc);
    EXPECT_EQ(YNames(w), QStringList{"x(max)"});
    ASSERT_EQ(w->Runs().size(), 1u);
    EXPECT_NE(w->Runs()[0].get(), before);
    EXPECT_EQ(w->Runs()[0]->output.rows, 3);
    EXPECT_EQ(messages, std::vector<std::string>{});
    QuitWithoutSaving();
}

TEST_F(ParameterPlotTest, RunIsOffWhileARunGoesOn)
{
    CVelmoraDoc* doc = OpenModel(Decay);
    ASSERT_TRUE(doc);
    doc->GetModel()->symbols[model::SS_STOPTIME].param() = 1e9;
    doc->GetModel()->symbols[model::SS_DTOUT].param() = 1e6;
    ASSERT_TRUE(app->MainFrame()->RouteCommand(ID_RUN));
    ASSERT_FALSE(app->Worker()->isIdle());
    int seen = 0;
    WhenModal<ParameterPlot>(
        [](ParameterPlot* d) {
            Output(d, "x", {1});
            EXPECT_FALSE(RunEnabled(d));
            EXPECT_TRUE(Find<QPushButton>(d, 1209)->isEnabled());
            d->reject();
        },
        &seen);
    Command(ID_PARAMETER_PLOT);
    EXPECT_EQ(seen, 1);
    app->Worker()->stop();
    Finish(doc);
    QuitWithoutSaving();
}
