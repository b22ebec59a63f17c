// Results matrix: row limits, growth by doubling, exact reallocation and out-of-memory paths.
#include <sys/resource.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "address_limit.h"

#include "engine/matrix.h"
#include "engine/xerr.h"

namespace {

// Callers must spell out T, as in error_of<float>, because a lambda converts to the function
// pointer only once T is known. The lambda can't capture anything. A call that doesn't throw gives
// an empty string, which then fails the comparison with the expected message.
template <class T>
std::string error_of(matrix<T>& m, void (*op)(matrix<T>&))
{
    try {
        op(m);
    } catch (const xerr& e) {
        return e.message;
    }
    return "";
}

// The limit is 0x7FFFFFFF bytes divided by the row size, rounded down: 100 floats take 400 bytes,
// and 2147483647 / 400 gives 5368709. With no columns there is no row size to divide by, and the
// limit is the largest int.
TEST(Matrix, MaximumRowsFollowTheElementSize)
{
    struct row { int columns; int floats; int doubles; };
    const row cases[] = {
        {0, 0x7FFFFFFF, 0x7FFFFFFF},
        {1, 536870911, 268435455},
        {100, 5368709, 2684354},
        {0x7FFFFFFF, 0, 0},  // columns * size beyond the int range
    };
    for (const row& c : cases) {
        matrix<float> f;
        // Asking for zero rows sets the columns and the limit without needing storage, so even the
        // largest column count can be tried.
        f.resize(0, c.columns);
        EXPECT_EQ(f.max_rows, c.floats) << c.columns;
        matrix<double> d;
        d.resize(0, c.columns);
        EXPECT_EQ(d.max_rows, c.doubles) << c.columns;
    }
}

TEST(Matrix, ReserveBeyondTheMaximumThrowsAndKeepsTheMatrix)
{
    matrix<float> m;
    m.resize(3, 100);
    m.row(2)[99] = 7.0f;
    float* before = m.data;
    // One row more than the limit of 5368709 for 100 float columns.
    EXPECT_EQ(error_of<float>(m, [](matrix<float>& x) { x.reserve(5368710); }), "matrix::realloc too many rows");
    EXPECT_EQ(m.data, before);
    EXPECT_EQ(m.allocated, 3);
    EXPECT_EQ(m.row(2)[99], 7.0f);
    // realloc has two ways to fail: it throws for too many rows, as here, but returns false when
    // memory runs out.
    EXPECT_EQ(error_of<float>(m, [](matrix<float>& x) { (void)x.realloc(5368710); }),
              "matrix::realloc too many rows");
    EXPECT_EQ(m.allocated, 3);
}

TEST(Matrix, ResizeDropsTheOldBlockAndReservesTheRows)
{
    matrix<float> m;
    m.resize(2, 3);
    EXPECT_NE(m.data, nullptr);
    EXPECT_EQ(m.rows, 2);
    EXPECT_EQ(m.allocated, 2);
    m.resize(0, 4);  // the set-up of a fresh run
    EXPECT_EQ(m.data, nullptr);
    EXPECT_EQ(m.rows, 0);
    EXPECT_EQ(m.allocated, 0);
    EXPECT_EQ(m.columns, 4);
    // Four floats make a row of 16 bytes.
    EXPECT_EQ(m.max_rows, 0x7FFFFFFF / 16);
}

// Unlike reserve, resize gives up the old block before it asks for the new one, so a failure
// leaves an empty matrix rather than the previous contents.
TEST(Matrix, AFailedResizeLeavesNoRowsInUse)
{
    matrix<float> m;
    m.resize(2, 100);
    EXPECT_EQ(error_of<float>(m, [](matrix<float>& x) { x.resize(5368710, 100); }),
              "matrix::realloc too many rows");
    EXPECT_EQ(m.rows, 0);
    EXPECT_EQ(m.allocated, 0);
    EXPECT_EQ(m.data, nullptr);
}

TEST(Matrix, ReserveNeverShrinksNorMovesTheRowCount)
{
    matrix<double> m;
    m.resize(0, 2);
    m.reserve(10);
    EXPECT_EQ(m.allocated, 10);
    // Reserving only makes storage; the rows in use are counted separately.
    EXPECT_EQ(m.rows, 0);
    double* block = m.data;
    m.reserve(4);
    EXPECT_EQ(m.allocated, 10);
    EXPECT_EQ(m.data, block);
}

TEST(Matrix, ExpandDoublesTheAllocation)
{
    matrix<float> m;
    m.resize(0, 3);
    // An empty matrix has nothing to double, so the first expand gives one row.
    const int expected[] = {1, 2, 4, 8, 16};
    for (int want : expected) {
        m.expand();
        EXPECT_EQ(m.allocated, want);
        // Filling the new rows is safe (checked under the sanitizer).
        for (int r = m.rows; r < m.allocated; ++r)
            for (int c = 0; c < 3; ++c)
                m.row(r)[c] = static_cast<float>(r * 3 + c);
        // expand leaves rows alone, so the caller moves it. The next pass then fills only the new
        // rows, and the final loop shows that the old ones survived each growth.
        m.rows = m.allocated;
    }
    for (int r = 0; r < 16; ++r)
        EXPECT_EQ(m.row(r)[2], static_cast<float>(r * 3 + 2));
}

TEST(Matrix, ExpandStopsAtTheMaximum)
{
    matrix<double> m;
    // A row takes 715827880 bytes, and three of them just fit below 0x7FFFFFFF.
    m.resize(0, 0x7FFFFFFF / 8 / 3);  // maximum rows 3
    m.expand();
    m.expand();
    EXPECT_EQ(m.allocated, 2);
    // 2 + 2 exceeds 3: refused before any attempt, the matrix stays.
    EXPECT_EQ(error_of<double>(m, [](matrix<double>& x) { x.expand(); }), "matrix::realloc too many rows");
    EXPECT_EQ(m.allocated, 2);
}

// Without columns no storage is needed, yet allocated has to follow the same rules as usual, here
// 9 doubled to 18, so that callers need no special case.
TEST(Matrix, NoColumnsMeansNoBlockButCountsMove)
{
    matrix<float> m;
    m.resize(5, 0);
    EXPECT_EQ(m.max_rows, 0x7FFFFFFF);
    EXPECT_EQ(m.data, nullptr);
    EXPECT_EQ(m.allocated, 5);
    m.reserve(9);
    EXPECT_EQ(m.allocated, 9);
    m.expand();
    EXPECT_EQ(m.allocated, 18);
    EXPECT_EQ(m.data, nullptr);
    EXPECT_TRUE(m.realloc(3));
    EXPECT_EQ(m.allocated, 3);
    EXPECT_EQ(m.data, nullptr);
}

TEST(Matrix, ReallocSetsTheExactCount)
{
    matrix<float> m;
    m.resize(0, 2);
    m.reserve(8);
    for (int r = 0; r < 8; ++r) {
        m.row(r)[0] = static_cast<float>(r);
        m.row(r)[1] = static_cast<float>(-r);
    }
    // Writing through row() doesn't count rows as used. Without this line the cut to 3 would have
    // no row count to lower.
    m.rows = 8;
    ASSERT_TRUE(m.realloc(3));
    EXPECT_EQ(m.allocated, 3);
    // Rows past the storage are gone, so that the next append stays inside the block.
    EXPECT_EQ(m.rows, 3);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(m.row(r)[0], static_cast<float>(r));
        EXPECT_EQ(m.row(r)[1], static_cast<float>(-r));
    }
    ASSERT_TRUE(m.realloc(6));
    EXPECT_EQ(m.allocated, 6);
    // Growing again doesn't bring back the rows that were cut off.
    EXPECT_EQ(m.rows, 3);
    EXPECT_EQ(m.row(2)[1], -2.0f);
    ASSERT_TRUE(m.realloc(0));
    EXPECT_EQ(m.data, nullptr);
    EXPECT_EQ(m.allocated, 0);
    EXPECT_EQ(m.rows, 0);
}

