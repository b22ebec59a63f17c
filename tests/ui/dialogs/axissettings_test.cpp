// The Axis Settings dialog over a graph page's axes and labels.
#include <QCheckBox>
#include <QLineEdit>
#include <QTabWidget>

#include "dialog_fixture.h"
#include "app/graph/plot.h"
#include "ui/dialogs/axissettings.h"

namespace {

// A page with three axes and labels; the x and left axes hold data.
class FakePage : public AxisSettingsTarget {
public:
    // Axis 0 gets data from 0.5 to 92 and axis 1 from -2 to 7.5. Axis 2 is given none, which the
    // test of empty fields depends on.
    FakePage()
    {
        for (double v : {0.5, 3.7, 92.0})
            axes[0].range.Add(v);
        for (double v : {-2.0, 7.5})
            axes[1].range.Add(v);
    }
    PlotAxis& Axis(int a) override { return axes[a]; }
    std::string DefaultAxisLabel(int a, bool force) override
    {
        // The condition is (force or usesDefault): a forced call gives "auto 0" for axis 0 even
        // while a custom label is in use.
        return force || usesDefault[a] ? "auto " + std::to_string(a) : custom[a];
    }
    bool UsesDefaultLabel(int a) override { return usesDefault[a]; }
    void SetAxisLabel(int a, const std::string& l) override
    {
        // Storing a text also ends the use of the default. Going back to the default only sets the
        // flag and leaves the custom text in place, so tests check the flag and not the text.
        custom[a] = l;
        usesDefault[a] = false;
    }
    void SetAxisLabelDefault(int a) override { usesDefault[a] = true; }
    void AxisSettingsApplied() override { ++applied; }

    PlotAxis axes[3];
    std::string custom[3];
    bool usesDefault[3] = {true, true, true};
    // Counts the dialog's notices that it applied its settings; it stays 0 after a refusal or a
    // cancel.
    int applied = 0;
};

struct AxisState {
    AxisScale scale;
    bool automatic, logarithmic;
};
// Copies the two flags before calling GetScale, so the snapshot holds them as they were on entry
// whatever that call does to the axis.
AxisState State(PlotAxis& a)
{
    const bool automatic = a.automatic, log = a.logarithmic;
    return {a.GetScale(), automatic, log};
}
// Compares exactly, without a tolerance: an axis that was not touched must give back the very same
// numbers.
void ExpectSame(const AxisState& x, const AxisState& y)
{
    EXPECT_EQ(x.scale.divisions, y.scale.divisions);
    EXPECT_EQ(x.scale.min, y.scale.min);
    EXPECT_EQ(x.scale.max, y.scale.max);
    EXPECT_EQ(x.automatic, y.automatic);
    EXPECT_EQ(x.logarithmic, y.logarithmic);
}

class AxisSettingsTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        // The remembered page is static and outlives a dialog, so it is reset here to keep one
        // test's last page from deciding where the next one opens.
        AxisSettingsDialog::rememberedPage = 0;
        // The order is divisions, minimum, maximum. Setting a scale makes axis 0 a fixed axis,
        // while axes 1 and 2 stay as constructed.
        page.axes[0].SetScale({5, 0, 100});
    }
    // The cast holds because page 0 is the scales page; page 1 is the labels page.
    AxisScales* Scales(AxisSettingsDialog& d) { return static_cast<AxisScales*>(d.Page(0)); }
    FakePage page;
};

