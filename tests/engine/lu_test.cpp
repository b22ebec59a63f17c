// LU matrices: block layout, Crout decomposition with row-pointer pivoting, and solving.
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "engine/plugin.h"

namespace {

struct lu {
    explicit lu(const std::vector<std::vector<double>>& rows) : n(static_cast<int>(rows.size()))
    {
        m.alloc(n);
        for (int i = 0; i < n; ++i) {
            block_rows.push_back(m.table[i]);
            for (int j = 0; j < n; ++j)
                m.table[i][j] = rows[i][j];
        }
        scale.assign(n, 0.0);
    }
    void decomp() { imc_lu_decomp(m.table, scale.data(), n); }
    std::vector<double> solve(std::vector<double> b)
    {
        imc_lu_solve(m.table, b.data(), n);
        return b;
    }
    int pivot(int j) { return LUMatrix::pivot(m.table, n, j); }

    int n;
    LUMatrix m;
    std::vector<double*> block_rows;  // row pointers as allocated
    std::vector<double> scale;
};

TEST(LUMatrix, OneBlockOfRowPointersPivotsAndRows)
{
    LUMatrix m;
    EXPECT_EQ(m.table, nullptr);
    for (int n : {1, 3, 7}) {
        m.alloc(n);
        ASSERT_NE(m.table, nullptr);
        const char* base = reinterpret_cast<const char*>(m.table);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(reinterpret_cast<const char*>(m.table[i]), base + 8 * n + 8 * n * i) << n << " " << i;
        // The pivot words follow the row pointers.
        EXPECT_EQ(reinterpret_cast<const char*>(&LUMatrix::pivot(m.table, n, 0)), base + 4 * n);
        // The last element of the last row is the block's last double (checked under the sanitizer).
        m.table[n - 1][n - 1] = 1.0;
        LUMatrix::pivot(m.table, n, n - 1) = n - 1;
    }
    m.alloc(0);
    EXPECT_EQ(m.table, nullptr);
}

TEST(LUDecomp, ExchangesRowPointersOfAPermutation)
{
    lu a({{0, 1}, {1, 0}});
    a.decomp();
    EXPECT_EQ(a.m.table[0], a.block_rows[1]);
    EXPECT_EQ(a.m.table[1], a.block_rows[0]);
    EXPECT_EQ(a.pivot(0), 1);
    EXPECT_EQ(a.pivot(1), 1);
    std::vector<double> x = a.solve({2, 3});
    EXPECT_EQ(x[0], 3.0);
    EXPECT_EQ(x[1], 2.0);
}

TEST(LUDecomp, EqualCandidatesPickTheLowerRow)
{
    lu a({{1, 0}, {1, 1}});
    a.decomp();
    EXPECT_EQ(a.pivot(0), 1);
    EXPECT_EQ(a.m.table[0], a.block_rows[1]);
    std::vector<double> x = a.solve({1, 3});
    EXPECT_DOUBLE_EQ(x[0], 1.0);
    EXPECT_DOUBLE_EQ(x[1], 2.0);
}

TEST(LUDecomp, ScaleStaysWithItsPosition)
{
    // Row scales 1/5, 1/2, 1/7. Column 0 picks row 2 (a tie with row 1, the lower wins);
    // column 1 then weighs the row now at position 2 with position 2's scale 1/7:
    // 5/7 < (12/7)/2, so row 1 stays. Had the scales moved with the rows it would be 5/5.
    lu a({{0, 5, 1}, {2, 2, 1}, {7, 1, 5}});
    a.decomp();
    EXPECT_EQ(a.scale[0], 0.2);
    EXPECT_EQ(a.scale[1], 0.5);
    EXPECT_EQ(a.scale[2], 1.0 / 7);
    EXPECT_EQ(a.pivot(0), 2);
    EXPECT_EQ(a.pivot(1), 1);
    EXPECT_EQ(a.pivot(2), 2);
    EXPECT_EQ(a.m.table[0], a.block_rows[2]);
    EXPECT_EQ(a.m.table[1], a.block_rows[1]);
    EXPECT_EQ(a.m.table[2], a.block_rows[0]);
    // x = (1, 2, 3): b = (13, 9, 24).
    std::vector<double> x = a.solve({13, 9, 24});
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(x[i], i + 1.0, 1e-14) << i;
}

TEST(LUSolve, SolvesGeneralSystems)
{
    const std::vector<std::vector<double>> A = {
        {2, -1, 0, 3}, {4, 1, -2, 0}, {-1, 5, 1, 1}, {0, 2, 7, -3}};
    const std::vector<double> x = {1, -2, 0.5, 3};
    std::vector<double> b(4, 0.0);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            b[i] += A[i][j] * x[j];
    lu a(A);
    a.decomp();
    std::vector<double> got = a.solve(b);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(got[i], x[i], 1e-13) << i;
    // A decomposed matrix solves any number of right-hand sides.
    got = a.solve({0, 0, 0, 0});
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(got[i], 0.0);
}

TEST(LUDecomp, SingularMatricesGiveNonFiniteValuesWithoutChecks)
{
    lu a({{1, 2}, {0, 0}});
    a.decomp();
    EXPECT_TRUE(std::isinf(a.scale[1]));
    std::vector<double> x = a.solve({1, 1});
    EXPECT_FALSE(std::isfinite(x[0]) && std::isfinite(x[1]));
}

}  // namespace
