// The graph page's stored state: modes, scales and stacks, boxes, and the checks on stored scales.
#include <cmath>
#include <limits>
#include <sstream>

#include "app/storage/tagstream.h"
#include "graphwin_fixture.h"
#include "ui/resource.h"
#include "app/storage/modelstate.h"

using namespace graphwin_test;

namespace {

std::string WriteWindowBytes(COutputFrame* frame)
{
    std::ostringstream out;
    TagWriter w(out);
    frame->Window().SaveRecord(w, 3, false);
    w.finish();
    return out.str();
}

void ReadWindowBytes(const std::string& bytes, COutputFrame* frame)
{
    std::istringstream in(bytes);
    TagReader root(in);
    frame->Window().LoadRecord(TagReader(root, 3));
}

const char* const Decay = "METHOD RK4\nSTOPTIME = 10\nDT = 0.02\nx' = -x\nINIT x = 1\ny = 1 - x\n";
const char* const Scope = "METHOD RK4\nSTOPTIME = 10\nDT = 0.02\nx' = -x\nINIT x = 1\ntrigger = 0\n";

std::string Save(COutputView& v)
{
    std::ostringstream out;
    TagWriter w(out);
    v.SaveState(w, 5);
    w.finish();
    return out.str();
}

void Load(COutputView& v, const std::string& bytes, RecordDocument& doc)
{
    std::istringstream in(bytes);
    TagReader r(in);
    v.LoadState(r, 5, doc);
}

// A page record made by fill.
template <class F>
std::string Record(F fill)
{
    std::ostringstream out;
    TagWriter w(out);
    TagWriter p(w, 5);
    fill(p);
    p.finish();
    w.finish();
    return out.str();
}

bool HasItem(const std::string& bytes, int item)
{
    std::istringstream in(bytes);
    TagReader r(in);
    return TagReader(r, 5).find(item, TAG_RECORD);
}

AxisScale Scale(COutputView& v, int axis) { return v.GetPlot().Axis(axis).GetScale(); }

}

TEST_F(GraphWinTest, ZoomedFftRecordComesBackAndFftOffRestoresTheNormalScales)
{
    GraphDoc* d = Doc(Decay);
    COutputView& a = d->NewWindow()->CurrentPage()->Page();
    a.GetPlot().Axis(0).SetScale(AxisScale{10, 0, 10});
    a.SetFft(true);
    a.PushScales();
    a.GetPlot().Axis(0).SetScale(AxisScale{4, 0, 4});
    const std::string bytes = Save(a);
    EXPECT_TRUE(a.Fft());
    EXPECT_EQ(Scale(a, 0).max, 4);   // writing leaves the page as it was
    EXPECT_EQ(Save(a), bytes);

    COutputView& b = d->NewWindow()->CurrentPage()->Page();
    Load(b, bytes, *d);
    EXPECT_TRUE(b.Fft());
    EXPECT_FALSE(b.GetPlot().Axis(0).automatic);
    EXPECT_EQ(Scale(b, 0).divisions, 4);
    EXPECT_EQ(Scale(b, 0).max, 4);
    EXPECT_EQ(b.Stack(COutputView::FftMode).size(), a.Stack(COutputView::FftMode).size());
    b.SetFft(false);
    EXPECT_EQ(Scale(b, 0).divisions, 10);
    EXPECT_EQ(Scale(b, 0).max, 10);
}

TEST_F(GraphWinTest, PageRecordDefaults)
{
    GraphDoc* d = Doc(Decay);
    COutputView& v = d->NewWindow()->CurrentPage()->Page();
    // Never-used stacks are not written.
    const std::string fresh = Save(v);
    for (int item : {36, 37, 38})
        EXPECT_FALSE(HasItem(fresh, item)) << item;
    v.GetPlot().Axis(0).SetScale(AxisScale{10, 0, 10});
    EXPECT_TRUE(HasItem(Save(v), 36));
    EXPECT_FALSE(HasItem(Save(v), 37));

    // No box items: both boxes at the top-left corner; no style items: points and grid off,
    // colours, dashes and lines as they were.
    v.GetLegend().centreX = 0.3f;
    v.GetParams().centreY = 0.5f;
    v.ToggleStyle(PS_Points);
    const int kept = v.GetPlot().style & (PS_Colours | PS_Dashes | PS_Lines);
    Load(v, Record([](TagWriter& p) { p.writeBool(24, false); }), *d);
    EXPECT_EQ(v.GetLegend().centreX, 0.0f);
    EXPECT_EQ(v.GetLegend().centreY, 0.0f);
    EXPECT_EQ(v.GetParams().centreX, 0.0f);
    EXPECT_EQ(v.GetParams().centreY, 0.0f);
    EXPECT_EQ(v.GetPlot().style & (PS_Points | PS_Grid), 0);
    EXPECT_EQ(v.GetPlot().style & (PS_Colours | PS_Dashes | PS_Lines), kept);
}

