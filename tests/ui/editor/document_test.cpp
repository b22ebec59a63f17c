// The document's Equations and Notes windows over its stored texts: what the windows show goes
// back into the document unchanged, through a saved file and back, and compile errors select
// their stored range.
#include <QFile>
#include <QTemporaryDir>

#include "app/doc/velmoradoc.h"
#include "ui/doc/docframes.h"
#include "ui/editor/equationframe.h"
#include "ui/resource.h"
#include "standin.h"

using namespace standin;

namespace {

class DocumentTest : public EditorTest {
protected:
    void Fill(CVelmoraDoc& doc)
    {
        doc.modelFont = Font("Courier New", 200);
        doc.editorEquations.text = "a = 1\r\n \r\nb = c\r\n";
        doc.editorEquations.addObject(7, Quorlin(1, "A", "2B"));
        doc.editorEquations.substances = {{"A", 0.5f}, {"B", 0}};
        FontSpec bold = Font("Arial", 200);
        bold.bold = true;
        doc.notes.text = "plain bold\r\n  picture";
        doc.notes.addStyleRun(Font("Arial", 200), 6);
        doc.notes.addStyleRun(bold, 4);
        doc.notes.addStyleRun(Font("Arial", 200), 11);
        doc.notes.addObject(13, RCPtr<TWStorage::Object>(new TWStorage::OleObj(OpaqueBytes())));
    }
};

}  // namespace

TEST_F(DocumentTest, WindowsGiveTheDocumentItsStoredTextsBack)
{
    CMainFrame frame(nullptr);
    QTemporaryDir dir;
    const std::string path = dir.filePath("m.vlx").toStdString();
    std::string equations, notes;
    {
        CVelmoraDoc doc;
        Fill(doc);
        equations = Bytes(doc.editorEquations);
        notes = Bytes(doc.notes);
        auto* frames = new CDocFrames(doc, &frame);
        doc.SetWindows(frames);
        frames->OpenWindow(DW_EQUATIONS);
        frames->OpenWindow(DW_NOTES);
        Dispatch();
        ASSERT_NE(frames->EquationsFrame(), nullptr);
        EXPECT_EQ(frames->EquationsFrame()->View()->GetObjectCount(), 1);
        EXPECT_FALSE(doc.IsModified()) << "opening the windows changes nothing";

        frames->SelectEquations(14, 1);
        EXPECT_EQ(frames->EquationsFrame()->View()->textCursor().selectedText(), "c");

        doc.editorEquations.clear();
        doc.notes.clear();
        frames->SaveView(DW_EQUATIONS, doc.editorEquations);
        frames->SaveView(DW_NOTES, doc.notes);
        EXPECT_EQ(Bytes(doc.editorEquations), equations);
        EXPECT_EQ(Bytes(doc.notes), notes);
        std::string error;
        ASSERT_TRUE(doc.OnSaveDocument(path, error)) << error;
        doc.SetWindows(nullptr);
    }
    CVelmoraDoc reopened;
    std::string error;
    ASSERT_TRUE(reopened.OnOpenDocument(path, Font("Arial", 200), error)) << error;
    EXPECT_EQ(Bytes(reopened.editorEquations), equations);
    EXPECT_EQ(Bytes(reopened.notes), notes);
}
