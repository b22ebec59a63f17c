// Generated code of the built-in function nodes against the interpreter: stateless functions, time patterns, plug-in calls, and stateful nodes driven step by step.
#include <gtest/gtest.h>

#include "arrays.h"
#include "engine/fpmath.h"
#include "glue.h"
#include "bnode.h"
#include "nodegen.h"
#include "nodegen_support.h"
#include "pnode.h"
#include "symref.h"

using namespace nodegen_support;
using compile_support::compile;
using compile_support::sym;

namespace {

// The tolerance is relative for |want| above 1 and absolute below it, so results near zero are not
// held to a vanishing margin. With rel 0 the difference must be exactly zero. A NaN or a pair of
// equal infinities makes the difference NaN, which fails the comparison, so those rest on same().
bool close(double got, double want, double rel = 1e-14)
{
    return same(got, want) || std::fabs(got - want) <= rel * std::max(1.0, std::fabs(want));
}

// y = expr over the inputs a, b and c.
struct expr_case {
    std::unique_ptr<model> m;
    // Points into the tree owned by m. It must stay declared after m, because its initialiser
    // looks up y in the finished model.
    enode* e;

    // Extra definitions in `more` go between the inputs and y, separated by spaces alone.
    explicit expr_case(const std::string& expr, const std::string& more = "")
        : m(compile("a = 0 b = 0 c = 0 " + more + " y = " + expr)), e(definition(*m, "y"))
    {
    }

    // Writes the slots directly and runs no initialisation, so both the interpreter and the
    // generated code read exactly these numbers. Leaving out c resets it to 0.
    void set(double a, double b, double c = 0)
    {
        slot(*m, "a")->value = a;
        slot(*m, "b")->value = b;
        slot(*m, "c")->value = c;
    }
};

}  // namespace

TEST(GeneratedBuiltins, StatelessFunctionsGiveTheInterpretersValues)
{
    // A rel of 0 asks for equal results. The offsets and divisors in the texts keep arguments in
    // the functions' domains: b is at least -3, so b + 4 is at least 1, and a / 4 stays between
    // -0.625 and 0.75.
    struct {
        const char* expr;
        double rel;
    } cases[] = {
        {"erf(a)", 0}, {"erfc(a)", 0}, {"gammaln(b + 4)", 0}, {"arcsin(a / 4)", 0}, {"arccos(a / 4)", 0},
        {"sinh(a)", 0}, {"cosh(a)", 0}, {"tanh(a)", 0}, {"arcsinh(a)", 0}, {"arccosh(b + 4)", 0},
        {"arctanh(a / 4)", 0}, {"abs(a)", 0}, {"int(a)", 0}, {"round(a)", 0}, {"sqrt(b + 4)", 0},
        {"exp(a)", 1e-15}, {"logn(b + 4)", 1e-15}, {"log10(b + 4)", 1e-15}, {"sin(a)", 1e-15}, {"cos(a)", 1e-15},
        {"tan(a)", 1e-14}, {"arctan(a)", 1e-15},
        {"min(a, b)", 0}, {"min(a, b, c)", 0}, {"max(a, b)", 0}, {"max(c, b, a, 1)", 0}, {"min(a)", 0},
        {"sum(a)", 0}, {"sum(a, b, c, 1)", 0}, {"mean(a)", 0}, {"mean(a, b)", 0}, {"mean(a, b, c)", 1e-15},
        {"mod(a, b)", 0}, {"mod(c, a)", 0}, {"pi", 0}, {"pi * a", 0}, {"switch(a, b)", 0},
        {"a + sin(b) * exp(c / 10) - max(a, sqrt(abs(b)), erf(c))", 1e-14},
    };
    // The last row has a = 0, which gives mod(c, a) a zero divisor; both sides must still agree
    // there.
    const double inputs[][3] = {{1, 2, 3}, {-1.5, 0.25, 2}, {0.5, -3, -0.75}, {3, 3, 1}, {-2.5, 1.5, 2.5}, {0, -1, 7}};
    for (const auto& c : cases) {
        expr_case x(c.expr);
        for (const auto& in : inputs) {
            x.set(in[0], in[1], in[2]);
            const double want = x.e->eval();
            const double got = run_node(*x.m, x.e);
            EXPECT_TRUE(close(got, want, c.rel)) << c.expr << " at " << in[0] << ", " << in[1] << ", " << in[2]
                                                 << ": " << got << " vs " << want;
        }
    }
}

