// Arrays: layout of compiled array symbols, element positions, strides, cleared storage and the queries.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "arrays.h"
#include "compile_support.h"

using namespace compile_support;

// The out-of-memory case asks for a block that the process cannot have: the sanitizer's
// allocator returns null for it instead of ending the test.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

// Compiles small models and checks how layout_array arranges their arrays. A layout evaluates the
// index ranges anew, takes the lowest index and the extent of each dimension over all parts, and
// provides cleared values and trial values. run_definitions lays out and fills the arrays in
// symbol order, with walk_part visiting the elements of each part. Scalars are not filled there;
// tests change a range by writing n's stored value directly. Part offsets, strides and size are in
// bytes, base is in elements.
array_header* header(symbol& s) { return reinterpret_cast<array_header*>(s.slot()); }

part_head* part(symbol& s, int p) { return array_part(header(s), s.dimensions, p); }

// Lays out every array of the model and evaluates every definition part into the values.
void run_definitions(model& m)
{
    for (symbol& s : m.symbols) {
        if (!s.is_array())
            continue;
        layout_array(s);
        for (size_t p = 0; p < s.definitions.size(); ++p) {
            enode* e = s.definitions[p].expr.get();
            // The walk sets i, j and k before each call, so eval() has to run inside the callback;
            // pos is the element's index in the values.
            walk_part(m, s, static_cast<int>(p), [&](int pos) { header(s)->values[pos] = e->eval(); });
        }
    }
}

std::vector<double> values(symbol& s)
{
    array_header* h = header(s);
    // size counts the values alone, not the trial values behind them: 24 / 8 = 3 for y[1..3].
    return std::vector<double>(h->values, h->values + h->size / 8);
}

TEST(Arrays, AscendingRange)
{
    auto m = compile("y[1..3] = i * 10 a = y[1]");
    symbol& y = sym(*m, "y");
    // Before the first layout the header is cleared: no elements, and a reference reads NaN.
    EXPECT_EQ(header(y)->values, nullptr);
    EXPECT_EQ(y.element_count(), 0);
    EXPECT_TRUE(std::isnan(sym(*m, "a").definition()->eval()));
    run_definitions(*m);
    EXPECT_EQ(y.get_nel(0), 3);
    EXPECT_EQ(y.get_idx(0), 1);
    EXPECT_EQ(header(y)->base, -1);
    EXPECT_EQ(header(y)->size, 24);
    // The trial values follow the three values in the same block, so an element takes 16 bytes in
    // all.
    EXPECT_EQ(header(y)->trial, header(y)->values + 3);
    EXPECT_EQ(y.element_count(), 3);
    EXPECT_EQ(y.values(), header(y)->values);
    EXPECT_EQ(part(y, 0)->first, 0);
    EXPECT_EQ(part(y, 0)->count, 3);
    // end is the index one step past the last, here 3 + 1.
    EXPECT_EQ(part_dims(part(y, 0))[0].end, 4);
    EXPECT_EQ(part_dims(part(y, 0))[0].stride, 8);
    EXPECT_EQ(values(y), (std::vector<double>{10, 20, 30}));
}

