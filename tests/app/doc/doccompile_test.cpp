// Compiling a document: when it recompiles, error places, carried-over state, running.
#include <gtest/gtest.h>

#include "doc_support.h"
#include "engine/imethods.h"
#include "platform/core/strings.h"
#include "doc_access.h"

using namespace doc_test;

namespace {

// No equation uses j, so later texts can drop it without breaking x'.
const char kModel[] = "k = 3\r\nj = 5\r\nx' = -k*x\r\ninit x = 1\r\n";

}  // namespace

// EnsureCompiled(true) is the Compile command and EnsureCompiled(false) what other commands call
// first. With unchanged text both succeed and leave the same model object in place.
TEST(DocumentCompile, UnchangedTextDoesNothing)
{
    MessageBoxes boxes;
    Doc t;
    t.SetText(kModel);
    ASSERT_TRUE(t.doc.EnsureCompiled(true));
    model* first = t.doc.GetModel();
    ASSERT_TRUE(first);
    EXPECT_FALSE(t.doc.IsTextChanged());
    // Style-only differences do not count either.
    TWStorage styled = PlainText(kModel);
    // The text stays the same characters and only its style differs, so the comparison has to look
    // at the text alone.
    styled.addStyleRun(AppSettings::DefaultFontSpec(), 3);
    t.doc.LoadEquations(styled);
    EXPECT_TRUE(t.doc.EnsureCompiled(true));
    EXPECT_TRUE(t.doc.EnsureCompiled(false));
    // The same address means no rebuild: a recompile makes the new model while the old one still
    // exists, so the two cannot share an address.
    EXPECT_EQ(t.doc.GetModel(), first);
    EXPECT_TRUE(boxes.texts.empty());
}

// With AutoRecomp off, ordinary commands go on with the stale model and report success, while the
// explicit Compile command still rebuilds.
TEST(DocumentCompile, WithoutAutoRecompCommandsKeepTheOldModel)
{
    MessageBoxes boxes;
    Doc t;
    t.host.settings.AutoRecomp = false;
    t.SetText(kModel);
    ASSERT_TRUE(t.doc.EnsureCompiled(false));   // no model yet: compiles whatever the preferences
    model* first = t.doc.GetModel();
    // A different k and no j, so the old and new models can be told apart.
    t.SetText("k = 4\r\nx' = -k*x\r\ninit x = 1\r\n");
    EXPECT_TRUE(t.doc.EnsureCompiled(false));
    EXPECT_EQ(t.doc.GetModel(), first);
    // Keeping the old model does not count as accepting the text: the change stays pending for the
    // Compile command.
    EXPECT_TRUE(t.doc.IsTextChanged());
    boxes.answers.push_back(IDYES);
    EXPECT_TRUE(t.doc.EnsureCompiled(true));    // Compile
    EXPECT_NE(t.doc.GetModel(), first);
    // k was never moved off its compiled 3, so nothing is carried over it and the new text's 4
    // counts.
    EXPECT_EQ(t.doc.FindParameter("k")->param(), 4.0);
}

