// Font, variable, y-variable, optimiser-parameter and axis records.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>

#include "app/storage/storedrecords.h"
#include "app/storage/tagstream.h"
#include "fake_document.h"

namespace {

using app_test::FakeDocument;

// Writes single records under chosen ids of a root record and reads them back, through the same
// functions that larger records are put together from. RoundTrip carries most tests: its first
// callback writes, its second gets a reader on the finished bytes. Records written by hand with a
// TagWriter cover absent items, unknown names and older layouts. The model offers a parameter k, a
// state variable r, a plain variable y and an array z, so each kind of name can be tried.
const char* const kModel = "k = 2\nr' = -k*r\nINIT r = 1\ny = r*k\nz[1..3] = r*i\n";

// Writes with f into a root, then reads the root with g.
void RoundTrip(const std::function<void(TagWriter&)>& f, const std::function<void(const TagReader&)>& g)
{
    std::ostringstream o;
    TagWriter w(o);
    // The writer must be finished before the string is taken. The stream is declared before the
    // reader and so outlives it during the second callback.
    f(w);
    w.finish();
    std::istringstream in(o.str());
    const TagReader r(in);
    g(r);
}

TEST(FontRecord, RoundTripAbsentAndEmpty)
{
    FontSpec f;
    f.face = "Courier New";
    f.height = 240;
    f.bold = true;
    f.underline = true;
    f.colour = 0x00123456;
    f.pitchAndFamily = 49;
    f.charSet = 77;
    RoundTrip(
        [&](TagWriter& w) {
            WriteFontSpec(w, 1, f);
            // A record without items counts as absent: ReadFontSpec returns false and leaves the
            // target as it was, just as for id 9, which was never written.
            TagWriter empty(w, 2);
            empty.finish();
            TagWriter partial(w, 3);
            partial.writeString(0, "Arial");
            partial.finish();
        },
        [&](const TagReader& r) {
            // The write order of the record's items.
            TagReader rec(r, 1);
            // Inside a callback a failed ASSERT leaves only the callback; RoundTrip and the test
            // go on.
            ASSERT_EQ(rec.entries().size(), 8u);
            std::vector<std::pair<int, int32_t>> byOffset;
            // An entry maps an id to its offset. Swapping the two lets the sort follow the
            // offsets, which gives the order of writing: 6 and 7 come before 4 and 5.
            for (const auto& e : rec.entries())
                byOffset.emplace_back(e.second, e.first);
            std::sort(byOffset.begin(), byOffset.end());
            std::vector<int> order;
            for (const auto& e : byOffset)
                order.push_back(e.second);
            EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 6, 7, 4, 5}));

            FontSpec back;
            ASSERT_TRUE(ReadFontSpec(r, 1, back));
            EXPECT_EQ(back, f);
            // Starts out as bold Courier New to show that a partial record does not merge with the
            // old value: items left out take the FontSpec defaults.
            FontSpec keep = f;
            EXPECT_FALSE(ReadFontSpec(r, 2, keep));
            EXPECT_FALSE(ReadFontSpec(r, 9, keep));
            EXPECT_EQ(keep, f);
            ASSERT_TRUE(ReadFontSpec(r, 3, keep));
            FontSpec arial;
            arial.face = "Arial";
            EXPECT_EQ(keep, arial);
        });
}

