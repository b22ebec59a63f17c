// The document's running side: preparing windows, numbering and committing runs, Continue,
// refusals, the running state, closing while running, and the retry offer.
#include "run_fixture.h"

#include "app/run/retry.h"
#include "platform/core/strings.h"

using namespace run_test;

namespace {

// Euler steps of 0.5 from 0 to 1 give the rows 0, 0.5 and 1. Since x' is 1 and x starts at 0, x
// equals TIME in each row.
const char* const kSimple = "METHOD Euler\nSTOPTIME = 1\nDT = 0.5\nx' = 1\nINIT x = 0\n";
// A hundred steps leave many stop tests after the first, so a stopped run can be told from a
// finished one by its row count.
const char* const kLong = "METHOD Euler\nSTOPTIME = 100\nDT = 1\nx' = 1\nINIT x = 0\n";

class DocRuns : public RunFixture {
protected:
    // The next run waits at its first stop test until Release: it cannot end within the
    // start's half second.
    void Hold()
    {
        // The lambda copies a pointer to the gate, which belongs to the fixture. stopProbe is a
        // static of RunSingle, so the hold applies to whichever document runs next.
        ManualResetEvent* g = &gate;
        RunSingle::stopProbe = [g] { g->Wait(); };
    }
    void Release()
    {
        // The stop request comes before the gate opens, so the run finds it as soon as it wakes.
        // In the other order the run could go on through further steps first, and the row count
        // would depend on timing.
        worker->stop();
        gate.Set();
    }
    ManualResetEvent gate{false};
};

// A run of the given number, as a window would hold it.
RCPtr<::Run> Numbered(int n)
{
    RCPtr<::Run> r(new ::Run);
    // The number is all that the numbering and locking tests look at, so the run has no results or
    // rows.
    r->number = n;
    return r;
}


}

TEST_F(DocRuns, RunWithoutWindowCreatesOneWithUpToEightVariables)
{
    // Ten variables are defined, v1 to v10, so the limit of eight has to leave out the last two.
    std::string text = "METHOD Euler\nSTOPTIME = 1\nDT = 0.5\n";
    for (int i = 1; i <= 10; ++i)
        text += "v" + std::to_string(i) + " = TIME*" + std::to_string(i) + "\n";
    TestDoc* d = Doc(text);
    ASSERT_TRUE(d->StartSingleRun());
    Settle();
    ASSERT_EQ(d->windows.size(), 1u);
    EXPECT_EQ(YNames(*d->Window(0)->Page(0)), (std::vector<std::string>{"v1", "v2", "v3", "v4", "v5", "v6", "v7", "v8"}));
    EXPECT_TRUE(d->modified);
    ASSERT_EQ(d->Window(0)->Runs().size(), 1u);
    const ::Run& r = *d->Window(0)->Runs()[0];
    EXPECT_EQ(r.number, 1);
    ASSERT_EQ(r.results.size(), 9u);   // TIME and the eight
    EXPECT_EQ(r.results[0]->var->displayName(), "TIME");
}

// k is a constant and STOPTIME a system symbol, so there is nothing to put on a page. The refusal
// comes before a window is made and before the worker is given anything.
TEST_F(DocRuns, NoVariablesRefusesWithString276)
{
    TestDoc* d = Doc("STOPTIME = 1\nk = 2\n");
    EXPECT_FALSE(d->StartSingleRun());
    EXPECT_EQ(messages, (std::vector<std::string>{LoadAppString(276)}));
    EXPECT_TRUE(d->windows.empty());
    EXPECT_TRUE(worker->isIdle());
}

