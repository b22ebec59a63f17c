// Sliders: steps and positions of the rows, releasing with and without Ctrl, "10x", the
// definitions dialog's defaults and refusals, and definitions read from a model state.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest/QTest>
#include <cmath>
#include <sstream>

#include "app/storage/tagstream.h"

#include "../dialogs/dialog_fixture.h"
#include "../dialogs/doc_fixture.h"
#include "ui/controls/odlistbox.h"
#include "platform/core/strings.h"
#include "ui/sliders/sliderbar.h"
#include "ui/sliders/sliderdialog.h"

namespace {

// The stored form of a definition typed into the dialog.
SliderDef Def(symbol* p, double lo, double hi, double inc, bool log)
{
    SliderDef d;
    d.param = p;
    d.logarithmic = log;
    // A logarithmic definition keeps natural logarithms of the magnitudes and the sign apart. -100
    // to -1 by 1.5 becomes negative = true, minimum 4.605, maximum 0 and a step of 0.405. Neither
    // end may be 0, which has no logarithm.
    if (log) {
        d.negative = lo < 0;
        d.minimum = std::log(std::fabs(lo));
        d.maximum = std::log(std::fabs(hi));
        d.step = std::log(inc);
    } else {
        d.minimum = lo;
        d.maximum = hi;
        d.step = inc;
    }
    // The step carries the direction. The caller gives a positive increment, and a falling range
    // gets it negated: 10 to 0 by 1 is stored with step -1. For -100 to -1 on a logarithmic scale
    // the stored ends also fall, from 4.605 to 0, so that step is negated too. SliderIsUsable()
    // refuses a step that points away from the maximum.
    if (d.minimum > d.maximum)
        d.step = -d.step;
    return d;
}

// Counts the runs that sliders ask for instead of letting them happen. The hook is a static member
// shared by all bars, so it is set for each test and taken out afterwards.
class SlidersTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        SliderBar::postRun = [this] { ++runs; };
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it must be cleared before the fixture is destroyed; a
        // later bar would otherwise call into a dead object.
        SliderBar::postRun = nullptr;
        DialogFixture::TearDown();
    }
    // Requests for a run since the test began; it starts at 0 because each test gets a new
    // fixture.
    int runs = 0;
};

TEST_F(SlidersTest, StepsAndEndsOfTheTrack)
{
    TestDoc t(kDecayModel);
    symbol* k = t.Param("k");
    // The step count is the range divided by the increment, cut to a whole number and kept within
    // 1 to 32767. 1 / 0.3 = 3.33 gives 3, 1 / 5 gives 1 instead of 0, and 1 / 1e-6 is capped.
    // Logarithmic rows divide logarithms: ln 10 / ln 1.1 = 24.2 gives 24, and ln 100 / ln 1.5 =
    // 11.4 gives 11.
    const struct {
        double lo, hi, inc;
        bool log;
        int steps;
        double left, right;
    } cases[] = {
        {0, 1, 0.3, false, 3, 0, 1},
        {0, 1, 5, false, 1, 0, 1},
        {0, 1, 1e-6, false, 32767, 0, 1},
        {10, 0, 1, false, 10, 10, 0},
        {10, 1, 1.1, true, 24, 10, 1},
        {-100, -1, 1.5, true, 11, -100, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.lo) + ".." + std::to_string(c.hi));
        t.doc.SetSliders({Def(k, c.lo, c.hi, c.inc, c.log)});
        ASSERT_EQ(t.doc.Sliders().size(), 1u);
        SliderBar bar(t.doc, nullptr);
        ASSERT_EQ(bar.RowCount(), 1);
        EXPECT_EQ(bar.Row(0).track->maximum(), c.steps);
        // The added 1e-12 is needed for ends at 0, where a purely relative tolerance would be 0.
        EXPECT_NEAR(bar.ValueAt(0, 0), c.left, 1e-9 * std::fabs(c.left) + 1e-12);
        EXPECT_NEAR(bar.ValueAt(0, c.steps), c.right, 1e-9 * std::fabs(c.right) + 1e-12);
    }
    // 0..1 by 0.3: three steps of a third.
    t.doc.SetSliders({Def(k, 0, 1, 0.3, false)});
    SliderBar bar(t.doc, nullptr);
    // The last position must hit the maximum exactly, so the range is shared evenly among the
    // whole steps, and the real step is 1/3, not the 0.3 asked for.
    EXPECT_NEAR(bar.ValueAt(0, 1), 1.0 / 3, 1e-15);
}

