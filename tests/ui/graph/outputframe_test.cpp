// Graph windows: run lists, Lock and Overlay, closing, the decay model's window.
#include <QClipboard>
#include <QMimeData>
#include <QRegularExpression>

#include "app/graph/graphwindow.h"
#include "ui/resource.h"
#include "ui/controls/toolbarex.h"
#include "ui/frame/cmdtarget.h"
#include "graphwin_fixture.h"
#include "platform/core/strings.h"

using namespace graphwin_test;

namespace {

// The expected texts below rest on this model. STOPTIME / DT = 10 / 0.02 gives the 500 steps of
// the run text, and x', x and y give the three names and three curves. It defines no trigger
// symbol.
const char* const Decay = "METHOD RK4\nSTOPTIME = 10\nDT = 0.02\nx' = -x\nINIT x = 1\ny = 1 - x\n";

}

// The text depends on how the numbers lie. Neighbours join with a dash (3, 4, 5 gives 3-5), two
// numbers with a gap take a comma, and three with a gap shrink to the first and last with two dots
// (3, 4, 7 gives 3..7).
TEST(RunList, Texts)
{
    struct Case {
        std::vector<int> numbers;
        std::string text;
    } cases[] = {
        {{}, ""},
        {{2}, "Run 2"},
        {{3, 4, 5}, "Runs 3-5"},
        {{3, 7}, "Runs 3,7"},
        {{3, 4, 7}, "Runs 3..7"},
        {{3, 4}, "Runs 3-4"},
    };
    for (const Case& c : cases) {
        std::vector<RCPtr<::Run>> runs;
        for (int n : c.numbers)
            runs.push_back(NumberedRun(n));
        EXPECT_EQ(RunListText(runs), c.text);
    }
    std::vector<RCPtr<::Run>> runs = {NumberedRun(3), NumberedRun(4), NumberedRun(7)};
    // The filter works before the text is formed. Without run 4 the list is 3, 7, so the same runs
    // change from "Runs 3..7" to "Runs 3,7".
    EXPECT_EQ(RunListText(runs, [](const ::Run* r) { return r->number != 4; }), "Runs 3,7");
}

