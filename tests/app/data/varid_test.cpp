// Variable identifiers: names and matching.
#include <gtest/gtest.h>

#include <memory>

#include "app/data/datasets.h"
#include "app/data/varid.h"
#include "app_model.h"

namespace {

using app_test::Compile;
using app_test::Sym;

// Checks how the kinds of variable identifier name themselves, which of them match, and how a
// holder copies the one it owns. Models compiled from short texts supply the symbols; dataset
// identifiers refer to a manager and an id instead.
TEST(VarID, Names)
{
    auto m = Compile("STOPTIME = 0.1\nx[1..2, 1..3] = 1\ny = 2\nr' = -r\nINIT r = 1\n");
    // Array extents live in the data block, set up by a run.
    matrix<float> rows;
    model::run_info info;
    m->run(rows, info, false);
    symbol* x = Sym(*m, "x");
    symbol* y = Sym(*m, "y");
    symbol* r = Sym(*m, "r");
    std::string s;
    // The element index counts from zero along the rows of a 2 by 3 array: 5 = 1 * 3 + 2, shown
    // from one as [2,3].
    SymID(x).formatName(s, 5);
    EXPECT_EQ(s, "x[2,3]");
    SymID(x).formatName(s, 0);
    EXPECT_EQ(s, "x[1,1]");
    EXPECT_EQ(SymID(x).displayName(), "x[]");
    EXPECT_EQ(SymID(y, MEASURE_FINAL).displayName(), "y(final)");
    EXPECT_EQ(SymID(y, MEASURE_AMPL).displayName(), "y(ampl)");
    // As a parameter, r stands for its initial value because the model integrates it; y is a plain
    // constant and keeps its name.
    EXPECT_EQ(PrmID(r).displayName(), "INIT r");
    EXPECT_EQ(PrmID(y).displayName(), "y");
    EXPECT_EQ(IdxID().displayName(), "[i]");
    DatasetManager dm;
    dm.add("#Data");
    EXPECT_EQ(DatID(&dm, 0).displayName(), "#Data");
}

TEST(VarID, Matching)
{
    auto m = Compile("a = 1\nb = 2\n");
    symbol* a = Sym(*m, "a");
    symbol* b = Sym(*m, "b");
    DatasetManager d1, d2;
    struct Case {
        // References keep the derived kinds whole. The PrmID(a) written inside the table lives as
        // long as the array it initialises.
        const VarID& left;
        const VarID& right;
        bool match;
    };
    // A symbol without a measure matches the same symbol with one, in either direction, but two
    // different measures don't match. A parameter never matches a symbol identifier, even for the
    // same symbol.
    const SymID plain(a), final(a, MEASURE_FINAL), minimum(a, MEASURE_MIN), other(b);
    const PrmID param(a), paramB(b);
    const IdxID idx, idx2;
    // Dataset identifiers compare by id alone: id 3 matches across two managers, while 3 and 4 of
    // one manager don't match.
    const DatID ds(&d1, 3), dsOther(&d2, 3), ds4(&d1, 4);
    const Case cases[] = {
        {plain, final, true},   {final, plain, true},    {final, minimum, false},
        {plain, other, false},  {param, plain, false},   {plain, param, false},
        {param, PrmID(a), true}, {param, paramB, false}, {idx, idx2, true},
        {idx, plain, false},    {ds, dsOther, true},     {ds, ds4, false},
        {ds, idx, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.left.matches(c.right), c.match) << c.left.displayName() << " ~ " << c.right.displayName();
}

TEST(VarID, HoldersOwnAndCopyTheirIdentifier)
{
    auto m = Compile("a = 1\n");
    YVarID y(new SymID(Sym(*m, "a"), MEASURE_MEAN), true, true);
    YVarID copy = y;
    // The copy must have an identifier of its own; if both holders shared one, it would be deleted
    // twice.
    ASSERT_NE(copy.get(), y.get());
    EXPECT_EQ(copy.get()->displayName(), "a(mean)");
    EXPECT_TRUE(copy.right);
    // Deleting through the base destroys the kind (checked by the sanitizer build).
    std::unique_ptr<VarID> v(y.get()->clone());
    EXPECT_TRUE(v->matches(*copy.get()));
}

}