TEST_F(SlidersTest, LogarithmicRowsKeepTheirSignAndConstantRatios)
{
    TestDoc t(kDecayModel);
    t.doc.SetSliders({Def(t.Param("k"), -100, -1, 1.5, true), Def(t.Param("k"), 10, 1, 1.1, true)});
    SliderBar bar(t.doc, nullptr);
    const int n = bar.Row(0).track->maximum();
    // Eleven steps lead from -100 to -1, so the ratio is the eleventh root of 1/100, about 0.658.
    // It is positive because both values are negative.
    const double ratio = bar.ValueAt(0, 1) / bar.ValueAt(0, 0);
    for (int p = 0; p <= n; ++p) {
        EXPECT_LT(bar.ValueAt(0, p), 0);
        if (p > 0)
            EXPECT_NEAR(bar.ValueAt(0, p) / bar.ValueAt(0, p - 1), ratio, 1e-12);
    }
    // 10 down to 1: each step right is smaller.
    EXPECT_GT(bar.ValueAt(1, 0), bar.ValueAt(1, 1));
}

TEST_F(SlidersTest, PositionsStayOnTheTrack)
{
    TestDoc t(kDecayModel);
    symbol* k = t.Param("k");
    t.doc.SetSliders({Def(k, 0, 1, 0.1, false), Def(k, 1, 100, 2, true)});
    SliderBar bar(t.doc, nullptr);
    // 0 to 1 by 0.1 has ten steps, and a value beyond an end takes the nearest end.
    EXPECT_EQ(bar.PositionOf(0, 5), 10);
    EXPECT_EQ(bar.PositionOf(0, -5), 0);
    // NaN compares false with both ends, so limiting to the range would not by itself give it a
    // position.
    EXPECT_EQ(bar.PositionOf(0, NAN), 0);
    EXPECT_EQ(bar.PositionOf(1, 0), 0);   // no place for 0 on a logarithmic row
    EXPECT_EQ(bar.PositionOf(1, 1e300), bar.Row(1).track->maximum());
    // "10x" on a value without a place keeps the definition's range.
    k->param() = 0;
    bar.Row(1).tenX->setChecked(true);
    bar.OnTenX(1);
    // The refusal also releases the button, so its state agrees with the range still in force, 1
    // to 100.
    EXPECT_FALSE(bar.Row(1).tenX->isChecked());
    EXPECT_NEAR(bar.ValueAt(1, bar.Row(1).track->maximum()), 100, 1e-9);
}

TEST_F(SlidersTest, ReleaseWithCtrlSetsWithoutRunning)
{
    TestDoc t(kDecayModel);
    symbol* k = t.Param("k");
    t.doc.SetSliders({Def(k, 0, 10, 1, false)});
    SliderBar bar(t.doc, nullptr);
    // With 0 to 10 by 1 the position equals the value, so the thumb at 2 shows the model's own k.
    EXPECT_EQ(bar.Row(0).track->value(), 2);
    SliderEx* track = bar.Row(0).track;
    // Spin right arrow with Ctrl: one step right, the value set, no run.
    bar.Row(0).spin->Click(+1, Qt::ControlModifier);
    EXPECT_EQ(track->value(), 3);
    EXPECT_EQ(k->param(), 3.0);
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(t.doc.IsModified());
    // A key without Ctrl: the Run command follows once.
    track->setFocus();
    // keyClick sends press and release. The value is set and the run asked for once per keystroke,
    // not once for each of the two events.
    QTest::keyClick(track, Qt::Key_Right);
    EXPECT_EQ(k->param(), 4.0);
    EXPECT_EQ(runs, 1);
    // The spin's left arrow.
    bar.Row(0).spin->Click(-1, Qt::NoModifier);
    EXPECT_EQ(k->param(), 3.0);
    EXPECT_EQ(runs, 2);
    // A release that changes nothing sets nothing and runs nothing.
    bar.EndScroll(0, Qt::NoModifier);
    EXPECT_EQ(runs, 2);
    // Dragging the thumb shows values; the release sets the parameter.
    const QPoint thumb = track->rect().center();
    // Ctrl is held through the release, so the count of runs stays at 2 whatever the click does to
    // the value.
    QTest::mousePress(track, Qt::LeftButton, Qt::ControlModifier, thumb);
    QTest::mouseRelease(track, Qt::LeftButton, Qt::ControlModifier, thumb);
    EXPECT_EQ(runs, 2);
}

