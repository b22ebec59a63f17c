// The minimal model document and its template: titles, new models, plain-text files.
#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <stdexcept>

#include "app/doc/doctemplate.h"
#include "app/doc/headlesswindows.h"
#include "app/storage/tagstream.h"

namespace {

// Records what the document asks of its windows.
struct FakeWindows : CHeadlessWindows {
    explicit FakeWindows(CVelmoraDoc& d) : CHeadlessWindows(d) { openAll = true; }
    // Notes the request, then forwards it to the base class so that the window really opens and
    // can be loaded and saved.
    void OpenEquationsWindow(bool caretAtEnd) override
    {
        opened = true;
        caret = caretAtEnd;
        CHeadlessWindows::OpenEquationsWindow(caretAtEnd);
    }
    void TitleChanged() override { ++titles; }
    // Text typed into the open Equations window.
    void Type(const std::string& text)
    {
        // The view must be open before text is loaded into it. The call goes through the override
        // above, so it also sets opened and resets caret to false.
        OpenEquationsWindow(false);
        TWStorage typed;
        typed.text = text;
        LoadView(DW_EQUATIONS, typed);
    }
    bool opened = false, caret = false;
    int titles = 0;
};

CVelmoraDocTemplate MakeTemplate()
{
    return CVelmoraDocTemplate([](CVelmoraDoc& d) { return new FakeWindows(d); });
}
// The cast holds just for documents from MakeTemplate(), whose factory gives every document a
// FakeWindows.
FakeWindows& Win(CVelmoraDoc* d) { return *static_cast<FakeWindows*>(d->Windows()); }

// The template counts titles handed out, not documents still present: after the first is removed,
// two documents remain but the next title is Untitled3, so a title can't come to mean a different
// document.
TEST(VelmoraDocTest, DefaultTitlesCountEveryUntitledDocument)
{
    CVelmoraDocTemplate t = MakeTemplate();
    CVelmoraDoc* a = t.CreateNewDocument();
    CVelmoraDoc* b = t.CreateNewDocument();
    t.SetDefaultTitle(a);
    t.SetDefaultTitle(b);
    EXPECT_EQ(a->GetTitle(), "Untitled1");
    EXPECT_EQ(b->GetTitle(), "Untitled2");
    EXPECT_EQ(Win(a).titles, 1);
    t.RemoveDocument(a);
    EXPECT_FALSE(t.Contains(a));
    CVelmoraDoc* c = t.CreateNewDocument();
    t.SetDefaultTitle(c);
    EXPECT_EQ(c->GetTitle(), "Untitled3");  // numbers are not reused
    EXPECT_EQ(t.Documents().size(), 2u);
}

// EXPECT_STREQ compares contents and tells a null pointer from a string, so an index outside the
// list, such as -1, still has to return a usable string.
TEST(VelmoraDocTest, TheDocumentStringsAreTheLinesOfString129)
{
    EXPECT_STREQ(CVelmoraDocTemplate::DocString(0), "");
    EXPECT_STREQ(CVelmoraDocTemplate::DocName(), "Untitled");
    EXPECT_STREQ(CVelmoraDocTemplate::DocString(2), "");
    EXPECT_STREQ(CVelmoraDocTemplate::FilterName(), "Velmora Files (*.vlx)");
    EXPECT_STREQ(CVelmoraDocTemplate::FilterExt(), ".vlx");
    EXPECT_STREQ(CVelmoraDocTemplate::RegFileTypeId(), "Velmora.Document");
    EXPECT_STREQ(CVelmoraDocTemplate::RegFileTypeName(), "Velmora Document");
    EXPECT_STREQ(CVelmoraDocTemplate::DocString(7), "");
    EXPECT_STREQ(CVelmoraDocTemplate::DocString(-1), "");
}

TEST(VelmoraDocTest, NewModelStartsWithTheDefaultEquations)
{
    CVelmoraDocTemplate t = MakeTemplate();
    CVelmoraDoc* d = t.CreateNewDocument();
    FontSpec font;
    font.face = "Arial";
    font.height = 200;
    std::string error;
    // The first argument chooses a flowchart document when true. The starting text is filled in
    // without marking the document modified, so an untouched new model can be closed without a
    // question, and the caret is placed at the end, ready for typing.
    ASSERT_TRUE(d->NewModel(false, font, error));
    EXPECT_EQ(d->EditorEquations().text, "METHOD RK4\r\n\r\nSTARTTIME = 0\r\nSTOPTIME=10\r\nDT = 0.02\r\n\r\n");
    EXPECT_EQ(d->ModelFont(), font);
    EXPECT_TRUE(Win(d).opened);
    EXPECT_TRUE(Win(d).caret);
    EXPECT_FALSE(d->IsModified());

    // Without a Java environment a flowchart document fails with the reason.
    struct NoJava : CDocHost {
        std::unique_ptr<DocFlowchart> CreateFlowchart(CVelmoraDoc&) override
        {
            throw std::runtime_error("qf.jar not found");
        }
    } noJava;
    // Built directly rather than by the template, so that it gets the host that throws. NewModel
    // turns the exception into a false result, passes its text on unchanged as the error, and
    // leaves no flowchart behind.
    CVelmoraDoc f(&noJava);
    EXPECT_FALSE(f.NewModel(true, font, error));
    EXPECT_EQ(error, "qf.jar not found");
    EXPECT_EQ(f.GetFlowchart(), nullptr);
}

TEST(VelmoraDocTest, FilesOpenAsPlainEquationTextAndFailuresSaySo)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("m.vlx").toStdString();
    // Binary mode keeps the \r\n pairs as written. The byte \xe9 isn't valid UTF-8 where it
    // stands, so the comparison below also shows that the text is taken byte for byte. The
    // temporary stream closes at the end of the statement, before the file is opened again.
    std::ofstream(path, std::ios::binary) << "a = 1\r\nb = \xe9\r\n";
    CVelmoraDocTemplate t = MakeTemplate();
    CVelmoraDoc* d = t.CreateNewDocument();
    std::string error;
    ASSERT_TRUE(d->OnOpenDocument(path, FontSpec(), error));
    EXPECT_EQ(d->EditorEquations().text, "a = 1\r\nb = \xe9\r\n");
    EXPECT_TRUE(Win(d).opened);
    EXPECT_FALSE(d->KeepsModelFile());

