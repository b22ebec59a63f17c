// Measuring and drawing a reaction's box: margins and indent by dpi, the header and the lines
// the display flags choose, fonts and weights, the fill, and the extent that matches.
#include <memory>
#include <stdexcept>

#include "app/core/fontspec.h"
#include "platform/core/muldiv.h"
#include "platform/draw/draw_qt.h"
#include "platform/draw/draw_record.h"
#include "quorlin/reactiondraw.h"
#include "server_fixture.h"

using namespace qtest;

namespace {

// Records the drawing and measures every text as charWidth pixels a character (or width
// when set) by height.
class FixedMetrics : public RecordingDrawContext {
public:
    using RecordingDrawContext::RecordingDrawContext;
    // Set width to give every text the same extent whatever its length; leave it 0 to make the
    // extent follow the character count, so "K1f = 0.125" with 11 characters is 88 wide. The font
    // in use has no influence, which keeps the expected numbers independent of installed fonts.
    DrawSize GetTextExtent(const std::string& text) override
    {
        return DrawSize{width ? width : charWidth * static_cast<int>(text.size()), height};
    }
    // Zero means no substitution and the asked colour comes back unchanged, so black cannot be
    // chosen as the substitute.
    Colour NearestColour(Colour c) const override { return nearest ? nearest : c; }

    int width = 0;
    int charWidth = 8;
    int height = 16;
    Colour nearest = 0;
};

// One drawn text reduced to what the tests compare: position, string and weight. Equality and the
// stream operator let EXPECT_EQ compare whole vectors and print readable differences.
struct Text {
    int x, y;
    std::string text;
    int weight;
    bool operator==(const Text& o) const { return x == o.x && y == o.y && text == o.text && weight == o.weight; }
};
std::ostream& operator<<(std::ostream& os, const Text& t)
{
    return os << "(" << t.x << "," << t.y << " '" << t.text << "' " << t.weight << ")";
}

// Relies on TextOut recording x and y as its first two arguments; the clip rectangle that follows
// them is checked separately where it matters. The order is the order of drawing.
std::vector<Text> Texts(const RecordingDrawContext& dc)
{
    std::vector<Text> out;
    for (const DrawCall& c : dc.Calls(DrawOp::TextOut))
        out.push_back(Text{c.args[0], c.args[1], c.text, c.font.weight});
    return out;
}

// The strings alone, for tests that care which lines appear and in what order but not where.
std::vector<std::string> Lines(const RecordingDrawContext& dc)
{
    std::vector<std::string> out;
    for (const DrawCall& c : dc.Calls(DrawOp::TextOut))
        out.push_back(c.text);
    return out;
}

// Passing an extent and no bounds makes DrawReaction measure instead of draw. The size starts at
// -1 by -1 so that a call which leaves it unwritten cannot pass for an empty result.
SIZEL Measure(const quorlin::rxn& r, QuorlinCallback* cb, DrawContext& dc)
{
    SIZEL s{-1, -1};
    DrawReaction(r, cb, dc, &s, nullptr);
    return s;
}

// A generator whose equations fail.
class FailingGenerator : public quorlin::generator {
public:
    void add(const quorlin::rxn&) override {}
    bool has(int) const override { return true; }
    const quorlin::rxn& get(int) const override { throw quorlin::rxn_error(1, "not found"); }
    void remove(int) override {}
    int nextNumber() const override { return 1; }
    std::vector<std::string> substances() const override { return {}; }
    float getInitial(const std::string& name) const override { throw quorlin::sub_not_found(name); }
    void setInitial(const std::string&, float) override {}
    // The call that fails in the test. getDiffEqns succeeds, so the error text seen in the box can
    // only come from here.
    std::string getInitEqns(int, const char*) const override { throw quorlin::sub_not_found("X"); }
    std::string getDiffEqns(int, const char*) const override { return "d/dt(X) = 0\n"; }
};

// At 96 dpi the margin of 2 turns this into the text rectangle 12, 22, 408, 218. The non-zero
// origin shows that positions are offset from the bounds and not from the context's origin.
const RECTL kBounds{10, 20, 410, 220};

}  // namespace

