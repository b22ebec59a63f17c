// The Preferences dialog: the Flowchart page's checks and key filter, storing, the page kept.
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QtTest/QTest>

#include "dialog_fixture.h"
#include "ui/dialogs/fontchoice.h"
#include "ui/dialogs/prefpages.h"

namespace {

// These tests drive the real Preferences dialog over a settings object held by the fixture and
// over a host whose callbacks only count calls. A test picks the start page, opens the dialog,
// changes controls found by their number, and then accepts or rejects. Values reach the settings
// on an accept that passes the checks, while a refused one leaves the dialog open and its text in
// the message list. The page index is shared by the dialogs of one test, so the page one dialog
// ends on is where the next begins.
const char* kGridMessage = "Grid Spacing must be between 10 and 1000 pixels";
const char* kOwnerMessage = "Max. Text-to-Owner Distance must be between 1 and 100 pixels";

class PrefsTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        host.loadSeparators = [this] { ++separatorLoads; };
        host.redrawDocuments = [this] { ++redraws; };
        // The handler is static and captures this fixture, so it must not outlive the test;
        // TearDown clears it.
        DiagramPrefs::beep = [this] { ++beeps; };
    }
    void TearDown() override
    {
        DiagramPrefs::beep = nullptr;
        DialogFixture::TearDown();
    }
    std::unique_ptr<PreferencesDialog> Open()
    {
        // The dialog gets the address of the page index, reads its start page there and writes the
        // last one back, so the index has to outlive the dialog.
        auto d = std::make_unique<PreferencesDialog>(settings, host, &page);
        d->show();
        return d;
    }
    // The Flowchart page shown, its two edits filled.
    std::unique_ptr<PreferencesDialog> OpenFlowchart(const QString& grid, const QString& owner)
    {
        // Set before Open, because the start page is taken when the dialog is built. The edits are
        // filled after showing and so replace what the page loaded from the settings.
        page = 1;
        auto d = Open();
        Child<QLineEdit>(d.get(), 1176)->setText(grid);
        Child<QLineEdit>(d.get(), 1177)->setText(owner);
        return d;
    }

    AppSettings settings;
    PrefsHost host;
    int page = 0;
    int separatorLoads = 0, redraws = 0, beeps = 0;
};

TEST_F(PrefsTest, GridSpacingAndOwnerDistanceRanges)
{
    // Both ends of each range are accepted: 10 and 1000 for the grid, 1 and 100 for the distance.
    // Empty text and a number too long for an int count as out of range.
    const struct {
        const char* grid;
        const char* owner;
        const char* message;  // null: accepted
    } cases[] = {
        {"9", "10", kGridMessage},
        {"1001", "10", kGridMessage},
        {"10", "10", nullptr},
        {"1000", "100", nullptr},
        {"", "10", kGridMessage},
        {"99999999999999", "10", kGridMessage},
        {"30", "0", kOwnerMessage},
        {"30", "101", kOwnerMessage},
        {"30", "1", nullptr},
        {"5", "0", kGridMessage},  // both bad: only the grid message
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.grid) + " / " + c.owner);
        messages.clear();
        // Back to the defaults, 30 and 10, which the refused rows compare with; an accepted row
        // such as 1000 / 100 would otherwise leave its values behind.
        settings = AppSettings();
        auto d = OpenFlowchart(c.grid, c.owner);
        d->accept();
        if (c.message) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0], c.message);
            EXPECT_TRUE(d->isVisible());
            // This compares pointers, not text, which works because the rows hold the very
            // constants.
            QLineEdit* bad = Child<QLineEdit>(d.get(), c.message == kGridMessage ? 1176 : 1177);
            // The refused field has all its text selected, ready to be typed over. For the empty
            // grid both sides are empty.
            EXPECT_EQ(bad->selectedText(), bad->text());
            EXPECT_EQ(settings.GridSpacing, 30);  // nothing stored
            EXPECT_EQ(settings.OwnerDistance, 10);
        } else {
            EXPECT_TRUE(messages.empty());
            EXPECT_EQ(d->result(), QDialog::Accepted);
            EXPECT_EQ(settings.GridSpacing, atoi(c.grid));
            EXPECT_EQ(settings.OwnerDistance, atoi(c.owner));
        }
    }
}

TEST_F(PrefsTest, LeavingTheFlowchartPageWithABadValueStaysOnIt)
{
    auto d = OpenFlowchart("9", "10");
    d->Tabs()->setCurrentIndex(2);
    // The tab widget and the dialog's own idea of the active page must both be back on 1, or the
    // tab shown and the page checked would differ.
    EXPECT_EQ(d->Tabs()->currentIndex(), 1);
    EXPECT_EQ(d->ActiveIndex(), 1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], kGridMessage);
    Child<QLineEdit>(d.get(), 1176)->setText("10");
    d->Tabs()->setCurrentIndex(2);
    EXPECT_EQ(d->ActiveIndex(), 2);
}

TEST_F(PrefsTest, FlowchartEditsTakeDigitsOnly)
{
    auto d = OpenFlowchart("", "");
    for (int id : {1176, 1177}) {
        SCOPED_TRACE(id);
        beeps = 0;
        QLineEdit* e = Child<QLineEdit>(d.get(), id);
        e->setFocus();
        // The digits 1 and 2 get through; a, - and x are dropped with a beep each, which makes
        // three.
        QTest::keyClicks(e, "1a-2x");
        EXPECT_EQ(e->text(), "12");
        EXPECT_EQ(beeps, 3);
        // Editing keys pass the filter without a beep: Backspace turns 12 into 1, Left moves
        // before it, and 5 then gives 51.
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClick(e, Qt::Key_Left);
        QTest::keyClicks(e, "5");
        EXPECT_EQ(e->text(), "51");
        EXPECT_EQ(beeps, 3);
    }
}

