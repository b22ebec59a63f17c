// Choose Variables: the lists, Add and Remove, the x box, output kinds and string 274.
#include <QGridLayout>

#include "ui/graph/choosedata.h"
#include "graphwin_fixture.h"
#include "platform/core/strings.h"

using namespace graphwin_test;

namespace {

// The Variables list built from this shows v', v, s and a[]: the parameter k gets no entry, and
// the three elements of a share one. With no datasets in front, the indices are v' 0, v 1, s 2,
// a[] 3.
const char* const Model = "METHOD Euler\nSTOPTIME = 1\nDT = 0.5\nk = 2\nv' = -k*v\nINIT v = 1\ns = TIME\na[1..3] = i*TIME\n";

// A leading "-" marks a disabled entry, so one list comparison checks order, text and enabled
// state together.
QStringList Texts(ODListBox* l)
{
    QStringList s;
    for (int i = 0; i < l->GetCount(); ++i)
        s << (l->GetItem(i)->enabled ? "" : "-") + l->GetItem(i)->Text();
    return s;
}

QStringList Texts(ODComboBox* c)
{
    QStringList s;
    for (int i = 0; i < c->GetCount(); ++i)
        s << c->GetItem(i)->Text();
    return s;
}

// The 1-D datasets are added as obs, then base, against the alphabet, so the expected "base",
// "obs" proves the sorting. grid is the 2-D one that the list must leave out.
void AddDatasets(GraphDoc* d)
{
    matrix<float> m;
    m.resize(2, 2);
    m.row(0)[0] = 0, m.row(0)[1] = 1, m.row(1)[0] = 1, m.row(1)[1] = 2;
    d->datasets.create1D(d->datasets.add("obs"), m, 0, 1);
    d->datasets.create2D(d->datasets.add("grid"), m);
    d->datasets.create1D(d->datasets.add("base"), m, 0, 1);
}

}