TEST(ReactionDraw, WithoutACallbackTheHeaderThenKfAndKr)
{
    FixedMetrics dc;
    // A font of the caller's own is selected first, so that the last check can tell a restored
    // font from a default one.
    DrawFont before;
    before.face = "Arial";
    dc.SetFont(before);
    DrawReaction(Rxn(1, "A", "2B", 1.5f, 0), nullptr, dc, nullptr, &kBounds);
    const std::vector<Text> want = {{12, 22, "1: A <--> 2B", 700}, {60, 38, "K1f = 1.5", 400}, {60, 54, "K1r = 0", 400}};
    EXPECT_EQ(Texts(dc), want);
    for (const DrawCall& c : dc.Calls(DrawOp::TextOut)) {
        // Arguments 2 to 5 are the clip rectangle: the bounds inset by the margin, and the same
        // for the indented lines as for the header.
        EXPECT_EQ(std::vector<int>(c.args.begin() + 2, c.args.end()), (std::vector<int>{12, 22, 408, 218}))
            << "clipped to the text rectangle";
        EXPECT_EQ(c.font.face, "Courier");
        EXPECT_EQ(c.font.height, -13) << "200 twips at 96 dpi";
        EXPECT_EQ(c.font.pitchAndFamily, 0x31) << "fixed pitch, modern";
        EXPECT_EQ(c.font.charSet, 0);
        EXPECT_FALSE(c.font.italic);
        EXPECT_FALSE(c.font.underline);
    }
    EXPECT_EQ(dc.State().font, before) << "the caller's font comes back";
}

TEST(ReactionDraw, TheFillCoversExactlyTheTextRectangleInTheContextsNearestColour)
{
    FixedMetrics dc;
    // The substitute differs from the routine's own grey of 208, so a fill that skipped
    // NearestColour would show up in the recorded arguments.
    dc.nearest = MakeColour(192, 192, 192);
    DrawReaction(Rxn(1, "A", "B"), nullptr, dc, nullptr, &kBounds);
    const std::vector<DrawCall> fills = dc.Calls(DrawOp::FillRect);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].args, (std::vector<int>{12, 22, 408, 218, int(MakeColour(192, 192, 192))}));
    EXPECT_EQ(dc.Calls().front().op, DrawOp::FillRect) << "the box first, the text on it";
    // Nothing else is painted: no pen, brush, colour or mode is touched.
    for (const DrawCall& c : dc.Calls())
        EXPECT_TRUE(c.op == DrawOp::FillRect || c.op == DrawOp::SetFont || c.op == DrawOp::TextOut)
            << c.ToString();
    FixedMetrics plain;
    DrawReaction(Rxn(1, "A", "B"), nullptr, plain, nullptr, &kBounds);
    EXPECT_EQ(plain.Calls(DrawOp::FillRect)[0].args[4], int(MakeColour(208, 208, 208)));
}

TEST(ReactionDraw, DisplayFlagsZeroShowTheHeaderAloneAndTheExtentIsItsSizeWithMargins)
{
    FixedMetrics dc;
    // A fixed width takes the header's length out of the sum: 100 + 2 * 2 margins is 104 pixels,
    // and 16 + 2 * 2 is 20.
    dc.width = 100;
    dc.height = 16;
    Host host;
    host.flags = 0;
    const SIZEL s = Measure(Rxn(1, "A", "B"), &host, dc);
    EXPECT_EQ(s.cx, MulDiv(104, 2540, 96));
    EXPECT_EQ(s.cy, MulDiv(20, 2540, 96));
    // The same values written out, in hundredths of a millimetre with 2540 to the inch: 104 * 2540
    // / 96 = 2751.67 rounds to 2752, and 20 * 2540 / 96 = 529.17 rounds to 529. They would catch a
    // mistake shared by MulDiv and the routine.
    EXPECT_EQ(s.cx, 2752);
    EXPECT_EQ(s.cy, 529);
    EXPECT_TRUE(dc.Calls(DrawOp::TextOut).empty()) << "measuring draws nothing";
    EXPECT_TRUE(dc.Calls(DrawOp::FillRect).empty());
    DrawReaction(Rxn(1, "A", "B"), &host, dc, nullptr, &kBounds);
    EXPECT_EQ(Lines(dc), std::vector<std::string>{"1: A <--> B"});
}

