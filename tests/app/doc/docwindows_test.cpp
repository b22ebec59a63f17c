// A document's windows: closing frames and the document, runs that would be lost, methods.
#include <gtest/gtest.h>

#include "doc_support.h"
#include "app/core/msgqueue.h"
#include "engine/imethods.h"
#include "doc_access.h"

using namespace doc_test;

// The first argument tells whether other frames of the document stay open, so false makes this the
// last one. A caller can pass its own prompt, and that one replaces the message box: after three
// calls just two boxes have been shown.
TEST(DocumentWindows, ClosingTheLastFrameOfAModifiedDocumentAsks)
{
    MessageBoxes boxes;
    Doc t;
    t.doc.SetTitle("Untitled1");
    t.doc.SetModifiedFlag(true);
    int prompts = 0;
    auto prompt = [&] {
        ++prompts;
        return false;   // Cancel
    };
    EXPECT_EQ(t.doc.CanCloseFrame(false, DW_EQUATIONS, nullptr, prompt), CVelmoraDoc::CLOSE_REFUSED);
    EXPECT_EQ(prompts, 1);
    // The plain prompt: Cancel keeps the document, No closes it without saving.
    boxes.answers = {IDCANCEL, IDNO};
    EXPECT_EQ(t.doc.CanCloseFrame(false, DW_EQUATIONS, nullptr), CVelmoraDoc::CLOSE_REFUSED);
    EXPECT_EQ(t.doc.CanCloseFrame(false, DW_EQUATIONS, nullptr), CVelmoraDoc::CLOSE_DOCUMENT);
    ASSERT_EQ(boxes.texts.size(), 2u);
    EXPECT_EQ(boxes.texts[0], "Save changes to Untitled1?");
    // The mask keeps the button set alone, so an icon or default-button bit in the type doesn't
    // affect the comparison.
    EXPECT_EQ(boxes.types[0] & MB_TYPEMASK, unsigned(MB_YESNOCANCEL));
}

// Closing the last frame loses the runs of all graph windows together, so the document asks one
// question for both of them and names itself rather than a run. The document isn't marked modified
// here, which is why no question about saving appears.
TEST(DocumentWindows, RunsThatWouldBeLostAskWithTheTitle)
{
    MessageBoxes boxes;
    Doc t;
    t.doc.SetTitle("pendulum.vlx");
    GraphWindow& a = t.NewGraph();
    GraphWindow& b = t.NewGraph();
    a.CommitRuns({NumberedRun(2)});
    b.CommitRuns({NumberedRun(5)});
    // Runs 2 and 5 are held by different windows; the document looks across both and answers 5.
    EXPECT_EQ(t.doc.LastRunNumber(), 5);
    boxes.answers = {IDCANCEL, IDOK};
    EXPECT_EQ(t.doc.CanCloseFrame(false, DW_COUNT, nullptr), CVelmoraDoc::CLOSE_REFUSED);
    EXPECT_EQ(t.doc.CanCloseFrame(false, DW_COUNT, nullptr), CVelmoraDoc::CLOSE_DOCUMENT);
    ASSERT_EQ(boxes.texts.size(), 2u);
    EXPECT_EQ(boxes.texts[0], "All runs in pendulum.vlx will be discarded.");
    EXPECT_EQ(boxes.types[0] & MB_TYPEMASK, unsigned(MB_OKCANCEL));

    // Without runs nothing is asked.
    a.DropAllRuns();
    b.DropAllRuns();
    EXPECT_EQ(t.doc.CanCloseFrame(false, DW_COUNT, nullptr), CVelmoraDoc::CLOSE_DOCUMENT);
    EXPECT_EQ(boxes.texts.size(), 2u);
}

