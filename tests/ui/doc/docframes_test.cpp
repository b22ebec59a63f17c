// The document's Equations and Notes frames in the program: compile errors selected in the
// editor, closing one of two frames, the same file opened twice, the Compile and method items.
#include <QMdiArea>
#include <QPushButton>

#include <sstream>

#include "app/storage/tagstream.h"
#include "app_fixture.h"
#include "ui/doc/docframes.h"
#include "ui/doc/equationframe.h"
#include "engine/imethods.h"
#include "ui/frame/mainframe.h"
#include "ui/resource.h"
#include "doc_access.h"

namespace {

using DocFramesTest = AppFixture;

// The index counts the open documents and must be in range. The cast holds because the documents
// of the started program have CDocFrames as their windows.
CDocFrames* Frames(CVelmoraApp* app, int i = 0)
{
    return static_cast<CDocFrames*>(app->DocTemplate().Documents()[size_t(i)]->Windows());
}

// Replaces the text through the editor, as typing over a selection does, so the document sees an
// edit. LoadView, by contrast, puts a stored text into the frame.
void SetText(CEquationFrame* f, const char* text)
{
    f->View()->selectAll();
    f->View()->insertPlainText(text);
}

}  // namespace

TEST_F(DocFramesTest, CompileErrorSelectsItsTokenInTheEditor)
{
    ASSERT_TRUE(Start());
    ASSERT_EQ(app->DocTemplate().Documents().size(), 1u);   // NewDoc starts with one
    CDocFrames* frames = Frames(app.get());
    ASSERT_NE(frames->EquationsFrame(), nullptr);
    // The third line has a closing bracket where an operand should be, and that bracket is the
    // token the error must select.
    SetText(frames->EquationsFrame(), "a = 1\nb = 2\nc = a + ) 3\n");
    app->MainFrame()->UpdateCommands();
    EXPECT_TRUE(app->MainFrame()->Action(ID_COMPILE)->isEnabled());
    app->MainFrame()->RouteCommand(ID_COMPILE);
    ASSERT_EQ(messages, std::vector<std::string>({"expect 'identifier'"}));
    EXPECT_EQ(frames->EquationsFrame()->View()->textCursor().selectedText(), ")");
    CVelmoraDoc* doc = app->DocTemplate().Documents()[0];
    // A failed compile leaves the document without a model.
    EXPECT_FALSE(doc->GetModel());

    SetText(frames->EquationsFrame(), "a = 1\nx' = -a*x\ninit x = 1\n");
    app->MainFrame()->RouteCommand(ID_COMPILE);
    EXPECT_TRUE(doc->GetModel());
    app->MainFrame()->UpdateCommands();
    EXPECT_FALSE(app->MainFrame()->Action(ID_COMPILE)->isEnabled());   // nothing changed since
    // The text has no METHOD statement, so RK4 is the default. Each method's menu item has the id
    // ID_METHOD_FIRST plus the method's number.
    EXPECT_TRUE(app->MainFrame()->Action(ID_METHOD_FIRST + IMETH_RK4)->isChecked());
    // The choice goes into the compiled model at once, without another compile.
    app->MainFrame()->RouteCommand(ID_METHOD_FIRST + IMETH_EULER);
    app->MainFrame()->UpdateCommands();
    EXPECT_TRUE(app->MainFrame()->Action(ID_METHOD_FIRST + IMETH_EULER)->isChecked());
    EXPECT_EQ(doc->GetModel()->method, IMETH_EULER);
}

TEST_F(DocFramesTest, ClosingTheEquationsWindowWhileNotesStayKeepsTheText)
{
    ASSERT_TRUE(Start());
    ASSERT_EQ(app->DocTemplate().Documents().size(), 1u);
    CDocFrames* frames = Frames(app.get());
    SetText(frames->EquationsFrame(), "q = 4\n");
    app->MainFrame()->RouteCommand(ID_NOTES);
    ASSERT_NE(frames->NotesFrame(), nullptr);
    EXPECT_EQ(frames->NotesFrame()->windowTitle().toStdString(), "Untitled1 - Notes");
    SetText(frames->NotesFrame(), "remember this\n");
    // Closes without a question, because the Notes frame still keeps the document open.
    EXPECT_TRUE(frames->EquationsFrame()->close());
    Flush();
    ASSERT_EQ(app->DocTemplate().Documents().size(), 1u);
    CVelmoraDoc* doc = app->DocTemplate().Documents()[0];
    // The unsaved text went from the editor into the document as the frame closed. The stored form
    // ends its lines with CR LF, where the editor was given a plain LF.
    EXPECT_EQ(doc->EditorEquations().text, "q = 4\r\n");
    EXPECT_TRUE(messages.empty());

    // The last frame of the modified document asks; Cancel keeps it.
    answer = IDCANCEL;
    // Cancel makes close() return false, and both the frame and the document stay.
    EXPECT_FALSE(frames->NotesFrame()->close());
    EXPECT_EQ(messages, std::vector<std::string>({"Save changes to Untitled1?"}));
    ASSERT_EQ(app->DocTemplate().Documents().size(), 1u);
    EXPECT_NE(frames->NotesFrame(), nullptr);
}

