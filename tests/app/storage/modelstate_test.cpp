// Model-state record: every item back, a changed model, older lists, series checks, graph windows.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "app/storage/modelstate.h"
#include "app/storage/tagstream.h"
#include "engine/imethods.h"
#include "fake_document.h"

namespace {

using app_test::FakeDocument;

// Writes a document's state to a string with WriteModelState, reads it into a second document and
// compares the two; other tests hand ReadModelState strings built item by item or cut short. The
// reading document may have a different model, so symbols and datasets must be found again by
// name, and entries that no longer fit are dropped one by one. FillEverything and State supply the
// input, the first through a filled document, the second through a TagWriter. In this model k and
// c are parameters, r has a start value that is set like one, and z is an array.
const char* const kModel =
    "k = 2\nr' = -k*r\nINIT r = 1\nc = 3\ny = r*c\nz[1..3] = r*i\nw = c*2\n";

matrix<float> Points()
{
    matrix<float> m;
    m.resize(2, 2);
    for (int i = 0; i < 4; ++i)
        m.data[i] = static_cast<float>(i);
    return m;
}

// set takes the range and both guesses together and throws if the range is reversed or a guess
// lies outside it, so callers must pass values that fit.
OptParm Parm(symbol* s, double lo, double hi, double g1, double g2)
{
    OptParm p(s);
    p.set(lo, hi, g1, g2);
    return p;
}

// Every item of the record in use.
void FillEverything(FakeDocument& d)
{
    // The values differ from those in the model text (k = 2, r = 1) and from the default method,
    // so an item that is not carried over shows up in the comparison.
    d.m->method = IMETH_STIFF;
    d.Sym("k")->param() = 5;
    d.Sym("r")->param() = 0.25;
    d.sliders.push_back(SliderDef{d.Sym("k"), 0, 10, 0.5, false, false});
    // A logarithmic slider holds logarithms in its limits and step. This one runs downwards, from
    // about 0.69 to 0 in steps of about -0.41.
    d.sliders.push_back(SliderDef{d.Sym("c"), std::log(2.0), std::log(1.0), -std::log(1.5), true, true});
    d.batch = 2;
    // A null symbol is the key of the series that varies no parameter. Of the three series only
    // the one for c is made current.
    d.SetSeries(nullptr, SeriesSpec{0, 5, 0, 0}, false);
    d.SetSeries(d.Sym("c"), SeriesSpec{1, 10, 1, 100}, true);
    d.SetSeries(d.Sym("k"), SeriesSpec{0, 3, -1, 1}, false);
    const int ds = d.datasets.add("#Data");
    d.datasets.create1D(ds, Points(), 0, 1);

    CurveFitInfo cf;
    cf.params.push_back(Parm(d.Sym("k"), 0, 10, 1, 9));
    cf.fits.push_back(CurveFitInfo::FitSpec{d.Sym("y"), ds, 0.5f});
    cf.multiple = true;
    cf.var = d.Sym("r");
    cf.dataset = ds;
    cf.tolerance = 1e-4;
    d.SetCurveFit(cf);
    OptimizeInfo oi;
    oi.params.push_back(Parm(d.Sym("c"), -1, 4, 0, 2));
    oi.expression = "r*r";
    oi.tolerance = 0.01;
    d.SetOptimize(oi);
    BVPInfo bi;
    bi.conditions.push_back(BVPInfo::Cond{d.Sym("y"), 1.5, 10});
    OptParm u(d.Sym("r"));
    // Only the range is set here. The unknown is later expected back with a second guess of 2, the
    // upper end of that range.
    u.setRange(0, 2);
    bi.unknowns.push_back(u);
    bi.tolerance = 1e-6;
    d.SetBVP(bi);
    d.SetSensitivity({d.Sym("k"), d.Sym("c")});

    d.windows = {"first window", "second window"};
}

// Puts a space after each name, the last one included, so a list with k alone gives "k " and an
// empty list gives "".
std::string Names(const std::vector<OptParm>& list)
{
    std::string s;
    for (const OptParm& p : list)
        s += p.sym->name + " ";
    return s;
}

TEST(ModelState, EveryItemReadsBackEqual)
{
    FakeDocument a(kModel);
    FillEverything(a);
    const std::string state = WriteModelState(a, true);
    // The state begins with this byte, which State also puts in front of the strings it builds.
    ASSERT_EQ(state[0], 0x40);

    FakeDocument b(kModel);
    // The dataset must exist before the state is read, because the curve fit refers to it. The
    // rename restores the exact spelling, without which the rewritten state could not match byte
    // for byte.
    b.datasets.create1D(b.datasets.add("#DATA"), Points(), 0, 1);
    b.datasets.rename(0, "#Data");
    ReadModelState(state, b);
    EXPECT_EQ(b.m->method, IMETH_STIFF);
    EXPECT_EQ(b.Sym("k")->param(), 5);
    EXPECT_EQ(b.Sym("r")->param(), 0.25);
    EXPECT_EQ(b.Sym("c")->param(), 3);
    ASSERT_EQ(b.sliders.size(), 2u);
    EXPECT_EQ(b.sliders[1].param, b.Sym("c"));
    EXPECT_EQ(b.sliders[1].step, -std::log(1.5));
    EXPECT_TRUE(b.sliders[1].logarithmic && b.sliders[1].negative);
    EXPECT_EQ(b.batch, 2);
    ASSERT_EQ(b.series.Map().size(), 3u);
    EXPECT_EQ(b.series.Map().at(nullptr).runs, 5);
    EXPECT_EQ(b.series.Map().at(b.Sym("c")).kind, 1);
    EXPECT_EQ(b.series.Map().at(b.Sym("c")).final, 100);
    EXPECT_EQ(b.series.CurrentParameter(), b.Sym("c"));
    ASSERT_TRUE(b.curveFit);
    EXPECT_EQ(Names(b.curveFit->params), "k ");
    EXPECT_EQ(b.curveFit->params[0].guess2, 9);
    ASSERT_EQ(b.curveFit->fits.size(), 1u);
    EXPECT_EQ(b.curveFit->fits[0].var, b.Sym("y"));
    EXPECT_EQ(b.curveFit->fits[0].weight, 0.5f);
    EXPECT_TRUE(b.curveFit->multiple);
    EXPECT_EQ(b.curveFit->var, b.Sym("r"));
    // This is the index in b's own manager, found again through the dataset's name.
    EXPECT_EQ(b.curveFit->dataset, 0);
    EXPECT_EQ(b.curveFit->tolerance, 1e-4);
    ASSERT_TRUE(b.optimize);
    EXPECT_EQ(b.optimize->expression, "r*r");
    EXPECT_EQ(b.optimize->params[0].guess1, 0);
    ASSERT_TRUE(b.bvp);
    ASSERT_EQ(b.bvp->conditions.size(), 1u);
    EXPECT_EQ(b.bvp->conditions[0].x, 10);
    EXPECT_EQ(b.bvp->unknowns[0].guess2, 2);
    EXPECT_EQ(b.bvp->tolerance, 1e-6);
    ASSERT_TRUE(b.sensitivity);
    EXPECT_EQ(b.sensitivity->size(), 2u);
    // Item 11 is the graph windows' list, read back by the document after everything else.
    EXPECT_EQ(b.windows, a.windows);
    EXPECT_EQ(b.windowReads, 1);
    // And written again, byte for byte.
    EXPECT_EQ(WriteModelState(b, true), state);
}

TEST(ModelState, AChangedModelSilentlyLosesWhatItLacks)
{
    FakeDocument a(kModel);
    FillEverything(a);
    const std::string state = WriteModelState(a, false);
    // c is gone and y became an array; the dataset is there.
    FakeDocument b("k = 2\nr' = -k*r\nINIT r = 1\ny[1..2] = r\n");
    b.datasets.create1D(b.datasets.add("#Data"), Points(), 0, 1);
    ReadModelState(state, b);
    EXPECT_EQ(b.Sym("k")->param(), 5);
    ASSERT_EQ(b.sliders.size(), 1u);
    EXPECT_EQ(b.sliders[0].param, b.Sym("k"));
    // The series for c went with its parameter. It was the current one, and no other series takes
    // its place.
    EXPECT_EQ(b.series.Map().size(), 2u);   // none and k
    EXPECT_FALSE(b.series.HasCurrent());
    // A fit needs a plain variable, so y is refused now that it is an array, while the dataset and
    // r are still found.
    EXPECT_TRUE(b.curveFit->fits.empty());
    EXPECT_EQ(b.curveFit->dataset, 0);
    EXPECT_EQ(b.curveFit->var, b.Sym("r"));
    EXPECT_TRUE(b.optimize->params.empty());
    EXPECT_TRUE(b.bvp->conditions.empty());
    EXPECT_EQ(b.bvp->unknowns.size(), 1u);
    ASSERT_TRUE(b.sensitivity);
    EXPECT_EQ(b.sensitivity->size(), 1u);
    EXPECT_EQ(b.windows, a.windows);
}

TEST(ModelState, DefaultsWriteLittleAndChangeNothing)
{
    FakeDocument a(kModel);
    const std::string state = WriteModelState(a, true);
    std::istringstream in(state);
    TagReader root(in);
    // No parameter differs from its default, so item 1 has nothing to hold.
    EXPECT_TRUE(TagReader(root, 1).empty());
    EXPECT_FALSE(root.find(11, TAG_RECORD));
    EXPECT_FALSE(root.find(6, TAG_RECORD));
    EXPECT_EQ(root.readString(12), "rk4");

    FakeDocument b(kModel);
    // The state has no window list, so reading it must leave this window alone.
    b.windows = {"mine"};
    ReadModelState(state, b);
    EXPECT_EQ(b.windows, std::vector<std::string>{"mine"});
    // Analysis settings are handed over even when absent; the sensitivity list is not.
    ASSERT_TRUE(b.curveFit);
    EXPECT_EQ(b.curveFit->tolerance, 0.001);
    // An index of -1 stands for no dataset.
    EXPECT_EQ(b.curveFit->dataset, -1);
    EXPECT_EQ(b.optimize->tolerance, 0.001);
    EXPECT_EQ(b.bvp->tolerance, 0.001);
    EXPECT_FALSE(b.sensitivity);
    // An empty state changes nothing at all.
    FakeDocument c(kModel);
    ReadModelState("", c);
    EXPECT_FALSE(c.curveFit);
}

// A model-state string built item by item.
template <class F>
std::string State(F f)
{
    // The leading byte goes in before the writer starts, and finish must run before the string is
    // taken, as the root is complete only then.
    std::ostringstream o;
    o.put(0x40);
    TagWriter w(o);
    f(w);
    w.finish();
    return o.str();
}

TEST(ModelState, OlderSliderListAndUnknownMethod)
{
    const std::string state = State([](TagWriter& w) {
        w.writeString(12, "no such method");
        TagWriter old(w, 2);
        const char* names[] = {"k", "gone", "c"};
        for (int k = 0; k < 3; ++k) {
            // The older list is flat, with four items for each slider: name, minimum, maximum and
            // step at 4k to 4k + 3. For c, k is 2 and the items are 8 to 11. It has no place for
            // the logarithmic and negative flags, which read as false.
            old.writeString(4 * k, names[k]);
            old.writeDouble(4 * k + 1, 1);
            old.writeDouble(4 * k + 2, 9);
            old.writeDouble(4 * k + 3, 0.5);
        }
        old.finish();
    });
    FakeDocument d(kModel);
    // Euler is not the default, so the check below tells a method left alone from one reset to
    // rk4.
    d.m->method = IMETH_EULER;
    ReadModelState(state, d);
    EXPECT_EQ(d.m->method, IMETH_EULER);
    ASSERT_EQ(d.sliders.size(), 2u);
    EXPECT_EQ(d.sliders[1].param, d.Sym("c"));
    EXPECT_FALSE(d.sliders[1].logarithmic);
    EXPECT_EQ(d.sliders[1].maximum, 9);
}

TEST(ModelState, SeriesTheEditorWouldRefuseAreSkipped)
{
    struct Case {
        const char* name;
        int kind, runs;
        double initial, final;
        bool kept;
    };
    // For a parameter, 2 and 1000 runs are kept while 1 and 1001 are refused, and both ends must
    // be finite. Kind 1 also refuses an end of zero or ends of opposite sign: -1 to -5 passes, -1
    // to 5 does not. Without a parameter the ends do not matter, so NAN is accepted there, but the
    // number of runs still does.
    const Case cases[] = {
        {"k", 0, 2, 0, 1, true},        {"k", 0, 1000, -1, 1, true},   {"k", 1, 10, -1, -5, true},
        {"k", 0, 1, 0, 1, false},       {"k", 0, 1001, 0, 1, false},   {"k", 0, -7, 0, 1, false},
        {"k", 0, 10, NAN, 1, false},    {"k", 0, 10, 0, INFINITY, false},
        {"k", 1, 10, 0, 5, false},      {"k", 1, 10, -1, 5, false},    {"", 0, 10, NAN, 0, true},
        {"", 0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        const std::string state = State([&](TagWriter& w) {
            TagWriter list(w, 5);
            TagWriter s(list, 0);
            // Leaving the name out, rather than writing an empty one, marks the series without a
            // parameter.
            if (*c.name)
                s.writeString(0, c.name);
            s.writeInt(1, c.kind);
            s.writeInt(2, c.runs);
            s.writeDouble(3, c.initial);
            s.writeDouble(4, c.final);
            s.finish();
            // Points to entry 0 as the current series. When that entry is refused, nothing may
            // become current, which HasCurrent checks.
            w.writeInt(4, 0);
            list.finish();
        });
        FakeDocument d(kModel);
        ReadModelState(state, d);
        EXPECT_EQ(d.series.Map().size(), c.kept ? 1u : 0u) << c.kind << " " << c.runs << " " << c.initial << " " << c.final;
        EXPECT_EQ(d.series.HasCurrent(), c.kept);
    }
}

TEST(ModelState, RefusedOptimiserParameterIsSkippedAlone)
{
    const std::string state = State([](TagWriter& w) {
        TagWriter list(w, 20);
        // The limits are written before the guesses although their ids are higher; the reader
        // finds items by id, so the order does not matter.
        const auto entry = [&](int id, const char* name, double lo, double hi, double g1, double g2) {
            TagWriter p(list, id);
            p.writeString(0, name);
            p.writeDouble(3, lo);
            p.writeDouble(4, hi);
            p.writeDouble(1, g1);
            p.writeDouble(2, g2);
            p.finish();
        };
        entry(0, "k", 5, 1, 2, 3);     // range refused
        entry(1, "c", 0, 1, 2, 0.5);   // guess 1 refused
        entry(2, "gone", 0, 1, 0, 1);  // unknown
        entry(3, "r", 0, 1, 0.5, 1);
        list.finish();
    });
    FakeDocument d(kModel);
    ReadModelState(state, d);
    // Three entries fail for different reasons, and the one after them must still be read.
    EXPECT_EQ(Names(d.optimize->params), "r ");
}

TEST(ModelState, DamagedStatesFailCleanly)
{
    FakeDocument a(kModel);
    FillEverything(a);
    const std::string state = WriteModelState(a, true);
    // Cuts the state at every length from 0 to one byte short. A cut state may read without an
    // error; if it throws, the message must be one of three known ones. Each length gets a fresh
    // document, so what a failed read has already changed cannot affect the next.
    for (size_t n = 0; n < state.size(); ++n) {
        FakeDocument d(kModel);
        try {
            ReadModelState(state.substr(0, n), d);
        } catch (const std::exception& e) {
            const std::string what = e.what();
            EXPECT_TRUE(what == "corrupt file" || what == "int too large" || what == "type mismatch") << n << what;
        }
    }
}

}