TEST_F(AxisSettingsTest, ScaleChecks)
{
    // A refused case names the field that must get the focus, and its divisions go unused. In
    // accepted cases the count is an expression rounded to a whole number: "20/2" gives 10 and
    // "2.6" gives 3. Both 1 and 100 are within the limits, and a text that does not parse, such as
    // "1 2", is reported on its own field.
    const struct {
        bool log;
        const char *min, *max, *div;
        const char* message;   // null: accepted
        int field;             // 0 min, 1 max, 2 #div
        int divisions;
    } cases[] = {
        {true, "0", "10", "5", "Minimum must be greater than zero.", 0, 0},
        {false, "0", "10", "5", nullptr, 0, 5},
        {true, "1", "-1", "5", "Maximum must be greater than zero.", 1, 0},
        {false, "5", "5", "5", "Maximum must be greater than minimum.", 1, 0},
        {false, "0", "10", "100", nullptr, 0, 100},
        {false, "0", "10", "101", "Number of divisions must be between 1 and 100.", 2, 0},
        {false, "0", "10", "0", "Number of divisions must be between 1 and 100.", 2, 0},
        {false, "0", "10", "20/2", nullptr, 0, 10},
        {false, "0", "10", "2.6", nullptr, 0, 3},
        {false, "0", "1 2", "5", "extra characters at end of expression", 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.min) + " " + c.max + " " + c.div);
        messages.clear();
        // The page is shared by all cases and an accepted one changes the axis, so each case
        // starts again from a linear 0 to 100.
        page.axes[0].SetScale({5, 0, 100});
        page.axes[0].logarithmic = false;
        AxisSettingsDialog d(page, 0);
        d.show();
        AxisScales* s = Scales(d);
        // Log is set before the texts, so the typed values are the last thing written to the
        // fields.
        s->LogBox(0)->setChecked(c.log);
        s->Field(0, 0)->setText(c.min);
        s->Field(0, 1)->setText(c.max);
        s->Field(0, 2)->setText(c.div);
        d.accept();
        if (c.message) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0], c.message);
            // This is the child the dialog itself remembers as focused, so the check does not need
            // the window to be active.
            EXPECT_EQ(d.focusWidget(), s->Field(0, c.field));
            EXPECT_EQ(page.applied, 0);
            EXPECT_EQ(page.axes[0].scale.max, 100);   // nothing applied
        } else {
            EXPECT_TRUE(messages.empty());
            EXPECT_EQ(d.result(), QDialog::Accepted);
            EXPECT_EQ(page.axes[0].GetScale().divisions, c.divisions);
            EXPECT_FALSE(page.axes[0].automatic);
            EXPECT_EQ(page.axes[0].logarithmic, c.log);
            EXPECT_EQ(page.applied, 1);
            // Cleared for the next refused case, which expects a count of 0.
            page.applied = 0;
        }
    }
}

TEST_F(AxisSettingsTest, AutoPreviewsTheAutomaticScaleGreyedWithoutChangingTheAxis)
{
    // Differs from the automatic scale in both ends, so the preview below is seen to replace 10
    // and 50.
    page.axes[0].SetScale({4, 10, 50});
    AxisSettingsDialog d(page, 0);
    d.show();
    AxisScales* s = Scales(d);
    EXPECT_EQ(s->Field(0, 0)->text(), "10");
    EXPECT_EQ(s->Field(0, 1)->text(), "50");
    EXPECT_TRUE(s->Field(0, 0)->isEnabled());
    const AxisState before = State(page.axes[0]);
    s->AutoBox(0)->click();      // the data's nice scale, 0.5 to 92
    EXPECT_EQ(s->Field(0, 0)->text(), "0");
    EXPECT_EQ(s->Field(0, 1)->text(), "100");
    EXPECT_FALSE(s->Field(0, 0)->isEnabled());
    // The preview lives in the fields only; the axis keeps its scale and flags until the dialog is
    // accepted.
    ExpectSame(State(page.axes[0]), before);
    s->LogBox(0)->click();       // at once, under Auto
    // A logarithmic scale cannot start at 0. The smallest value is 0.5, so the preview starts at
    // the power of ten below it, 0.1.
    EXPECT_EQ(s->Field(0, 0)->text(), "0.1");
    EXPECT_FALSE(page.axes[0].logarithmic);
    ExpectSame(State(page.axes[0]), before);
    // Log while Auto is unchecked only changes the box.
    s->AutoBox(1)->click();      // axis 1 was automatic: now fixed fields
    const QString fixedMin = s->Field(1, 0)->text();
    s->LogBox(1)->click();
    // With Auto off the fields belong to the user, so ticking Log must not rewrite them.
    EXPECT_EQ(s->Field(1, 0)->text(), fixedMin);
}