// Goes through the three answers to the recompile question, once with the text held by the
// document and once with it typed into an open Equations window, since a revert has to reach
// whichever holds it.
TEST(DocumentCompile, ConfRecompNoRevertsTheEditor)
{
    for (bool windowOpen : {false, true}) {
        MessageBoxes boxes;
        Doc t;
        t.SetText(kModel);
        ASSERT_TRUE(t.doc.CompileModel(true));
        model* first = t.doc.GetModel();
        TWStorage edited;
        edited.text = "k = 9\r\nx' = -k*x\r\ninit x = 1\r\n";
        if (windowOpen) {
            t.windows->OpenEquationsWindow(false);
            t.windows->LoadView(DW_EQUATIONS, edited);
        } else {
            t.SetText(edited.text);
        }
        // Cleared so that the flag checked further down can come only from the revert.
        t.doc.SetModifiedFlag(false);
        // The answer is queued before the call because the recorded box replies at once from this
        // queue.
        boxes.answers.push_back(IDNO);
        EXPECT_TRUE(t.doc.EnsureCompiled(false));
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0], LoadAppString(258));
        EXPECT_EQ(boxes.types[0] & MB_TYPEMASK, unsigned(MB_YESNOCANCEL));
        EXPECT_EQ(t.doc.GetModel(), first);
        // Putting the old text back is itself an edit, so it marks the document modified.
        EXPECT_TRUE(t.doc.IsModified());
        TWStorage now;
        if (windowOpen)
            t.windows->SaveView(DW_EQUATIONS, now);
        // With the window open its content is what the user sees, so that is read back; otherwise
        // the document's own text is.
        EXPECT_EQ(windowOpen ? now.text : t.doc.EditorEquations().text, kModel);
        EXPECT_FALSE(t.doc.IsTextChanged());

        // Cancel stops the command; Yes recompiles.
        t.SetText("k = 8\r\nx' = -k*x\r\ninit x = 1\r\n");   // into the window when it is open
        // Cancel returns false, which tells the command not to go on. The edit is left in place,
        // so the next call asks again and Yes compiles it.
        boxes.answers.push_back(IDCANCEL);
        EXPECT_FALSE(t.doc.EnsureCompiled(false));
        EXPECT_EQ(t.doc.GetModel(), first);
        boxes.answers.push_back(IDYES);
        EXPECT_TRUE(t.doc.EnsureCompiled(false));
        EXPECT_EQ(t.doc.FindParameter("k")->param(), 8.0);
    }
}

// Error places have to be given in the stored text, where an embedded reaction takes up one
// character, whatever equations it contributes to the compile.
TEST(DocumentCompile, SyntaxErrorAfterAReactionSelectsItsToken)
{
    MessageBoxes boxes;
    Doc t;
    // Counting from 0, the # and its line end take 0 to 2, the p line starts at 3, the q line at
    // 10 and the c line at 17. Eight characters further on, the stray bracket is at 25.
    TWStorage text = PlainText("#\r\np = 1\r\nq = 2\r\nc = p + ) 3\r\n");
    ASSERT_TRUE(text.addObject(0, ReactionObject()));
    t.doc.LoadEquations(text);
    EXPECT_FALSE(t.doc.CompileModel(true));
    EXPECT_FALSE(t.doc.GetModel());
    // The window was not open before; reporting the error opens it to show the selection.
    EXPECT_TRUE(t.windows->IsOpen(DW_EQUATIONS));
    EXPECT_EQ(t.windows->selStart, 25);   // the ")" in the stored text
    EXPECT_EQ(t.windows->selLength, 1);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "expect 'identifier'");

    // A conflict with a name the reaction defines points at the later statement.
    Doc r;
    // The reaction A -> B already defines A, so the statement after it is the one in conflict. It
    // starts right after the # and the two line end characters, at 3.
    TWStorage conflict = PlainText("#\r\nA = 1\r\n");
    ASSERT_TRUE(conflict.addObject(0, ReactionObject()));
    r.doc.LoadEquations(conflict);
    EXPECT_FALSE(r.doc.CompileModel(true));
    EXPECT_EQ(r.windows->selStart, 3);
    EXPECT_EQ(r.windows->selLength, 1);
}

// A failure with no position in the text shows a message and selects nothing. The last good model
// and the text it was compiled from both stay usable.
TEST(DocumentCompile, OtherErrorsShowTheirTextAndKeepThePreviousModel)
{
    MessageBoxes boxes;
    Doc t;
    t.SetText(kModel);
    ASSERT_TRUE(t.doc.CompileModel(true));
    model* first = t.doc.GetModel();
    // Without the flowchart side its equations cannot be had.
    t.doc.SetFlowchart(std::unique_ptr<DocFlowchart>(new LostFlowchart));
    EXPECT_FALSE(t.doc.CompileModel(true));
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "The flowchart editor is not available.");
    EXPECT_EQ(t.windows->selStart, -1);   // no place to select
    EXPECT_EQ(t.doc.GetModel(), first);
    // The record of compiled text must keep matching the kept model, since text changes are judged
    // against it.
    EXPECT_EQ(DocTestAccess::CompiledEquations(t.doc).text, kModel);
    // The argument controls reporting: the same failure again returns false but adds no second
    // box.
    EXPECT_FALSE(t.doc.CompileModel(false));
    EXPECT_EQ(boxes.texts.size(), 1u);   // without reports nothing shows
}