// While another frame stays open, the question concerns the runs of the closing window alone. A
// refusal leaves the document unmodified, but closing a window that goes through marks it, even
// when that window is empty and nothing is asked.
TEST(DocumentWindows, ClosingOneOfTwoGraphWindowsMarksTheDocument)
{
    MessageBoxes boxes;
    Doc t;
    GraphWindow& a = t.NewGraph();
    GraphWindow& b = t.NewGraph();
    a.CommitRuns({NumberedRun(1)});
    boxes.answers = {IDCANCEL};   // it asked, and the user kept its runs
    EXPECT_EQ(t.doc.CanCloseFrame(true, DW_COUNT, &a), CVelmoraDoc::CLOSE_REFUSED);
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"Run 1 will be discarded if this window is closed."}));
    EXPECT_FALSE(t.doc.IsModified());
    EXPECT_EQ(t.doc.CanCloseFrame(true, DW_COUNT, &b), CVelmoraDoc::CLOSE_FRAME);
    EXPECT_TRUE(t.doc.IsModified());
    EXPECT_EQ(boxes.texts.size(), 1u);   // b held nothing
}

// Once the frame is gone its view can't be read, so CanCloseFrame copies text and rectangle into
// the document before it allows the close. The view holds "x = 2" against the document's "x = 1",
// which shows that the copy took place.
TEST(DocumentWindows, ClosingTheEquationsWindowKeepsItsTextAndPlace)
{
    Doc t;
    t.SetText("x = 1\r\n");
    t.windows->OpenEquationsWindow(false);
    t.windows->SetNormalRect(DW_EQUATIONS, TagRect{5, 6, 200, 300});
    TWStorage edited;
    edited.text = "x = 2\r\n";
    t.windows->LoadView(DW_EQUATIONS, edited);
    // A second window has to be open for the true passed below to hold.
    t.windows->OpenWindow(DW_NOTES);
    EXPECT_EQ(t.doc.CanCloseFrame(true, DW_EQUATIONS, nullptr), CVelmoraDoc::CLOSE_FRAME);
    EXPECT_EQ(t.doc.EditorEquations().text, "x = 2\r\n");
    // The parentheses around the braced value keep its commas from splitting macro arguments, a
    // habit worth keeping in these checks: braces alone don't protect commas from the
    // preprocessor.
    EXPECT_TRUE(t.doc.SavedRect(DW_EQUATIONS) == (TagRect{5, 6, 200, 300}));
}

TEST(DocumentWindows, IntegrationMethodItems)
{
    Doc t;
    EXPECT_FALSE(t.doc.IsMethodEnabled(IMETH_EULER));   // no model yet
    t.SetText("x' = 1\r\ninit x = 0\r\n");
    ASSERT_TRUE(t.doc.CompileModel(true));
    // The equations name no method, so RK4 is what a model gets by default.
    EXPECT_TRUE(t.doc.IsMethodChecked(IMETH_RK4));
    t.doc.SetIntegrationMethod(IMETH_RK4);   // already selected
    EXPECT_FALSE(t.doc.IsModified());
    // Choosing the current method again still refreshes the windows, though it leaves the document
    // unmodified. The real change below brings the count to 2.
    EXPECT_EQ(t.windows->refreshed, 1);
    t.doc.SetIntegrationMethod(IMETH_STIFF);
    EXPECT_TRUE(t.doc.IsModified());
    EXPECT_TRUE(t.doc.IsMethodChecked(IMETH_STIFF));
    EXPECT_EQ(t.windows->refreshed, 2);
    EXPECT_FALSE(t.doc.IsMethodEnabled(IMETH_BUILTIN_COUNT + 50));
    // A run in progress disables the choice, even of a method that the compiled model allows.
    t.doc.SetRunning(true);
    EXPECT_FALSE(t.doc.IsMethodEnabled(IMETH_EULER));
    t.doc.SetRunning(false);

    // A custom NEXT DT leaves only the fixed-step methods.
    t.SetText("NEXT DT = IF 1 THEN DT ELSE DT\r\nINIT DT = 0.1\r\nx' = 1\r\nINIT x = 0\r\n");
    MessageBoxes boxes;
    // SetText replaced the equations after the earlier compile, so EnsureCompiled has to build the
    // new model before the items reflect it.
    ASSERT_TRUE(t.doc.EnsureCompiled(true));
    for (int m : {IMETH_EULER, IMETH_RK2, IMETH_RK4})
        EXPECT_TRUE(t.doc.IsMethodEnabled(m)) << m;
    for (int m : {IMETH_AUTO, IMETH_STIFF})
        EXPECT_FALSE(t.doc.IsMethodEnabled(m)) << m;
}

