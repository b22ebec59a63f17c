// Built-in integration methods: orders of accuracy, step control of Auto and Stiff, stiff decay.
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "engine/imethods.h"
#include "methods.h"
#include "ode_model.h"

namespace {

using testode::ode;

const PLUGIN_IMETH& method(int index) { return *model_iml.get(index); }

void decay(const double* y, double* dy) { dy[0] = -y[0]; }
void growth(const double* y, double* dy) { dy[0] = y[0]; }
void oscillator(const double* y, double* dy)
{
    dy[0] = y[1];
    dy[1] = -y[0];
}
void stiff_decay(const double* y, double* dy) { dy[0] = -1000 * y[0]; }

class Methods : public testing::Test {
protected:
};

// Error at t = 1 of y' = -y from y = 1 with fixed steps of h (a power of two).
double decay_error(const PLUGIN_IMETH& meth, int steps)
{
    ode o;
    o.y = {1.0};
    o.f = decay;
    const double h = 1.0 / steps;
    if (meth.fixed_step) {
        testode::run_fixed(o, meth, h, steps);
    } else {
        // DTMIN = DTMAX = h: every step is taken at h and accepted.
        testode::var_settings s;
        s.dtmin = s.dtmax = h;
        s.tolerance = 1e-12;
        std::vector<double> taken = testode::run_variable(o, meth, 1.0, s);
        EXPECT_EQ(static_cast<int>(taken.size()), steps);
    }
    return std::fabs(o.y[0] - std::exp(-1.0));
}

TEST_F(Methods, HalvingTheStepDividesTheErrorByTwoToTheOrder)
{
    struct row { int index; int steps; double low; double high; };
    const row cases[] = {
        {IMETH_EULER, 32, 1.9, 2.1},
        {IMETH_RK2, 32, 3.8, 4.2},
        {IMETH_RK4, 8, 15.0, 17.0},
        {IMETH_AUTO, 4, 28.0, 36.0},   // fifth-order solution
        {IMETH_STIFF, 8, 14.0, 18.0},  // fourth order
    };
    for (const row& c : cases) {
        double coarse = decay_error(method(c.index), c.steps);
        double fine = decay_error(method(c.index), 2 * c.steps);
        EXPECT_GT(coarse / fine, c.low) << method(c.index).name << " " << coarse << " " << fine;
        EXPECT_LT(coarse / fine, c.high) << method(c.index).name << " " << coarse << " " << fine;
    }
}

TEST_F(Methods, OscillatorOverOnePeriod)
{
    // A coupled system: RK4's error over one period shrinks by 16 with half the step.
    const double pi = 3.141592653589793;
    double err[2];
    for (int k = 0; k < 2; ++k) {
        ode o;
        o.y = {1.0, 0.0};
        o.f = oscillator;
        int steps = 40 << k;
        testode::run_fixed(o, method(IMETH_RK4), 2 * pi / steps, steps);
        err[k] = std::hypot(o.y[0] - 1.0, o.y[1]);
    }
    EXPECT_LT(err[0], 1e-4);
    EXPECT_GT(err[0] / err[1], 15.0);
    EXPECT_LT(err[0] / err[1], 17.0);
}

TEST_F(Methods, OneRk4StepOfGrowth)
{
    ode o;
    o.y = {1.0};
    o.f = growth;
    testode::run_fixed(o, method(IMETH_RK4), 0.1, 1);
    EXPECT_NEAR(o.y[0], 1.1051708333333333, 1e-15);
    EXPECT_EQ(o.trial_calls, 3);
}

TEST_F(Methods, FixedStepMethodsLeaveTheStateToTheStepFunction)
{
    for (int index : {IMETH_EULER, IMETH_RK2, IMETH_RK4}) {
        ode o;
        o.y = {1.0, 0.0};
        o.f = oscillator;
        IntegrationRecord r(o.as_model(), &method(index));
        r.h = 0.1;
        method(index).fixed_step(&r);
        EXPECT_EQ(o.y, (std::vector<double>{1.0, 0.0})) << index;
        if (index == IMETH_EULER) {
            EXPECT_EQ(r.slope[0], 0.0);
            EXPECT_EQ(r.slope[1], -1.0);
        }
        if (index == IMETH_RK2) {
            // The midpoint: y + h/2 k1 = (1, -0.05).
            EXPECT_EQ(r.slope[0], -0.05);
            EXPECT_EQ(r.slope[1], -1.0);
        }
    }
}

struct one_call {
    double taken;
    double next;
    int trials;
};

// One call of a variable-step method on o from a proposed h.
one_call call_variable(ode& o, int index, double h, double dtmin, double dtmax, double tolerance)
{
    IntegrationRecord r(o.as_model(), &method(index));
    r.h = h;
    r.dtmin = dtmin;
    r.dtmax = dtmax;
    r.tolerance = tolerance;
    o.trial_calls = 0;
    one_call c;
    c.taken = method(index).variable_step(&r, &c.next);
    c.trials = o.trial_calls;
    return c;
}

// Trial evaluations per attempt: Cash-Karp 5; Rosenbrock 2 after its n Jacobian trials.
int attempts(int index, const one_call& c, int n)
{
    return index == IMETH_AUTO ? c.trials / 5 : (c.trials - n) / 2;
}

TEST_F(Methods, ALargeToleranceAcceptsAtOnceAndGrowsByTheMaximumFactor)
{
    struct row { int index; double dtmax; double next; };
    const row cases[] = {
        {IMETH_AUTO, 100.0, 0.1}, {IMETH_AUTO, 0.05, 0.05},
        {IMETH_STIFF, 100.0, 0.02}, {IMETH_STIFF, 0.015, 0.015},
    };
    for (const row& c : cases) {
        ode o;
        o.y = {1.0};
        o.f = decay;
        one_call r = call_variable(o, c.index, 0.01, 1e-6, c.dtmax, 1e10);
        EXPECT_EQ(r.taken, 0.01) << c.index;
        EXPECT_DOUBLE_EQ(r.next, c.next) << c.index;
        EXPECT_EQ(attempts(c.index, r, 1), 1) << c.index;
    }
}

TEST_F(Methods, ZeroErrorKeepsTheFactorFinite)
{
    // y' = 0: every error is 0, errmax stays 1e-100.
    for (int index : {IMETH_AUTO, IMETH_STIFF}) {
        ode o;
        o.y = {3.0, -2.0};
        o.f = [](const double*, double* dy) { dy[0] = dy[1] = 0.0; };
        one_call r = call_variable(o, index, 0.25, 1e-6, 1.0, 1e-6);
        EXPECT_EQ(r.taken, 0.25);
        EXPECT_EQ(r.next, index == IMETH_AUTO ? 1.0 : 0.5);
    }
}

TEST_F(Methods, ATinyToleranceShrinksToDtminWhereTheStepIsAccepted)
{
    // Cash-Karp shrinks by 0.1 per attempt: 1, 0.1, then 0.01 is clamped to DTMIN = 0.05.
    // Rosenbrock by 0.5: 1, 0.5, then 0.25 is clamped to DTMIN = 0.3.
    struct row { int index; double dtmin; int tries; };
    const row cases[] = {{IMETH_AUTO, 0.05, 3}, {IMETH_STIFF, 0.3, 3}};
    for (const row& c : cases) {
        ode o;
        o.y = {1.0};
        o.f = decay;
        one_call r = call_variable(o, c.index, 1.0, c.dtmin, 1.0, 1e-300);
        EXPECT_EQ(r.taken, c.dtmin) << c.index;
        EXPECT_EQ(r.next, c.dtmin) << c.index;
        EXPECT_EQ(attempts(c.index, r, 1), c.tries) << c.index;
        EXPECT_EQ(o.y[0], 1.0);
    }
}

TEST_F(Methods, ProposalsBelowDtminOrNotANumberBecomeDtmin)
{
    for (int index : {IMETH_AUTO, IMETH_STIFF}) {
        ode o;
        o.y = {1.0};
        o.f = decay;
        one_call r = call_variable(o, index, std::numeric_limits<double>::quiet_NaN(), 0.01, 1.0, 1e-300);
        // A NaN step has an unordered error and is accepted as it is; the next one is DTMIN.
        EXPECT_TRUE(std::isnan(r.taken)) << index;
        EXPECT_EQ(r.next, 0.01) << index;
    }
}

TEST_F(Methods, AHugeErrorTakesTheMinimumFactorUntilDtmin)
{
    // Cash-Karp: an infinite k5 (fourth trial of five per attempt) gives an infinite error.
    // Rosenbrock: a huge f3 (second trial of two, after one Jacobian trial) a huge one;
    // an infinite f3 would cancel into NaN in g4.
    struct row { int index; int per_attempt; int bad; int skip; double value; double factor; };
    const row cases[] = {
        {IMETH_AUTO, 5, 4, 0, std::numeric_limits<double>::infinity(), 0.1},
        {IMETH_STIFF, 2, 2, 1, std::numeric_limits<double>::max(), 0.5},
    };
    for (const row& c : cases) {
        ode o;
        o.y = {1.0};
        int calls = 0;
        o.f = [&](const double* y, double* dy) {
            dy[0] = -y[0];
            if (y == o.trial_y.data()) {
                ++calls;
                if (calls > c.skip && (calls - c.skip - 1) % c.per_attempt == c.bad - 1)
                    dy[0] = c.value;
            }
        };
        one_call r = call_variable(o, c.index, 1.0, 0.001, 1.0, 0.01);
        EXPECT_EQ(r.taken, 0.001) << c.index;
        EXPECT_EQ(r.next, 0.001) << c.index;
        // Attempts at 1, f, f^2, ... and finally at the clamp to DTMIN.
        int expected = 1;
        for (double h = 1.0; h > 0.001; h = c.factor * h)
            ++expected;
        EXPECT_EQ(attempts(c.index, r, 1), expected) << c.index;
    }
}

TEST_F(Methods, ANaNErrorElementIsNotTaken)
{
    // The first element's derivative is NaN at every trial point; the second element, at
    // rest, has no error, so the step is accepted and grows by the maximum factor.
    for (int index : {IMETH_AUTO, IMETH_STIFF}) {
        ode o;
        o.y = {1.0, 1.0};
        o.f = [&](const double* y, double* dy) {
            dy[0] = y == o.trial_y.data() ? std::numeric_limits<double>::quiet_NaN() : -y[0];
            dy[1] = 0.0;
        };
        one_call r = call_variable(o, index, 0.01, 1e-6, 1.0, 1e-12);
        EXPECT_EQ(r.taken, 0.01) << index;
        EXPECT_DOUBLE_EQ(r.next, index == IMETH_AUTO ? 0.1 : 0.02) << index;
    }
}

TEST_F(Methods, ErrorsAreRelativeToStatesAboveOne)
{
    // y' = -y from 1000 and from 1: the same relative error, so the same next step.
    for (int index : {IMETH_AUTO, IMETH_STIFF}) {
        double next[2];
        const double start[2] = {1.0, 1000.0};
        for (int k = 0; k < 2; ++k) {
            ode o;
            o.y = {start[k]};
            o.f = decay;
            next[k] = call_variable(o, index, 0.1, 1e-6, 1.0, 1e-6).next;
        }
        EXPECT_NEAR(next[1] / next[0], 1.0, 1e-9) << index;
    }
}

TEST_F(Methods, VariableStepsStartAtDtminAndGrowByAtMostTheFactor)
{
    for (int index : {IMETH_AUTO, IMETH_STIFF}) {
        ode o;
        o.y = {1.0};
        o.f = decay;
        testode::var_settings s;
        s.dtmin = 1e-6;
        s.dtmax = 0.5;
        s.tolerance = 1e-6;
        std::vector<double> taken = testode::run_variable(o, method(index), 2.0, s);
        ASSERT_GT(taken.size(), 3u);
        EXPECT_EQ(taken[0], 1e-6);
        const double limit = index == IMETH_AUTO ? 10.0 : 2.0;
        for (size_t i = 1; i + 1 < taken.size(); ++i) {
            EXPECT_LE(taken[i], limit * taken[i - 1] * (1 + 1e-15)) << index << " " << i;
            EXPECT_LE(taken[i], 0.5) << index << " " << i;
        }
        EXPECT_NEAR(o.y[0], std::exp(-2.0), 1e-5) << index;
    }
}

TEST_F(Methods, StiffDecayIsCheapForRosenbrockAndCostlyForCashKarp)
{
    // x' = -1000 x over one time unit with the default settings.
    size_t steps[2];
    const int index[2] = {IMETH_STIFF, IMETH_AUTO};
    for (int k = 0; k < 2; ++k) {
        ode o;
        o.y = {1.0};
        o.f = stiff_decay;
        testode::var_settings s;
        steps[k] = testode::run_variable(o, method(index[k]), 1.0, s).size();
        // The exact value is e^-1000; Cash-Karp's steps at its stability limit leave noise
        // within TOLERANCE.
        EXPECT_LT(std::fabs(o.y[0]), k == 0 ? 1e-6 : s.tolerance) << index[k];
    }
    EXPECT_LT(steps[0], 40u);
    EXPECT_GT(steps[1], 200u);
}

}  // namespace
