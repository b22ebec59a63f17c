// Trial steps, the finite-difference Jacobian, the integration record and the imc_ exports.
#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "imc_internal.h"
#include "ode_model.h"
#include "engine/plugin.h"
#include "engine/xerr.h"

namespace {

using testode::ode;

// Exact powers of two, so multiplying them by 3 or 4 adds no rounding and the perturbed states can
// be compared with EXPECT_EQ.
const double two_m30 = 9.313225746154785e-10;
const double two_m60 = 8.673617379884035e-19;

// Like generated code with a net flow: every element of out reads the whole of k,
// after out[0] has been written.
void reads_k_throughout(model* m, double h, const double* k, double* out)
{
    ode& o = ode::of(m);
    ++o.trial_calls;
    const int n = o.size();
    for (int i = 0; i < n; ++i) {
        double sum = 0;
        for (int j = 0; j < n; ++j)
            sum += k[j];
        // If out were the same memory as k, this write would change the sum for all later
        // elements.
        out[i] = o.y[i] + h * k[i] + sum;
    }
}

// The sum over k is 3.5, so out[0] is 1 + 0.125 + 3.5 = 4.625 and out[1] is 2 - 0.25 + 3.5 = 5.25.
// Working directly in the shared vector, the second sum would see 4.625 in place of 0.5, reach
// 7.625 and give 9.375. The direction must therefore be kept apart from the result.
TEST(ImcTrialStep, SameVectorForDirectionAndResult)
{
    ode o;
    o.ops.trial = reads_k_throughout;
    o.y = {1, 2, 3};
    std::vector<double> k = {0.5, -1, 4};
    std::vector<double> apart(3);
    imc_trial_step(o.as_model(), k.data(), apart.data(), 0.25);
    std::vector<double> same = k;
    imc_trial_step(o.as_model(), same.data(), same.data(), 0.25);
    EXPECT_EQ(same, apart);
    EXPECT_EQ(apart[1], 2 - 0.25 + 3.5);
    EXPECT_EQ(o.trial_calls, 2);
}

// The trial state is y + h * k = {1.5, -1.5}, and the derivative there is {-1.5, -1.5}. That state
// must exist only during the call, while o.y keeps {1, -2}.
TEST(ImcTrialStep, LeavesTheCommittedStateAlone)
{
    ode o;
    o.y = {1, -2};
    o.f = [](const double* y, double* dy) {
        dy[0] = y[1];
        dy[1] = -y[0];
    };
    std::vector<double> k = {1, 1}, out(2);
    imc_trial_step(o.as_model(), k.data(), out.data(), 0.5);
    EXPECT_EQ(out[0], -1.5);
    EXPECT_EQ(out[1], -1.5);
    EXPECT_EQ(o.y, (std::vector<double>{1, -2}));
    EXPECT_EQ(o.trial_h, std::vector<double>{0.5});
}

TEST(ImcTrialStep, WithoutAModelSideItThrows)
{
    double k = 0, out = 0;
    // No model, and a model that has not started a run (no ops table yet).
    auto idle = compile_support::compile("");
    // Both must end in the same exception instead of a call through a null pointer.
    for (model* m : {static_cast<model*>(nullptr), idle.get()}) {
        try {
            imc_trial_step(m, &k, &out, 0.1);
            ADD_FAILURE() << "no exception";
        } catch (const xerr& e) {
            EXPECT_EQ(e.message, "internal error");
        }
    }
}

// One work row, one LU matrix and the state table, but no step function: the tests below call
// imc_jacobian themselves and only need the record.
const PLUGIN_IMETH table_method = {"t", "t", nullptr, nullptr, 1, 1, IMETH_STATE_TABLE};

TEST(ImcJacobian, PerturbationsFollowTheStateSize)
{
    ode o;
    const double inf = std::numeric_limits<double>::infinity();
    o.y = {0.0, 1.0, -4.0, 1e-20, 3.0, inf};
    const int n = o.size();
    std::vector<std::vector<double>> seen;
    o.f = [&](const double* y, double* dy) {
        seen.emplace_back(y, y + n);
        for (int i = 0; i < n; ++i)
            dy[i] = 0;
    };
    // Kept to show afterwards that the perturbed elements were put back bit for bit.
    const std::vector<double> before = o.y;
    IntegrationRecord r(o.as_model(), &table_method);
    LUMatrix J;
    J.alloc(n);
    // Building the record already evaluates the model once to fill k1, so that entry is dropped;
    // what remains is one evaluation per column.
    seen.clear();
    imc_jacobian(&r, J.table);
    // An ASSERT, because the loops below index seen up to n - 1.
    ASSERT_EQ(static_cast<int>(seen.size()), n);
    // Perturbations: 2^-60 at 0 and for tiny values, |y| * 2^-30 otherwise.
    const double d[] = {two_m60, two_m30, 4 * two_m30, two_m60, 3 * two_m30, inf};
    // Trial j may differ from the original state in element j alone; a perturbation left in place
    // would show up in all later trials.
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(seen[j][i], i == j ? before[i] + d[i] : before[i]) << j << " " << i;
    // Every trial ran with h = 0 along k1.
    for (double h : o.trial_h)
        EXPECT_EQ(h, 0.0);
    // Every value is back exactly, also the infinite one (inf + inf - inf would be NaN).
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(std::memcmp(&o.y[i], &before[i], sizeof(double)), 0) << i;
}

TEST(ImcJacobian, DifferencesOfALinearSystem)
{
    ode o;
    const double M[3][3] = {{-2, 1, 0}, {0.5, -1, 3}, {0, 4, -1000}};
    o.f = [&](const double* y, double* dy) {
        for (int i = 0; i < 3; ++i)
            dy[i] = M[i][0] * y[0] + M[i][1] * y[1] + M[i][2] * y[2];
    };
    o.y = {1.0, -2.0, 0.5};
    IntegrationRecord r(o.as_model(), &table_method);
    LUMatrix J;
    J.alloc(3);
    imc_jacobian(&r, J.table);
    // Row i is the equation and column j the state it is differentiated by. Dividing by a step
    // near 1e-9 magnifies rounding in the derivatives, so the tolerance grows with the entry:
    // about 0.01 for -1000.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(J.table[i][j], M[i][j], 1e-5 * (1 + std::fabs(M[i][j]))) << i << " " << j;
}

TEST(ImcJacobian, AThrowingTrialLeavesTheStateRestored)
{
    ode o;
    o.y = {2.0, 5.0};
    // Starts false because the record's constructor evaluates f too; only the trial inside
    // imc_jacobian is meant to throw.
    bool fail = false;
    o.f = [&](const double*, double* dy) {
        if (fail)
            throw xerr("dataset missing");
        dy[0] = dy[1] = 0;
    };
    IntegrationRecord r(o.as_model(), &table_method);
    LUMatrix J;
    J.alloc(2);
    fail = true;
    EXPECT_THROW(imc_jacobian(&r, J.table), xerr);
    // The perturbed element must be put back on the way out of the exception as well, or the model
    // would go on from a shifted state.
    EXPECT_EQ(o.y, (std::vector<double>{2.0, 5.0}));
}

// The linearly implicit Euler method as a plug-in writes it with the support functions.
void ieuler(IntegrationRecord* r)
{
    // The record's own LU matrix is used for everything: it takes the Jacobian, becomes I - h * J
    // in the loop, and is then decomposed in place.
    double** J = r->lu[0];
    imc_jacobian(r, J);
    for (int i = 0; i < r->n; ++i) {
        for (int j = 0; j < r->n; ++j)
            J[i][j] = -(J[i][j] * r->h);
        J[i][i] += 1.0;
        // Loads the right-hand side. The solve overwrites slope with the solution, so k1 itself
        // stays intact.
        r->slope[i] = r->k1[i];
    }
    // The decomposition must come before the solve, which works on the factors left in J. The work
    // row is handed over from decomposition storage the method has to request.
    imc_lu_decomp(J, r->work[0], r->n);
    imc_lu_solve(J, r->slope, r->n);
}

TEST(ImcSupport, ImplicitEulerOnAStiffDecay)
{
    ode o;
    o.y = {1.0};
    o.f = [](const double* y, double* dy) { dy[0] = -1000 * y[0]; };
    // Asks for one work row and one LU matrix, just what ieuler takes from the record; fewer would
    // leave null pointers there.
    const PLUGIN_IMETH meth = {"ieuler", "Inverse Euler", ieuler, nullptr, 1, 1, IMETH_STATE_TABLE};
    // One step of 0.1: the matrix is 1 + 0.1 * 1000 = 101, the slope is -1000 / 101, and y becomes
    // 1 - 100 / 101 = 1 / 101.
    testode::run_fixed(o, meth, 0.1, 1);
    EXPECT_NEAR(o.y[0], 1.0 / 101, 1e-9);  // explicit Euler would give -99
}

TEST(IntegrationRecord, StorageRowsAndPointers)
{
    ode o;
    o.y = {1, 2, 3};
    o.f = [](const double* y, double* dy) {
        for (int i = 0; i < 3; ++i)
            dy[i] = 10 * y[i];
    };
    struct row { int work; int lus; int flags; };
    const row cases[] = {{0, 0, 0}, {3, 0, 0}, {4, 2, IMETH_STATE_TABLE}, {8, 4, IMETH_STATE_TABLE}};
    for (const row& c : cases) {
        PLUGIN_IMETH meth = {"m", "m", nullptr, nullptr, c.work, c.lus, c.flags};
        IntegrationRecord r(o.as_model(), &meth);
        EXPECT_EQ(r.n, 3);
        EXPECT_EQ(r.m, o.as_model());
        // The work rows come first, then k1, then slope. With 3 work rows the table has 5 rows, k1
        // being row 3 and slope row 4.
        EXPECT_EQ(r.storage.rows, c.work + 2);
        EXPECT_EQ(r.storage.columns, 3);
        // Entries beyond the requested count must be null, so a method that asked for too little
        // cannot mistake them for storage.
        for (int i = 0; i < IREC_MAX_WORK; ++i)
            EXPECT_EQ(r.work[i], i < c.work ? r.storage.row(i) : nullptr) << c.work << " " << i;
        EXPECT_EQ(r.k1, r.storage.row(c.work));
        EXPECT_EQ(r.slope, r.storage.row(c.work + 1));
        for (int i = 0; i < IREC_MAX_LU; ++i) {
            if (i < c.lus) {
                ASSERT_NE(r.lu[i], nullptr);
                EXPECT_EQ(r.lu[i], r.lu_store[i].table);
                r.lu[i][2][2] = 1.0;  // sized for the state (checked under the sanitizer)
            } else {
                EXPECT_EQ(r.lu[i], nullptr);
            }
        }
        if (c.flags & IMETH_STATE_TABLE) {
            // The table holds pointers into the model's own state, so a write through it changes
            // the model. Without the flag there is no table at all.
            ASSERT_NE(r.state, nullptr);
            EXPECT_EQ(r.state, r.state_store);
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(r.state[i], &o.y[i]);
        } else {
            EXPECT_EQ(r.state, nullptr);
        }
        // k1 holds the derivative at the current state as soon as the record exists: 10 * 1 and 10
        // * 3.
        EXPECT_EQ(r.k1[0], 10.0);
        EXPECT_EQ(r.k1[2], 30.0);
    }
}

TEST(IntegrationRecord, EmptyState)
{
    ode o;
    o.f = [](const double*, double*) {};
    // Asks for work rows and two LU matrices although there is no state; with n = 0 the LU pointer
    // stays null.
    PLUGIN_IMETH meth = {"m", "m", nullptr, nullptr, 4, 2, IMETH_STATE_TABLE};
    IntegrationRecord r(o.as_model(), &meth);
    EXPECT_EQ(r.n, 0);
    EXPECT_EQ(r.lu[0], nullptr);
    LUMatrix J;
    imc_jacobian(&r, J.table);  // nothing for n < 1
    EXPECT_EQ(o.trial_calls, 0);
}

// Calls fn with the given argument words on a 16-byte aligned stack and returns how far
// ESP moved: 0 when the callee removed its arguments (stdcall).
int stack_left_after(void* fn, const unsigned* args, unsigned count)
{
    // The saved stack pointer and the arguments take 4 + 4 * count bytes, and the padding fills
    // that up to a multiple of 16: 8 bytes for five words, 4 for two, none for three.
    int moved = static_cast<int>((16 - (4 + 4 * count) % 16) % 16);  // padding in, result out
    // The words are pushed last to first, so the first argument ends up lowest, as the callee
    // expects. ESI keeps the level before the pushes and survives the call because callees
    // preserve it. A callee that left its arguments would give 4 * count. ESP is restored from ESI
    // either way. count must be at least 1, since the loop pushes before it tests.
    __asm__ volatile(
        "movl %%esp, %%esi\n\t"
        "andl $-16, %%esp\n\t"
        "subl %%eax, %%esp\n\t"
        "pushl %%esi\n\t"
        "movl %%esp, %%esi\n\t"
        "1:\n\t"
        "pushl -4(%%edx,%%ecx,4)\n\t"
        "decl %%ecx\n\t"
        "jnz 1b\n\t"
        "call *%%edi\n\t"
        "movl %%esi, %%eax\n\t"
        "subl %%esp, %%eax\n\t"
        "movl %%esi, %%esp\n\t"
        "popl %%esp\n\t"
        : "+a"(moved), "+c"(count), "+d"(args)
        : "D"(fn)
        : "esi", "memory", "cc");
    return moved;
}

TEST(ImcExports, PlainNamesAndCalleePopsArguments)
{
    // A null name opens the running program itself, so the lookup finds a function only if it is
    // exported under its plain, undecorated name, as a plug-in would ask for it.
    void* self = dlopen(nullptr, RTLD_NOW);
    ASSERT_NE(self, nullptr);
    const char* names[] = {"imc_trial_step", "imc_jacobian", "imc_lu_decomp", "imc_lu_solve"};
    void* found[4];
    for (int i = 0; i < 4; ++i) {
        found[i] = dlsym(self, names[i]);
        EXPECT_NE(found[i], nullptr) << names[i];
    }
    dlclose(self);
    // The exported name must lead to the same function that the code calls directly.
    EXPECT_EQ(found[0], reinterpret_cast<void*>(&imc_trial_step));
    EXPECT_EQ(found[3], reinterpret_cast<void*>(&imc_lu_solve));

    ode o;
    o.f = [](const double*, double*) {};
    PLUGIN_IMETH meth = {"m", "m", nullptr, nullptr, 1, 0, IMETH_STATE_TABLE};
    IntegrationRecord r(o.as_model(), &meth);
    double k = 0, out = 0;
    // imc_trial_step(model, k, out, h = 0.0): 20 bytes; the others 8, 12 and 12.
    const unsigned trial[] = {reinterpret_cast<unsigned>(o.as_model()), reinterpret_cast<unsigned>(&k),
                              reinterpret_cast<unsigned>(&out), 0, 0};
    // A null matrix goes with an empty state here, and the LU calls get null pointers with a count
    // of 0, so these calls only exercise how arguments are removed.
    const unsigned jac[] = {reinterpret_cast<unsigned>(&r), 0};
    const unsigned lu0[] = {0, 0, 0};
    // Five words, because the double h takes two of them. A function declared with a different
    // calling convention or argument size would leave a nonzero difference.
    EXPECT_EQ(stack_left_after(reinterpret_cast<void*>(&imc_trial_step), trial, 5), 0);
    EXPECT_EQ(stack_left_after(reinterpret_cast<void*>(&imc_jacobian), jac, 2), 0);
    EXPECT_EQ(stack_left_after(reinterpret_cast<void*>(&imc_lu_decomp), lu0, 3), 0);
    EXPECT_EQ(stack_left_after(reinterpret_cast<void*>(&imc_lu_solve), lu0, 3), 0);
}

}  // namespace
