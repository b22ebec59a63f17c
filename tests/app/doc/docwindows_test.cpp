// A document's windows: closing frames and the document, runs that would be lost, methods.
#include <gtest/gtest.h>

#include "doc_support.h"
#include "engine/imethods.h"

using namespace doc_test;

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
    EXPECT_EQ(boxes.types[0] & MB_TYPEMASK, unsigned(MB_YESNOCANCEL));
}

TEST(DocumentWindows, RunsThatWouldBeLostAskWithTheTitle)
{
    MessageBoxes boxes;
    Doc t;
    t.doc.SetTitle("pendulum.vlx");
    FakeGraph a, b;
    t.doc.AddGraphWindow(&a);
    t.doc.AddGraphWindow(&b);
    a.lastRun = 2;
    b.lastRun = 5;
    EXPECT_EQ(t.doc.LastRunNumber(), 5);
    boxes.answers = {IDCANCEL, IDOK};
    EXPECT_EQ(t.doc.CanCloseFrame(false, DW_COUNT, nullptr), CVelmoraDoc::CLOSE_REFUSED);
    EXPECT_EQ(t.doc.CanCloseFrame(false, DW_COUNT, nullptr), CVelmoraDoc::CLOSE_DOCUMENT);
    ASSERT_EQ(boxes.texts.size(), 2u);
    EXPECT_EQ(boxes.texts[0], "All runs in pendulum.vlx will be discarded.");
    EXPECT_EQ(boxes.types[0] & MB_TYPEMASK, unsigned(MB_OKCANCEL));

    // Without runs nothing is asked.
    a.lastRun = b.lastRun = 0;
    EXPECT_EQ(t.doc.CanCloseFrame(false, DW_COUNT, nullptr), CVelmoraDoc::CLOSE_DOCUMENT);
    EXPECT_EQ(boxes.texts.size(), 2u);
    t.doc.RemoveGraphWindow(&a);
    t.doc.RemoveGraphWindow(&b);
}

TEST(DocumentWindows, ClosingOneOfTwoGraphWindowsMarksTheDocument)
{
    Doc t;
    FakeGraph a, b;
    t.doc.AddGraphWindow(&a);
    t.doc.AddGraphWindow(&b);
    a.closable = false;   // it asked, and the user kept its runs
    EXPECT_EQ(t.doc.CanCloseFrame(true, DW_COUNT, &a), CVelmoraDoc::CLOSE_REFUSED);
    EXPECT_FALSE(t.doc.IsModified());
    EXPECT_EQ(t.doc.CanCloseFrame(true, DW_COUNT, &b), CVelmoraDoc::CLOSE_FRAME);
    EXPECT_TRUE(t.doc.IsModified());
    t.doc.RemoveGraphWindow(&a);
    t.doc.RemoveGraphWindow(&b);
}

TEST(DocumentWindows, ClosingTheEquationsWindowKeepsItsTextAndPlace)
{
    Doc t;
    t.doc.savedRect[DW_EQUATIONS] = TagRect{5, 6, 200, 300};
    t.SetText("x = 1\r\n");
    t.windows->OpenEquationsWindow(false);
    TWStorage edited;
    edited.text = "x = 2\r\n";
    t.windows->LoadView(DW_EQUATIONS, edited);
    t.windows->OpenWindow(DW_NOTES);
    EXPECT_EQ(t.doc.CanCloseFrame(true, DW_EQUATIONS, nullptr), CVelmoraDoc::CLOSE_FRAME);
    EXPECT_EQ(t.doc.editorEquations.text, "x = 2\r\n");
    EXPECT_TRUE(t.doc.savedRect[DW_EQUATIONS] == (TagRect{5, 6, 200, 300}));
}

TEST(DocumentWindows, IntegrationMethodItems)
{
    Doc t;
    EXPECT_FALSE(t.doc.IsMethodEnabled(IMETH_EULER));   // no model yet
    t.SetText("x' = 1\r\ninit x = 0\r\n");
    ASSERT_TRUE(t.doc.CompileModel(true));
    EXPECT_TRUE(t.doc.IsMethodChecked(IMETH_RK4));
    t.doc.SetIntegrationMethod(IMETH_RK4);   // already selected
    EXPECT_FALSE(t.doc.IsModified());
    EXPECT_EQ(t.windows->refreshed, 1);
    t.doc.SetIntegrationMethod(IMETH_STIFF);
    EXPECT_TRUE(t.doc.IsModified());
    EXPECT_TRUE(t.doc.IsMethodChecked(IMETH_STIFF));
    EXPECT_EQ(t.windows->refreshed, 2);
    EXPECT_FALSE(t.doc.IsMethodEnabled(IMETH_BUILTIN_COUNT + 50));
    t.doc.SetRunning(true);
    EXPECT_FALSE(t.doc.IsMethodEnabled(IMETH_EULER));
    t.doc.SetRunning(false);

    // A custom NEXT DT leaves only the fixed-step methods.
    t.SetText("NEXT DT = IF 1 THEN DT ELSE DT\r\nINIT DT = 0.1\r\nx' = 1\r\nINIT x = 0\r\n");
    MessageBoxes boxes;
    ASSERT_TRUE(t.doc.EnsureCompiled(true));
    for (int m : {IMETH_EULER, IMETH_RK2, IMETH_RK4})
        EXPECT_TRUE(t.doc.IsMethodEnabled(m)) << m;
    for (int m : {IMETH_AUTO, IMETH_STIFF})
        EXPECT_FALSE(t.doc.IsMethodEnabled(m)) << m;
}

TEST(DocumentWindows, GraphWindowsKeepTheOrderOfActivation)
{
    Doc t;
    FakeGraph a, b, c;
    t.doc.AddGraphWindow(&a);
    t.doc.AddGraphWindow(&b);
    t.doc.AddGraphWindow(&c);
    t.doc.ActivateOutputWindow(&a);
    EXPECT_EQ(t.doc.GraphWindows(), (std::vector<CGraphWindow*>{&a, &c, &b}));
    t.doc.RemoveGraphWindow(&c);
    EXPECT_EQ(t.doc.GraphWindows(), (std::vector<CGraphWindow*>{&a, &b}));
    t.doc.RemoveGraphWindow(&a);
    t.doc.RemoveGraphWindow(&b);
}