// Each row starts from two new windows: w with runs 1 and 2, and other with run 2. One action
// follows, then the runs w still holds and the questions asked are compared with the row.
TEST_F(GraphWinTest, WindowStatesAgainstCommitsRemovalsAndDiscards)
{
    GraphDoc* d = Doc(Decay);
    // This entry serves as a key that ties a run or a window to a parameter. Which parameter it is
    // does not matter, but the list must not be empty.
    const ParamDefault* k = &d->defaults.at(0);
    enum Action { Commit, CommitParam, RemoveAllOfOther, RemoveLastOfOther, DiscardLast, DiscardAll };
    // held lists the runs w shows after the action, asked the messages put up on the way, and
    // answer what the message box returns.
    struct Case {
        const char* what;
        bool locked, overlay, param;
        Action action;
        std::vector<int> held;
        std::vector<std::string> asked;
        int answer;
    } cases[] = {
        {"commit replaces", false, false, false, Commit, {8, 9}, {}, IDOK},
        {"commit overlays", false, true, false, Commit, {1, 2, 8, 9}, {}, IDOK},
        {"locked ignores commits", true, false, false, Commit, {1, 2}, {}, IDOK},
        {"time plot ignores parameter runs", false, false, false, CommitParam, {1, 2}, {}, IDOK},
        {"parameter plot ignores time runs", false, false, true, Commit, {1, 2}, {}, IDOK},
        {"parameter plot takes its runs", false, false, true, CommitParam, {8, 9}, {}, IDOK},
        {"remove all of other", false, false, false, RemoveAllOfOther, {1}, {}, IDOK},
        {"remove last of other", false, false, false, RemoveLastOfOther, {1}, {}, IDOK},
        {"locked keeps runs of other", true, false, false, RemoveAllOfOther, {1, 2}, {}, IDOK},
        {"discard last", false, false, false, DiscardLast, {1}, {}, IDOK},
        {"discard all", false, false, false, DiscardAll, {}, {}, IDOK},
        {"locked asks before discard last", true, false, false, DiscardLast, {1},
         {"Run 2 will be discarded even though this window is locked."}, IDOK},
        {"locked discard all cancelled", true, false, false, DiscardAll, {1, 2},
         {"Runs 1-2 will be discarded even though this window is locked."}, IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        COutputFrame* w = d->NewWindow();
        COutputFrame* other = d->NewWindow();
        const ParamDefault* key = c.param ? k : nullptr;
        // The key is set before the first commit, because a window ignores runs whose key differs
        // from its own: a time plot (null key) would refuse runs made with k, and w would start
        // empty.
        w->Window().SetParameter(key);
        w->Window().CommitRuns({NumberedRun(1, key), NumberedRun(2, key)});
        other->Window().CommitRuns({w->Window().Runs()[1]});   // other shows run 2
        // The lock comes after the runs are in place, since a locked window ignores commits and
        // would stay empty.
        w->Window().SetLock(c.locked);
        w->Window().SetOverlay(c.overlay);
        // Messages from the set-up are dropped, so that the comparison below sees just those of
        // the action.
        messages.clear();
        answers = {c.answer};
        switch (c.action) {
        case Commit:
            w->Window().CommitRuns({NumberedRun(8), NumberedRun(9)});
            break;
        case CommitParam:
            w->Window().CommitRuns({NumberedRun(8, k), NumberedRun(9, k)});
            break;
        case RemoveAllOfOther:
            // The flag chooses between all runs of other and its last one. As other shows run 2
            // alone, both forms take 2 away and leave w with {1}.
            w->Window().RemoveRunsOf(other->Window(), true);
            break;
        case RemoveLastOfOther:
            w->Window().RemoveRunsOf(other->Window(), false);
            break;
        case DiscardLast:
            // Discarding goes through the command, which asks first when the window is locked. A
            // cancelled answer must leave both windows as they were.
            w->OnCommand(ID_DISCARD_LAST_RUN);
            break;
        case DiscardAll:
            w->OnCommand(ID_DISCARD_ALL_RUNS);
            break;
        }
        EXPECT_EQ(Numbers(w), c.held);
        EXPECT_EQ(messages, c.asked);
        if (c.action == DiscardLast || c.action == DiscardAll) {
            // Run 2 is both the last of w and the sole run of other, so either discard empties
            // other, unless the question was cancelled.
            EXPECT_EQ(Numbers(other).empty(), c.answer == IDOK) << "other windows drop the discarded runs";
        }
        // The document lives through all rows, so both windows must go here or the next row would
        // start with them still around.
        delete other;
        delete w;
    }
}

TEST_F(GraphWinTest, CanCloseAsksOnlyForRunsNoOtherWindowShows)
{
    GraphDoc* d = Doc(Decay);
    ASSERT_TRUE(d->StartSingleRun());
    Settle();
    ASSERT_EQ(d->GraphWindows().Count(), 1);
    COutputFrame* first = d->Window(0);
    ASSERT_EQ(Numbers(first), std::vector<int>{1});
    // The page's curves hold the run's data too; only graph windows count.
    ASSERT_GT(first->CurrentPage()->Page().GetPlot().Curves().size(), 0u);
    // The copy shows run 1 as well, so closing it loses nothing and no question may come up.
    COutputFrame* copy = dynamic_cast<COutputFrame*>(first->Window().Duplicate(false)->View());
    ASSERT_TRUE(copy);
    messages.clear();
    EXPECT_TRUE(copy->Window().CanClose());
    EXPECT_TRUE(messages.empty());
    // With the copy gone, first is the last graph window showing run 1, and closing it would lose
    // the run.
    delete copy;
    answers = {IDCANCEL};
    EXPECT_FALSE(first->Window().CanClose());
    EXPECT_EQ(messages, std::vector<std::string>{"Run 1 will be discarded if this window is closed."});
    // CanClose just answers and does not close, so the same window can be asked again with the
    // other reply.
    answers = {IDOK};
    EXPECT_TRUE(first->Window().CanClose());
}

TEST_F(GraphWinTest, DecayModelRunGivesOneCaptionedWindow)
{
    GraphDoc* d = Doc(Decay);
    ASSERT_TRUE(d->StartSingleRun());
    Settle();
    ASSERT_EQ(d->GraphWindows().Count(), 1);
    COutputFrame* w = d->Window(0);
    // The caption is the document's name, a dash and the window's own title.
    EXPECT_EQ(w->windowTitle().toStdString(), "decay.txt - Run 1: x', x, y vs. TIME");
    EXPECT_EQ(w->Window().Title(), "Run 1: x', x, y vs. TIME");
    const QString text = QString::fromStdString(w->Tab()->RunText());
    // The time taken differs from run to run, so the pattern accepts any text without blanks there
    // and fixes the rest.
    EXPECT_TRUE(QRegularExpression("^Run 1: 500 steps in \\S+ seconds$").match(text).hasMatch()) << text.toStdString();
    ToolBarEx* buttons = w->CurrentPage()->VarButtons();
    ASSERT_TRUE(buttons);
    QStringList names;
    for (QAction* a : buttons->actions()) {
        names << a->text();
        EXPECT_TRUE(a->isChecked());
    }
    EXPECT_EQ(names, (QStringList{"x'", "x", "y"}));
    // One run times three variables gives three curves.
    EXPECT_EQ(w->CurrentPage()->Page().GetPlot().Curves().size(), 3u);
}

TEST_F(GraphWinTest, RunsOfASequenceShowAtOnceAndGoWhenCommitted)
{
    GraphDoc* d = Doc(Decay);
    ASSERT_TRUE(d->StartSingleRun());
    Settle();
    COutputFrame* w = d->Window(0);
    COutputView& page = w->CurrentPage()->Page();
    // This counted pointer keeps the run alive after Discard takes it out of the window.
    RCPtr<::Run> shown = w->Window().Runs()[0];
    // Emptying the page first proves that the three curves counted next come from ShowRun.
    w->Window().Discard(true);
    ASSERT_TRUE(page.GetPlot().Curves().empty());
    w->Window().ShowRun(shown.get());
    EXPECT_TRUE(page.RunInProgress());
    EXPECT_EQ(page.GetPlot().Curves().size(), 3u);
    w->Window().SetLock(true);
    w->Window().ShowRun(shown.get());   // a locked window draws nothing more
    EXPECT_EQ(page.GetPlot().Curves().size(), 3u);
    // The lock must be off before the commit, or the window would ignore it and hold no run.
    w->Window().SetLock(false);
    w->Window().CommitRuns({shown});
    EXPECT_FALSE(page.RunInProgress());
    // Still three curves and not six: the commit replaces those of the run in progress instead of
    // adding to them.
    EXPECT_EQ(page.GetPlot().Curves().size(), 3u);
    EXPECT_EQ(Numbers(w), std::vector<int>{1});
}

TEST_F(GraphWinTest, TitleFollowsThePageShownAndItsFftMode)
{
    GraphDoc* d = Doc(Decay);
    ASSERT_TRUE(d->StartSingleRun());
    Settle();
    COutputFrame* w = d->Window(0);
    COutputTab* t = w->Tab();
    t->OnCommand(ID_NEW_PAGE);
    // The new page is current and has taken over the variables of the first. FFT changes this page
    // alone, which is why the title returns to TIME at the end.
    t->OnCommand(ID_FFT);
    EXPECT_EQ(w->Window().Title(), "Run 1: x', x, y vs. FREQ");
    std::vector<YVarID> none = w->CurrentPage()->Page().YVariables();
    // With no variable shown, the title has nothing to name and puts a question mark in that
    // place.
    for (YVarID& y : none)
        y.shown = false;
    w->CurrentPage()->Page().SetYVariables(none);
    w->Window().UpdateTitle();
    EXPECT_EQ(w->Window().Title(), "Run 1: ? vs. FREQ");
    // The flag is cleared so that the check below proves the tab click itself marks the document
    // as modified.
    d->modified = false;
    t->Bar()->setCurrentIndex(0);   // a click on the tab
    EXPECT_EQ(t->CurrentIndex(), 0);
    EXPECT_TRUE(d->modified);
    EXPECT_EQ(w->Window().Title(), "Run 1: x', x, y vs. TIME");
}

TEST_F(GraphWinTest, FileAndEditMenuOutputCommandsReachTheShownPage)
{
    GraphDoc* d = Doc(Decay);
    ASSERT_TRUE(d->StartSingleRun());
    Settle();
    COutputFrame* w = d->Window(0);
    const int ids[] = {ID_EDIT_COPY, ID_SAVE_WINDOW_AS,
                       ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW};
    for (int id : ids) {
        CCmdUI ui;
        ui.id = id;
        // Starting out disabled shows that the handler really enables the command.
        ui.Enable(false);
        EXPECT_TRUE(w->OnUpdateCommand(ui)) << id;
        EXPECT_TRUE(ui.enabled) << id;
        if (id == ID_FILE_PRINT) {
            // The print item's text follows the page's content. This page shows a graph and not a
            // table.
            EXPECT_EQ(ui.text.toStdString(), "&Print Graph...");
        }
    }
    // An emptied clipboard makes sure that the bitmap found below comes from this copy.
    QApplication::clipboard()->clear();
    EXPECT_TRUE(w->OnCommand(ID_EDIT_COPY));
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(copied);
    EXPECT_TRUE(copied->hasFormat("image/bmp"));
}