TEST(Matrix, CopiesOwnTheirBlocks)
{
    matrix<float> a;
    a.resize(2, 2);
    a.row(1)[1] = 4.0f;
    matrix<float> b(a);
    EXPECT_NE(b.data, a.data);
    EXPECT_EQ(b.rows, 2);
    EXPECT_EQ(b.row(1)[1], 4.0f);
    matrix<float> c;
    c = b;
    b.row(1)[1] = 5.0f;
    EXPECT_EQ(c.row(1)[1], 4.0f);
    // The cast makes c an rvalue and so selects the move. Afterwards c holds no block, which
    // leaves d as the only owner.
    matrix<float> d(static_cast<matrix<float>&&>(c));
    EXPECT_EQ(c.data, nullptr);
    EXPECT_EQ(d.row(1)[1], 4.0f);
}

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer reserves a huge range of addresses for itself, so tests that limit the
// address space can't run under it.
#define VELMORA_NO_RLIMIT 1
#endif

#ifndef VELMORA_NO_RLIMIT
using address_limit::limit_address_space;

// The body runs in a child process, so the limit doesn't touch the other tests. Expectations
// failing there wouldn't reach the parent; instead each check sets its own bit in the exit code,
// and 20 would mean that checks 4 and 16 failed.
TEST(MatrixDeathTest, GrowthFailuresKeepTheOldBlock)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            limit_address_space(28u << 20);
            matrix<double> m;
            m.resize(0, 1024);  // 8 KiB rows
            m.reserve(2048);    // 16 MiB
            m.row(2047)[1023] = 3.0;
            int code = 0;
            try {
                // Well under the row limit, which is 262143 for rows of 8192 bytes, so it is the
                // allocation that fails and the message is the out-of-memory one.
                m.reserve(32768);  // 256 MiB
                code |= 1;
            } catch (const xerr& e) {
                if (e.message != "matrix::reserve out of memory")
                    code |= 2;
            }
            if (m.allocated != 2048 || m.row(2047)[1023] != 3.0)
                code |= 4;
            if (m.realloc(32768))
                code |= 8;
            if (m.allocated != 2048)
                code |= 16;
            // Doubling to 32 MiB does not fit; half the increment (24 MiB) does.
            m.expand();
            if (m.allocated != 3072 || m.row(2047)[1023] != 3.0)
                code |= 32;
            std::exit(code);
        },
        testing::ExitedWithCode(0), "");
}

// The limit is set only after the 32 MiB block exists. Neither doubling nor a smaller increment
// then fits, so expand throws with its own message and must leave the 4096 rows in place.
TEST(MatrixDeathTest, ExpandWithoutAnyRoomThrows)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            matrix<double> m;
            m.resize(0, 1024);
            m.reserve(4096);  // 32 MiB
            limit_address_space(0);
            int code = 0;
            try {
                m.expand();
                code |= 1;
            } catch (const xerr& e) {
                if (e.message != "matrix::expand out of memory")
                    code |= 2;
            }
            if (m.allocated != 4096)
                code |= 4;
            std::exit(code);
        },
        testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
