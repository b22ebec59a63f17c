// step, squarepulse and pulse as functions of TIME, their arguments and the nominal step.
#include <cmath>

#include <gtest/gtest.h>

#include "bstate.h"
#include "engine/fpmath.h"

namespace {

TEST(TimePattern, StepSwitchesOnAtItsTime)
{
    EXPECT_EQ(tp_step(1.99, 2, 5), 0);
    EXPECT_EQ(tp_step(2, 2, 5), 5);
    EXPECT_EQ(tp_step(7, 2, 5), 5);
    EXPECT_EQ(tp_step(NAN, 2, 5), 0);
    EXPECT_EQ(tp_step(3, NAN, 5), 0);
}

TEST(TimePattern, SquarePulseCoversItsHalfOpenWindow)
{
    struct at {
        double T, expect;
    };
    const at cases[] = {{0.99, 0}, {1, 1}, {1.49, 1}, {1.5, 0}, {NAN, 0}};
    for (const at& c : cases)
        EXPECT_EQ(tp_squarepulse(c.T, 1, 0.5), c.expect) << c.T;
    EXPECT_EQ(tp_squarepulse(1.2, NAN, 0.5), 0);
    EXPECT_EQ(tp_squarepulse(1.2, 1, NAN), 0);
}

TEST(TimePattern, PulseIsATriangleOneStepAfterItsTime)
{
    // DT 0.25, pulse(1, 0, 10): nothing at TIME 0, the whole impulse at 0.25.
    const double h = 0.25;
    EXPECT_EQ(tp_pulse(10, 0 - 0, h), 0);
    EXPECT_EQ(tp_pulse(10, 0.25 - 0, h), 4);
    EXPECT_EQ(tp_pulse(10, 0.5 - 0, h), 0);
    EXPECT_EQ(tp_pulse(10, 10.25 - 0, h), 4);
    EXPECT_EQ(tp_pulse_value(3, 10, 0.25, h), 12);
    EXPECT_EQ(tp_pulse_value(-2, 10, 0.5, h), -0.0);
    EXPECT_TRUE(std::isnan(tp_pulse_value(INFINITY, 10, 0.5, h)));   // v * 0
}

TEST(TimePattern, EulerIntegralOfPulsesIsTheirVolume)
{
    // Steps that divide the period exactly, and a step of 0.3 that does not.
    const double steps[] = {0.25, 0.3};
    for (double h : steps) {
        double x = 0;
        int n = static_cast<int>(std::lround(29.9 / h));
        for (int k = 0; k <= n; ++k) {
            double T = k * h;
            x += h * tp_pulse_value(2, 10, T - 0.6, h);
        }
        EXPECT_NEAR(x, 3 * 2, 1e-12) << "DT " << h;   // impulses at 0.6, 10.6 and 20.6
    }
}

TEST(TimePattern, PulseWithoutAPeriodIsZero)
{
    _clearfp();
    for (double T = 0; T < 3; T += 0.25)
        EXPECT_EQ(tp_pulse(0, T, 0.25), 0) << T;
    EXPECT_EQ(tp_pulse_value(1, 0, 0.25, 0.25), 0);
    EXPECT_EQ(tp_pulse_value(3, -0.0, 1, 0.25), 0);
    EXPECT_EQ(_statusfp() & fp_status_invalid, 0u);  // no fmod by 0
}

} // namespace
