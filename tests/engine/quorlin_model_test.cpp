// Generated reaction text compiles into a model whose runs follow the reactions' kinetics.
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "quorlin.h"
#include "run_support.h"

namespace {

using quorlin::generator;
using quorlin::rxn;

// Builds reaction n by parsing both sides and pairing them with the forward and reverse constants.
// The tests add these records to a generator, set amounts, and run the joined text.
rxn make(int n, const std::string& left, const std::string& right, float kf, float kr)
{
    return rxn{n, quorlin::parse(left), quorlin::parse(right), kf, kr};
}

// Joins the reactions in ascending order; has() skips gaps, since generate throws for a number
// that was removed or never added.
std::string text_of(const generator& g, const std::string& settings)
{
    std::string text;
    for (int n = 1; n < g.nextNumber(); ++n)
        if (g.has(n))
            text += g.generate(n);
    return text + settings;
}

TEST(QuorlinModel, FirstOrderDecayFollowsTheExponential)
{
    std::unique_ptr<generator> g(generator::create());
    g->add(make(1, "A", "B", 0.5f, 0));
    g->setInitial("A", 2);
    auto run = run_support::run_both(text_of(*g, "STOPTIME = 4\nDT = 0.01\nMETHOD rk4\n"), {"A", "B"});
    ASSERT_TRUE(run->ok);
    // A' = -0.5*A from 2 over 4 time units leaves 2*exp(-0.5*4) = 2*exp(-2).
    EXPECT_NEAR(run->last(1), 2 * std::exp(-2.0), 1e-5);
    EXPECT_NEAR(run->last(1) + run->last(2), 2.0, 1e-5);
}

TEST(QuorlinModel, SharedSubstancesConserveMass)
{
    std::unique_ptr<generator> g(generator::create());
    g->add(make(1, "2A + B", "C", 0.5f, 0.1f));
    g->add(make(2, "C", "A + D", 0.2f, 0.05f));
    g->setInitial("A", 1);
    g->setInitial("B", 2);
    auto run = run_support::run_both(text_of(*g, "STOPTIME = 5\nDT = 0.01\nMETHOD rk4\n"),
                                     {"A", "B", "C", "D"});
    ASSERT_TRUE(run->ok);
    // B counts every C made by reaction 1; D counts every C split by reaction 2.
    for (int r = 0; r < run->rows.rows; ++r) {
        // Substances start at column 1, in the order of the name list. B' = -r1, C' = r1 - r2 and
        // D' = r2 add up to zero, so the sum stays at B's initial 2.
        const double b = run->at(r, 2), c = run->at(r, 3), d = run->at(r, 4);
        EXPECT_NEAR(b + c + d, 2.0, 1e-4) << "row " << r;
    }
    EXPECT_GT(run->last(4), 0.0f);
}

}
