// Reaction records and generated reaction text as a model: kinetics, conservation, zero and
// case-folded terms, constants.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/quorlin.h"
#include "run_support.h"

namespace {

using quorlin::generator;
using quorlin::rxn;

rxn make(int n, const std::string& left, const std::string& right, float kf, float kr)
{
    return rxn{n, quorlin::parse(left), quorlin::parse(right), kf, kr};
}

std::string text_of(const generator& g, const std::string& settings)
{
    std::string text;
    for (int n = 1; n < g.nextNumber(); ++n)
        if (g.has(n))
            text += g.generate(n);
    return text + settings;
}

const char* const settings = "STOPTIME = 2\nDT = 0.05\nMETHOD rk4\n";

// The generated model follows the mass-action equations written out by hand, row by row.
TEST(QuorlinModelKinetics, GeneratedTextStatesTheMassActionKinetics)
{
    std::unique_ptr<generator> g(generator::create());
    g->add(make(1, "2A + B", "C", 0.5f, 0.25f));
    g->add(make(2, "C", "A + 3D", 0.75f, 0.125f));
    g->setInitial("A", 1);
    g->setInitial("B", 2);
    g->setInitial("d", 0.5f);
    const std::vector<std::string> names = {"A", "B", "C", "D"};
    auto generated = run_support::run_both(text_of(*g, settings), names);
    ASSERT_TRUE(generated->ok);

    auto by_hand = run_support::run_both(std::string("INIT A = 1\nINIT B = 2\nINIT C = 0\nINIT D = 0.5\n"
                                                     "r1 = 0.5*A^2*B - 0.25*C\n"
                                                     "r2 = 0.75*C - 0.125*A*D^3\n"
                                                     "A' = -2*r1 + r2\nB' = -r1\nC' = r1 - r2\nD' = 3*r2\n") +
                                             settings,
                                         names);
    ASSERT_TRUE(by_hand->ok);
    ASSERT_EQ(generated->rows.rows, by_hand->rows.rows);
    ASSERT_EQ(generated->rows.rows, 41);
    for (int r = 0; r < generated->rows.rows; ++r)
        for (int c = 0; c <= 4; ++c)
            EXPECT_NEAR(generated->at(r, c), by_hand->at(r, c), 1e-6) << "row " << r << " column " << c;
    // A + 2C + D/3 is unchanged by both reactions.
    const float last = generated->last(1) + 2 * generated->last(3) + generated->last(4) / 3;
    EXPECT_NEAR(last, 1 + 0.5 / 3, 1e-5);
}

// d/dt(A) = +0*RXN1 compiles, and A keeps its initial amount while it catalyses B into C.
TEST(QuorlinModelKinetics, ZeroNetCoefficientCompilesAndHoldsTheAmount)
{
    std::unique_ptr<generator> g(generator::create());
    g->add(make(1, "A + B", "A + C", 0.5f, 0));
    g->setInitial("A", 2);
    g->setInitial("B", 1);
    ASSERT_EQ(g->getDiffEqns(1, nullptr), "d/dt(A) = +0*RXN1\nd/dt(B) = -RXN1\nd/dt(C) = +RXN1\n");
    auto run = run_support::run_both(text_of(*g, settings), {"A", "B", "C"});
    ASSERT_TRUE(run->ok);
    for (int r = 0; r < run->rows.rows; ++r)
        EXPECT_EQ(run->at(r, 1), 2.0f) << "row " << r;
    EXPECT_NEAR(run->last(2), std::exp(-2.0), 1e-5);  // B' = -0.5 * 2 * B
    EXPECT_NEAR(run->last(2) + run->last(3), 1.0, 1e-5);
}

// Names written in different cases are one substance in the text, and one symbol in the model.
TEST(QuorlinModelKinetics, CaseFoldedNamesCompileAsOneSymbol)
{
    std::unique_ptr<generator> g(generator::create());
    g->add(make(1, "2a", "B", 1, 0));
    g->add(make(2, "b", "2A", 0.5f, 0));
    g->setInitial("A", 1);
    auto run = run_support::run_both(text_of(*g, settings), {"a", "b"});
    ASSERT_TRUE(run->ok);
    // The second reaction names b and A: a' = -2a^2 + b and b' = a^2 - 0.5b keep a + 2b at 1.
    for (int r = 0; r < run->rows.rows; ++r)
        EXPECT_NEAR(run->at(r, 1) + 2 * run->at(r, 2), 1.0, 1e-5) << "row " << r;
    EXPECT_LT(run->last(1), 1.0f);
}

// The rate constants' six-digit text reads back as the model's constants, exponents included.
TEST(QuorlinModelKinetics, ConstantTextReadsBackAsTheConstants)
{
    const struct {
        float kf;
        double read;
    } cases[] = {
        {1e-5f, 1e-05}, {123456789.0f, 1.23457e+08}, {1.0f / 3, 0.333333}, {2.5e-4f, 0.00025}, {0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.read);
        std::unique_ptr<generator> g(generator::create());
        g->add(make(1, "A", "B", c.kf, c.kf));
        run_support::run_case rc(text_of(*g, "STOPTIME = 0\nDT = 1\n"), {"K1f", "K1r"});
        ASSERT_TRUE(rc.run());
        EXPECT_EQ(rc.value("K1f"), c.read);
        EXPECT_EQ(rc.value("K1r"), c.read);
    }
}

// A side that notes its deletion.
class noted_side : public quorlin::side {
public:
    noted_side(std::string& log, const char* name) : log(log), name(name) {}
    ~noted_side() override { log += name; }

    std::string& log;
    const char* name;
};

// A record holds one reference per side; the last holder deletes it, the right side first.
TEST(QuorlinRecordLife, DestructionDropsTheRightSideFirst)
{
    std::string log;
    {
        rxn r;
        r.left = RCPtr<quorlin::enode>(new noted_side(log, "L"));
        r.right = RCPtr<quorlin::enode>(new noted_side(log, "R"));
        {
            const rxn copy = r;
            EXPECT_EQ(r.left.object()->ref_count(), 2);
            EXPECT_EQ(r.right.object()->ref_count(), 2);
        }
        EXPECT_EQ(log, "");
    }
    EXPECT_EQ(log, "RL");
}

TEST(QuorlinModel, FirstOrderDecayFollowsTheExponential)
{
    std::unique_ptr<generator> g(generator::create());
    g->add(make(1, "A", "B", 0.5f, 0));
    g->setInitial("A", 2);
    auto run = run_support::run_both(text_of(*g, "STOPTIME = 4\nDT = 0.01\nMETHOD rk4\n"), {"A", "B"});
    ASSERT_TRUE(run->ok);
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
        const double b = run->at(r, 2), c = run->at(r, 3), d = run->at(r, 4);
        EXPECT_NEAR(b + c + d, 2.0, 1e-4) << "row " << r;
    }
    EXPECT_GT(run->last(4), 0.0f);
}

}  // namespace