TEST(Arrays, DescendingRangeIsWalkedInItsDirection)
{
    auto m = compile("y[3..1] = i");
    symbol& y = sym(*m, "y");
    layout_array(y);
    EXPECT_EQ(y.get_nel(0), 3);
    EXPECT_EQ(y.get_idx(0), 1);
    EXPECT_EQ(header(y)->base, -1);
    part_dim& pd = part_dims(part(y, 0))[0];
    // Extent, low index and base match those of y[1..3]; only the walk differs. It starts at index
    // 3, element 3 - 1 = 2 or byte 16, goes back 8 bytes a step and ends at index 0.
    EXPECT_EQ(pd.step, -1);
    EXPECT_EQ(pd.end, 0);
    EXPECT_EQ(pd.stride, -8);
    EXPECT_EQ(part(y, 0)->first, 16);
    std::vector<int> order;
    std::vector<double> seen;
    walk_part(*m, y, 0, [&](int pos) {
        order.push_back(pos);
        seen.push_back(y.definition()->eval());
    });
    EXPECT_EQ(order, (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(seen, (std::vector<double>{3, 2, 1}));
}

TEST(Arrays, TwoDimensions)
{
    auto m = compile("y[1..2, 1..3] = i * 10 + j z = y[2, 3] w = y[1, 4] q = y[3, 1]");
    symbol& y = sym(*m, "y");
    run_definitions(*m);
    EXPECT_EQ(y.get_nel(0), 2);
    EXPECT_EQ(y.get_nel(1), 3);
    // An i step covers 3 elements and a j step 1, so y[1,1] gives 1 * 3 + 1 = 4 and base cancels
    // it. y[2,3] is then 6 + 3 - 4 = 5, y[1,4] is 3, the place of y[2,1], and y[3,1] is 6, one
    // past the end.
    EXPECT_EQ(header(y)->base, -4);
    EXPECT_EQ(y.element_count(), 6);
    EXPECT_EQ(values(y), (std::vector<double>{11, 12, 13, 21, 22, 23}));
    // y[2,3] is element 5.
    EXPECT_EQ(sym(*m, "z").definition()->eval(), 23);
    // Indices are not checked per dimension: y[1,4] reads y[2,1].
    EXPECT_EQ(sym(*m, "w").definition()->eval(), 21);
    // Past the last element: NaN.
    EXPECT_TRUE(std::isnan(sym(*m, "q").definition()->eval()));
}

TEST(Arrays, GapsBetweenPartsReadZero)
{
    auto m = compile("y[0] = 1 y[5..6] = 2 a = y[3] b = y[7] c = y[-1] d = y[2.6]");
    symbol& y = sym(*m, "y");
    run_definitions(*m);
    // The parts cover 0 and 5 to 6 together, so the extent is 7 and indices 1 to 4 exist without a
    // definition; the second part starts at 5 * 8 = 40 bytes.
    EXPECT_EQ(y.get_nel(0), 7);
    EXPECT_EQ(y.get_idx(0), 0);
    EXPECT_EQ(part(y, 0)->first, 0);
    EXPECT_EQ(part(y, 0)->count, 1);
    EXPECT_EQ(part(y, 1)->first, 40);
    EXPECT_EQ(part(y, 1)->count, 2);
    EXPECT_EQ(values(y), (std::vector<double>{1, 0, 0, 0, 0, 2, 2}));
    EXPECT_EQ(sym(*m, "a").definition()->eval(), 0);
    EXPECT_TRUE(std::isnan(sym(*m, "b").definition()->eval()));
    EXPECT_TRUE(std::isnan(sym(*m, "c").definition()->eval()));
    EXPECT_EQ(sym(*m, "d").definition()->eval(), 0);   // rounds to y[3]

    // Every layout clears the block, the trial values too.
    header(y)->values[3] = 99;
    header(y)->trial[3] = 99;
    layout_array(y);
    EXPECT_EQ(header(y)->values[3], 0);
    EXPECT_EQ(header(y)->trial[3], 0);
}

TEST(Arrays, SeveralPartsInTwoDimensions)
{
    auto m = compile("z[1..2, 1..3] = i * 10 + j z[4, 0] = 99 z[3, 0..3] = -j");
    symbol& z = sym(*m, "z");
    run_definitions(*m);
    // Both dimensions span all three parts: i runs from 1 to 4 and j from 0 to 3, 16 elements with
    // base -(1 * 4 + 0).
    EXPECT_EQ(z.get_nel(0), 4);
    EXPECT_EQ(z.get_idx(0), 1);
    EXPECT_EQ(z.get_nel(1), 4);
    EXPECT_EQ(z.get_idx(1), 0);
    EXPECT_EQ(header(z)->base, -4);
    // z[1,1] is element 4 + 1 - 4 = 1, byte 8; z[4,0] is 16 + 0 - 4 = 12, byte 96.
    EXPECT_EQ(part(z, 0)->first, 8);
    EXPECT_EQ(part(z, 0)->count, 6);
    EXPECT_EQ(part(z, 1)->first, 96);
    EXPECT_EQ(part(z, 1)->count, 1);
    EXPECT_EQ(part(z, 2)->count, 4);
    EXPECT_EQ(values(z), (std::vector<double>{0, 11, 12, 13, 0, 21, 22, 23, 0, -1, -2, -3, 99, 0, 0, 0}));
}

TEST(Arrays, ThreeDimensionsAndMixedDirections)
{
    auto m = compile("w[1..2, 2..1, 3..5] = i * 100 + j * 10 + k u[2, 3..1, 1..2] = i * 100 + j * 10 + k");
    symbol& w = sym(*m, "w");
    run_definitions(*m);
    EXPECT_EQ(w.get_nel(0), 2);
    EXPECT_EQ(w.get_nel(1), 2);
    EXPECT_EQ(w.get_nel(2), 3);
    EXPECT_EQ(w.get_idx(2), 3);
    EXPECT_EQ(part(w, 0)->count, 12);
    std::vector<double> expect;
    // Storage has the last index running fastest and rises in every dimension, though j is walked
    // from 2 down to 1.
    for (int a = 1; a <= 2; ++a)
        for (int b = 1; b <= 2; ++b)
            for (int c = 3; c <= 5; ++c)
                expect.push_back(a * 100 + b * 10 + c);
    EXPECT_EQ(values(w), expect);

    symbol& u = sym(*m, "u");
    EXPECT_EQ(u.get_nel(0), 1);
    EXPECT_EQ(u.get_idx(0), 2);
    EXPECT_EQ(values(u), (std::vector<double>{211, 212, 221, 222, 231, 232}));
    // The extents 1, 3 and 2 give i, j and k steps of 6, 2 and 1 elements.
    EXPECT_EQ(header(u)->base, -(2 * 6 + 1 * 2 + 1));
}

TEST(Arrays, RangesAreEvaluatedAtEveryLayout)
{
    auto m = compile("n = 3 y[1..n] = 1 INIT r[0..n] = i FLOW r[0..n] = 1");
    symbol& y = sym(*m, "y");
    symbol& r = sym(*m, "r");
    sym(*m, "n").values()[0] = 3;
    layout_array(y);
    layout_array(r);
    EXPECT_EQ(y.get_nel(0), 3);
    EXPECT_EQ(r.get_nel(0), 4);
    // The INIT and FLOW definitions are two parts of r, 0 and 1, over the same four elements.
    EXPECT_EQ(part(r, 1)->count, 4);
    sym(*m, "n").values()[0] = 5.4;
    layout_array(y);
    EXPECT_EQ(y.get_nel(0), 5);
    EXPECT_EQ(y.element_count(), 5);
}

TEST(Arrays, RangesAtTheEndsOfTheIntegers)
{
    // The index after 2147483647 and the one below -2147483648 do not fit in 32 bits, yet they are
    // where the two walks end; each still has to visit exactly two elements.
    auto m = compile("y[2147483646..2147483647] = i a = y[2147483647] z[-2147483647..-2147483648] = 1");
    symbol& y = sym(*m, "y");
    run_definitions(*m);
    EXPECT_EQ(y.get_nel(0), 2);
    EXPECT_EQ(y.get_idx(0), 2147483646);
    EXPECT_EQ(part(y, 0)->count, 2);
    EXPECT_EQ(sym(*m, "a").definition()->eval(), 2147483647.0);
    symbol& z = sym(*m, "z");
    EXPECT_EQ(z.get_nel(0), 2);
    EXPECT_EQ(z.get_idx(0), -2147483647 - 1);
    EXPECT_EQ(values(z), (std::vector<double>{1, 1}));
}

// The layout must fail and leave the previous layout as it was.
void expect_layout_error(model& m, symbol& s, const char* message)
{
    array_header before = *header(s);
    std::vector<array_dim> dims(array_dims(header(s)), array_dims(header(s)) + s.dimensions);
    try {
        layout_array(s);
        ADD_FAILURE() << "laid out";
    } catch (const xerr_parse&) {
        ADD_FAILURE() << "placed";
    } catch (const xerr& e) {
        EXPECT_EQ(e.message, message);
    }
    EXPECT_EQ(header(s)->values, before.values);
    EXPECT_EQ(header(s)->trial, before.trial);
    EXPECT_EQ(header(s)->size, before.size);
    EXPECT_EQ(header(s)->base, before.base);
    for (int d = 0; d < s.dimensions; ++d) {
        EXPECT_EQ(array_dims(header(s))[d].extent, dims[d].extent);
        EXPECT_EQ(array_dims(header(s))[d].low, dims[d].low);
    }
}

TEST(Arrays, TooManyElementsIsARunError)
{
    // Compiling works: the ranges are evaluated when a run lays the arrays out.
    auto m = compile("n = 2 y[1..n, 1..16384] = 0 z[-2147483648..n] = 0 w[n] = 0 w[-2147483648] = 0");
    symbol& y = sym(*m, "y");
    layout_array(y);
    EXPECT_EQ(y.element_count(), 2 * 16384);
    // 16384 * 16384 = 268435456 elements.
    sym(*m, "n").values()[0] = 16384;
    expect_layout_error(*m, y, "too many array elements");
    // A range over all 32-bit integers has the extent 2^32, which wraps to 0.
    sym(*m, "n").values()[0] = 2147483647;
    expect_layout_error(*m, sym(*m, "z"), "too many array elements");
    // w has only two single elements, but its extent runs from the lowest to the highest index of
    // both and so is 2^32 as well.
    expect_layout_error(*m, sym(*m, "w"), "too many array elements");
}

TEST(Arrays, LargestElementCount)
{
    // 0x0FFFFFFF elements pass the count check (and then need more memory than there is);
    // one more does not.
    auto m = compile("n = 268435455 y[1..n] = 0");
    symbol& y = sym(*m, "y");
    // At the limit the block takes 268435455 * 16 = 4294967280 bytes, just below 2^32.
    sym(*m, "n").values()[0] = 268435455;
    expect_layout_error(*m, y, "out of memory for array elements");
    sym(*m, "n").values()[0] = 268435456;
    expect_layout_error(*m, y, "too many array elements");
}

TEST(Arrays, OutOfMemoryKeepsThePreviousBlock)
{
    auto m = compile("n = 1 y[1..n, 1..16384] = 0");
    symbol& y = sym(*m, "y");
    layout_array(y);
    // Reading the 7 again at the end shows that the failed layout neither replaced nor cleared the
    // old block.
    header(y)->values[5] = 7;
    // 16383 * 16384 elements pass the count check, but the 16-byte elements do not fit.
    sym(*m, "n").values()[0] = 16383;
    expect_layout_error(*m, y, "out of memory for array elements");
    EXPECT_EQ(header(y)->values[5], 7);
}

TEST(Arrays, DimensionQueries)
{
    auto m = compile("y[1..2, 5..7] = 0 s = 1");
    symbol& y = sym(*m, "y");
    layout_array(y);
    EXPECT_EQ(y.get_nel(1), 3);
    EXPECT_EQ(y.get_idx(1), 5);
    // Two dimensions make 0 and 1 the valid arguments. A scalar has none, so even 0 is refused for
    // s, while its element count is 1.
    for (int d : {-1, 2, 3}) {
        try {
            y.get_nel(d);
            ADD_FAILURE() << d;
        } catch (const xerr& e) {
            EXPECT_EQ(e.message, "invalid dimension");
        }
        EXPECT_THROW(y.get_idx(d), xerr);
    }
    EXPECT_THROW(sym(*m, "s").get_nel(0), xerr);
    EXPECT_EQ(sym(*m, "s").element_count(), 1);
}

}
