// The Model Settings dialog: the default-font button, the flags into the model, the font into
// the document's windows, and Cancel.
#include <QCheckBox>
#include <QPushButton>

#include "app/core/appsettings.h"
#include "app/graph/graphwindow.h"
#include "app/graph/outputview.h"
#include "app/storage/tagstream.h"
#include "app/core/uiutil.h"
#include "dialog_fixture.h"
#include "ui/dialogs/fontchoice.h"
#include "ui/dialogs/modelsettings.h"
#include "doc_fixture.h"

namespace {

// Tests the settings dialog over a document in memory, with the font chooser replaced by a stub
// that picks 12 point bold. The dialog edits its own copy of the font, and the model, the document
// and its graph windows change only on accept. The stub is installed after the base set-up and
// removed before the base tear-down, so the previous handler is back for the next test.
class ModelSettingsTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        old = SetChooseFontHandler([](QWidget*, FontSpec& f) {
            f.height = 240;   // 12 points
            f.bold = true;
            return true;
        });
    }
    void TearDown() override
    {
        SetChooseFontHandler(old);
        DialogFixture::TearDown();
    }
    ChooseFontHandler old;
};

TEST_F(ModelSettingsTest, UseDefaultFontIsEnabledOnlyWhenTheFontsDiffer)
{
    TestDoc t(kDecayModel);
    t.doc.SetModelFont(AppSettings::DefaultFontSpec());
    ModelSettings d(t.doc);
    auto* useDefault = Child<QPushButton>(&d, 1099);
    EXPECT_FALSE(useDefault->isEnabled());
    d.OnChooseFont();
    EXPECT_TRUE(useDefault->isEnabled());
    d.OnUseDefaultFont();
    EXPECT_FALSE(useDefault->isEnabled());
    // The whole font is compared: the size and the bold flag set by the stub must both be undone.
    EXPECT_EQ(d.EditedFont(), AppSettings::DefaultFontSpec());

    FontSpec courier = t.doc.ModelFont();
    // A different face alone is enough to enable the button as soon as the dialog opens.
    courier.face = "Courier New";
    t.doc.SetModelFont(courier);
    ModelSettings other(t.doc);
    EXPECT_TRUE(Child<QPushButton>(&other, 1099)->isEnabled());
}

TEST_F(ModelSettingsTest, FastExecutionOffReachesTheModelWithoutARecompile)
{
    TestDoc t(kDecayModel);
    model* m = t.doc.GetModel();
    ASSERT_TRUE(m->fast_execution);
    ModelSettings d(t.doc);
    Child<QCheckBox>(&d, 1098)->setChecked(false);
    Child<QCheckBox>(&d, 1097)->setChecked(false);
    d.accept();
    // The same model object shows that the flags were written into it directly, without building a
    // new one.
    EXPECT_EQ(t.doc.GetModel(), m);
    EXPECT_FALSE(m->fast_execution);
    EXPECT_FALSE(m->stop_on_exception);
    EXPECT_FALSE(t.doc.FastExecution());
    EXPECT_FALSE(t.doc.IsTextChanged());
}

TEST_F(ModelSettingsTest, TwelvePointBoldReachesEveryGraphWindow)
{
    TestDoc t(kDecayModel);
    t.doc.SetModelFont(AppSettings::DefaultFontSpec());
    GraphWindow* a = t.doc.NewGraphWindow(TagRect{}, true, nullptr);
    GraphWindow* b = t.doc.NewGraphWindow(TagRect{}, true, nullptr);
    // The second page checks that the font reaches pages other than the first.
    b->NewPage();
    ModelSettings d(t.doc);
    d.OnChooseFont();
    // Height is in twentieths of a point, so the stub's 240 reads as 12.
    EXPECT_EQ(FontSampleText(d.EditedFont()), "Arial 12 Bold");
    d.accept();
    EXPECT_EQ(t.doc.ModelFont().height, 240);
    EXPECT_TRUE(t.doc.ModelFont().bold);
    // Every page's titles take it, bold.
    FontSpec bold = t.doc.ModelFont();
    bold.bold = true;
    for (GraphWindow* g : {a, b})
        for (int i = 0; i < g->PageCount(); ++i)
            EXPECT_EQ(g->Page(i)->GetPlot().titleFont, bold);
}

TEST_F(ModelSettingsTest, CancelChangesNothing)
{
    TestDoc t(kDecayModel);
    const FontSpec before = t.doc.ModelFont();
    GraphWindow* g = t.doc.NewGraphWindow(TagRect{}, true, nullptr);
    const FontSpec title = g->Page(0)->GetPlot().titleFont;
    // Cleared after the window is made, so that if the flag is set at the end, the dialog set it.
    t.doc.SetModifiedFlag(false);
    ModelSettings d(t.doc);
    d.OnChooseFont();
    Child<QCheckBox>(&d, 1098)->setChecked(false);
    // The font and a flag have both been edited by now, so reject has something to discard.
    d.reject();
    EXPECT_EQ(t.doc.ModelFont(), before);
    EXPECT_TRUE(t.doc.GetModel()->fast_execution);
    EXPECT_FALSE(t.doc.IsModified());
    EXPECT_EQ(g->Page(0)->GetPlot().titleFont, title);
}

}  // namespace