TEST_F(DocRuns, LockedOnlyWindowGetsAnUnlockedCopy)
{
    TestDoc* d = Doc(kSimple);
    GraphWindow* locked = d->AddWindow();
    AddY(*locked->Page(0), new SymID(d->Sym("x")));
    locked->SetLock(true);
    const RCPtr<::Run> old = Numbered(1);
    locked->CommitRuns({old});   // ignored: locked
    // The lock is lifted just long enough to store run 1; the commit above left the window empty.
    locked->SetLock(false);
    locked->CommitRuns({old});
    locked->SetLock(true);
    ASSERT_TRUE(d->StartSingleRun());
    Settle();
    ASSERT_EQ(d->windows.size(), 2u);
    // The locked window keeps run 1, so that number stays taken and the new run, which goes to the
    // copy, becomes 2.
    EXPECT_EQ(Numbers(*locked), (std::vector<int>{1}));
    GraphWindow* copy = d->Window(1);
    EXPECT_FALSE(copy->Locked());
    EXPECT_EQ(Numbers(*copy), (std::vector<int>{2}));
    EXPECT_EQ(YNames(*copy->Page(0)), (std::vector<std::string>{"x"}));
}

TEST_F(DocRuns, WindowWithoutVariablesGetsTheDefaultsFirst)
{
    TestDoc* d = Doc(kSimple);
    GraphWindow* w = d->AddWindow();
    // The page is not empty, yet an index is no variable, so the defaults are still added, and
    // they go in front of it.
    AddY(*w->Page(0), new IdxID);
    ASSERT_TRUE(d->PrepareRun(nullptr));
    // x' = 1 is a constant, not a variable.
    EXPECT_EQ(YNames(*w->Page(0)), (std::vector<std::string>{"x", "[i]"}));
    EXPECT_TRUE(d->Sym("x")->has(SK_OUTPUT));
    // TIME is marked for output as well, though the page does not list it among its Y entries.
    EXPECT_TRUE(d->Sym("TIME")->has(SK_OUTPUT));
}

TEST_F(DocRuns, NumberingSkipsWindowsThatReplaceTheirRuns)
{
    struct Case {
        bool withLocked;
        bool overlay;
        int expected;
    } cases[] = {
        {true, false, 4},    // locked 1-3, unlocked 3
        {false, false, 1},   // only the unlocked window, holding 1-3
        {false, true, 4},    // it overlays: its runs stay
    };
    // The expected number is one more than the highest among the runs that survive the start. With
    // the locked window 1 to 3 stay, giving 4. Alone and without overlay, the open window gives up
    // its runs, so numbering restarts at 1. With overlay they stay, giving 4 again.
    for (const Case& c : cases) {
        TestDoc* d = Doc(kSimple);
        GraphWindow* open = d->AddWindow();
        AddY(*open->Page(0), new SymID(d->Sym("x")));
        if (c.withLocked) {
            GraphWindow* locked = d->AddWindow();
            locked->CommitRuns({Numbered(1), Numbered(2), Numbered(3)});
            locked->SetLock(true);
            open->CommitRuns({Numbered(3)});
        } else {
            open->CommitRuns({Numbered(1), Numbered(2), Numbered(3)});
        }
        open->SetOverlay(c.overlay);
        ASSERT_TRUE(d->StartSingleRun());
        Settle();
        // The new run is the last one in the window; with overlay the earlier runs still stand
        // before it.
        EXPECT_EQ(Numbers(*open).back(), c.expected) << c.withLocked << c.overlay;
    }
}