TEST(GeneratedBuiltins, ConstantArgumentsFold)
{
    // The values pin the edge rules: int goes down (-2.5 gives -3), round takes a half to the even
    // number (2.5 gives 2), mod has the sign of its first argument (-7 mod 3 is -1), and switch is
    // 0 for equal arguments.
    struct {
        const char* expr;
        double value;
    } cases[] = {{"sqrt(16)", 4}, {"abs(-2)", 2}, {"cosh(0)", 1}, {"min(3, 1, 2)", 1},
                 {"max(1, 3, 3)", 3}, {"mean(1, 2)", 1.5}, {"sum(5)", 5}, {"mod(-7, 3)", -1}, {"mod(7, -3)", 1},
                 {"int(-2.5)", -3}, {"round(2.5)", 2}, {"switch(2, 1)", 1}, {"switch(1, 1)", 0}};
    for (const auto& c : cases) {
        expr_case x(c.expr);
        // A new generator per case, so that code_size() of 0 proves this expression emitted no
        // instruction and its value exists just as a constant on the generator's operand stack.
        codegen cg;
        x.e->gen_code(cg);
        EXPECT_EQ(cg.code_size(), 0) << c.expr;
        ASSERT_TRUE(cg.are_constants(1)) << c.expr;
        EXPECT_EQ(cg.pop_const(), c.value) << c.expr;
    }
    expr_case pi("pi");
    codegen cg;
    pi.e->gen_code(cg);
    EXPECT_EQ(cg.pop_const(), fpmath::pi());
}

// With NaN arguments min and max follow the x87 comparison: each side's own result.
TEST(GeneratedBuiltins, MinAndMaxWithNaNFollowTheX87Rules)
{
    // The sides differ, so both are pinned. Once a comparison involves NaN, generated min keeps
    // its left operand and generated max its right; the interpreter does the reverse. Longer lists
    // fold from the left: generated max(b, a, 0) with b = 1 and a NaN goes max(1, NaN) = NaN, then
    // max(NaN, 0) = 0, while the interpreter gets 1 and then 1.
    struct {
        const char* expr;
        double generated, interpreted;
    } cases[] = {
        {"min(1, a)", 1, nan_v}, {"min(a, 1)", nan_v, 1}, {"max(1, a)", nan_v, 1}, {"max(a, 1)", 1, nan_v},
        {"min(b, a)", 1, nan_v}, {"max(b, a)", nan_v, 1}, {"min(a, b, 2)", nan_v, 1}, {"max(b, a, 0)", 0, 1},
    };
    for (const auto& c : cases) {
        expr_case x(c.expr);
        x.set(nan_v, 1);
        EXPECT_TRUE(same(x.e->eval(), c.interpreted)) << c.expr;
        EXPECT_TRUE(same(run_node(*x.m, x.e), c.generated)) << c.expr;
    }
}

TEST(GeneratedBuiltins, StepSizeAndTimePatterns)
{
    // The different weights make a wrong term visible in the sum. The third pulse argument is 0 in
    // one input set, and the first is negative in another.
    expr_case x("stepsize * 10 + step(5, 2) + 100 * squarepulse(1, 0.5) + 1000 * pulse(a, b, c) + 10000 * pulse(2, 0, 10)");
    for (double h : {0.0, 0.25, 0.1})
        for (double t : {0.0, 0.25, 0.5, 0.99, 1.0, 1.49, 1.5, 1.99, 2.0, 2.25, 10.25, -3.75})
            for (const auto& in : {std::vector<double>{1, 0, 10}, {3, 0.5, 2}, {1, 0, 0}, {-2, 1, 0.5}}) {
                x.m->data->h = h;
                // Initialisation leaves h at 0, so that case needs a separate nonzero nominal
                // step.
                x.m->data->nominal = h == 0 ? 0.25 : h;
                slot(*x.m, "TIME")->value = t;
                x.set(in[0], in[1], in[2]);
                const double want = x.e->eval();
                EXPECT_TRUE(close(run_node(*x.m, x.e), want, 1e-15)) << "h " << h << " t " << t;
            }
    // With DT 0.25, pulse(1, 0, 10) is 0 at TIME 0, 4 at 0.25 and 0 at 0.5.
    expr_case p("pulse(1, 0, 10)");
    // The height is the first argument divided by the step, 1 / 0.25 = 4. Multiples of 0.25 are
    // exact in binary, so the times and the results can be compared without a tolerance.
    p.m->data->nominal = 0.25;
    const double want[] = {0, 4, 0};
    for (int k = 0; k < 3; ++k) {
        slot(*p.m, "TIME")->value = 0.25 * k;
        EXPECT_EQ(run_node(*p.m, p.e), want[k]);
    }
}