// A run in progress holds the model, so replacing it is refused. Ordinary commands still succeed
// on the running model despite the changed text, and only the Compile command gets the message.
TEST(DocumentCompile, RefusedWhileThisDocumentRuns)
{
    MessageBoxes boxes;
    Doc t;
    // Without the confirmation question, the boxes counted below can only be refusals.
    t.host.settings.ConfRecomp = false;
    t.SetText(kModel);
    ASSERT_TRUE(t.doc.CompileModel(true));
    model* first = t.doc.GetModel();
    t.SetText("k = 1\r\nx' = -k*x\r\ninit x = 1\r\n");
    // Sets the running state by hand; no worker or real run is involved.
    t.doc.SetRunning(true);
    EXPECT_TRUE(t.doc.EnsureCompiled(false));   // commands use the running model
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_FALSE(t.doc.EnsureCompiled(true));
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "Model cannot be recompiled while it is running.");
    EXPECT_EQ(t.doc.GetModel(), first);
    t.doc.SetRunning(false);
    // The edit was kept through the refusal and compiles as soon as the run is over.
    EXPECT_TRUE(t.doc.EnsureCompiled(true));
}

// Values set by hand are matched to the new model by parameter name: k keeps its 7, the new m
// starts from its statement, and the value of j is dropped with it.
TEST(DocumentCompile, CarriedOverValuesSurviveForParametersThatStillExist)
{
    MessageBoxes boxes;
    Doc t;
    t.host.settings.ConfRecomp = false;
    t.SetText(kModel);
    ASSERT_TRUE(t.doc.CompileModel(true));
    ASSERT_TRUE(t.doc.FindParameter("k") && t.doc.FindParameter("j"));
    t.doc.FindParameter("k")->param() = 7;
    t.doc.FindParameter("j")->param() = 9;
    t.doc.SetIntegrationMethod(IMETH_EULER);
    EXPECT_TRUE(t.doc.IsModified());
    // k's own statement is unchanged, j is gone and m is new, which covers the three cases in one
    // recompile.
    t.SetText("k = 3\r\nm = 5\r\nx' = -k*x*m\r\ninit x = 1\r\n");
    ASSERT_TRUE(t.doc.EnsureCompiled(true));
    EXPECT_EQ(t.doc.FindParameter("k")->param(), 7.0);
    EXPECT_EQ(t.doc.FindParameter("m")->param(), 5.0);
    EXPECT_FALSE(t.doc.FindParameter("j"));
    EXPECT_EQ(t.doc.GetModel()->method, IMETH_EULER);
    EXPECT_EQ(DocTestAccess::StoredModelState(t.doc), "");
    // The carried 7 is the current value only, so resetting k to its default would still give 3.
    EXPECT_EQ(t.doc.FindParameterDefault("k")->value, 3.0);   // the default stays as compiled
}