TEST(VarIDRecord, EveryKindRoundTrips)
{
    FakeDocument d(kModel);
    const int ds = d.datasets.add("#Data");
    const SymID plain(d.Sym("y")), measured(d.Sym("r"), MEASURE_STD), array(d.Sym("z"));
    const DatID data(&d.datasets, ds);
    const IdxID idx;
    const PrmID param(d.Sym("k"));
    RoundTrip(
        [&](TagWriter& w) {
            WriteVarIDRecord(w, 0, plain);
            WriteVarIDRecord(w, 1, measured);
            WriteVarIDRecord(w, 2, array);
            WriteVarIDRecord(w, 3, data);
            WriteVarIDRecord(w, 4, idx);
            WriteVarIDRecord(w, 5, param);
            // Variables are handed over as clones, so the local objects can still be compared with
            // what is read back.
            WriteYVarIDRecord(w, 6, YVarID(measured.clone(), true, true));
            WriteYVarIDRecord(w, 7, YVarID(param.clone(), true, false));
        },
        [&](const TagReader& r) {
            // The position in this array is the record id used above. The parameter at id 5 is
            // left out because it does not read back.
            const VarID* expected[] = {&plain, &measured, &array, &data, &idx};
            for (int i = 0; i < 5; ++i) {
                // ReadVarIDRecord returns a new object that the caller has to delete, or null if
                // the record names nothing usable.
                std::unique_ptr<VarID> v(ReadVarIDRecord(r, i, d));
                ASSERT_TRUE(v) << i;
                EXPECT_TRUE(v->matches(*expected[i])) << i;
                EXPECT_EQ(v->displayName(), expected[i]->displayName());
            }
            std::unique_ptr<VarID> m(ReadVarIDRecord(r, 1, d));
            EXPECT_EQ(m->asSymID()->measure, MEASURE_STD);
            std::unique_ptr<VarID> p(ReadVarIDRecord(r, 0, d));
            EXPECT_EQ(p->asSymID()->measure, MEASURE_NONE);
            // A parameter leaves the record empty and reads as nothing.
            EXPECT_TRUE(TagReader(r, 5).empty());
            EXPECT_EQ(ReadVarIDRecord(r, 5, d), nullptr);
            auto y = ReadYVarIDRecord(r, 6, d);
            ASSERT_TRUE(y);
            EXPECT_TRUE(y->shown);
            EXPECT_TRUE(y->right);
            // The y-variable wraps a parameter, so there is no variable to restore, and the shown
            // flag alone does not make a record.
            EXPECT_EQ(ReadYVarIDRecord(r, 7, d), nullptr);
        });
}

TEST(VarIDRecord, NamesThatNoLongerResolve)
{
    FakeDocument d(kModel);
    RoundTrip(
        [&](TagWriter& w) {
            const auto named = [&](int id, const std::string& name, int measure) {
                TagWriter v(w, id);
                v.writeString(0, name);
                // MEASURE_NONE is expressed by leaving item 1 out.
                if (measure != MEASURE_NONE)
                    v.writeInt(1, measure);
                v.finish();
            };
            named(0, "gone", MEASURE_NONE);
            named(1, "#nodata", MEASURE_NONE);
            named(2, "k", MEASURE_NONE);   // a parameter, not a variable
            named(3, "y", 42);             // a measure this program lacks
            named(4, "Y", MEASURE_MAX);    // names ignore case
            TagWriter y(w, 5);
            y.writeString(0, "y");
            y.finish();
            // Has a measure but no name, and without a name nothing can be looked up.
            TagWriter zero(w, 6);
            zero.writeInt(1, 0);
            zero.finish();
        },
        [&](const TagReader& r) {
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(ReadVarIDRecord(r, i, d), nullptr) << i;
            std::unique_ptr<VarID> v(ReadVarIDRecord(r, 4, d));
            ASSERT_TRUE(v);
            EXPECT_EQ(v->displayName(), "y(max)");
            EXPECT_EQ(ReadVarIDRecord(r, 6, d), nullptr);
            EXPECT_EQ(ReadVarIDRecord(r, 9, d), nullptr);
            // Shown and right axis default to false.
            auto y = ReadYVarIDRecord(r, 5, d);
            ASSERT_TRUE(y);
            EXPECT_FALSE(y->shown);
            EXPECT_FALSE(y->right);
        });
    // Without a compiled model no symbol resolves.
    FakeDocument none(kModel);
    // GetModel now returns null, which FindListedVariable has to accept.
    none.m.reset();
    EXPECT_EQ(FindListedVariable(none, "y", true), nullptr);
    // Whether an array such as z is found depends on the last argument; false limits the search to
    // plain variables.
    EXPECT_EQ(FindListedVariable(d, "z", false), nullptr);
    EXPECT_EQ(FindListedVariable(d, "z", true), d.Sym("z"));
}