TEST_F(AxisSettingsTest, AnAutomaticAxisWithoutDataShowsEmptyFields)
{
    AxisSettingsDialog d(page, 0);
    d.show();
    AxisScales* s = Scales(d);
    // Axis 2 is automatic from the start but has no data to derive a scale from, so there is
    // nothing to preview.
    EXPECT_TRUE(s->AutoBox(2)->isChecked());
    for (int f = 0; f < 3; ++f) {
        EXPECT_EQ(s->Field(2, f)->text(), "");
        EXPECT_FALSE(s->Field(2, f)->isEnabled());
    }
}

TEST_F(AxisSettingsTest, CancelAfterLogAndAutoLeavesEveryAxisAsItWas)
{
    page.axes[1].logarithmic = false;
    AxisState before[3];
    for (int a = 0; a < 3; ++a)
        before[a] = State(page.axes[a]);
    AxisSettingsDialog d(page, 0);
    d.show();
    AxisScales* s = Scales(d);
    // Log is clicked twice and Auto once, so each axis ends with its Log box as it began but Auto
    // reversed. The dialog therefore holds a pending change for every axis when it is cancelled.
    for (int a = 0; a < 3; ++a) {
        s->LogBox(a)->click();
        s->AutoBox(a)->click();
        s->LogBox(a)->click();
    }
    // Visits the labels page as well, so that both pages have been shown when the dialog is
    // rejected.
    d.Tabs()->setCurrentIndex(1);
    d.reject();
    for (int a = 0; a < 3; ++a) {
        SCOPED_TRACE(a);
        ExpectSame(State(page.axes[a]), before[a]);
    }
    EXPECT_EQ(page.applied, 0);
}

TEST_F(AxisSettingsTest, OkMakesAutoAxesAutomaticAndFixedOnesExact)
{
    AxisSettingsDialog d(page, 0);
    d.show();
    AxisScales* s = Scales(d);
    // Axis 0 was fixed in SetUp, so a single click turns Auto on.
    s->AutoBox(0)->click();
    s->LogBox(0)->click();
    d.accept();
    EXPECT_TRUE(page.axes[0].automatic);
    EXPECT_TRUE(page.axes[0].logarithmic);
    // The scale is now worked out from the data on a logarithmic axis, where the minimum has to be
    // above zero.
    EXPECT_GT(page.axes[0].GetScale().min, 0);
}

TEST_F(AxisSettingsTest, LabelsPageAndTheRememberedPage)
{
    // Axis 1 starts with a label of its own, while axis 0 keeps the default; the two boxes are
    // then switched in opposite directions.
    page.usesDefault[1] = false;
    page.custom[1] = "speed";
    {
        AxisSettingsDialog d(page, 1);   // a double-click below the plot
        d.show();
        EXPECT_EQ(d.Tabs()->currentIndex(), 1);
        auto* labels = static_cast<AxisLabels*>(d.Page(1));
        EXPECT_TRUE(labels->DefaultBox(0)->isChecked());
        EXPECT_FALSE(labels->Edit(0)->isEnabled());
        EXPECT_EQ(labels->Edit(1)->text(), "speed");
        labels->DefaultBox(0)->click();    // unchecked: the default text, selected, to edit
        EXPECT_EQ(labels->Edit(0)->text(), "auto 0");
        EXPECT_EQ(labels->Edit(0)->selectedText(), "auto 0");
        labels->Edit(0)->setText("time (s)");
        labels->DefaultBox(1)->click();
        EXPECT_FALSE(d.Page(0)->WasShown());   // Scales never shown: it applies nothing
        d.accept();
    }
    EXPECT_EQ(page.custom[0], "time (s)");
    EXPECT_FALSE(page.usesDefault[0]);
    EXPECT_TRUE(page.usesDefault[1]);
    // The Axis Settings command opens on the page shown last.
    AxisSettingsDialog next(page, -1);
    next.show();
    // SetUp put the remembered page at 0, so landing on 1 shows that the first dialog recorded its
    // page and that -1 asks for it.
    EXPECT_EQ(next.Tabs()->currentIndex(), 1);
}

}  // namespace