// The method chosen in the menu is carried over only while the METHOD statement in effect stays
// the same. If it was changed, added or removed, the new model's own method wins, which is RK4
// when the text names none.
TEST(DocumentCompile, AnEditedMethodStatementWinsOverTheCarriedMethod)
{
    const std::string body = "k = 3\r\nx' = -k*x\r\ninit x = 1\r\n";
    // Each row: the first text, the method chosen in the menu, the edited text, the method after
    // the recompile.
    const struct {
        const char* first;
        int chosen;
        const char* edited;
        int expected;
    } cases[] = {
        {"METHOD RK4\r\n", IMETH_EULER, "METHOD RK4\r\nj = 1\r\n", IMETH_EULER},   // statement unchanged
        {"METHOD rk4\r\n", IMETH_EULER, "method RK4\r\n", IMETH_EULER},               // names ignore case
        {"METHOD RK4\r\n", IMETH_EULER, "METHOD Auto\r\n", IMETH_AUTO},
        {"METHOD RK4\r\n", IMETH_EULER, "METHOD RK2\r\nMETHOD RK4\r\n", IMETH_EULER},   // the last one counts
        {"", IMETH_STIFF, "METHOD RK4\r\n", IMETH_RK4},                                  // one written in
        {"METHOD Euler\r\n", IMETH_AUTO, "", IMETH_RK4},                                 // one taken out
        {"", IMETH_STIFF, "j = 1\r\n", IMETH_STIFF},
    };
    for (const auto& c : cases) {
        MessageBoxes boxes;
        Doc t;
        t.host.settings.ConfRecomp = false;
        t.SetText(c.first + body);
        ASSERT_TRUE(t.doc.CompileModel(true));
        // The menu choice differs from the statement, so the result shows which of the two won.
        t.doc.SetIntegrationMethod(c.chosen);
        t.doc.FindParameter("k")->param() = 7;
        t.SetText(c.edited + body);
        ASSERT_TRUE(t.doc.EnsureCompiled(true)) << c.edited;
        EXPECT_EQ(t.doc.GetModel()->method, c.expected) << c.first << " -> " << c.edited;
        // Dropping the chosen method must not drop the other carried values with it.
        EXPECT_EQ(t.doc.FindParameter("k")->param(), 7.0);   // the rest of the state still carries
        EXPECT_TRUE(boxes.texts.empty());
    }
}

// The saved file holds a text that says RK4 and a chosen method of Euler. Once opened, Euler
// applies if the text is left alone, and gives way if the statement is edited before the first
// compile.
TEST(DocumentCompile, AMethodStoredInTheFileGivesWayToAnEditedStatement)
{
    TempDir d;
    MessageBoxes boxes;
    const std::string body = "k = 3\r\nx' = -k*x\r\ninit x = 1\r\n";
    std::string error;
    {
        Doc t;
        t.SetText("METHOD RK4\r\n" + body);
        ASSERT_TRUE(t.doc.CompileModel(true));
        t.doc.SetIntegrationMethod(IMETH_EULER);
        ASSERT_TRUE(t.doc.OnSaveDocument(d.File("m.vlx"), error)) << error;
    }
    for (const bool edit : {false, true}) {
        Doc t;
        ASSERT_TRUE(t.doc.OnOpenDocument(d.File("m.vlx"), AppSettings::DefaultFontSpec(), error)) << error;
        // With no model yet, the stored method has to wait for the first compile and be weighed
        // against the statement then.
        ASSERT_FALSE(t.doc.GetModel());   // nothing in the file asked for a compile
        ASSERT_TRUE(t.windows->IsOpen(DW_EQUATIONS));
        if (edit) {
            TWStorage edited;   // typed into the Equations window
            edited.text = "METHOD Auto\r\n" + body;
            t.windows->LoadView(DW_EQUATIONS, edited);
        }
        // No earlier compile exists in this document, so an edited statement can be noticed only
        // by comparing with the text that came from the file.
        ASSERT_TRUE(t.doc.EnsureCompiled(false));
        EXPECT_EQ(t.doc.GetModel()->method, edit ? IMETH_AUTO : IMETH_EULER) << edit;
    }
}

