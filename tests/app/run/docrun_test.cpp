// The model document's running side end to end: its own graph-window list, compile, running
// flag and DeleteContents, on the real worker.
#include "run_fixture.h"

#include "app/doc/headlesswindows.h"
#include "app/doc/velmoradoc.h"
#include "platform/core/strings.h"

using namespace run_test;

namespace {

class DocWindow : public CHeadlessGraphWindow {
public:
    explicit DocWindow(CVelmoraDoc& d) : CHeadlessGraphWindow(&d), doc(d) {}
    GraphWindow* Duplicate(bool) override { return nullptr; }
    void Activate() override { doc.ActivateOutputWindow(this); }
    void UpdateOscilloscope(bool on) override { oscilloscope = on; }
    CVelmoraDoc& doc;
    bool oscilloscope = false;
};

class DocumentRuns : public RunFixture {
protected:
    void Open(const char* text)
    {
        doc.SetWindows(new CHeadlessWindows(doc));
        doc.editorEquations.text = text;
        ASSERT_TRUE(doc.CompileModel(false));
        doc.AddGraphWindow(&window);
    }
    void TearDown() override
    {
        doc.DeleteContents();
        doc.RemoveGraphWindow(&window);
        RunFixture::TearDown();
    }
    CVelmoraDoc doc;
    DocWindow window{doc};
};

}

TEST_F(DocumentRuns, RunCommitsIntoTheDocumentsWindowAndARecompileDropsIt)
{
    Open("METHOD Euler\r\nSTOPTIME = 1\r\nDT = 0.5\r\nx' = 1\r\nINIT x = 0\r\n");
    ASSERT_TRUE(doc.StartSingleRun());
    Settle();
    EXPECT_EQ(doc.LastRunNumber(), 1);
    EXPECT_TRUE(doc.CanContinue());
    ASSERT_EQ(window.y.size(), 1u);
    EXPECT_EQ(window.y[0].get()->displayName(), "x");
    EXPECT_EQ(Column(*window.LastRun(), 1), (std::vector<double>{0, 0.5, 1}));

    doc.editorEquations.text = "METHOD Euler\r\nSTOPTIME = 1\r\nDT = 0.5\r\nx' = 2\r\nINIT x = 0\r\ntrigger = 1\r\n";
    ASSERT_TRUE(doc.CompileModel(false));
    EXPECT_EQ(doc.LastRunNumber(), 0);
    EXPECT_TRUE(window.oscilloscope);
}

TEST_F(DocumentRuns, TheRunningFlagFollowsTheRunningStateAndDeleteContentsStopsTheRun)
{
    Open("METHOD Euler\r\nSTOPTIME = 100\r\nDT = 1\r\nx' = 1\r\nINIT x = 0\r\n");
    ManualResetEvent gate(false);
    RunSingle::stopProbe = [&gate] { gate.Wait(); };
    ASSERT_TRUE(doc.StartSingleRun());
    EXPECT_TRUE(doc.IsRunning());
    EXPECT_FALSE(doc.CompileModel(true));
    EXPECT_EQ(messages, (std::vector<std::string>{LoadAppString(263)}));
    gate.Set();
    doc.DeleteContents();
    EXPECT_TRUE(worker->isIdle());
    EXPECT_FALSE(doc.IsRunning());
    EXPECT_EQ(AppRunContext().running, nullptr);
    EXPECT_EQ(AppQueue().Count(), 0);
    EXPECT_EQ(doc.LastRunNumber(), 0);
}