TEST_F(DocRuns, ContinueExtendsTheLastSingleRun)
{
    TestDoc* d = Doc(kSimple);
    EXPECT_FALSE(d->CanContinue());
    ASSERT_TRUE(d->StartSingleRun());
    Settle();
    GraphWindow* w = d->Window(0);
    ASSERT_TRUE(d->CanContinue());
    const ::Run* first = w->LastRun();
    // The count is copied now because the continued run takes this one's place in the window.
    // Afterwards the old pointer serves for comparing addresses and nothing else.
    const int steps = first->steps;
    d->SetParam(d->Sym("STOPTIME"), 2, false);
    ASSERT_TRUE(d->ContinueRun());
    Settle();
    // Continue replaces the run and keeps its number, so the window still holds one run, numbered
    // 1.
    ASSERT_EQ(w->Runs().size(), 1u);
    const ::Run* cont = w->LastRun();
    EXPECT_NE(cont, first);
    EXPECT_EQ(cont->number, 1);
    EXPECT_EQ(Column(*cont, 0), (std::vector<double>{0, 0.5, 1, 1.5, 2}));
    // The span grows from 0..1 to 0..2 at the same DT. The count therefore covers the whole run,
    // the part before the continuation included.
    EXPECT_EQ(cont->steps, 2 * steps);
    EXPECT_GE(cont->seconds, 0);
    EXPECT_TRUE(d->CanContinue());

    // After a batch Continue is off; another single run makes it apply to the new run.
    d->SetSeries(nullptr, {SERIES_ARITHMETIC, 2, 0, 0}, true);
    // The series names no symbol and has a count of 2, so the batch repeats the model without
    // varying a parameter.
    ASSERT_TRUE(d->StartBatchRuns());
    Settle();
    EXPECT_FALSE(d->CanContinue());
    ASSERT_TRUE(d->StartSingleRun());
    Settle();
    EXPECT_TRUE(d->CanContinue());
    EXPECT_EQ(d->ContinuableRunNumber(), w->LastRun()->number);
}

TEST_F(DocRuns, SecondDocumentIsRefusedWhileTheFirstRuns)
{
    TestDoc* a = Doc(kLong, "A");
    TestDoc* b = Doc(kSimple, "B");
    // The hold must be in place before the start. Otherwise the hundred steps could be over before
    // the second document is tried.
    Hold();
    ASSERT_TRUE(a->StartSingleRun());
    EXPECT_TRUE(a->IsRunning());
    // The held run outlasts the wait inside the start, so the progress dialog has appeared by the
    // time the call returns.
    EXPECT_EQ(progress.shows, 1);
    EXPECT_FALSE(b->CanRun());
    EXPECT_FALSE(b->StartSingleRun());
    EXPECT_EQ(messages, (std::vector<std::string>{"Cannot run \"B\" because \"A\" is already running."}));
    // While the run lasts, both the document's run input and the window's run command are off.
    // Both are checked again after Settle, since a stopped run has to turn them back on.
    EXPECT_FALSE(a->win.runInput);
    EXPECT_FALSE(a->Window(0)->RunModelEnabled());
    Release();
    Settle();
    EXPECT_FALSE(a->IsRunning());
    EXPECT_TRUE(a->win.runInput);
    EXPECT_TRUE(a->Window(0)->RunModelEnabled());
    ASSERT_EQ(a->Window(0)->Runs().size(), 1u);
    // The run was stopped at its first stop test, so it holds the starting row alone, and that
    // partial run is committed all the same.
    EXPECT_EQ(a->Window(0)->LastRun()->output.rows, 1);
}

// Two steps finish within the wait inside the start, so the dialog is never asked for.
TEST_F(DocRuns, ShortRunNeverShowsTheDialog)
{
    TestDoc* d = Doc(kSimple);
    ASSERT_TRUE(d->StartSingleRun());
    Settle();
    EXPECT_EQ(progress.shows, 0);
    EXPECT_FALSE(d->IsRunning());
}

TEST_F(DocRuns, ClosingARunningDocumentStopsItAndPurgesItsMessages)
{
    TestDoc* a = Doc(kLong, "A");
    Hold();
    ASSERT_TRUE(a->StartSingleRun());
    ASSERT_TRUE(a->IsRunning());
    // This message belongs to no document. It shows that the purge picks out the closing
    // document's messages and does not empty the whole queue.
    AppQueue().QueueErrorMessage(nullptr, "other");
    // Closing stops the worker; the gate stands for the run reaching its next stop test.
    gate.Set();
    // The worker is idle when this returns, so the gate has to be open by now, or this thread
    // would wait for a run that waits for the gate. Whether the run stops early or completes its
    // steps, its messages are purged before they are dispatched, and the window stays empty.
    a->StopAndPurge();
    EXPECT_TRUE(worker->isIdle());
    EXPECT_FALSE(a->IsRunning());
    EXPECT_EQ(AppQueue().Count(), 1);   // the run's save and commit are gone
    AppQueue().DispatchMessages();
    EXPECT_EQ(messages, (std::vector<std::string>{"other"}));
    EXPECT_TRUE(a->Window(0)->Runs().empty());
}