// ---- Plug-in calls

namespace {

// Weighs its slots: plain values and (pointer, count) pairs.
double weigh(const double* slots)
{
    // An array argument fills one 8-byte slot with two 32-bit words, the address of its values and
    // then the element count. This relies on 32-bit pointers.
    const auto* w = reinterpret_cast<const uint32_t*>(slots + 1);
    const auto* arr = reinterpret_cast<const double*>(static_cast<uintptr_t>(w[0]));
    double s = 0;
    for (uint32_t i = 0; i < w[1]; ++i)
        s += arr[i] * (i + 1);
    // Position weights reveal swapped elements, and the count has its own term. For values 1, 2, 3
    // and a = 0.5, s is 1 + 4 + 9 = 14, and the result is 0.5 + 1400 + 15000 + 3000000 =
    // 3016400.5.
    return slots[0] + 100 * s + 10000 * slots[2] + 1e6 * w[1];
}

// Returns 42 for a non-null pointer, so a call without arguments must still hand one over.
double no_args(const double* slots) { return slots ? 42 : -1; }

}  // namespace

// Slots in argument order: values, and for a whole array its values (trial values in the trial
// function unless constant) and element count.
TEST(GeneratedBuiltins, PluginCallsReceiveTheSlots)
{
    auto m = compile("a = 0 INIT v[1..3] = 0 FLOW v[1..3] = 1 k[1..2] = 5 y = a");
    // No initialisation runs here, so the arrays are laid out by hand. This must come before the
    // values and trial pointers are taken from the headers.
    for (symbol& s : m->symbols)
        if (s.is_array())
            layout_array(s);
    double* v = header(*m, "v")->values;
    for (int i = 0; i < 3; ++i) {
        v[i] = i + 1;
        // Ten times the committed value, so reading the wrong one of the two vectors changes the
        // result.
        header(*m, "v")->trial[i] = 10 * (i + 1);
    }
    header(*m, "k")->values[0] = 7;
    header(*m, "k")->values[1] = 9;
    std::vector<fpnode*> pers;
    for (const char* arr : {"v", "k"}) {
        // Rebuilt for each array, because the call takes ownership of its argument nodes.
        std::vector<eholder> args;
        args.emplace_back(new isnode(std::string("a")));
        args.emplace_back(new ivnode(std::string(arr)));
        args.emplace_back(new fnode_add(eholder(new isnode(std::string("a"))), eholder(new cnode(1))));
        fnode_plugin call(std::move(args), weigh, 2, -1, 0);
        call.resolve(m.get(), nullptr, &pers, nullptr);
        slot(*m, "a")->value = 0.5;
        for (bool trial : {false, true}) {
            // The interpreter chooses between committed and trial values by this field, while
            // run_node is told through its argument. Both must say the same, or the two results
            // describe different states.
            m->trial_mode = trial;
            const double want = call.eval();
            EXPECT_EQ(run_node(*m, &call, trial), want) << arr << " " << trial;
        }
        m->trial_mode = 0;
    }
    fnode_plugin none(std::vector<eholder>(), no_args, 0, -1, 0);
    EXPECT_EQ(run_node(*m, &none), 42);

    auto m2 = compile("v[1..3] = 0 y = arraysum(v[*]) + 10 * arraymean(v[*]) + 100 * arraystddev(v[*])");
    layout_array(sym(*m2, "v"));
    for (int i = 0; i < 3; ++i)
        header(*m2, "v")->values[i] = i + 1;
    enode* e = definition(*m2, "y");
    // The values 1, 2, 3 have sum 6, mean 2 and standard deviation 1. The deviation divides by n -
    // 1; dividing by n would give about 0.816.
    EXPECT_EQ(e->eval(), 6 + 20 + 100);
    EXPECT_EQ(run_node(*m2, e), e->eval());
}

