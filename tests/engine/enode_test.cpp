// Expression nodes: operator values, NaN and zero-divisor rules, short-circuits, walks, holders, errors.
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/enode.h"
#include "node_probe.h"
#include "engine/xerr.h"

namespace {

// Builds small expression trees and checks their values, which operands are evaluated, how walks
// reach the operands, who deletes the nodes and how errors carry a place. Operands are handed over
// in eholder objects: c wraps a constant, and binary builds a two-operand node and evaluates it.
// Probe nodes are used where a test has to count evaluations, walks or deletions. A holder or tree
// usually owns them, so a raw pointer kept beside it is valid only as long as that owner lives.
const double nan_value = std::numeric_limits<double>::quiet_NaN();
const double inf_value = std::numeric_limits<double>::infinity();

eholder c(double v) { return eholder(new cnode(v)); }

// N has to be constructible from two holders. The node and both constants are gone on return; only
// the value is left.
template <class N>
double binary(double a, double b)
{
    N n(c(a), c(b));
    return n.eval();
}

TEST(OperatorNodes, Arithmetic)
{
    EXPECT_EQ(binary<fnode_add>(2, 3), 5);
    EXPECT_EQ(binary<fnode_sub>(2, 3), -1);
    EXPECT_EQ(binary<fnode_mul>(2, 3), 6);
    EXPECT_EQ(binary<fnode_div>(3, 2), 1.5);
    EXPECT_EQ(binary<fnode_pow>(2, 10), 1024);
    EXPECT_EQ(binary<fnode_pow>(4, 0.5), 2);
    EXPECT_EQ(fnode_neg(c(2)).eval(), -2);
}

TEST(OperatorNodes, DivisorThatComparesEqualToZeroIsReplaced)
{
    // A zero divisor acts as 1e-13, so the quotient is large but finite and keeps the sign of the
    // dividend. 1e-13 has no exact binary form, hence the comparison with tolerance.
    EXPECT_DOUBLE_EQ(binary<fnode_div>(1, 0), 1e13);
    EXPECT_DOUBLE_EQ(binary<fnode_div>(-1, 0), -1e13);
    EXPECT_DOUBLE_EQ(binary<fnode_div>(1, -0.0), 1e13);
    // 0 / 1e-13 is 0, where plain division would give NaN.
    EXPECT_EQ(binary<fnode_div>(0, 0), 0);
    // A NaN divisor is treated like 0.
    EXPECT_DOUBLE_EQ(binary<fnode_div>(1, nan_value), 1e13);
    EXPECT_TRUE(std::isnan(binary<fnode_div>(nan_value, 2)));
    // Only a divisor equal to zero is replaced, not a small one: 1e-300 is far below 1e-13 and is
    // still used as it is.
    EXPECT_DOUBLE_EQ(binary<fnode_div>(1, 1e-300), 1e300);
}

// Two operands and the result expected from each relation. In every row neq is the opposite of eq,
// gteq of lt and gt of lteq. With NaN this differs from the C++ operators, so the nodes cannot
// simply be replaced by those.
struct relation_case {
    double a, b;
    double eq, neq, lt, lteq, gt, gteq;
};

TEST(OperatorNodes, RelationsWithOrderedAndUnorderedOperands)
{
    const relation_case cases[] = {
        {1, 2, 0, 1, 1, 1, 0, 0},
        {2, 2, 1, 0, 0, 1, 0, 1},
        {3, 2, 0, 1, 0, 0, 1, 1},
        {-inf_value, inf_value, 0, 1, 1, 1, 0, 0},
        // Unordered: equal, greater and greater-or-equal hold; not-equal, less and less-or-equal do not.
        {nan_value, 5, 1, 0, 0, 0, 1, 1},
        {5, nan_value, 1, 0, 0, 0, 1, 1},
        {nan_value, nan_value, 1, 0, 0, 0, 1, 1},
    };
    for (const relation_case& r : cases) {
        SCOPED_TRACE(testing::Message() << r.a << " vs " << r.b);
        EXPECT_EQ(binary<fnode_eq>(r.a, r.b), r.eq);
        EXPECT_EQ(binary<fnode_neq>(r.a, r.b), r.neq);
        EXPECT_EQ(binary<fnode_lt>(r.a, r.b), r.lt);
        EXPECT_EQ(binary<fnode_lteq>(r.a, r.b), r.lteq);
        EXPECT_EQ(binary<fnode_gt>(r.a, r.b), r.gt);
        EXPECT_EQ(binary<fnode_gteq>(r.a, r.b), r.gteq);
    }
}

TEST(OperatorNodes, LogicCountsNanAsFalse)
{
    EXPECT_EQ(fnode_not(c(2)).eval(), 0);
    EXPECT_EQ(fnode_not(c(0)).eval(), 1);
    // NaN counts as false, so its negation is 1. This matches the relations, where NaN compares
    // equal to 0.
    EXPECT_EQ(fnode_not(c(nan_value)).eval(), 1);
    EXPECT_EQ(binary<fnode_and>(2, 3), 1);
    EXPECT_EQ(binary<fnode_and>(2, 0), 0);
    EXPECT_EQ(binary<fnode_and>(2, nan_value), 0);
    EXPECT_EQ(binary<fnode_and>(nan_value, 2), 0);
    EXPECT_EQ(binary<fnode_or>(0, 0), 0);
    // Any other value is true, negative ones included, and the result is 1 rather than the
    // operand.
    EXPECT_EQ(binary<fnode_or>(0, -1), 1);
    EXPECT_EQ(binary<fnode_or>(nan_value, 1), 1);
    EXPECT_EQ(binary<fnode_or>(nan_value, nan_value), 0);
    EXPECT_EQ(binary<fnode_or>(-0.5, nan_value), 1);
}

TEST(OperatorNodes, AndOrSkipTheRightOperandWhenTheLeftDecides)
{
    struct logic_case {
        bool is_and;
        double left;
        double result;
        int right_evals;
    };
    // A NaN on the left decides like 0: "and" skips the right operand, "or" has to evaluate it.
    const logic_case cases[] = {
        {true, 0, 0, 0}, {true, nan_value, 0, 0}, {true, 1, 1, 1},
        {false, 1, 1, 0}, {false, 0, 1, 1}, {false, nan_value, 1, 1},
    };
    for (const logic_case& k : cases) {
        // The node takes over the probe through r. The raw pointer stays usable for the count
        // because n lives until the end of the pass.
        probe* right = new probe(1);
        eholder r(right);
        std::unique_ptr<enode> n;
        if (k.is_and)
            n.reset(new fnode_and(c(k.left), std::move(r)));
        else
            n.reset(new fnode_or(c(k.left), std::move(r)));
        SCOPED_TRACE(testing::Message() << (k.is_and ? "and " : "or ") << k.left);
        EXPECT_EQ(n->eval(), k.result);
        EXPECT_EQ(right->evals, k.right_evals);
    }
}

TEST(OperatorNodes, ConditionEvaluatesOnlyTheChosenBranch)
{
    for (double cond : {1.0, -2.0, 0.0, nan_value}) {
        probe* a = new probe(10);
        probe* b = new probe(20);
        fnode_cond n(c(cond), eholder(a), eholder(b));
        // NaN == 0 is false in C++, so NaN needs its own test to be expected on the second branch.
        const bool taken = !(cond == 0 || std::isnan(cond));
        SCOPED_TRACE(cond);
        EXPECT_EQ(n.eval(), taken ? 10 : 20);
        EXPECT_EQ(a->evals, taken ? 1 : 0);
        EXPECT_EQ(b->evals, taken ? 0 : 1);
    }
}

TEST(OperatorNodes, OnlyTheConditionIsAConditional)
{
    fnode_cond n(c(1), c(2), c(3));
    // A conditional returns itself, other nodes null, so callers can recognise one without a cast.
    EXPECT_EQ(n.as_cond(), &n);
    EXPECT_EQ(fnode_gt(c(1), c(2)).as_cond(), nullptr);
    EXPECT_EQ(cnode(1).as_cond(), nullptr);
}

TEST(OperatorNodes, OperandsAreEvaluatedLeftToRight)
{
    // A probe that records its evaluation order through a shared counter.
    struct ordered : probe {
        ordered(int* clock) : probe(1), clock(clock) {}
        double eval() override
        {
            // The first evaluation gets 1 and the second 2; an operand that was not evaluated
            // would keep 0.
            at = ++*clock;
            return value;
        }
        int* clock;
        int at = 0;
    };
    int clock = 0;
    ordered* l = new ordered(&clock);
    ordered* r = new ordered(&clock);
    // The braces are needed: with parentheses this line would declare a function with parameters l
    // and r.
    fnode_sub n{eholder(l), eholder(r)};
    n.eval();
    EXPECT_EQ(l->at, 1);
    EXPECT_EQ(r->at, 2);
}

TEST(StructuralNodes, WalksVisitEveryOperandAndOrTheirState)
{
    // The last argument makes this probe report state. It comes first, so a walk that stopped at
    // the first true result would miss p2 and p3.
    probe* p1 = new probe(1, -1, 0, true);
    probe* p2 = new probe(2);
    probe* p3 = new probe(3);
    fnode_cond n{eholder(p1), eholder(p2), eholder(p3)};
    std::vector<symbol*> deps;
    EXPECT_TRUE(n.collect_deps(deps));
    // Every operand is visited although the first already reported state.
    EXPECT_EQ(deps, (std::vector<symbol*>{reinterpret_cast<symbol*>(p1), reinterpret_cast<symbol*>(p2),
                                          reinterpret_cast<symbol*>(p3)}));
    n.resolve(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(p1->resolves + p2->resolves + p3->resolves, 3);

    std::vector<eholder> args;
    probe* v1 = new probe(1);
    // Here the last operand reports the state, so the result must not depend on which operand
    // does.
    probe* v2 = new probe(2, -1, 0, true);
    args.emplace_back(v1);
    args.emplace_back(v2);
    struct vnode : fvnode {
        using fvnode::fvnode;
        double eval() override { return 0; }
        void gen_code(codegen&) override {}
    } v(std::move(args));
    deps.clear();
    EXPECT_TRUE(v.collect_deps(deps));
    EXPECT_EQ(deps.size(), 2u);
    // Constants have no state, so a tree made only of them reports false.
    fnode_add pure(c(1), c(2));
    EXPECT_FALSE(pure.collect_deps(deps));
}

TEST(StructuralNodes, HoldersOwnTheirNodeAndMovingTransfersIt)
{
    // The counter is shared by all probes and keeps running across tests, so only the difference
    // from here on counts.
    const int before = probe::destroyed;
    {
        eholder a(new probe(1));
        eholder b(std::move(a));
        EXPECT_FALSE(a.owned);
        EXPECT_TRUE(b.owned);
        // The moved-from holder still has the pointer; only its cleared owned flag prevents a
        // second delete.
        EXPECT_EQ(a.get(), b.get());
    }
    EXPECT_EQ(probe::destroyed, before + 1);

    probe* kept = new probe(2);
    {
        eholder borrowed(kept, false);
        eholder taken(new probe(3));
        // After release the holder no longer deletes the node, so the delete below is the only
        // one.
        enode* released = taken.release();
        delete released;
    }
    EXPECT_EQ(probe::destroyed, before + 2);  // the borrowed node survived
    delete kept;

    {
        fnode_add tree{eholder(new probe(1)), eholder(new probe(2))};
    }
    // Three probes were gone before the tree, among them the borrowed one deleted by hand, and the
    // tree deletes both of its operands.
    EXPECT_EQ(probe::destroyed, before + 5);
}

TEST(NodeErrors, PositionedOrPlain)
{
    // The value is followed by start 4 and length 3, which the error must carry. The node below
    // has no place and must raise a plain xerr.
    cnode placed(1, 4, 3);
    try {
        placed.error("boom");
        FAIL();
    } catch (const xerr_parse& e) {
        EXPECT_STREQ(e.what(), "boom");
        EXPECT_EQ(e.start, 4);
        EXPECT_EQ(e.length, 3);
    }
    cnode unplaced(1);
    try {
        unplaced.error("boom");
        FAIL();
    } catch (const xerr_parse&) {
        // The positioned type is caught first, so that such an error cannot pass unnoticed through
        // the handler for xerr.
        FAIL() << "a node without a place raised a positioned error";
    } catch (const xerr& e) {
        EXPECT_STREQ(e.what(), "boom");
    }
}

TEST(NodeErrors, OnlyWholeArraysResolveAsArrays)
{
    // The sum has start 2 and length 5, and the refusal must report the place of this node.
    fnode_add n(c(1), c(2), 2, 5);
    try {
        n.resolve_array(nullptr, nullptr);
        FAIL();
    } catch (const xerr_parse& e) {
        EXPECT_STREQ(e.what(), "array expression required");
        EXPECT_EQ(e.start, 2);
        EXPECT_EQ(e.length, 5);
    }
}

}