TEST_F(GraphWinTest, ChooseVariablesListCases)
{
    GraphDoc* d = Doc(Model);
    AddDatasets(d);
    COutputFrame* w = d->NewWindow();
    COutputView& page = w->CurrentPage()->Page();
    const int obs = d->datasets.find("obs");
    struct Case {
        const char* what;
        bool parameterPlot;
        std::vector<YVarID> ys;
        QStringList variables, yaxes;
    } cases[] = {
        {"datasets by name, 2-D left out, arrays listed", false, {},
         {"base", "obs", "v'", "v", "s", "a[]"}, {}},
        {"a y dataset disables its entry", false, {YVarID(new DatID(&d->datasets, obs))},
         {"base", "-obs", "v'", "v", "s", "a[]"}, {"obs"}},
        {"a symbol with a measure matches its entry", false, {YVarID(new SymID(d->Sym("v"), 1))},
         {"base", "obs", "v'", "-v", "s", "a[]"}, {"v(final)"}},
        {"parameter plot: no datasets", true, {YVarID(new SymID(d->Sym("s"), 3))},
         {"v'", "v", "-s", "a[]"}, {"s(max)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget owner;
        ChooseYView y(d->m.get(), &d->datasets, &owner);
        // Must be set before DoDataExchange, which creates the output kind boxes only for a
        // parameter plot; otherwise kinds[0] stays null.
        y.parameterPlot = c.parameterPlot;
        QGridLayout* grid = new QGridLayout(&owner);
        y.DoDataExchange(&owner, grid);
        EXPECT_EQ(y.kinds[0] != nullptr, c.parameterPlot);
        // Entries already among the y variables come out disabled in Variables. A measure does not
        // matter for the match: v(final) disables plain v.
        y.FillLists(&c.ys);
        QStringList yt;
        for (int i = 0; i < y.yAxes->GetCount(); ++i)
            yt << y.yAxes->GetItem(i)->Text();
        EXPECT_EQ(Texts(y.variables), c.variables);
        EXPECT_EQ(yt, c.yaxes);
    }
    // The x box: element index and TIME first, scalars only.
    page.SetYVariables({YVarID(new DatID(&d->datasets, obs))});
    // Both page variables are set before the dialog is built, since it takes its first selection
    // from the page: s is entry 4 after [i], TIME, v' and v.
    page.SetXVariable(new SymID(d->Sym("s")));
    CChooseData dlg(d->m.get(), &d->datasets, &page);
    EXPECT_EQ(Texts(dlg.xAxis), (QStringList{"[i]", "TIME", "v'", "v", "s"}));
    EXPECT_EQ(dlg.xAxis->GetCurSel(), 4);
    // Remove the dataset: its entry comes back; add an array; OK replaces the page's lists.
    ChooseYView& y = dlg.YView();
    y.yAxes->SetCurSel(0);
    y.Remove();
    EXPECT_EQ(Texts(y.variables), (QStringList{"base", "obs", "v'", "v", "s", "a[]"}));
    // Remove also selects the entry it gives back, here obs at index 1.
    EXPECT_EQ(y.variables->GetCurSel(), 1);
    y.variables->SetCurSel(5);
    y.Add();
    EXPECT_EQ(Texts(y.variables), (QStringList{"base", "obs", "v'", "v", "s", "-a[]"}));
    dlg.xAxis->SetCurSel(1);
    // Called directly, without exec(), so no modal loop runs; result() still tells how the dialog
    // ended.
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // An assertion, because the next line reads element 0.
    ASSERT_EQ(page.YVariables().size(), 1u);
    EXPECT_EQ(page.YVariables()[0].get()->displayName(), "a[]");
    EXPECT_EQ(page.XVariable()->displayName(), "TIME");
}

TEST_F(GraphWinTest, ParameterPlotMeasuresAndString274)
{
    GraphDoc* d = Doc(Model);
    QWidget owner;
    ChooseYView y(d->m.get(), &d->datasets, &owner);
    y.parameterPlot = true;
    y.DoDataExchange(&owner, new QGridLayout(&owner));
    std::vector<int> commands;
    // Records the commands the view sends; the test expects exactly one from Add.
    y.sendCommand = [&](int c) { commands.push_back(c); };
    y.FillLists(nullptr);
    auto yTexts = [&] {
        QStringList s;
        for (int i = 0; i < y.yAxes->GetCount(); ++i)
            s << y.yAxes->GetItem(i)->Text();
        return s;
    };
    // A parameter plot lists no datasets, so v is at index 1 here, not 3 as in a list with base
    // and obs.
    y.variables->SetCurSel(1);   // v
    y.Add();
    EXPECT_EQ(commands, std::vector<int>{116});
    // The test sets the box and then calls OutputKind with the same index, which brings the y list
    // in line with the boxes. The first kind replaces the plain v by v(final); the next adds
    // v(max) beside it.
    y.kinds[1]->setChecked(true);   // Final
    y.OutputKind(1);
    y.kinds[3]->setChecked(true);   // Maximum
    y.OutputKind(3);
    EXPECT_EQ(yTexts(), (QStringList{"v(final)", "v(max)"}));
    y.kinds[1]->setChecked(false);
    y.OutputKind(1);
    EXPECT_EQ(yTexts(), (QStringList{"v(max)"}));
    EXPECT_FALSE(y.variables->GetItem(1)->enabled);
    y.kinds[3]->setChecked(false);
    y.OutputKind(3);
    // Clearing the last kind does not remove the variable: it falls back to plain v, without a
    // measure.
    EXPECT_EQ(yTexts(), (QStringList{"v"}));
    std::vector<YVarID> out;
    // In a parameter plot a y entry without a measure is refused: string 274 is shown and the
    // offending entry is selected.
    EXPECT_FALSE(y.GetYVariables(out));
    EXPECT_EQ(messages, std::vector<std::string>{LoadAppString(274)});
    EXPECT_EQ(y.yAxes->GetCurSel(), 0);
    // Two measure entries: removing one keeps the Variables entry disabled.
    y.kinds[0]->setChecked(true);
    // Starts from plain v again: kind 0 takes its place and kind 6 adds a second entry, giving the
    // two that the removals below need.
    y.OutputKind(0);
    y.kinds[6]->setChecked(true);
    y.OutputKind(6);
    ASSERT_EQ(y.yAxes->GetCount(), 2);
    y.yAxes->SetCurSel(1);
    y.Remove();
    EXPECT_FALSE(y.variables->GetItem(1)->enabled);
    y.yAxes->SetCurSel(0);
    y.Remove();
    // Only when the last entry of v has gone can it be chosen again.
    EXPECT_TRUE(y.variables->GetItem(1)->enabled);
    // An empty y list is accepted; only entries without a measure are refused.
    EXPECT_TRUE(y.GetYVariables(out));
    EXPECT_TRUE(out.empty());
}