TEST_F(SlidersTest, TenXNarrowsAroundThePresentValueAndUncheckingRestores)
{
    TestDoc t(kDecayModel);
    symbol* k = t.Param("k");
    // k is set before the bar is built, so the row starts out at 6.
    k->param() = 6;
    t.doc.SetSliders({Def(k, 0, 10, 0.5, false)});
    SliderBar bar(t.doc, nullptr);
    const int n = bar.Row(0).track->maximum();
    bar.Row(0).tenX->setChecked(true);
    bar.OnTenX(0);
    // The range shrinks to a tenth of its width, 10 to 1, centred on the present value 6: from 5.5
    // to 6.5. The same 20 positions now cover it, so one step is worth 0.05 instead of 0.5, and
    // the thumb stands in the middle at 10.
    EXPECT_NEAR(bar.ValueAt(0, 0), 5.5, 1e-12);
    EXPECT_NEAR(bar.ValueAt(0, n), 6.5, 1e-12);
    EXPECT_EQ(bar.Row(0).track->value(), n / 2);
    bar.Row(0).tenX->setChecked(false);
    bar.OnTenX(0);
    // The definition itself was not changed by narrowing, so its full range can be brought back.
    EXPECT_NEAR(bar.ValueAt(0, n), 10, 1e-12);
}

TEST_F(SlidersTest, RowsFollowTheParameterAndTheRunningState)
{
    TestDoc t(kDecayModel);
    symbol* k = t.Param("k");
    t.doc.SetSliders({Def(k, 0, 10, 1, false)});
    SliderBar bar(t.doc, nullptr);
    // The document reports changes to its windows object, and these hooks pass them on to the bar
    // under test.
    t.windows->onParam = [&](symbol* s) { bar.OnParamChanged(s); };
    t.windows->onEnable = [&](bool on) { bar.EnableSliders(on); };
    // The change comes from outside the bar, and the thumb has to follow it.
    t.doc.SetParam(k, 7, false);
    EXPECT_EQ(bar.Row(0).track->value(), 7);
    t.doc.Windows()->EnableRunInput(false);
    EXPECT_FALSE(bar.Row(0).track->isEnabled());
    EXPECT_FALSE(bar.Row(0).tenX->isEnabled());
    t.doc.Windows()->EnableRunInput(true);
    EXPECT_TRUE(bar.Row(0).spin->isEnabled());
    // Both hooks refer to the local bar, which is destroyed before t. They are cleared so that
    // nothing in t can reach it afterwards.
    t.windows->onParam = nullptr;
    t.windows->onEnable = nullptr;
    EXPECT_EQ(bar.FitSize(), bar.size());
}

TEST(SliderDialogDefaults, ForPresentValues)
{
    const struct {
        double v;
        bool log;
        double lo, hi, inc;
    } cases[] = {
        {0, false, -1, 1, 0.1},  {5, false, 0, 10, 0.1},    {-3, false, 0, -6, 0.1},
        {250, false, 0, 500, 10}, {0, true, 0.1, 10, 1.1},  {5, true, 0.5, 50, 1.1},
        {-3, true, -0.3, -30, 1.1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v);
        SliderDialog::SItem s(nullptr, 0);
        // The scale must be chosen before SetDefaults(), which picks its rule by it.
        s.logarithmic = c.log;
        SliderDialog::SetDefaults(s, c.v);
        EXPECT_DOUBLE_EQ(s.minimum, c.lo);
        EXPECT_DOUBLE_EQ(s.maximum, c.hi);
        EXPECT_DOUBLE_EQ(s.increment, c.inc);
    }
}