// ---- Stateful nodes, driven as the run-time drives them

namespace {

// An equation of a model: a symbol's definition or rate, by index.
struct eq_ref {
    const char* name;
    bool rate;
    int index;
};

// The same text compiled twice: one model interpreted, its twin run by generated code. Each
// driven equation has its stateful nodes prepared, initialised element by element, stepped,
// and its value read, in both.
class twin {
public:
    // The parameter hides the member of the same name and has been moved from, hence this->eqs
    // below. Layout comes first, since element counts and walks read the part records it fills.
    twin(const std::string& text, std::vector<eq_ref> eqs) : interp(compile(text)), gen(compile(text)), eqs(std::move(eqs))
    {
        for (model* m : {interp.get(), gen.get()})
            for (symbol& s : m->symbols)
                if (s.is_array())
                    layout_array(s);
        for (const eq_ref& r : this->eqs)
            fns.push_back(make_fns(r));
    }

    void set(const std::string& name, double v)
    {
        slot(*interp, name)->value = v;
        slot(*gen, name)->value = v;
    }

    // Equations are handled in list order, and both twins finish one before the next starts, so
    // list a queue, conveyor or oven ahead of the queries on it. Within an equation, prepare runs
    // once with the element count before the first element is initialised.
    void init()
    {
        for (size_t k = 0; k < eqs.size(); ++k) {
            equation& e = eq(*interp, eqs[k]);
            for (fpnode* n : e.pers)
                n->prepare(count(*interp, eqs[k]));
            elements(*interp, eqs[k], [&] {
                // Prepare applies to all persistent nodes, but init_element and step exist just
                // for the fpanode kind, hence the casts here and in step().
                for (fpnode* n : e.pers)
                    if (auto* a = dynamic_cast<fpanode*>(n))
                        a->init_element();
            });
            fns[k].prepare->run(gen->data);
            elements(*gen, eqs[k], [&] { fns[k].init->run(gen->data); });
        }
    }

    // Steps in the same list order as init(), so a query sees its target in the same state in both
    // twins.
    void step()
    {
        for (size_t k = 0; k < eqs.size(); ++k) {
            equation& e = eq(*interp, eqs[k]);
            elements(*interp, eqs[k], [&] {
                for (fpnode* n : e.pers)
                    if (auto* a = dynamic_cast<fpanode*>(n))
                        a->step();
            });
            elements(*gen, eqs[k], [&] { fns[k].step->run(gen->data); });
        }
    }

    // Values of equation k, element by element: interpreted, then generated.
    std::pair<std::vector<double>, std::vector<double>> values(size_t k)
    {
        std::pair<std::vector<double>, std::vector<double>> v;
        enode* e = eq(*interp, eqs[k]).expr.get();
        elements(*interp, eqs[k], [&] { v.first.push_back(e->eval()); });
        elements(*gen, eqs[k], [&] { v.second.push_back(fns[k].value->run(gen->data)); });
        return v;
    }

    // Every driven equation's values agree.
    void expect_same(const std::string& where)
    {
        for (size_t k = 0; k < eqs.size(); ++k) {
            auto v = values(k);
            // Guards the indexing below. A failed ASSERT leaves this function alone; drive()
            // carries on with its next step.
            ASSERT_EQ(v.first.size(), v.second.size());
            for (size_t i = 0; i < v.first.size(); ++i)
                EXPECT_TRUE(close(v.second[i], v.first[i], 1e-13))
                    << eqs[k].name << (eqs[k].rate ? "'" : "") << " element " << i << " " << where << ": "
                    << v.second[i] << " vs " << v.first[i];
        }
    }

    std::unique_ptr<model> interp, gen;

private:
    // The generated counterpart of the interpreter's calls for one equation: prepare runs once,
    // and the other three run once per element.
    struct eq_fns {
        std::unique_ptr<node_fn> prepare, init, step, value;
    };