namespace {

// A run whose process fails outside the catches of the run itself.
class FailingRun : public RunSingle {
public:
    using RunSingle::RunSingle;
    // The exception leaves run() itself, so it is up to the worker to turn it into a message for
    // the document.
    void run() override { throw std::bad_alloc(); }
};

}

TEST_F(DocRuns, AFailedProcessReportsToItsDocumentAndClosingItPurgesTheReport)
{
    TestDoc* a = Doc(kSimple, "A");
    TestDoc* b = Doc(kSimple, "B");
    for (TestDoc* d : {a, b}) {
        ASSERT_TRUE(worker->submit(new FailingRun(d)));
        // Waiting here lets the first failure be queued before the second process is submitted.
        // Nothing is dispatched in the loop, so both reports are still in the queue afterwards.
        ASSERT_TRUE(worker->waitIdle(10000));
    }
    ASSERT_EQ(AppQueue().Count(), 2);
    a->StopAndPurge();
    EXPECT_EQ(AppQueue().Count(), 1);
    AppQueue().DispatchMessages();
    // The text of bad_alloc differs between standard libraries, so the expected string is taken
    // from a fresh instance.
    EXPECT_EQ(messages, (std::vector<std::string>{std::bad_alloc().what()}));   // b's alone
}

TEST_F(DocRuns, TriggerIsRecordedInEveryRun)
{
    TestDoc* d = Doc("METHOD Euler\nSTOPTIME = 1\nDT = 0.5\nx' = 1\nINIT x = 0\ntrigger = 3\n");
    ASSERT_TRUE(d->StartSingleRun());
    Settle();
    const ::Run& r = *d->Window(0)->LastRun();
    // trigger is a constant, so the default window does not show it; the run has a result for it
    // nonetheless.
    EXPECT_NE(r.findResult(SymID(d->Sym("trigger"))), nullptr);
}

TEST_F(DocRuns, QueuedParameterChangesRefreshUnlessOvertaken)
{
    TestDoc* d = Doc("k = 1\nx' = k\nINIT x = 0\n");
    symbol* k = d->Sym("k");
    d->SetParam(k, 2, true);
    d->SetParam(k, 3, true);
    // A queued change sets the value at once; just the refresh waits for the queue. The two
    // changes made before the dispatch lead to a single refresh.
    EXPECT_EQ(k->param(), 3);
    EXPECT_TRUE(d->win.refreshed.empty());
    AppQueue().DispatchMessages();
    EXPECT_EQ(d->win.refreshed, (std::vector<symbol*>{k}));
    d->SetParam(k, 4, false);
    // The immediate form refreshes within the call, with no dispatch in between.
    EXPECT_EQ(d->win.refreshed.size(), 2u);
}

// The immediate form is a change the user made: the document is modified. A process that sets
// parameters between its runs (and sets them back) leaves the flag alone.
TEST_F(DocRuns, AnImmediateParameterChangeMarksTheDocumentModified)
{
    TestDoc* d = Doc("k = 1\nx' = k\nINIT x = 0\n");
    symbol* k = d->Sym("k");
    d->SetParam(k, 2, true);
    AppQueue().DispatchMessages();
    EXPECT_EQ(d->win.refreshed, (std::vector<symbol*>{k}));
    // Even after its message has been dispatched and the view refreshed, a queued change leaves
    // the document unmodified.
    EXPECT_FALSE(d->modified);
    d->SetParam(k, 3, false);
    EXPECT_EQ(k->param(), 3);
    EXPECT_EQ(d->win.refreshed.size(), 2u);
    EXPECT_TRUE(d->modified);
}