// B occurs in both reactions, so its INIT and d/dt lines belong to reaction 1, the lower number,
// and reaction 2 shows only C. The equation for B still names both rates, since it is built from
// the whole generator.
TEST(ReactionDraw, EachFlagAddsItsLinesAndInitAndOdeGoWithTheLowestReaction)
{
    std::unique_ptr<quorlin::generator> g(quorlin::generator::create());
    const quorlin::rxn r1 = Rxn(1, "A", "B"), r2 = Rxn(2, "B", "C");
    g->add(r1);
    g->add(r2);
    Host host;
    host.generator = g.get();
    struct Row {
        int flags;
        const quorlin::rxn* r;
        std::vector<std::string> lines;
    };
    // The flags are bits: 1 the rate equation, 2 the two constants, 4 the INIT lines, 8 the d/dt
    // lines. With 15 the groups follow one another in that order.
    const Row rows[] = {
        {1, &r1, {"1: A <--> B", "RXN1 = K1f*A - K1r*B"}},
        {2, &r1, {"1: A <--> B", "K1f = 1", "K1r = 0"}},
        {4, &r1, {"1: A <--> B", "INIT A = 0", "INIT B = 0"}},
        {8, &r1, {"1: A <--> B", "d/dt(A) = -RXN1", "d/dt(B) = +RXN1-RXN2"}},
        {15, &r1,
         {"1: A <--> B", "RXN1 = K1f*A - K1r*B", "K1f = 1", "K1r = 0", "INIT A = 0", "INIT B = 0", "d/dt(A) = -RXN1",
          "d/dt(B) = +RXN1-RXN2"}},
        {15, &r2, {"2: B <--> C", "RXN2 = K2f*B - K2r*C", "K2f = 1", "K2r = 0", "INIT C = 0", "d/dt(C) = +RXN2"}},
    };
    for (const Row& row : rows) {
        FixedMetrics dc;
        host.flags = row.flags;
        DrawReaction(*row.r, &host, dc, nullptr, &kBounds);
        EXPECT_EQ(Lines(dc), row.lines) << "flags " << row.flags << ", reaction " << row.r->number;
        // Each line one height below the last, the body indented.
        const std::vector<Text> t = Texts(dc);
        // Index 0 is the header, flush with the margin. Later lines step down by the text height,
        // so the third line is at 22 + 16 * 2 = 54.
        for (size_t i = 0; i < t.size(); ++i) {
            EXPECT_EQ(t[i].y, 22 + 16 * int(i));
            EXPECT_EQ(t[i].x, i ? 60 : 12);
        }
    }

    // Without a generator the INIT and d/dt lines are left out.
    host.generator = nullptr;
    // The bits for INIT and d/dt stay set here, so it is the missing generator and not the flags
    // that removes those lines.
    host.flags = 15;
    FixedMetrics dc;
    DrawReaction(r1, &host, dc, nullptr, &kBounds);
    EXPECT_EQ(Lines(dc), (std::vector<std::string>{"1: A <--> B", "RXN1 = K1f*A - K1r*B", "K1f = 1", "K1r = 0"}));
}

TEST(ReactionDraw, TheExtentIsTheWidestLineWithItsIndentAndAllLinesHigh)
{
    FixedMetrics dc;   // 8 pixels a character, 16 high
    // "1: A <--> B" is 11 characters (88); "K1f = 0.125" 11 + the indent of 48 is the widest.
    const SIZEL s = Measure(Rxn(1, "A", "B", 0.125f, 2), nullptr, dc);
    // The indent counts towards the width of a body line: 88 + 48 + 4 = 140 pixels beats the
    // header's 88 + 4. Leaving it out would cut the widest line off.
    EXPECT_EQ(s.cx, MulDiv(88 + 48 + 4, 2540, 96));
    EXPECT_EQ(s.cy, MulDiv(3 * 16 + 4, 2540, 96));
    // A header longer than every indented line sets the width alone.
    const SIZEL wide = Measure(Rxn(12345, "2Alpha+Beta", "Gamma", 1, 0), nullptr, dc);
    // The header has 29 characters, 232 pixels, while "K12345f = 1" needs only 88 + 48 = 136. The
    // indent must not be added to the header.
    EXPECT_EQ(wide.cx, MulDiv(8 * int(std::string("12345: 2Alpha+Beta <--> Gamma").size()) + 4, 2540, 96));
}