TEST_F(GraphWinTest, OscilloscopeModeNeedsATriggerSymbol)
{
    const std::string on = Record([](TagWriter& p) { p.writeBool(30, true); });
    struct Case {
        const char* model;
        bool scope;
    } cases[] = {{Decay, false}, {Scope, true}};
    for (const Case& c : cases) {
        GraphDoc* d = Doc(c.model);
        COutputView& v = d->NewWindow()->CurrentPage()->Page();
        Load(v, on, *d);
        EXPECT_EQ(v.Scope(), c.scope) << c.model;
    }
}

TEST_F(GraphWinTest, StoredScalesAndBoxesAreChecked)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        int divisions;
        double min, max;
        bool log;
        bool applied;
    } cases[] = {
        {"sound", 10, 0, 10, false, true},
        {"100 divisions", 100, 0, 10, false, true},
        {"too many divisions", 268435455, 0, 1, false, false},
        {"101 divisions", 101, 0, 1, false, false},
        {"min = max", 5, 3, 3, false, false},
        {"min > max", 5, 4, 3, false, false},
        {"not finite", 5, nan, 3, false, false},
        {"infinite", 5, 0, inf, false, false},
        {"log from 0", 2, 0, 100, true, false},
        {"log below 0", 2, -1, 100, true, false},
        {"log", 2, 1, 100, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GraphDoc* d = Doc(Decay);
        // The old axis records (x; log flag from the page).
        {
            COutputView& v = d->NewWindow()->CurrentPage()->Page();
            v.GetPlot().Axis(0).logarithmic = c.log;
            Load(v, Record([&](TagWriter& p) {
                     TagWriter a(p, 11);
                     a.writeInt(0, c.divisions);
                     a.writeDouble(1, c.min);
                     a.writeDouble(2, c.max);
                     a.finish();
                 }),
                 *d);
            EXPECT_EQ(!v.GetPlot().Axis(0).automatic, c.applied);
        }
        // A zoom-stack entry of the left y axis.
        {
            COutputView& v = d->NewWindow()->CurrentPage()->Page();
            Load(v, Record([&](TagWriter& p) {
                     TagWriter s(p, 36);
                     TagWriter e(s, 0);
                     e.writeDouble(3, c.min);
                     e.writeDouble(4, c.max);
                     e.writeInt(5, c.divisions);
                     e.writeBool(10, c.log);
                     e.finish();
                     s.finish();
                 }),
                 *d);
            EXPECT_EQ(!v.GetPlot().Axis(1).automatic, c.applied);
            if (c.applied) {
                EXPECT_EQ(Scale(v, 1).divisions, c.divisions);
            }
        }
    }
    // Box centres as a drag clamps them.
    GraphDoc* d = Doc(Decay);
    COutputView& v = d->NewWindow()->CurrentPage()->Page();
    Load(v, Record([](TagWriter& p) {
             p.writeFloat(20, 2.5f);
             p.writeFloat(21, std::numeric_limits<float>::quiet_NaN());
             p.writeFloat(22, -1.0f);
             p.writeFloat(23, 0.25f);
         }),
         *d);
    EXPECT_EQ(v.GetLegend().centreX, 1.0f);
    EXPECT_EQ(v.GetLegend().centreY, 0.0f);
    EXPECT_EQ(v.GetParams().centreX, 0.0f);
    EXPECT_EQ(v.GetParams().centreY, 0.25f);
}

TEST_F(GraphWinTest, TwoPageWindowIsWrittenReadAndWrittenAgainByteForByte)
{
    GraphDoc* d = Doc(Decay);
    ASSERT_TRUE(d->StartSingleRun());
    Settle();
    COutputFrame* a = d->Window(0);
    a->Tab()->OnCommand(ID_NEW_PAGE);
    COutputView& second = a->Tab()->GetPage(1)->Page();
    a->Tab()->OnCommand(ID_FFT);
    a->Tab()->OnCommand(ID_READOUT);
    a->Tab()->OnCommand(ID_GRID);
    second.GetPlot().Axis(0).SetScale(AxisScale{4, 0, 4});
    second.readoutX = 1.5f;
    second.SetAxisLabel(1, "amount");
    std::vector<YVarID> ys = second.YVariables();
    ys[0].shown = false;
    ys[1].right = true;
    second.SetYVariables(ys);
    a->Tab()->SelectPage(0);
    a->Window().SetOverlay(true);
    const std::string first = WriteWindowBytes(a);

    COutputFrame* b = d->NewWindow();
    ReadWindowBytes(first, b);
    EXPECT_EQ(b->Tab()->PageCount(), 2);
    EXPECT_TRUE(b->Window().Overlay());
    EXPECT_TRUE(b->Tab()->GetPage(1)->Page().Fft());
    EXPECT_EQ(b->Tab()->GetPage(1)->Page().DefaultAxisLabel(1, false), "amount");
    EXPECT_EQ(WriteWindowBytes(b), first);
}