    static equation& eq(model& m, const eq_ref& r)
    {
        symbol& s = sym(m, r.name);
        return (r.rate ? s.rates : s.definitions)[static_cast<size_t>(r.index)];
    }

    // An array's parts are numbered with the definitions first and the rates after them: with one
    // definition, rate 0 is part 1.
    static int part_of(model& m, const eq_ref& r)
    {
        return r.rate ? static_cast<int>(sym(m, r.name).definitions.size()) + r.index : r.index;
    }

    // A scalar counts as one element. An array's count comes from its part record, so it is
    // meaningful only after layout.
    static int count(model& m, const eq_ref& r)
    {
        symbol& s = sym(m, r.name);
        if (!s.is_array())
            return 1;
        return array_part(reinterpret_cast<array_header*>(s.slot()), s.dimensions, part_of(m, r))->count;
    }

    static int count_offset(model& m, const eq_ref& r)
    {
        symbol& s = sym(m, r.name);
        if (!s.is_array())
            return -1;
        const int d = s.dimensions;
        // Byte offset of the part's count in the data block: a 20-byte array header, 8 bytes per
        // dimension, then parts of 8 + 16 * d bytes, with the count 4 bytes into the part. For one
        // dimension and part 1 that is the symbol's offset + 20 + 8 + 24 + 4 = offset + 56. A
        // scalar has no such word and gives -1.
        return s.offset + 20 + 8 * d + part_of(m, r) * (8 + 16 * d) + 4;
    }

    static void elements(model& m, const eq_ref& r, const std::function<void()>& f)
    {
        symbol& s = sym(m, r.name);
        if (!s.is_array()) {
            // No walk runs for a scalar, so its element number is set by hand.
            m.data->element = 0;
            f();
            return;
        }
        walk_part(m, s, part_of(m, r), [&](int) { f(); });
    }

    eq_fns make_fns(const eq_ref& r)
    {
        equation& e = eq(*gen, r);
        const int offset = count_offset(*gen, r);
        eq_fns f;
        // This lambda holds the local offset by reference, so it may be called only while make_fns
        // is still running.
        f.prepare = std::make_unique<node_fn>(
            [&](codegen& cg) {
                for (fpnode* n : e.pers)
                    n->gen_init_code(cg, offset);
            },
            false, false);
        f.init = std::make_unique<node_fn>(
            [&](codegen& cg) {
                for (fpnode* n : e.pers)
                    if (auto* a = dynamic_cast<fpanode*>(n))
                        gen_initial_step(cg, a);
            },
            false, false);
        f.step = std::make_unique<node_fn>(
            [&](codegen& cg) {
                for (fpnode* n : e.pers)
                    if (auto* a = dynamic_cast<fpanode*>(n))
                        a->gen_step_code(cg);
            },
            false, false);
        enode* x = e.expr.get();
        f.value = std::make_unique<node_fn>([x](codegen& cg) { x->gen_code(cg); });
        return f;
    }

    std::vector<eq_ref> eqs;
    // Declared last and therefore destroyed first, while the models the code was generated from
    // still exist.
    std::vector<eq_fns> fns;
};

// Runs n steps of DT from TIME 0, with the inputs given per step.
void drive(twin& t, int n, double dt, const std::function<void(twin&, int)>& inputs)
{
    // DT, TIME and the inputs must be in place before init(), which evaluates arguments at the
    // start.
    t.set("DT", dt);
    t.set("TIME", 0);
    inputs(t, 0);
    t.init();
    t.expect_same("at the start");
    for (int k = 1; k <= n; ++k) {
        // Computed from k instead of summed, so rounding does not build up. Time and inputs are
        // set before the step, so the stateful nodes advance with the new values.
        t.set("TIME", k * dt);
        inputs(t, k);
        t.step();
        t.expect_same("at step " + std::to_string(k));
    }
}

}  // namespace