// The list runs from the most recently active window to the least. New windows enter at the front,
// giving c, b, a; activating a moves it to the front and leaves c and b in their relative order.
TEST(DocumentWindows, GraphWindowsKeepTheOrderOfActivation)
{
    Doc t;
    GraphWindow& a = t.NewGraph();
    GraphWindow& b = t.NewGraph();
    GraphWindow& c = t.NewGraph();
    EXPECT_EQ(t.doc.GraphWindows().Windows(), (std::vector<GraphWindow*>{&c, &b, &a}));
    a.Activate();
    EXPECT_EQ(t.doc.GraphWindows().Windows(), (std::vector<GraphWindow*>{&a, &c, &b}));
}

namespace {

// Answers the slider dialog with a slider over the first parameter, or with none.
class SliderHost : public TestHost {
public:
    // Edits the document's slider list in place, before the result is returned. The model must be
    // compiled and have a parameter when this is called, because front() on an empty list is
    // undefined.
    bool SliderDialog(CVelmoraDoc& doc, int) override
    {
        doc.Sliders().clear();
        if (withSlider) {
            SliderDef s;
            s.param = doc.GetParamDefaults().front().sym;
            s.maximum = 1;
            s.step = 0.1;   // a usable definition: one of step 0 is dropped when read
            doc.Sliders().push_back(s);
        }
        return ok;
    }
    // Independent of withSlider: ok is the dialog's answer, while withSlider decides whether the
    // list ends with one slider or none.
    bool ok = true;
    bool withSlider = true;
};

}  // namespace

// These commands compile before they open anything. With equations that fail, none of their
// windows appears and the document stays unmodified, but the Equations window opens so that the
// error can be corrected.
TEST(DocumentWindows, CommandsThatNeedTheModelCompileFirst)
{
    MessageBoxes boxes;
    Doc t;
    t.SetText("x = ) 1\r\n");
    t.doc.OnNewWindow();
    t.doc.OnParameterWindow();
    t.doc.OnShowHideSliders();
    EXPECT_TRUE(t.windows->made.empty());
    EXPECT_FALSE(t.windows->IsOpen(DW_PARAMETERS));
    EXPECT_FALSE(t.windows->IsOpen(DW_SLIDERS));
    EXPECT_FALSE(t.doc.IsModified());
    t.doc.OnDatasetsWindow();   // no compile
    EXPECT_TRUE(t.windows->IsOpen(DW_DATASETS));

    EXPECT_TRUE(t.windows->IsOpen(DW_EQUATIONS));   // opened at the error
    TWStorage fixed;
    fixed.text = "k = 1\r\nx' = -k*x\r\ninit x = 1\r\n";
    // The correction goes into the window alone, so the commands that follow succeed just because
    // compiling takes the window's text.
    t.windows->LoadView(DW_EQUATIONS, fixed);
    t.doc.OnNewWindow();
    ASSERT_EQ(t.windows->made.size(), 1u);
    EXPECT_TRUE(t.doc.IsModified());
    t.doc.OnParameterWindow();
    t.doc.OnParameterWindow();   // the same window, activated
    EXPECT_TRUE(t.windows->IsOpen(DW_PARAMETERS));
    // This command toggles, unlike OnParameterWindow above, where a second call leaves the window
    // open.
    t.doc.OnShowHideSliders();
    EXPECT_TRUE(t.windows->IsOpen(DW_SLIDERS));
    t.doc.OnShowHideSliders();
    EXPECT_FALSE(t.windows->IsOpen(DW_SLIDERS));
}