TEST(EditFilterTest, AParentThatDoesNotAnswerTakesNoKeys)
{
    QWidget parent;
    // A plain QWidget knows nothing of the filter's question, and without an answer even digits
    // are dropped.
    EditFilter e(5, &parent);
    QTest::keyClicks(&e, "12ab");
    EXPECT_EQ(e.text(), "");
}

TEST_F(PrefsTest, ArcStyleOutsideTheChoicesShowsStraightLineAndStoresZero)
{
    // 5 and -1 have no radio button and fall back to the first; 0 is that button's real value.
    // Accepting then overwrites the odd value with 0.
    for (int stored : {5, -1, 0}) {
        settings.ArcStyle = stored;
        auto d = OpenFlowchart("30", "10");
        EXPECT_TRUE(Child<QRadioButton>(d.get(), 1169)->isChecked());
        d->accept();
        EXPECT_EQ(settings.ArcStyle, 0);
    }
    // The buttons follow the value from 1169 up, so 2 shows 1171 and choosing 1170 stores 1.
    settings.ArcStyle = 2;
    auto d = OpenFlowchart("30", "10");
    EXPECT_TRUE(Child<QRadioButton>(d.get(), 1171)->isChecked());
    Child<QRadioButton>(d.get(), 1170)->setChecked(true);
    d->accept();
    EXPECT_EQ(settings.ArcStyle, 1);
}

TEST_F(PrefsTest, UseRegionalReloadsTheSeparatorsOnlyWhenChanged)
{
    {
        auto d = Open();
        d->accept();
        EXPECT_EQ(separatorLoads, 0);
    }
    {
        auto d = Open();
        Child<QCheckBox>(d.get(), 1122)->setChecked(true);
        d->accept();
        EXPECT_EQ(separatorLoads, 1);
        EXPECT_TRUE(settings.UseRegional);
    }
    {
        // The box now opens checked from the stored setting, and accepting it unchanged must not
        // load again, so the count stays at 1.
        auto d = Open();
        EXPECT_TRUE(Child<QCheckBox>(d.get(), 1122)->isChecked());
        d->accept();
        EXPECT_EQ(separatorLoads, 1);
    }
}

TEST_F(PrefsTest, ImportedDataCirclesRedrawsOnlyWhenChanged)
{
    // Opens straight on the page that holds both boxes.
    page = 2;
    {
        auto d = Open();
        Child<QCheckBox>(d.get(), 1095)->setChecked(true);   // a default for new windows only
        d->accept();
        EXPECT_TRUE(settings.TableView);
        EXPECT_EQ(redraws, 0);
    }
    {
        auto d = Open();
        Child<QCheckBox>(d.get(), 1123)->setChecked(true);
        d->accept();
        EXPECT_TRUE(settings.ImportedDataCircles);
        EXPECT_EQ(redraws, 1);
    }
}

TEST_F(PrefsTest, ReopeningStartsOnThePageShownLast)
{
    {
        auto d = Open();
        EXPECT_EQ(d->Tabs()->currentIndex(), 0);
        d->Tabs()->setCurrentIndex(1);   // the Flowchart page's defaults pass its check
        d->Tabs()->setCurrentIndex(2);
        // The page is remembered even when the dialog is cancelled.
        d->reject();
    }
    EXPECT_EQ(page, 2);
    auto d = Open();
    EXPECT_EQ(d->Tabs()->currentIndex(), 2);
    // Opening on page 2 must not show page 0 on the way, since a page counts as shown once visited
    // and would then take part in storing.
    EXPECT_FALSE(d->Page(0)->WasShown());
}

TEST_F(PrefsTest, CancelAndPagesNeverShownStoreNothing)
{
    {
        auto d = Open();
        Child<QCheckBox>(d.get(), 1084)->setChecked(false);
        d->reject();
        EXPECT_TRUE(settings.NewDoc);
    }
    // Only the General page was shown: the Flowchart page's bad stored values stay as they are.
    settings.GridSpacing = 5;
    // The stored 5 is below the minimum of 10, so accepting would be refused if the Flowchart page
    // were checked without having been shown.
    page = 0;
    auto d = Open();
    Child<QCheckBox>(d.get(), 1084)->setChecked(false);
    d->accept();
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(settings.NewDoc);
    EXPECT_EQ(settings.GridSpacing, 5);
}

TEST_F(PrefsTest, GeneralPageStoresFlagsAndTheChosenFont)
{
    // Stands in for the font dialog and reports a choice. It leaves pitchAndFamily alone, so the
    // last check can tell that the page's current font was handed in for editing. The handler is
    // global, hence the old one is put back below.
    ChooseFontHandler old = SetChooseFontHandler([](QWidget*, FontSpec& f) {
        f.face = "Courier New";
        f.height = 240;
        f.bold = true;
        return true;
    });
    auto d = Open();
    auto* general = static_cast<GeneralPrefs*>(d->Page(0));
    EXPECT_EQ(general->PageFont(), AppSettings::DefaultFontSpec());
    Child<QCheckBox>(d->Page(0), 1088)->setChecked(false);   // 1088 is Legend on another page
    Child<QCheckBox>(d.get(), 1127)->setChecked(true);
    general->OnChooseFont();
    d->accept();
    SetChooseFontHandler(old);
    EXPECT_FALSE(settings.AutoRecomp);
    EXPECT_TRUE(settings.PauseCurveFit);
    EXPECT_EQ(settings.DefaultFont.face, "Courier New");
    EXPECT_EQ(settings.DefaultFont.height, 240);
    EXPECT_TRUE(settings.DefaultFont.bold);
    EXPECT_EQ(settings.DefaultFont.pitchAndFamily, 34);   // kept from the font edited
}

}  // namespace