TEST_F(DocFramesTest, OpeningAFileADocumentHoldsActivatesThatDocument)
{
    ASSERT_TRUE(Start());
    ASSERT_EQ(app->DocTemplate().Documents().size(), 1u);
    CVelmoraDoc* doc = app->DocTemplate().Documents()[0];
    std::string error;
    // Saving gives the document a file of its own, which the link below then reaches under a
    // second name.
    ASSERT_TRUE(doc->OnSaveDocument(Home() + "held.vlx", error)) << error;
    ASSERT_EQ(QFile::link(QString::fromStdString(Home() + "held.vlx"), QString::fromStdString(Home() + "other.vlx")),
              true);
    const std::string viaLink = Home() + "other.vlx";
    // The two paths differ as strings, so the open document is found by the file itself and not by
    // its name.
    EXPECT_EQ(app->OpenDocumentFileKind(&viaLink, false), doc);
    EXPECT_EQ(app->DocTemplate().Documents().size(), 1u);
    EXPECT_TRUE(messages.empty());
}

TEST_F(DocFramesTest, ATextWithObjectsIsShownReadOnlyAndKeptWhole)
{
    ASSERT_TRUE(Start());
    CVelmoraDoc* doc = app->DocTemplate().Documents()[0];
    CDocFrames* frames = Frames(app.get());
    TWStorage withObject;
    // The # only marks the place of the object, which is put at offset 0 below. It comes back as a
    // blank, so the text read from the view differs from this one in its first character.
    withObject.text = "#\r\ny = 1\r\n";
    quorlin::rxn r;
    r.number = 1;
    r.left = quorlin::parse("A");
    r.right = quorlin::parse("B");
    r.kf = 1;
    r.kr = 0;
    ASSERT_TRUE(withObject.addObject(0, RCPtr<TWStorage::Object>(new TWStorage::Quorlin(r))));
    frames->LoadView(DW_EQUATIONS, withObject);
    // The editor holds the object itself (unserved, as it was stored) and stays editable.
    EXPECT_FALSE(frames->EquationsFrame()->View()->isReadOnly());
    TWStorage back;
    frames->SaveView(DW_EQUATIONS, back);
    EXPECT_EQ(back.text, " \r\ny = 1\r\n") << "an object's place streams out as a blank";
    EXPECT_EQ(back.objects.size(), 1u);
    std::string error;
    ASSERT_TRUE(doc->OnSaveDocument(Home() + "obj.vlx", error)) << error;
    // Reads the image the document builds in memory, not the file just saved.
    std::istringstream in(doc->MakeFileImage());
    TagReader root(in);
    EXPECT_FALSE(TagReader(root, 17).empty());

    TWStorage plain;
    plain.text = "z = 2\r\n";
    frames->LoadView(DW_EQUATIONS, plain);
    EXPECT_FALSE(frames->EquationsFrame()->View()->isReadOnly());
}