TEST_F(DocRuns, RequestedElementsAreBitsModulo32)
{
    TestDoc* d = Doc("y[1..3] = i\n");
    symbol* y = d->Sym("y");
    d->RequestElement(SymID(y, 1));
    d->RequestElement(SymID(y, 34));
    // Element 1 sets bit 1, and element 34 sets bit 34 mod 32 = 2, so the mask is 2 + 4 = 6. The
    // element need not lie within the array's range of 1 to 3. A symbol without requests gives 0.
    EXPECT_EQ(d->RequestedElements(y), 0x6u);
    EXPECT_EQ(d->RequestedElements(d->Sym("TIME")), 0u);
}

TEST_F(DocRuns, SystemSymbolsUsedByMethod)
{
    struct Case {
        const char* text;
        // The flags are in the order of the system symbol index. Against plain Euler, the Auto
        // method clears index 2 and sets 3, 4 and 6, while a NEXT DT equation adds index 4 alone.
        bool used[8];
    } cases[] = {
        {"METHOD Euler\nx' = 1\nINIT x = 0\n", {1, 1, 1, 0, 0, 1, 0, 0}},
        {"METHOD Auto\nx' = 1\nINIT x = 0\n", {1, 1, 0, 1, 1, 1, 1, 0}},
        {"METHOD Euler\nNEXT DT = IF TIME < 1 THEN 0.1 ELSE 0.2\nx' = 1\nINIT x = 0\n", {1, 1, 1, 0, 1, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        TestDoc* d = Doc(c.text);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(d->IsSystemSymbolUsed(i), c.used[i]) << c.text << i;
        // An index past the eight listed ones counts as used.
        EXPECT_TRUE(d->IsSystemSymbolUsed(8));
    }
}

TEST_F(DocRuns, FindParameterByName)
{
    TestDoc* d = Doc("k = 1\nx' = k\nINIT x = 0\n");
    // The lookup ignores case: "K" finds k. The equation for x' makes it no parameter, so it gives
    // null just as an unknown name does.
    const ParamDefault* k = d->FindParameterDefault("K");
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->sym, d->Sym("k"));
    EXPECT_TRUE(d->IsParameter(d->Sym("k")));
    EXPECT_EQ(d->FindParameterDefault("x'"), nullptr);
    EXPECT_EQ(d->FindParameterDefault("nothing"), nullptr);
}

// Retry.

namespace {

// The right side divides by zero at TIME = 1. Steps of 0.5, 0.25 and 0.125 are exact in binary and
// land on 1 exactly, so halving the step meets the pole again.
const char* const kPole = "METHOD Euler\nSTOPTIME = 2\nDT = 0.5\nx' = 1/(1-TIME)\nINIT x = 0\n";

// The prompt is compared character for character, so this text has to change together with the
// program's. The offered 0.250000 is half of the model's DT of 0.5.
const char* const kPoleText =
    "Floating-point exception(s): divide by zero\n"
    "Press 'No' to stop the run so you can check your equations for conditions which could cause that error.\n"
    "Press 'Yes' to reduce DT to 0.250000 and automatically run the model again.\n"
    "If DT gets too small, you could run ouf of memory to calculate all of the points.";

}

TEST_F(DocRuns, RetryDeclinedCommitsTheFailedRun)
{
    TestDoc* d = Doc(kPole);
    ASSERT_TRUE(d->StartSingleRun());
    Settle();
    ASSERT_EQ(messages, (std::vector<std::string>{kPoleText}));
    // The second button, No, is the default, so pressing Enter does not start another run.
    EXPECT_EQ(types[0], unsigned(MB_YESNO | MB_DEFBUTTON2));
    const GraphWindow* w = d->Window(0);
    ASSERT_EQ(w->Runs().size(), 1u);
    EXPECT_EQ(w->LastRun()->number, 1);
    // The row at TIME 1 is kept: x is still finite there, and it is the derivative for the next
    // step that fails.
    EXPECT_EQ(Column(*w->LastRun(), 0), (std::vector<double>{0, 0.5, 1}));
    EXPECT_EQ(w->LastRun()->error, 4);
}

TEST_F(DocRuns, RetryAcceptedRunsAgainWithHalfTheStep)
{
    TestDoc* d = Doc(kPole);
    // Yes leads to a run with DT 0.25, which fails at TIME 1 too and offers 0.125; No then ends
    // the matter.
    answers = {IDYES, IDNO};
    ASSERT_TRUE(d->StartSingleRun());
    Settle();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[1].find("reduce DT to 0.125000"), std::string::npos);
    const GraphWindow* w = d->Window(0);
    ASSERT_EQ(w->Runs().size(), 1u);
    // The first attempt was dropped when the retry was accepted, so the second takes the same
    // number and stands alone in the window.
    EXPECT_EQ(w->LastRun()->number, 1);
    EXPECT_EQ(Column(*w->LastRun(), 0), (std::vector<double>{0, 0.25, 0.5, 0.75, 1}));
    // DT keeps the step that was accepted, 0.25, not the declined 0.125. This lasting change to a
    // parameter leaves the document modified.
    EXPECT_EQ(d->Sym("DT")->param(), 0.25);
    EXPECT_TRUE(d->modified);
}

