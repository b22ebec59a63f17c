// Graph tabs and toolbars: pages, graph-only buttons, parameter plots, Data Points.
#include <QMdiArea>

#include "ui/resource.h"
#include "ui/controls/toolbarex.h"
#include "graphwin_fixture.h"
#include "platform/core/strings.h"

using namespace graphwin_test;

namespace {

// This model has no trigger symbol and no constant of its own. Tests that need the Oscilloscope
// button or a parameter k bring their own text.
const char* const Decay = "METHOD RK4\nSTOPTIME = 10\nDT = 0.02\nx' = -x\nINIT x = 1\ny = 1 - x\n";

// Reads the labels from the tab bar itself, so the comparison covers order, numbering and count
// together.
QStringList TabTexts(COutputTab* t)
{
    QStringList s;
    for (int i = 0; i < t->Bar()->count(); ++i)
        s << t->Bar()->tabText(i);
    return s;
}

}

TEST_F(GraphWinTest, DeletingPageTwoOfThreeKeepsTheLabelsInOrder)
{
    GraphDoc* d = Doc(Decay);
    COutputFrame* w = d->NewWindow();
    COutputTab* t = w->Tab();
    EXPECT_FALSE(t->Action(ID_DELETE_PAGE)->isEnabled());
    t->OnCommand(ID_NEW_PAGE);
    t->OnCommand(ID_NEW_PAGE);
    ASSERT_EQ(t->PageCount(), 3);
    // A new page goes to the end and becomes the current one.
    EXPECT_EQ(t->CurrentIndex(), 2);
    // The pointer is kept to tell the page itself from its label, since labels are numbered anew
    // after a deletion.
    CGraphPageWnd* third = t->GetPage(2);
    t->SelectPage(1);
    d->modified = false;
    t->OnCommand(ID_DELETE_PAGE);
    EXPECT_EQ(TabTexts(t), (QStringList{"Page 1", "Page 2"}));
    // The old third page moves from index 2 to 1, takes the label "Page 2" and becomes current.
    EXPECT_EQ(t->GetPage(1), third);
    EXPECT_EQ(t->CurrentPage(), third);
    EXPECT_TRUE(d->modified);
    EXPECT_TRUE(t->Action(ID_DELETE_PAGE)->isEnabled());
    t->OnCommand(ID_DELETE_PAGE);
    EXPECT_EQ(TabTexts(t), (QStringList{"Page 1"}));
    EXPECT_FALSE(t->Action(ID_DELETE_PAGE)->isEnabled());
    t->OnCommand(ID_DELETE_PAGE);   // the last page stays
    EXPECT_EQ(t->PageCount(), 1);
}

TEST_F(GraphWinTest, TableModeHidesTheElevenGraphOnlyButtons)
{
    // The trigger symbol is needed for the count of 17, because without it the Oscilloscope button
    // would be hidden on a time plot.
    GraphDoc* d = Doc("STOPTIME = 1\nx' = 1\nINIT x = 0\ntrigger = 0\n");
    COutputFrame* w = d->NewWindow();
    COutputTab* t = w->Tab();
    const int graphOnly[] = {ID_LEGEND, ID_PARAMETERS, ID_OSCILLOSCOPE,
                             ID_COLORS, ID_DASHED_LINES,     ID_DATA_POINTS,
                             ID_GRID,   ID_READOUT,    ID_INITIAL_CONDITIONS,
                             ID_ZOOM_OUT, ID_NULLCLINES};
    auto visibleCount = [&] {
        int n = 0;
        for (int id : COutputTab::Buttons)
            n += t->Action(id)->isVisible();
        return n;
    };
    EXPECT_EQ(visibleCount(), 17);
    t->OnCommand(ID_NEW_PAGE);
    t->OnCommand(ID_TABLE);
    EXPECT_TRUE(t->CurrentPage()->Page().TableMode());
    for (int id : graphOnly)
        EXPECT_FALSE(t->Action(id)->isVisible()) << id;
    // 17 visible buttons less the 11 for graphs leaves 6.
    EXPECT_EQ(visibleCount(), 6);
    // The buttons follow the selected page: page one is still a graph, page two a table.
    t->SelectPage(0);
    EXPECT_EQ(visibleCount(), 17);
    t->SelectPage(1);
    EXPECT_EQ(visibleCount(), 6);
    // The tooltips are the string-table texts.
    EXPECT_EQ(t->Action(ID_ZOOM_OUT)->toolTip().toStdString(), LoadCommandString(ID_ZOOM_OUT));
}

TEST_F(GraphWinTest, ParameterPlotHasNoFftAndNoOscilloscope)
{
    // The model has both k and trigger, so both buttons are there at first and their loss can be
    // put down to SetParameter.
    GraphDoc* d = Doc("STOPTIME = 1\nk = 2\nx' = -k*x\nINIT x = 1\ntrigger = 0\n");
    COutputFrame* w = d->NewWindow();
    EXPECT_TRUE(w->Tab()->Action(ID_FFT)->isVisible());
    EXPECT_TRUE(w->Tab()->Action(ID_OSCILLOSCOPE)->isVisible());
    const ParamDefault* k = d->FindParameterDefault("k");
    ASSERT_TRUE(k);
    w->Window().SetParameter(k);
    EXPECT_FALSE(w->Tab()->Action(ID_FFT)->isVisible());
    EXPECT_FALSE(w->Tab()->Action(ID_OSCILLOSCOPE)->isVisible());
    // The x axis now runs over the parameter instead of time. The assertion also guards the
    // pointer used on the next line.
    ASSERT_TRUE(w->CurrentPage()->Page().XVariable()->asPrmID());
    EXPECT_EQ(w->CurrentPage()->Page().XVariable()->asPrmID()->sym, k->sym);
    // Without a trigger symbol a time plot has no Oscilloscope button either.
    GraphDoc* plain = Doc(Decay);
    EXPECT_FALSE(plain->NewWindow()->Tab()->Action(ID_OSCILLOSCOPE)->isVisible());
}