TEST_F(SlidersTest, DialogRefusalsOnTheirFields)
{
    TestDoc t(kDecayModel);
    const struct {
        bool log;
        const char *lo, *hi, *inc;
        unsigned message;  // 0: accepted
        int field;
    } cases[] = {
        {false, "1", "1", "0.1", 265, 1024},  {false, "0", "1", "0", 266, 1026},
        {false, "0", "1", "-1", 266, 1026},   {true, "-1", "10", "1.1", 327, 1024},
        {true, "0", "10", "1.1", 327, 1024},  {true, "5", "5", "1.1", 327, 1024},
        {true, "1", "10", "1", 328, 1026},    {true, "10", "1", "1.1", 0, 0},
        {true, "-100", "-1", "2", 0, 0},      {false, "10", "0", "1", 0, 0},
        {false, "1 2", "3", "1", 269, 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lo) + " " + c.hi + " " + c.inc);
        messages.clear();
        // An accepted case leaves a slider on k, and a parameter that has one cannot be added
        // again, so each case starts with none.
        t.doc.SetSliders({});
        SliderDialog d(t.doc, 0);
        d.show();
        ODListBox* params = Child<ODListBox>(&d, 1027);
        for (int i = 0; i < params->GetCount(); ++i)
            if (params->GetItem(i)->Text() == "k")
                params->SetCurSel(i);
        // The handlers are called in the order a user would cause them: choose the parameter, add
        // it, pick the scale.
        d.SelectParameter(params->GetCurSel());
        d.OnAdd();
        if (c.log)
            d.OnMode(true);
        // The texts are entered last, so they replace the defaults that adding the slider or
        // changing the scale may have put there.
        Child<QLineEdit>(&d, 1024)->setText(c.lo);
        Child<QLineEdit>(&d, 1025)->setText(c.hi);
        Child<QLineEdit>(&d, 1026)->setText(c.inc);
        d.accept();
        if (c.message) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0], LoadAppString(c.message));
            QLineEdit* field = Child<QLineEdit>(&d, c.field);
            // focusWidget() names the dialog's focus child even when the window is not the active
            // one, so the check does not depend on the desktop.
            EXPECT_EQ(d.focusWidget(), field);
            // The whole text is selected, so the user's next typing replaces the refused entry.
            EXPECT_EQ(field->selectedText(), field->text());
            // OnAdd() only changed the dialog's list; a refused accept must leave the document
            // without sliders.
            EXPECT_TRUE(t.doc.Sliders().empty());
        } else {
            EXPECT_TRUE(messages.empty());
            ASSERT_EQ(t.doc.Sliders().size(), 1u);
            EXPECT_TRUE(SliderIsUsable(t.doc.Sliders()[0]));
        }
    }
}

TEST_F(SlidersTest, DialogShowsStoredDefinitionsBackAsTyped)
{
    TestDoc t(kDecayModel);
    // Stored as 4.605, 0 and -0.693 with the negative flag. The dialog has to undo the logarithm,
    // the split sign and the negated step to show what was typed.
    t.doc.SetSliders({Def(t.Param("k"), -100, -1, 2, true)});
    SliderDialog d(t.doc, 0);
    EXPECT_TRUE(Child<QRadioButton>(&d, 1125)->isChecked());
    EXPECT_EQ(Child<QLineEdit>(&d, 1024)->text(), "-100");
    EXPECT_EQ(Child<QLineEdit>(&d, 1025)->text(), "-1");
    EXPECT_EQ(Child<QLineEdit>(&d, 1026)->text(), "2");
    // Its parameter is taken: Add stays off for it.
    ODListBox* params = Child<ODListBox>(&d, 1027);
    for (int i = 0; i < params->GetCount(); ++i)
        if (params->GetItem(i)->Text() == "k")
            EXPECT_FALSE(params->GetItem(i)->enabled);
    d.OnRemove();
    EXPECT_EQ(Child<ODListBox>(&d, 1028)->GetCount(), 0);
    d.accept();
    // The document's list is checked after accept(), which writes the dialog's now empty list
    // back.
    EXPECT_TRUE(t.doc.Sliders().empty());
}