TEST(ReactionDraw, MarginsAndIndentFollowTheContextsDpi)
{
    struct Row {
        int dpiX, dpiY;
        int indent, mx, my, fontHeight;
    };
    // Expected values follow the resolution: the indent is half an inch, the margin dpi / 48
    // rounded half up (72 gives 1.5 and so 2, 600 gives 12.5 and so 13), and the font 200 twips.
    // The 96 by 192 row tells the axes apart: indent and side margin use the horizontal dpi, top
    // margin and font height the vertical.
    const Row rows[] = {
        {96, 96, 48, 2, 2, -13}, {120, 120, 60, 3, 3, -17}, {144, 144, 72, 3, 3, -20},
        {72, 72, 36, 2, 2, -10}, {96, 192, 48, 2, 4, -27}, {600, 600, 300, 13, 13, -83},
    };
    for (const Row& row : rows) {
        FixedMetrics dc(row.dpiX, row.dpiY);
        const RECTL b{0, 0, 1000, 1000};
        DrawReaction(Rxn(1, "A", "B"), nullptr, dc, nullptr, &b);
        const std::vector<Text> t = Texts(dc);
        ASSERT_EQ(t.size(), 3u);
        EXPECT_EQ(t[0].x, row.mx) << row.dpiX;
        EXPECT_EQ(t[0].y, row.my) << row.dpiY;
        EXPECT_EQ(t[1].x, row.mx + row.indent) << row.dpiX;
        EXPECT_EQ(dc.Calls(DrawOp::FillRect)[0].args,
                  (std::vector<int>{row.mx, row.my, 1000 - row.mx, 1000 - row.my, int(MakeColour(208, 208, 208))}));
        EXPECT_EQ(dc.Calls(DrawOp::TextOut)[0].font.height, row.fontHeight) << row.dpiY;
        const SIZEL s = Measure(Rxn(1, "A", "B"), nullptr, dc);
        // The text height stays 16 whatever the font, so only the margins and the conversion vary:
        // at 600 dpi it is 48 + 26 = 74 pixels.
        EXPECT_EQ(s.cy, MulDiv(3 * 16 + 2 * row.my, 2540, row.dpiY)) << row.dpiY;
    }
}

TEST(ReactionDraw, TheHostsFontReplacesCourierAndBoldMakesTheHeaderHeavier)
{
    FontSpec f;
    // This name has 38 characters; the font selected keeps the first 31, "An Unusually Long
    // Typewriter Fa".
    f.face = "An Unusually Long Typewriter Face Name";
    f.height = 240;
    f.italic = true;
    f.underline = true;
    f.colour = 0xFF;
    f.charSet = 77;
    f.pitchAndFamily = 0x22;
    Host host;
    host.font = &f;
    host.flags = 2;
    for (bool bold : {false, true}) {
        f.bold = bold;
        FixedMetrics dc;
        DrawReaction(Rxn(1, "A", "B"), &host, dc, nullptr, &kBounds);
        const std::vector<DrawCall> t = dc.Calls(DrawOp::TextOut);
        ASSERT_EQ(t.size(), 3u);
        // Bold adds 300 to both weights, so the header stays heavier than the body. The height
        // below is 240 twips at 96 dpi: 240 * 96 / 1440 = 16, negative as in the Courier case.
        EXPECT_EQ(t[0].font.weight, bold ? 1000 : 700);
        EXPECT_EQ(t[1].font.weight, bold ? 700 : 400);
        for (const DrawCall& c : t) {
            EXPECT_EQ(c.font.face, f.face.substr(0, 31));
            EXPECT_EQ(c.font.height, -16);
            EXPECT_TRUE(c.font.italic);
            EXPECT_FALSE(c.font.underline) << "the host's underline is not used";
            EXPECT_EQ(c.font.charSet, 77);
            EXPECT_EQ(c.font.pitchAndFamily, 0x22);
        }
    }
    f.face.clear();
    FixedMetrics dc;
    DrawReaction(Rxn(1, "A", "B"), &host, dc, nullptr, &kBounds);
    EXPECT_EQ(dc.Calls(DrawOp::TextOut)[0].font.face, "") << "an empty face stays empty";
}