TEST(DocumentWindows, DefineSlidersMakesOrRemovesTheBar)
{
    SliderHost host;
    CVelmoraDoc doc(&host);
    auto* w = new TestWindows(doc);
    doc.SetWindows(w);
    doc.LoadEquations(PlainText("k = 1\r\nx' = -k*x\r\ninit x = 1\r\n"));
    // Nothing has compiled the equations yet, and SliderHost needs a parameter to build its
    // slider, so DefineSliders has to compile before it shows the dialog.
    doc.DefineSliders(-1);
    EXPECT_TRUE(w->IsOpen(DW_SLIDERS));
    EXPECT_TRUE(doc.IsModified());
    const int refreshed = w->refreshed;
    doc.DefineSliders(0);
    EXPECT_EQ(w->refreshed, refreshed + 1);   // the bar is rebuilt
    host.withSlider = false;
    doc.DefineSliders(-1);
    EXPECT_FALSE(w->IsOpen(DW_SLIDERS));
    // Cleared so that the check after the cancelled dialog can't be satisfied or spoilt by the
    // earlier changes.
    doc.SetModifiedFlag(false);
    host.ok = false;
    doc.DefineSliders(-1);
    EXPECT_FALSE(doc.IsModified());
    // A recompile drops sliders of the previous model's symbols.
    host.ok = host.withSlider = true;
    doc.DefineSliders(-1);
    ASSERT_EQ(doc.Sliders().size(), 1u);
    doc.LoadEquations(PlainText("k = 2\r\nx' = -k*x\r\ninit x = 1\r\n"));
    MessageBoxes boxes;
    ASSERT_TRUE(doc.EnsureCompiled(true));
    ASSERT_EQ(doc.Sliders().size(), 1u);   // carried over by name through the model state
    // Compares symbol pointers, not names. Compiling makes new symbols, so a slider that had kept
    // its old pointer would still have the name k but wouldn't refer to the current model's
    // parameter.
    EXPECT_EQ(doc.Sliders()[0].param, doc.FindParameter(doc.Sliders()[0].param->name));
}

namespace {

class StopHost : public TestHost {
public:
    // Counts and does nothing else, so when IsRunning() turns false after DeleteContents, the
    // document itself has cleared the state.
    void StopRun(CVelmoraDoc&) override { ++stops; }
    int stops = 0;
};

// The counters are references to the test's own variables, so they can be read after the queue has
// deleted the message. Counting destruction apart from execution tells a dropped message from one
// that ran.
class CountedMsg : public QMsg {
public:
    CountedMsg(CVelmoraDoc* d, int& executed, int& destroyed) : QMsg(d), executed(executed), destroyed(destroyed) {}
    ~CountedMsg() override { ++destroyed; }
    void execute() override { ++executed; }
    int& executed;
    int& destroyed;
};

}  // namespace

// Messages carry a pointer to their document, so those still queued must go when its contents do.
// One message for each of two documents shows that the queue is filtered by document rather than
// emptied.
TEST(DocumentWindows, DeleteContentsStopsTheRunAndDropsItsMessages)
{
    StopHost host;
    CVelmoraDoc doc(&host), other(&host);
    int executed = 0, destroyed = 0, otherExecuted = 0, otherDestroyed = 0;
    AppQueue().QueueMessage(new CountedMsg(&doc, executed, destroyed));
    AppQueue().QueueMessage(new CountedMsg(&other, otherExecuted, otherDestroyed));
    doc.SetRunning(true);
    doc.DeleteContents();
    EXPECT_EQ(host.stops, 1);
    EXPECT_FALSE(doc.IsRunning());
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(executed, 0);
    // Runs what is left: the other document's message executes and the dropped one stays at 0. It
    // also leaves no message in the shared queue that points at this test's locals.
    AppQueue().DispatchMessages();
    EXPECT_EQ(executed, 0);
    EXPECT_EQ(otherExecuted, 1);
    doc.DeleteContents();   // not running: nothing to stop
    EXPECT_EQ(host.stops, 1);
}
