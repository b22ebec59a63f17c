// The model document's running side end to end: its own graph-window list, compile, running
// flag and DeleteContents, on the real worker.
#include "run_fixture.h"

#include "app/doc/headlesswindows.h"
#include "app/doc/velmoradoc.h"
#include "platform/core/strings.h"
#include "doc_access.h"

using namespace run_test;

namespace {

// Runs a complete model document on the real worker, from source text through compiling and
// running to deletion. Open compiles the text, has the document make its graph window and attaches
// a recording view to it. TearDown first deletes the document's contents, which ends a run still
// in progress, then drops the view and lets the base fixture finish.
class DocumentRuns : public RunFixture {
protected:
    // The document of text, compiled, with its own graph window.
    void Open(const char* text)
    {
        doc.SetWindows(new CHeadlessWindows(doc));
        doc.LoadEquations(PlainText(text));
        ASSERT_TRUE(doc.CompileModel(false));
        window = doc.NewGraphWindow(TagRect{}, true, nullptr);
        view.reset(new graph_support::RecordingView(*window));
    }
    void TearDown() override
    {
        doc.DeleteContents();
        view.reset();
        RunFixture::TearDown();
    }
    CVelmoraDoc doc;
    GraphWindow* window = nullptr;
    std::unique_ptr<graph_support::RecordingView> view;
};

}

TEST_F(DocumentRuns, RunCommitsIntoTheDocumentsWindowAndARecompileDropsIt)
{
    Open("METHOD Euler\r\nSTOPTIME = 1\r\nDT = 0.5\r\nx' = 1\r\nINIT x = 0\r\n");
    ASSERT_TRUE(doc.StartSingleRun());
    Settle();
    EXPECT_EQ(doc.LastRunNumber(), 1);
    EXPECT_TRUE(doc.CanContinue());
    EXPECT_EQ(YNames(*window->Page(0)), std::vector<std::string>{"x"});
    // Euler steps of 0.5 with slope 1 give 0, 0.5 and 1.
    EXPECT_EQ(Column(*window->LastRun(), 1), (std::vector<double>{0, 0.5, 1}));
    const int states = view->stateChanged;

    doc.LoadEquations(PlainText("METHOD Euler\r\nSTOPTIME = 1\r\nDT = 0.5\r\nx' = 2\r\nINIT x = 0\r\ntrigger = 1\r\n"));
    ASSERT_TRUE(doc.CompileModel(false));
    EXPECT_EQ(doc.LastRunNumber(), 0);
    EXPECT_GT(view->stateChanged, states);   // the Oscilloscope button follows the trigger
    EXPECT_TRUE(doc.TriggerSymbol());
}

TEST_F(DocumentRuns, TheRunningFlagFollowsTheRunningStateAndDeleteContentsStopsTheRun)
{
    Open("METHOD Euler\r\nSTOPTIME = 100\r\nDT = 1\r\nx' = 1\r\nINIT x = 0\r\n");
    ManualResetEvent gate(false);
    // The gate holds the run at its stop check, so it cannot end before the running flag and the
    // refused compile are tested.
    RunSingle::stopProbe = [&gate] { gate.Wait(); };
    ASSERT_TRUE(doc.StartSingleRun());
    EXPECT_TRUE(doc.IsRunning());
    EXPECT_FALSE(doc.CompileModel(true));
    EXPECT_EQ(messages, (std::vector<std::string>{LoadAppString(263)}));
    // The gate opens before DeleteContents, which returns with the worker idle and could not while
    // the run was held.
    gate.Set();
    doc.DeleteContents();
    EXPECT_TRUE(worker->isIdle());
    EXPECT_FALSE(doc.IsRunning());
    EXPECT_EQ(AppRunContext().running, nullptr);
    EXPECT_EQ(AppQueue().Count(), 0);
    EXPECT_EQ(doc.LastRunNumber(), 0);
}