TEST_F(DocRuns, RetryOfVariableStepOffersATenthOfTheTolerance)
{
    // At TIME 0 the argument of sqrt is -1, so the run fails from the start. With a variable step
    // the prompt names TOLERANCE in place of DT, and a tenth of 0.01 is 0.001.
    TestDoc* d = Doc("METHOD Auto\nSTOPTIME = 2\nTOLERANCE = 0.01\nx' = sqrt(TIME-1)\nINIT x = 0\n");
    ASSERT_TRUE(d->StartSingleRun());
    Settle();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Press 'Yes' to reduce TOLERANCE to 0.001000 and"), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("If TOLERANCE gets too small"), std::string::npos);
}

TEST_F(DocRuns, BatchOverTheStepGetsNoOffer)
{
    TestDoc* d = Doc(kPole);
    GraphWindow* w = d->AddWindow();
    AddY(*w->Page(0), new SymID(d->Sym("x")));
    // The series sets DT itself, to 0.25 and then 0.5, so a halved step would be at odds with it.
    // The message is the error line without the offer.
    d->SetSeries(d->Sym("DT"), {SERIES_ARITHMETIC, 2, 0.25, 0.5}, true);
    ASSERT_TRUE(d->StartBatchRuns());
    Settle();
    ASSERT_EQ(messages, (std::vector<std::string>{"Floating-point exception(s): divide by zero"}));
    // The failing first run is committed; DT is back.
    ASSERT_EQ(w->Runs().size(), 1u);
    EXPECT_EQ(d->Sym("DT")->param(), 0.5);
}

TEST_F(DocRuns, RetryDeclinedAfterABatchCommitsTheRunsBeforeTheFailure)
{
    // k = 0 runs, k = 1 fails at TIME 1.
    TestDoc* d = Doc("METHOD Euler\nSTOPTIME = 2\nDT = 0.5\nk = 0\nx' = 1/(1-k*TIME)\nINIT x = 0\n");
    GraphWindow* w = d->AddWindow();
    AddY(*w->Page(0), new SymID(d->Sym("x")));
    d->SetSeries(d->Sym("k"), {SERIES_ARITHMETIC, 2, 0, 1}, true);
    ASSERT_TRUE(d->StartBatchRuns());
    Settle();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Press 'Yes' to reduce DT to 0.250000"), std::string::npos);
    // Declining commits both runs, the complete one for k = 0 and the partial one for k = 1, and k
    // goes back to its value from before the batch.
    EXPECT_EQ(Numbers(*w), (std::vector<int>{1, 2}));
    EXPECT_EQ(d->Sym("k")->param(), 0);
}