    const struct {
        std::string path;
        std::string message;
    } bad[] = {
        {dir.filePath("absent.vlx").toStdString(), "Can't open file " + dir.filePath("absent.vlx").toStdString()},
        {dir.path().toStdString(), "Can't open file " + dir.path().toStdString()},
    };
    // A missing file and a directory give the same message. The directory matters because some
    // systems let it be opened as a stream and fail at the first read. Neither case may open a
    // window.
    for (const auto& b : bad) {
        CVelmoraDoc* e = t.CreateNewDocument();
        EXPECT_FALSE(e->OnOpenDocument(b.path, FontSpec(), error));
        EXPECT_EQ(error, b.message);
        EXPECT_FALSE(Win(e).opened);
    }
}

TEST(VelmoraDocTest, SavingWritesTheEditorsTextAndTakesThePath)
{
    QTemporaryDir dir;
    CVelmoraDocTemplate t = MakeTemplate();
    CVelmoraDoc* d = t.CreateNewDocument();
    // Typed into the window and not loaded into the document, so the save has to collect the text
    // from the view first.
    Win(d).Type("x = 3\r\n");
    d->SetModifiedFlag();
    std::string error;
    const std::string path = dir.filePath("out.vlx").toStdString();
    ASSERT_TRUE(d->OnSaveDocument(path, error));
    std::ifstream in(path, std::ios::binary);
    TagReader root(in);   // the model format, its equations in item 0
    EXPECT_EQ(root.readString(0), "x = 3\r\n");
    EXPECT_EQ(d->GetPathName(), path);
    EXPECT_EQ(d->GetTitle(), "out.vlx");
    EXPECT_FALSE(d->IsModified());

    // The missing folder makes the save fail after an earlier success. The document must keep its
    // former path, or a later save would aim at a file that was not written.
    EXPECT_FALSE(d->OnSaveDocument(dir.filePath("no/such/folder.vlx").toStdString(), error));
    // rfind with position 0 tests for a prefix, which leaves the rest of the message open.
    EXPECT_EQ(error.rfind("Can't save file ", 0), 0u);
    EXPECT_EQ(d->GetPathName(), path);
}

}  // namespace