TEST(GeneratedStatefulBuiltins, DrawsDelaysAndInitFollowTheInterpreter)
{
    // Fixed seeds let both twins draw the same sequence, so random values can be compared one by
    // one. The range dr[3..1] walks downwards, which separates walk order from storage order.
    twin t("x = 0 d = 0 "
           "r = random(x, x + 5, 7) + normal(x, 2, 3) * 10 + binomial(0.3, 40, 5) * 100 + poisson(x + 2, 9) * 1000 "
           "+ poisson(30, 11) + binomial(0.7, 10, 13) "
           "dl = delay(x, 1) + 10 * delay(x * 2, 0.5, 9) + 100 * delay(x, d) i0 = init(x) + 1 "
           "ar[1..3] = random(0, i, i) + delay(x * i, 0.5) + init(x + i) "
           "dr[3..1] = normal(i, 1, i) + init(x - 2 * i)",
           {{"r", false, 0}, {"dl", false, 0}, {"i0", false, 0}, {"ar", false, 0}, {"dr", false, 0}});
    drive(t, 30, 0.1, [](twin& tw, int k) {
        // x swings between about -3 and 3, so poisson(x + 2, 9) also meets negative means, down to
        // about -0.99 at step 16.
        tw.set("x", std::sin(k * 0.3) * 3);
        // The variable delay starts at zero and changes in mid-run to 0.25, which is 2.5 steps and
        // so falls between two stored values.
        tw.set("d", k < 10 ? 0 : 0.25);
    });
}

TEST(GeneratedStatefulBuiltins, ElementsAndQueriesFollowTheInterpreter)
{
    twin t("u = 0 c = CONVEYOR(u, 0.3, 2) o = OVEN(u, 0.2, 0.3) q = QUEUE(u, u * 2, 0) "
           "o2 = OVEN(u, 0.3, 0.2, 1.5) "
           "y = outflow(c) + 10 * maxinflow(c) + 100 * outflow(o) + 1000 * ostate(o) y2 = maxinflow(o2) + ostate(o2) * 10 "
           "p = qpop(q, 1, 2.5) + 10 * qpops(q, 2, 1)",
           {{"c", false, 0}, {"o", false, 0}, {"o2", false, 0}, {"q", false, 0}, {"y", false, 0}, {"y2", false, 0},
            {"p", false, 0}, {"c", true, 0}, {"o", true, 0}, {"o2", true, 0}});
    // The inflow is on for four steps and off for three: 1 to 1.3 for k = 0 to 3, zero for 4 to 6,
    // then 1.7 at 7. The elements are thus seen both filling and draining.
    drive(t, 40, 0.1, [](twin& tw, int k) { tw.set("u", k % 7 < 4 ? 1 + 0.1 * k : 0); });
}

// Queries name elements by index; the element records follow the walk order of the target's
// definition, which for a descending range is not the storage order.
TEST(GeneratedStatefulBuiltins, QueriesOnArrayElementsReadTheElementTheyName)
{
    // The targets have descending ranges. The queries read them upwards, mirrored through 3 - i,
    // and past both ends: e covers 0 to 4 while x has elements 1 to 3.
    twin t("x[3..1] = QUEUE(i * 10) w[1..2, 4..3] = QUEUE(i * 100 + j) cv[2..1] = CONVEYOR(i, 0.2, 5 * i) t = 0 "
           "p[1..3] = qpop(x[i], 1, 1000) s[1..2, 3..4] = qpops(w[i, j], 1, 1000) "
           "e[0..4] = qpop(x[i], 1, 1000) f = qpop(x[t], 1, 1000) g[1..2] = outflow(cv[i]) + 10 * maxinflow(cv[3 - i])",
           {{"x", false, 0}, {"w", false, 0}, {"cv", false, 0}, {"p", false, 0}, {"s", false, 0}, {"e", false, 0},
            {"f", false, 0}, {"g", false, 0}, {"cv", true, 0}});
    // t takes 0, 1, 2, 3, 4, 0, 1, so x[t] is outside at both ends and comes back inside.
    drive(t, 6, 0.1, [](twin& tw, int k) { tw.set("t", k % 5); });
    // Each query took the item that its element received at the start.
    t.set("TIME", 0);
    twin fresh("x[3..1] = QUEUE(i * 10) p[1..3] = qpop(x[i], 1, 1000) e[0..4] = qpop(x[i], 1, 1000)",
               {{"x", false, 0}, {"p", false, 0}, {"e", false, 0}});
    // drive() is not used here, so the step size has to be set before init().
    fresh.set("DT", 1);
    fresh.init();
    auto p = fresh.values(1);
    // A query that took the records in walk order would give 30, 20, 10.
    EXPECT_EQ(p.first, (std::vector<double>{10, 20, 30}));
    EXPECT_EQ(p.second, (std::vector<double>{10, 20, 30}));
    // Outside the target: NaN.
    auto e = fresh.values(2);
    EXPECT_TRUE(std::isnan(e.second[0]));
    EXPECT_TRUE(std::isnan(e.second[4]));
    EXPECT_TRUE(std::isnan(e.first[0]));
}