// Remove is there only for a chosen slider.
TEST_F(SlidersTest, RemoveWaitsForASlider)
{
    TestDoc t(kDecayModel);
    t.doc.SetSliders({});
    SliderDialog d(t.doc, 0);
    QPushButton* remove = Child<QPushButton>(&d, 1003);
    EXPECT_FALSE(remove->isEnabled());
    ODListBox* params = Child<ODListBox>(&d, 1027);
    params->SetCurSel(0);
    d.SelectParameter(0);
    d.OnAdd();
    // The added slider becomes the chosen one, so Remove can act on it without another click.
    EXPECT_TRUE(remove->isEnabled());
    d.OnRemove();
    EXPECT_FALSE(remove->isEnabled());
}

TEST(SliderDefinitions, UnusableOnesAreDropped)
{
    TestDoc t(kDecayModel);
    symbol* k = t.Param("k");
    // Refused in turn: a zero step, a NaN step, equal ends, an infinite end, a step against the
    // direction, and a NaN end. In the last one both ends are finite, but their distance of
    // 3.4e308 exceeds the largest double and becomes infinite.
    const SliderDef bad[] = {
        {k, 0, 1, 0, false, false},   {k, 0, 1, NAN, false, false}, {k, 1, 1, 0.1, false, false},
        {k, 0, INFINITY, 1, false, false}, {k, 0, 1, -0.1, false, false}, {k, NAN, 1, 0.1, true, false},
        {k, -1.7e308, 1.7e308, 1, false, false},
    };
    for (const SliderDef& d : bad)
        EXPECT_FALSE(SliderIsUsable(d));
    // A falling range is usable when its step is negative as well.
    EXPECT_TRUE(SliderIsUsable({k, 1, 0, -0.1, false, false}));
    // A stored state with every bad definition and one good one: only the good one is read.
    std::vector<SliderDef> defs(std::begin(bad), std::end(bad));
    defs.push_back({k, 0, 2, 0.5, false, false});
    std::ostringstream out;
    out.put(0x40);
    {
        // The writers are nested, root, list, entry, and each is finished before the one that
        // holds it. The block ends them all before out.str() is read.
        TagWriter root(out);
        TagWriter list(root, 16);
        for (size_t i = 0; i < defs.size(); ++i) {
            TagWriter e(list, static_cast<int>(i));
            // The parameter is stored by name, because a symbol pointer has no meaning outside the
            // running model. Reading looks the name up again.
            e.writeString(0, "k");
            e.writeDouble(1, defs[i].minimum);
            e.writeDouble(2, defs[i].maximum);
            e.writeDouble(3, defs[i].step);
            e.writeBool(4, defs[i].logarithmic);
            e.finish();
        }
        list.finish();
        root.finish();
    }
    // Emptied first, so that a slider found afterwards can only come from the state read.
    t.doc.SetSliders({});
    ReadModelState(out.str(), t.doc);
    ASSERT_EQ(t.doc.Sliders().size(), 1u);
    // No bad definition has the maximum 2, so this value identifies the good one.
    EXPECT_EQ(t.doc.Sliders()[0].maximum, 2.0);
    SliderBar bar(t.doc, nullptr);
    // The range of 2 divided by the step 0.5 gives four steps.
    EXPECT_EQ(bar.Row(0).track->maximum(), 4);
    // Carried over a recompile.
    t.doc.LoadEquations(PlainText(t.doc.EditorEquations().text + "z = 1\r\n"));
    ASSERT_TRUE(t.doc.CompileModel(false));
    ASSERT_EQ(t.doc.Sliders().size(), 1u);
    // The symbol is looked up anew, not compared with the earlier k, because the slider has to
    // point into the model as compiled now.
    EXPECT_EQ(t.doc.Sliders()[0].param, t.Param("k"));
}

}  // namespace
