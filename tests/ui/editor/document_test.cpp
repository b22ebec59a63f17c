// The document's Equations and Notes windows over its stored texts: what the windows show goes
// back into the document unchanged, through a saved file and back, and compile errors select
// their stored range.
#include <QFile>
#include <QTemporaryDir>

#include "app/doc/headlesswindows.h"
#include "app/doc/velmoradoc.h"
#include "doc_access.h"
#include "ui/doc/docframes.h"
#include "ui/editor/equationframe.h"
#include "ui/resource.h"
#include "standin.h"

using namespace standin;

namespace {

// Fill supplies a stored file with objects and styles, so that a window which drops any of them
// shows up as a difference in bytes.
class DocumentTest : public EditorTest {
protected:
    // The document opens a file with equations and notes that hold objects and styles, written
    // by a document without a display.
    void Fill(CVelmoraDoc& doc, const std::string& seedPath)
    {
        std::string error;
        {
            // The scope ends the seed document before the file is opened again, since a document
            // keeps its file locked while it lives.
            CVelmoraDoc seed;
            auto* windows = new CHeadlessWindows(seed);
            windows->openAll = true;
            seed.SetWindows(windows);
            seed.SetModelFont(Font("Courier New", 200));
            TWStorage equations = PlainText("a = 1\r\n \r\nb = c\r\n");
            // Offset 7 is the blank that makes up the second line: the first line takes five
            // characters and its CR LF two.
            equations.addObject(7, Quorlin(1, "A", "2B"));
            equations.substances = {{"A", 0.5f}, {"B", 0}};
            seed.LoadEquations(equations);
            FontSpec bold = Font("Arial", 200);
            bold.bold = true;
            TWStorage notes = PlainText("plain bold\r\n  picture");
            // The lengths 6, 4 and 11 cover "plain ", "bold" and the rest with its CR LF, together
            // the 21 characters of the text. A change to the text has to change them too.
            notes.addStyleRun(Font("Arial", 200), 6);
            notes.addStyleRun(bold, 4);
            notes.addStyleRun(Font("Arial", 200), 11);
            // Offset 13 is the second blank of the last line, after ten characters, CR LF and one
            // blank.
            notes.addObject(13, RCPtr<TWStorage::Object>(new TWStorage::OleObj(OpaqueBytes())));
            windows->OpenWindow(DW_NOTES);
            windows->LoadView(DW_NOTES, notes);
            ASSERT_TRUE(seed.OnSaveDocument(seedPath, error)) << error;
        }
        ASSERT_TRUE(doc.OnOpenDocument(seedPath, Font("Arial", 200), error)) << error;
        ASSERT_EQ(doc.Notes().runs.size(), 3u);
        ASSERT_EQ(doc.EditorEquations().objects.size(), 1u);
    }
};

}  // namespace

TEST_F(DocumentTest, WindowsGiveTheDocumentItsStoredTextsBack)
{
    // Declared before the document, so that it outlives the document and the frames made in it.
    CMainFrame frame(nullptr);
    QTemporaryDir dir;
    const std::string path = dir.filePath("m.vlx").toStdString();
    std::string equations, notes;
    {
        CVelmoraDoc doc;
        Fill(doc, dir.filePath("seed.vlx").toStdString());
        // Taken before the windows open, as the measure for what they give back.
        equations = Bytes(doc.EditorEquations());
        notes = Bytes(doc.Notes());
        auto* frames = new CDocFrames(doc, &frame);
        doc.SetWindows(frames);
        frames->OpenWindow(DW_EQUATIONS);
        frames->OpenWindow(DW_NOTES);
        Dispatch();
        ASSERT_NE(frames->EquationsFrame(), nullptr);
        EXPECT_EQ(frames->EquationsFrame()->View()->GetObjectCount(), 1);
        EXPECT_FALSE(doc.IsModified()) << "opening the windows changes nothing";

        // The range counts in the stored text, where CR LF is two characters: c stands at 14 there
        // but at 12 in the editor, so the frame has to convert it.
        frames->SelectEquations(14, 1);
        EXPECT_EQ(frames->EquationsFrame()->View()->textCursor().selectedText(), "c");

        TWStorage shownEquations, shownNotes;
        frames->SaveView(DW_EQUATIONS, shownEquations);
        frames->SaveView(DW_NOTES, shownNotes);
        EXPECT_EQ(Bytes(shownEquations), equations);
        EXPECT_EQ(Bytes(shownNotes), notes);
        std::string error;
        // Saved with the windows still open, so the file holds what they show.
        ASSERT_TRUE(doc.OnSaveDocument(path, error)) << error;
        doc.SetWindows(nullptr);
    }
    // The first document is gone by now and its file is free to be opened again.
    CVelmoraDoc reopened;
    std::string error;
    ASSERT_TRUE(reopened.OnOpenDocument(path, Font("Arial", 200), error)) << error;
    EXPECT_EQ(Bytes(reopened.EditorEquations()), equations);
    EXPECT_EQ(Bytes(reopened.Notes()), notes);
}