TEST(OptParmRecord, WithAndWithoutGuesses)
{
    FakeDocument d(kModel);
    OptParm p(d.Sym("k"));
    p.set(-1, 8, 0.5, 7);
    RoundTrip(
        [&](TagWriter& w) {
            WriteOptParm(w, 0, p, true);
            WriteOptParm(w, 1, p, false);
            // y is not a parameter. Writing it is accepted, and the error comes only when the
            // record is read.
            OptParm unknown(d.Sym("y"));
            WriteOptParm(w, 2, unknown, false);
        },
        [&](const TagReader& r) {
            // Without guesses the record holds just the name and the two limits.
            EXPECT_EQ(TagReader(r, 1).entries().size(), 3u);
            const OptParm a = ReadOptParm(r, 0, d, true);
            EXPECT_EQ(a.sym, d.Sym("k"));
            EXPECT_EQ(a.guess1, 0.5);
            EXPECT_EQ(a.guess2, 7);
            const OptParm b = ReadOptParm(r, 1, d, false);
            // When guesses are not asked for, they are taken from the ends of the range, here -1
            // and 8.
            EXPECT_EQ(b.guess1, -1);
            EXPECT_EQ(b.guess2, 8);
            // Read with guesses where none were written: 0 and 0 lie inside [-1, 8].
            EXPECT_EQ(ReadOptParm(r, 1, d, true).guess2, 0);
            EXPECT_THROW(ReadOptParm(r, 2, d, false), OptParm::Exception);
        });
    OptParm q;
    EXPECT_THROW(q.setRange(2, 1), OptParm::BadRange);
    try {
        q.set(0, 1, 0.5, 2);
        ADD_FAILURE();
    } catch (const OptParm::BadGuess& e) {
        // Tells which guess was refused: 0.5 lies in [0, 1], but the second one, 2, does not.
        EXPECT_EQ(e.which, 2);
    }
    // Both refused calls left q as it was, so the values are checked before any is stored.
    EXPECT_EQ(q.maximum, 0);
    // A range of a single point is allowed if both guesses lie on it.
    q.set(3, 3, 3, 3);
    EXPECT_EQ(q.guess2, 3);
}

// Stands in for the page that owns three axes and records what the readers set. An empty label
// means the default one, and a scale with -1 divisions an automatic one. The scales start at 9, 9,
// 9, a value no test writes, so an axis that a reader did not touch can be told apart.
class Axes : public AxisRecordTarget {
public:
    bool AxisLabelIsDefault(int axis) const override { return label[axis].empty(); }
    std::string AxisLabel(int axis) const override { return label[axis]; }
    void SetAxisLabelDefault(int axis) override { label[axis] = ""; }
    void SetAxisLabel(int axis, const std::string& l) override { label[axis] = l; }
    void SetAxisAutomatic(int axis) override { scale[axis] = Scale{-1, 0, 0}; }
    void SetAxisScale(int axis, int d, double lo, double hi) override { scale[axis] = Scale{d, lo, hi}; }
    struct Scale {
        int divisions;
        double minimum, maximum;
        bool operator==(const Scale& o) const
        {
            return divisions == o.divisions && minimum == o.minimum && maximum == o.maximum;
        }
    };
    std::string label[3];
    Scale scale[3] = {{9, 9, 9}, {9, 9, 9}, {9, 9, 9}};
};

TEST(AxisRecords, LabelsAndOlderScales)
{
    Axes page;
    page.label[1] = "Amount";
    RoundTrip(
        [&](TagWriter& w) {
            WriteAxisLabel(w, 17, page, 0);
            WriteAxisLabel(w, 18, page, 1);
            // Scale records are written by hand: item 0 is the number of divisions, items 1 and 2
            // are the limits.
            TagWriter s(w, 11);
            s.writeInt(0, 4);
            s.writeDouble(1, -1);
            s.writeDouble(2, 3);
            s.finish();
            TagWriter a(w, 12);
            // Zero divisions ask for an automatic scale, so no limits are needed.
            a.writeInt(0, 0);
            a.finish();
        },
        [&](const TagReader& r) {
            // For a default label the record is still written, with one item.
            EXPECT_EQ(TagReader(r, 17).entries().size(), 1u);
            Axes back;
            // Both must be replaced by the default, one because its record says so and one because
            // it has no record.
            back.label[0] = back.label[2] = "old";
            ReadAxisLabel(r, 17, back, 0);
            ReadAxisLabel(r, 18, back, 1);
            ReadAxisLabel(r, 19, back, 2);   // absent: the default label
            EXPECT_EQ(back.label[0], "");
            EXPECT_EQ(back.label[1], "Amount");
            EXPECT_EQ(back.label[2], "");
            ReadAxisScale(r, 11, back, 0);
            ReadAxisScale(r, 12, back, 1);
            EXPECT_EQ(back.scale[0], (Axes::Scale{4, -1, 3}));
            EXPECT_EQ(back.scale[1], (Axes::Scale{-1, 0, 0}));
        });
}

}