TEST(ReactionDraw, AGeneratorErrorBecomesTheBody)
{
    FailingGenerator g;
    Host host;
    host.generator = &g;
    // Bit 1 asks for the rate equation, which needs no failing call, yet the box shows only the
    // error: the message replaces the whole body and is not appended to it.
    host.flags = 1 | 4 | 8;
    FixedMetrics dc;
    DrawReaction(Rxn(1, "A", "B"), &host, dc, nullptr, &kBounds);
    const std::vector<Text> want = {{12, 22, "1: A <--> B", 700}, {60, 38, "Substance \"X\" not found", 400}};
    EXPECT_EQ(Texts(dc), want);
    const SIZEL s = Measure(Rxn(1, "A", "B"), &host, dc);
    // Measuring takes the same path through the error, giving two lines and the margins, 36
    // pixels, so the extent still fits what is drawn.
    EXPECT_EQ(s.cy, MulDiv(2 * 16 + 4, 2540, 96));
}

// The built server measures at the screen's dpi of the platform library it shares with the
// program, and draws what the routine draws.
class ServerDrawTest : public ServerTest {
protected:
    void TearDown() override
    {
        // The screen dpi is static state and would carry over into later tests, so it is put back
        // before the fixture's own teardown.
        InfoDrawContext::SetScreenDpi(0, 0);
        ServerTest::TearDown();
    }
};

TEST_F(ServerDrawTest, GetExtentMeasuresOnTheDisplayAndDrawPaintsTheSameBox)
{
    std::unique_ptr<quorlin::generator> g(quorlin::generator::create());
    const quorlin::rxn r = Rxn(2, "2A+B", "C", 0.5f, 0.1f);
    g->add(r);
    Host host;
    host.generator = g.get();
    for (int dpi : {96, 120}) {
        // Set before the object exists and before GetExtent, which gets no context from the caller
        // and so has to take its resolution from here.
        InfoDrawContext::SetScreenDpi(dpi, dpi);
        ComPtr<IReactionObject> object = NewObject(r);
        ComPtr<IOleObject> ole = As<IOleObject>(object.get(), IID_IOleObject);
        for (QuorlinCallback* cb : {static_cast<QuorlinCallback*>(nullptr), static_cast<QuorlinCallback*>(&host)}) {
            object->SetCallback(cb);
            SIZEL got{0, 0};
            ASSERT_EQ(ole->GetExtent(DVASPECT_CONTENT, &got), S_OK);
            InfoDrawContext display(dpi, dpi);
            // The reference value comes from calling the routine directly on a display context of
            // the same dpi, so the comparison holds whatever fonts the machine has.
            const SIZEL want = Measure(r, cb, display);
            EXPECT_EQ(got.cx, want.cx) << dpi;
            EXPECT_EQ(got.cy, want.cy) << dpi;
            EXPECT_GT(got.cx, 0);

            // Two recorders with equal metrics: one is drawn on through the server's IViewObject2,
            // the other by the routine itself. Equal dumps mean that the server neither adds nor
            // drops a drawing call.
            FixedMetrics through(dpi, dpi), here(dpi, dpi);
            ASSERT_EQ(As<IViewObject2>(object.get(), IID_IViewObject2)
                          ->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, &through, &kBounds, nullptr, nullptr, 0),
                      S_OK);
            DrawReaction(r, cb, here, nullptr, &kBounds);
            EXPECT_EQ(through.Dump(), here.Dump()) << dpi;
        }
    }
}