// The further arguments of an array target's query are jumped over when the element is
// outside; long ones need the near jump forms.
TEST(GeneratedStatefulBuiltins, LongQueryArgumentsWidenTheJumps)
{
    std::string n = "t";
    // Each round makes the text longer but adds only 1 / 1.5 to the value, and only if t > k. At t
    // = 3, n is 3 + 3 / 1.5 = 5, so the query's arguments are 4 and 4.5. A short x86 jump reaches
    // 127 bytes forward, which this code exceeds.
    for (int k = 0; k < 10; ++k)
        n = "(" + n + " * 1.5 + (IF t > " + std::to_string(k) + " THEN 1 ELSE 0)) / 1.5";
    twin t("t = 0 x[1..3] = QUEUE(i, i + 1) p[0..4] = qpops(x[i], " + n + " - t + 2, 2.5 + " + n + " - t)",
           {{"x", false, 0}, {"p", false, 0}});
    drive(t, 4, 0.5, [](twin& tw, int k) { tw.set("t", k); });
}

// The stack alignment that a plug-in function finds at its entry: (ESP + 4) mod 16, 0 as the
// ABI wants it.
extern "C" double entry_alignment(const double*);
// Written in assembly because a compiled function may move ESP before it can be read. At entry ESP
// points to the return address, so ESP + 4 is where the arguments begin. The remainder goes
// through memory to FILD, since a double is returned in ST(0), and the final pop rebalances the
// stack.
__asm__(".text\n"
        ".globl entry_alignment\n"
        ".type entry_alignment, @function\n"
        "entry_alignment:\n"
        "  lea 4(%esp), %eax\n"
        "  and $15, %eax\n"
        "  push %eax\n"
        "  fildl (%esp)\n"
        "  pop %eax\n"
        "  ret\n");

namespace {
double throws(const double*) { throw xerr("plug-in failed"); }
}

// Plug-ins are foreign code: they are called with the stack aligned as the ABI wants, whatever
// generated code pushed before, and an exception of theirs is recorded, not thrown through.
TEST(GeneratedBuiltins, PluginCallsAreGuarded)
{
    auto m = compile("a = 0 y = a");
    // Zero to three pushed words of 4 bytes cover the four possible word positions within a
    // 16-byte block, for each number of 8-byte argument slots.
    for (int pad = 0; pad < 4; ++pad)
        for (int nargs = 0; nargs < 3; ++nargs) {
            std::vector<eholder> args;
            for (int k = 0; k < nargs; ++k)
                args.emplace_back(new cnode(k));
            fnode_plugin call(std::move(args), entry_alignment, 0, -1, 0);
            node_fn f([&](codegen& cg) {
                for (int k = 0; k < pad; ++k)
                    cg.push_imm(0u);
                call.gen_code(cg);
                // The result must be in the x87 before the padding is popped, so that the pops
                // remove just the pad words and leave ESP balanced for the return.
                cg.load_top();
                cg.push_x87();
                for (int k = 0; k < pad; ++k)
                    cg.pop_reg(eax);
            });
            EXPECT_EQ(f.run(m->data), 0) << pad << " pushed, " << nargs << " arguments";
        }
    fnode_plugin bad(std::vector<eholder>(), throws, 0, -1, 0);
    // The generated call returns normally with NaN as its value. The exception stays recorded
    // until rethrow_callback_failure() raises it here, outside generated code, with its type and
    // message intact.
    EXPECT_TRUE(std::isnan(run_node(*m, &bad)));
    try {
        rethrow_callback_failure();
        ADD_FAILURE();
    } catch (const xerr& e) {
        EXPECT_EQ(e.message, "plug-in failed");
    }
}
