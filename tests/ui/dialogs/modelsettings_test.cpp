// The Model Settings dialog: the default-font button, the flags into the model, the font into
// the document's windows, and Cancel.
#include <QCheckBox>
#include <QPushButton>

#include "app/core/appsettings.h"
#include "app/storage/tagstream.h"
#include "app/core/uiutil.h"
#include "dialog_fixture.h"
#include "ui/dialogs/fontchoice.h"
#include "ui/dialogs/modelsettings.h"
#include "doc_fixture.h"

namespace {

// A graph window that records the fonts it is given.
class FontGraph : public CGraphWindow {
public:
    int LastRunNumber() const override { return 0; }
    bool CanClose() override { return true; }
    void DropAllRuns(bool) override {}
    int CountShown(int, const std::vector<const VarID*>&) const override { return 0; }
    void AddVariables(int, const std::vector<const VarID*>&) override {}
    void ShowPage(int) override {}
    void UpdateDataset(int) override {}
    void Redraw() override {}
    TagRect GetPlacementRect() override { return TagRect(); }
    symbol* GetParameter() override { return nullptr; }
    void SetParameter(symbol*) override {}
    bool GetLock() override { return false; }
    bool GetOverlay() override { return false; }
    void SetLock(bool) override {}
    void SetOverlay(bool) override {}
    int PageCount() override { return 1; }
    void SavePage(TagWriter&, int, int) override {}
    bool GetOrAddPage(int) override { return false; }
    void LoadPage(const TagReader&, int, int) override {}
    int ShownPage() override { return 0; }
    void SelectPage(int) override {}
    bool IsVisible() override { return true; }
    void ShowFirstTime() override {}
    void SetModelFont(const FontSpec& f) override { fonts.push_back(f); }
    std::vector<FontSpec> fonts;
};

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
    t.doc.modelFont = AppSettings::DefaultFontSpec();
    ModelSettings d(t.doc);
    auto* useDefault = Child<QPushButton>(&d, 1099);
    EXPECT_FALSE(useDefault->isEnabled());
    d.OnChooseFont();
    EXPECT_TRUE(useDefault->isEnabled());
    d.OnUseDefaultFont();
    EXPECT_FALSE(useDefault->isEnabled());
    EXPECT_EQ(d.EditedFont(), AppSettings::DefaultFontSpec());

    t.doc.modelFont.face = "Courier New";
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
    EXPECT_EQ(t.doc.GetModel(), m);
    EXPECT_FALSE(m->fast_execution);
    EXPECT_FALSE(m->stop_on_exception);
    EXPECT_FALSE(t.doc.fastExecution);
    EXPECT_FALSE(t.doc.IsTextChanged());
}

TEST_F(ModelSettingsTest, TwelvePointBoldReachesEveryGraphWindow)
{
    TestDoc t(kDecayModel);
    t.doc.modelFont = AppSettings::DefaultFontSpec();
    FontGraph a, b;
    t.doc.AddGraphWindow(&a);
    t.doc.AddGraphWindow(&b);
    ModelSettings d(t.doc);
    d.OnChooseFont();
    EXPECT_EQ(FontSampleText(d.EditedFont()), "Arial 12 Bold");
    d.accept();
    EXPECT_EQ(t.doc.modelFont.height, 240);
    EXPECT_TRUE(t.doc.modelFont.bold);
    for (FontGraph* g : {&a, &b}) {
        ASSERT_EQ(g->fonts.size(), 1u);
        EXPECT_EQ(g->fonts[0], t.doc.modelFont);
    }
    t.doc.RemoveGraphWindow(&a);
    t.doc.RemoveGraphWindow(&b);
}

TEST_F(ModelSettingsTest, CancelChangesNothing)
{
    TestDoc t(kDecayModel);
    const FontSpec before = t.doc.modelFont;
    FontGraph g;
    t.doc.AddGraphWindow(&g);
    ModelSettings d(t.doc);
    d.OnChooseFont();
    Child<QCheckBox>(&d, 1098)->setChecked(false);
    d.reject();
    EXPECT_EQ(t.doc.modelFont, before);
    EXPECT_TRUE(t.doc.GetModel()->fast_execution);
    EXPECT_FALSE(t.doc.IsModified());
    EXPECT_TRUE(g.fonts.empty());
    t.doc.RemoveGraphWindow(&g);
}

}  // namespace