// A text with its own NEXT DT sets the step itself, which rules out a variable-step method. A
// carried one is dropped silently, while a fixed-step one is kept.
TEST(DocumentCompile, ACarriedVariableStepMethodIsRefusedForACustomDT)
{
    MessageBoxes boxes;
    Doc t;
    t.host.settings.ConfRecomp = false;
    t.SetText("x' = -x\r\ninit x = 1\r\n");
    ASSERT_TRUE(t.doc.CompileModel(true));
    t.doc.SetIntegrationMethod(IMETH_STIFF);
    ASSERT_EQ(t.doc.GetModel()->method, IMETH_STIFF);
    // From INIT DT = 0.1 the step doubles while x is above 0.5, to 0.2 and then 0.4, and halves
    // after that.
    t.SetText("INIT DT = 0.1\r\nNEXT DT = IF x > 0.5 THEN DT * 2 ELSE DT / 2\r\nx' = -x\r\ninit x = 1\r\n");
    ASSERT_TRUE(t.doc.EnsureCompiled(true));
    ASSERT_TRUE(t.doc.GetModel()->custom_dt);
    EXPECT_EQ(t.doc.GetModel()->method, IMETH_RK4);   // the model's own, as the menu allows
    EXPECT_TRUE(t.doc.IsMethodEnabled(t.doc.GetModel()->method));
    // A fixed-step method still carries.
    t.doc.SetIntegrationMethod(IMETH_EULER);
    // INIT DT changes from 0.1 to 0.2 just to make the text differ; the same text would not be
    // recompiled and would prove nothing about carrying over.
    t.SetText("INIT DT = 0.2\r\nNEXT DT = IF x > 0.5 THEN DT * 2 ELSE DT / 2\r\nx' = -x\r\ninit x = 1\r\n");
    ASSERT_TRUE(t.doc.EnsureCompiled(true));
    EXPECT_EQ(t.doc.GetModel()->method, IMETH_EULER);
    EXPECT_TRUE(boxes.texts.empty());
}

// Records which model the document holds at two moments of a recompile: when the graph window
// drops its runs and when the model windows refresh. At both it must be the new one, so that
// nothing they look up belongs to a model about to be deleted.
TEST(DocumentCompile, WindowsMoveToTheNewModelBeforeTheOldOneGoes)
{
    MessageBoxes boxes;
    Doc t;
    t.host.settings.ConfRecomp = false;
    t.SetText(kModel);
    ASSERT_TRUE(t.doc.CompileModel(true));
    GraphWindow& graph = t.NewGraph();
    // Committed before the view is attached, so the single runsChanged counted below is the drop
    // made by the recompile.
    graph.CommitRuns({NumberedRun(3)});
    model* old = t.doc.GetModel();
    model* atDrop = nullptr;
    model* atRefresh = nullptr;
    struct DropWatch : graph_support::RecordingView {
        using RecordingView::RecordingView;
        // The base class counts the call first, then the hook notes the document's state at that
        // moment. The hook is empty until the test sets it.
        void RunsChanged() override
        {
            RecordingView::RunsChanged();
            if (onRuns)
                onRuns();
        }
        std::function<void()> onRuns;
    } view(graph);
    view.onRuns = [&] { atDrop = t.doc.GetModel(); };
    t.windows->onRefresh = [&] {
        atRefresh = t.doc.GetModel();
        EXPECT_EQ(t.doc.FindParameter("k")->param(), 4.0);   // parameters already point into it
    };
    t.SetText("k = 4\r\nx' = -k*x\r\ninit x = 1\r\n");
    ASSERT_TRUE(t.doc.EnsureCompiled(true));
    EXPECT_EQ(view.runsChanged, 1);
    // The old runs are gone from the window and its numbering is back at 0.
    EXPECT_EQ(graph.LastRunNumber(), 0);
    EXPECT_NE(atDrop, old);
    EXPECT_EQ(atDrop, t.doc.GetModel());
    EXPECT_EQ(atRefresh, t.doc.GetModel());
}

// The graph window exists before the first compile, so it learns of the trigger through
// notifications alone, both when the symbol appears and when it goes.
TEST(DocumentCompile, TriggerSymbolShowsTheOscilloscope)
{
    Doc t;
    GraphWindow& graph = t.NewGraph();
    graph_support::RecordingView view(graph);
    // Each compile tells the window's view, whose Oscilloscope button follows the trigger.
    t.SetText("trigger = 1\r\nx' = 1\r\ninit x = 0\r\n");
    ASSERT_TRUE(t.doc.CompileModel(true));
    EXPECT_TRUE(t.doc.TriggerSymbol());
    EXPECT_GE(view.stateChanged, 1);
    // The count depends on how many notifications a compile sends, so the second compile is judged
    // by growth and not by an exact number.
    const int before = view.stateChanged;
    t.SetText("x' = 1\r\ninit x = 0\r\n");
    ASSERT_TRUE(t.doc.CompileModel(true));
    EXPECT_FALSE(t.doc.TriggerSymbol());
    EXPECT_GT(view.stateChanged, before);
}