TEST_F(GraphWinTest, DataPointsKeepsLinesOrPointsOn)
{
    GraphDoc* d = Doc(Decay);
    COutputFrame* w = d->NewWindow();
    COutputTab* t = w->Tab();
    Plot& plot = w->CurrentPage()->Page().GetPlot();
    // Other style bits are masked out, as the steps concern lines and points alone.
    auto bits = [&] { return plot.style & (PS_Lines | PS_Points); };
    ASSERT_EQ(bits(), PS_Lines);
    // The steps form a chain, each starting from the state the last one left. A plain click
    // switches the points and a Ctrl click the lines. From lines alone, a plain click gives both,
    // and a Ctrl click then leaves points alone.
    struct Step {
        Qt::KeyboardModifiers mods;
        int after;
    } steps[] = {
        {Qt::NoModifier, PS_Lines | PS_Points},
        {Qt::ControlModifier, PS_Points},
        {Qt::ControlModifier, PS_Lines | PS_Points},
        {Qt::NoModifier, PS_Lines},
        {Qt::ControlModifier, PS_Points},   // lines off would leave nothing: points on
        {Qt::NoModifier, PS_Lines},          // points off would leave nothing: lines on
    };
    for (const Step& s : steps) {
        t->OnCommand(ID_DATA_POINTS, s.mods);
        EXPECT_EQ(bits(), s.after);
        // The button mirrors the points bit alone and is checked whether or not lines are on too.
        EXPECT_EQ(t->Action(ID_DATA_POINTS)->isChecked(), (s.after & PS_Points) != 0);
    }
}

TEST_F(GraphWinTest, LockFollowsTheButtonAndDuplicateCopiesPages)
{
    GraphDoc* d = Doc(Decay);
    ASSERT_TRUE(d->StartSingleRun());
    Settle();
    COutputFrame* w = d->Window(0);
    // A second page, which is now current, lets the checks on the copy cover both the page count
    // and the selected index.
    w->Tab()->OnCommand(ID_NEW_PAGE);
    w->Tab()->OnCommand(ID_LOCK);
    EXPECT_TRUE(w->Window().Locked());
    EXPECT_TRUE(w->Tab()->Action(ID_LOCK)->isChecked());
    EXPECT_FALSE(w->Tab()->Action(ID_RUN_MODEL)->isEnabled());
    // The copy takes over runs, pages, selection and title but not the lock, so it can accept new
    // runs at once.
    COutputFrame* copy = dynamic_cast<COutputFrame*>(w->Window().Duplicate(true)->View());
    EXPECT_FALSE(copy->Window().Locked());
    EXPECT_EQ(copy->Tab()->PageCount(), 2);
    EXPECT_EQ(copy->Tab()->CurrentIndex(), 1);
    EXPECT_EQ(Numbers(copy), std::vector<int>{1});
    EXPECT_EQ(copy->Window().Title(), w->Window().Title());
    // The copy lies 22 pixels to the right and below, so that it does not hide the window it came
    // from.
    EXPECT_EQ(copy->geometry().topLeft() - w->geometry().topLeft(), QPoint(22, 22));
}

TEST_F(GraphWinTest, AllModeButtonsShowWhenTheWindowIsWideEnough)
{
    GraphDoc* d = Doc(Decay);
    QMdiArea area;
    area.resize(1200, 900);
    area.show();
    // Sized before it is shown (as a new window is), and widened after a narrow spell.
    for (const QSize narrow : {QSize(1000, 600), QSize(220, 300)}) {
        COutputFrame* w = d->NewWindow();
        area.addSubWindow(w);
        COutputTab* t = w->Tab();
        w->resize(narrow);
        w->show();
        // Layout happens in the event loop. Without this call the narrow size might never take
        // effect before the window is widened.
        QApplication::processEvents();
        t->UpdateChecks();
        w->resize(1000, 600);
        QApplication::processEvents();
        ToolBarEx* b = t->ModeBar();
        for (QAction* a : b->actions()) {
            if (!a->isVisible())
                continue;
            QWidget* button = b->widgetForAction(a);
            ASSERT_TRUE(button) << a->toolTip().toStdString();
            // A bar with too little room can hide a button while its action still counts as
            // visible, so the widget itself is checked, and then its right edge against the bar's
            // width.
            EXPECT_TRUE(button->isVisible()) << narrow.width() << " " << a->toolTip().toStdString();
            EXPECT_LE(button->geometry().right(), b->width()) << a->toolTip().toStdString();
        }
    }
}

TEST_F(GraphWinTest, NewPageCopiesTheParametersBoxOfTheRunsShown)
{
    GraphDoc* d = Doc("STOPTIME = 1\nk = 2\nx' = -k*x\nINIT x = 1\n");
    ASSERT_TRUE(d->StartSingleRun());
    Settle();
    COutputFrame* w = d->Window(0);
    COutputTab* t = w->Tab();
    const int rows = w->CurrentPage()->Page().GetParams().RowCount();
    // More than one row is required, or an empty box on both pages would pass the comparison.
    ASSERT_GT(rows, 1);
    t->OnCommand(ID_NEW_PAGE);
    ASSERT_EQ(t->CurrentIndex(), 1);
    // The new page must fill its box from the runs already shown, without waiting for another run.
    EXPECT_EQ(w->CurrentPage()->Page().GetParams().RowCount(), rows);
}