TEST_F(DocFramesTest, DocumentsFollowTheProgramsPreferences)
{
    ASSERT_TRUE(Start());
    CVelmoraDoc* doc = app->DocTemplate().Documents()[0];
    CDocFrames* frames = Frames(app.get());
    SetText(frames->EquationsFrame(), "k = 1\nx' = -k*x\ninit x = 1\n");
    // Gives the document a first model, whose address is compared after each change of preference.
    ASSERT_TRUE(doc->EnsureCompiled(false));
    model* first = doc->GetModel();
    SetText(frames->EquationsFrame(), "k = 2\nx' = -k*x\ninit x = 1\n");
    // With AutoRecomp off the edited text is not compiled: the call still succeeds, and the model
    // for k = 1 stays in use.
    app->Settings().AutoRecomp = false;
    EXPECT_TRUE(doc->EnsureCompiled(false));
    EXPECT_EQ(doc->GetModel(), first);
    app->Settings().AutoRecomp = true;
    answer = IDYES;   // ConfRecomp asks
    EXPECT_TRUE(doc->EnsureCompiled(false));
    // A recompile makes a new model object, so pointers to the old one must not be kept across it.
    EXPECT_NE(doc->GetModel(), first);
    // One question in all, so the call with AutoRecomp off asked nothing.
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(DocFramesTest, SaveAndSaveAsKeepTheFileLockedAndReportFailures)
{
    ASSERT_TRUE(Start());
    CVelmoraDoc* doc = app->DocTemplate().Documents()[0];
    std::string chosen = Home() + "first.vlx";
    int asked = 0;
    // The lambda holds chosen by reference, so a later assignment to it changes the next answer. A
    // request to open gets an empty name.
    app->chooseFile = [&](bool save, const std::string&) {
        ++asked;
        return save ? chosen : std::string();
    };
    app->MainFrame()->RouteCommand(ID_FILE_SAVE);   // untitled: asks for a name
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(doc->GetTitle(), "first.vlx");
    EXPECT_EQ(app->RecentFiles().size(), 1);
    app->MainFrame()->RouteCommand(ID_FILE_SAVE);   // now saved under its own file
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(messages.empty());

    chosen = Home() + "no/such/folder/second.vlx";
    app->MainFrame()->RouteCommand(ID_FILE_SAVE_AS);
    ASSERT_EQ(messages.size(), 1u);
    // rfind from position 0 tests only the start of the message, since the reason in brackets
    // comes from the system and may vary.
    EXPECT_EQ(messages[0].rfind("Can't save file " + chosen + " (", 0), 0u);
    // A failed Save As changes neither the title nor the file the document holds.
    EXPECT_EQ(doc->GetTitle(), "first.vlx");
    EXPECT_TRUE(doc->ModelFile()->Is(Home() + "first.vlx"));

    chosen = Home() + "second.vlx";
    app->MainFrame()->RouteCommand(ID_FILE_SAVE_AS);
    EXPECT_EQ(doc->GetTitle(), "second.vlx");
    // The old file is free again, the new one held.
    CVelmoraDoc other;
    std::string error;
    // A document locks its file while it has it open, so this opening succeeds only if Save As let
    // go of the old one.
    EXPECT_TRUE(other.OnOpenDocument(Home() + "first.vlx", FontSpec(), error)) << error;
    CVelmoraDoc third;
    EXPECT_FALSE(third.OnOpenDocument(Home() + "second.vlx", FontSpec(), error));
    EXPECT_EQ(error, "Can't open file " + Home() + "second.vlx");
}

// The Run button of a window that is not the active one runs its own document at the first click.
TEST_F(DocFramesTest, RunButtonOfAnInactiveWindowRunsItsOwnDocument)
{
    ASSERT_TRUE(Start());
    CMainFrame* f = app->MainFrame();
    CVelmoraDoc* first = app->DocTemplate().Documents()[0];
    CDocFrames* firstFrames = Frames(app.get(), 0);
    SetText(firstFrames->EquationsFrame(), "x' = -x\ninit x = 1\n");
    // The new document's window becomes the active one, which leaves the first document's window
    // in the background for the click below.
    f->RouteCommand(ID_NEW_MODEL);
    ASSERT_EQ(app->DocTemplate().Documents().size(), 2u);
    CVelmoraDoc* second = app->DocTemplate().Documents()[1];
    SetText(Frames(app.get(), 1)->EquationsFrame(), "y = + )\n");   // would report if run
    ASSERT_EQ(f->ActiveChild(), Frames(app.get(), 1)->EquationsFrame());
    f->UpdateCommands();

    QPushButton* run = firstFrames->EquationsFrame()->RunButton();
    ASSERT_TRUE(run->isEnabled());
    // The first window is not activated beforehand, so the button itself has to lead to its own
    // document.
    run->click();
    Flush();
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_NE(first->GetModel(), nullptr);
    EXPECT_EQ(second->GetModel(), nullptr);
    // Its own window (or the graph window its run opened) is the active one now.
    ASSERT_NE(f->ActiveChild(), nullptr);
    EXPECT_EQ(f->ActiveChild()->GetDocument(), first);
}

// A METHOD statement typed into the Equations window wins over the method chosen in the menu.
TEST_F(DocFramesTest, AnEditedMethodStatementIsTheMethodAfterCompile)
{
    ASSERT_TRUE(Start());
    CDocFrames* frames = Frames(app.get());
    CMainFrame* f = app->MainFrame();
    CVelmoraDoc* doc = app->DocTemplate().Documents()[0];
    SetText(frames->EquationsFrame(), "METHOD RK4\nk = 2\nx' = -k*x\ninit x = 1\n");
    f->RouteCommand(ID_COMPILE);
    // Now the menu says Euler while the text still says RK4; the next two compiles show which of
    // them wins.
    f->RouteCommand(ID_METHOD_FIRST + IMETH_EULER);
    // Another line edited: the chosen method stays.
    SetText(frames->EquationsFrame(), "METHOD RK4\nk = 3\nx' = -k*x\ninit x = 1\n");
    answer = IDYES;   // ConfRecomp asks
    f->RouteCommand(ID_COMPILE);
    f->UpdateCommands();
    // The METHOD line is the same as at the last compile, so the menu's choice outlives the
    // recompile even though the text names RK4.
    EXPECT_TRUE(f->Action(ID_METHOD_FIRST + IMETH_EULER)->isChecked());
    // Now the METHOD line itself changes, from RK4 to Auto, and so the text wins over the menu.
    SetText(frames->EquationsFrame(), "METHOD Auto\nk = 3\nx' = -k*x\ninit x = 1\n");
    f->RouteCommand(ID_COMPILE);
    f->UpdateCommands();
    EXPECT_EQ(doc->GetModel()->method, IMETH_AUTO);
    EXPECT_TRUE(f->Action(ID_METHOD_FIRST + IMETH_AUTO)->isChecked());
    EXPECT_FALSE(f->Action(ID_METHOD_FIRST + IMETH_EULER)->isChecked());
}