TEST(DocumentCompile, RunFlagsReachEveryModel)
{
    Doc t;
    // Set before there is a model, so the document has to remember the flag and apply it when one
    // is compiled.
    t.doc.SetStopOnException(false);
    t.SetText(kModel);
    ASSERT_TRUE(t.doc.CompileModel(true));
    EXPECT_FALSE(t.doc.GetModel()->stop_on_exception);
    EXPECT_TRUE(t.doc.GetModel()->fast_execution);
    // With a model present the change takes effect on it at once, and the recompile below must
    // then pass it on to the next model.
    t.doc.SetFastExecution(false);
    EXPECT_FALSE(t.doc.GetModel()->fast_execution);
    t.SetText("k = 1\r\n");
    // If the recompile asks for confirmation, this handler answers Yes by default.
    MessageBoxes boxes;
    ASSERT_TRUE(t.doc.EnsureCompiled(true));
    EXPECT_FALSE(t.doc.GetModel()->fast_execution);
    EXPECT_FALSE(t.doc.GetModel()->stop_on_exception);
}

// The update handlers ask on every idle pass: with a window that tells when its content moves,
// the document reads the content only after a change, a compile or a new decimal point.
TEST(DocumentCompile, TextChangeIsReadAgainOnlyWhenSomethingMoved)
{
    // Counts reads of the equations content and raises a revision number with every load into that
    // window. The document can compare revisions cheaply and call SaveView only when the number
    // has moved.
    struct CountingWindows : TestWindows {
        using TestWindows::TestWindows;
        void SaveView(DocWindowKind kind, TWStorage& into) override
        {
            // The comparison adds 1 for the Equations window and 0 for other kinds, so their saves
            // do not disturb the count.
            saves += kind == DW_EQUATIONS;
            TestWindows::SaveView(kind, into);
        }
        void LoadView(DocWindowKind kind, const TWStorage& from) override
        {
            revision += kind == DW_EQUATIONS;
            TestWindows::LoadView(kind, from);
        }
        long long EquationsRevision() const override { return revision; }
        int saves = 0;
        long long revision = 0;
    };
    MessageBoxes boxes;
    TestHost host;
    CVelmoraDoc doc{&host};
    auto* windows = new CountingWindows(doc);
    doc.SetWindows(windows);
    doc.LoadEquations(PlainText(kModel));
    windows->OpenEquationsWindow(false);
    ASSERT_TRUE(doc.EnsureCompiled(true));
    EXPECT_FALSE(doc.IsTextChanged());
    // Taken after a first query, so the five repeats that follow should add no reads.
    const int saves = windows->saves;
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(doc.IsTextChanged());
    EXPECT_EQ(windows->saves, saves);

    TWStorage edited;
    edited.text = "k = 9\r\nx' = -k*x\r\ninit x = 1\r\n";
    // Raises the revision: the next query reads the text once, and the one after it reuses that
    // answer.
    windows->LoadView(DW_EQUATIONS, edited);
    EXPECT_TRUE(doc.IsTextChanged());
    EXPECT_TRUE(doc.IsTextChanged());
    EXPECT_EQ(windows->saves, saves + 1);
    // Compiling moves the text being compared against, so the stored answer must turn from changed
    // to unchanged although the window content did not move.
    ASSERT_TRUE(doc.EnsureCompiled(true));   // compiles the edited text
    EXPECT_FALSE(doc.IsTextChanged());
    EXPECT_EQ(doc.FindParameter("k")->param(), 9.0);
}