namespace {

// Queues a retry with DT changed, then restores DT once the prompt has been answered, as a
// process that changes the step for one run does.
class RestoringProcess : public Process {
public:
    RestoringProcess(RunDocument* d, ManualResetEvent& answered) : doc(d), answered(answered) {}
    void run() override
    {
        // The reference goes straight to the model's symbol, so the worker changes DT without the
        // document's refresh or modified flag taking part.
        symbol& dt = doc->GetModel()->symbols[model::SS_DT];
        const double old = dt.param();
        dt.param() = old / 2;
        AppQueue().QueueMessage(new QMRetry(doc, new RunSingle(doc), 4, 1, true));
        // The worker stays busy until the prompt's handler sets the event. DT is therefore still
        // halved when the prompt reads it, and is restored only after the answer.
        answered.Wait();
        dt.param() = old;
    }
    RunDocument* doc;
    ManualResetEvent& answered;
};

}

TEST_F(DocRuns, RetryWaitsForTheWorkerBeforeItSetsTheStep)
{
    TestDoc* d = Doc(kSimple);
    GraphWindow* w = d->AddWindow();
    AddY(*w->Page(0), new SymID(d->Sym("x")));
    // The process is given to the worker directly, not through StartSingleRun, so the window and
    // its outputs must be prepared here.
    ASSERT_TRUE(d->PrepareRun(nullptr));
    ManualResetEvent answered(false);
    SetMessageBoxHandler([&](const std::string& text, unsigned) {
        messages.push_back(text);
        // The event is set before the answer is returned, so the worker can restore DT while the
        // retry is being handled, which is the overlap under test.
        answered.Set();
        return IDYES;
    });
    ASSERT_TRUE(worker->submit(new RestoringProcess(d, answered)));
    Settle();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("reduce DT to 0.125000"), std::string::npos);
    // DT goes from 0.5 to 0.25 in the process, and the prompt offers 0.125. The process then
    // restores 0.5. A retry that set its step without waiting could have it overwritten by that
    // 0.5. Waiting leaves 0.125, and the run of 1 / 0.125 = 8 steps has 9 rows.
    EXPECT_EQ(d->Sym("DT")->param(), 0.125);
    ASSERT_EQ(w->Runs().size(), 1u);
    EXPECT_EQ(w->LastRun()->output.rows, 9);
}

// Six decimals are used as long as they show something: 0.0000006 still rounds up to 0.000001.
// 0.0000004 would read 0.000000, so it appears as 4e-07.
TEST(RetryStepTest, SmallStepsShowTheirDigits)
{
    struct Case {
        double v;
        const char* text;
    } cases[] = {
        {0.25, "0.250000"}, {0.0000005, "5e-07"}, {0.0000006, "0.000001"}, {0.0000004, "4e-07"}, {1.5e-9, "1.5e-09"}, {2, "2.000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatRetryStep(c.v), c.text) << c.v;
}

TEST_F(DocRuns, ARefusedRetryIsReportedWithThePendingRunsDiscarded)
{
    TestDoc* d = Doc(kPole);
    GraphWindow* w = d->AddWindow();
    AddY(*w->Page(0), new SymID(d->Sym("x")));
    ::Run* r = new ::Run;
    // The saved run is pending: the window shows it although it has not been committed.
    d->SaveRun(r, true);
    ASSERT_EQ(w->ShownRuns().size(), 1u);
    QMRetry retry(d, new RunSingle(d), 4, 1, true);
    answers = {IDYES};
    AppRunContext().worker = nullptr;   // nothing takes the copy
    retry.execute();
    // The worker is put back before the checks, because a failing ASSERT leaves the test at once
    // and would otherwise leave the context without one.
    AppRunContext().worker = worker.get();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], "Error retrying process");
    EXPECT_EQ(types[1], unsigned(MB_OK | MB_ICONERROR));
    EXPECT_TRUE(d->PendingRuns().empty());
    EXPECT_TRUE(w->ShownRuns().empty());
    // The step was already halved from 0.5 when the retry was refused, and it stays so.
    EXPECT_EQ(d->Sym("DT")->param(), 0.25);
}
