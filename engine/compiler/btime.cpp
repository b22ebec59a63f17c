// Time patterns: step, squarepulse and pulse as functions of TIME, their arguments and the nominal step.
#include "bstate.h"

#include <cmath>

double tp_step(double T, double t, double h) { return T >= t ? h : 0.0; }

double tp_squarepulse(double T, double t, double d) { return t <= T && T < t + d ? 1.0 : 0.0; }

namespace {

// The triangle of width 2h around f + k*r + h; fmod keeps the sign of tf + r/2, so times before
// the first pulse fall on the same pattern. A period of 0 gives no pulse, without the invalid
// operation that fmod would raise.
double width(double r, double tf, double h)
{
    if (r == 0)
        return 0;
    return h - std::fabs(std::fmod(tf + r / 2, r) - r / 2 - h);
}

} // namespace

double tp_pulse(double r, double tf, double h)
{
    double w = width(r, tf, h);
    return w > 0 ? w / (h * h) : 0.0;
}

double tp_pulse_value(double v, double r, double tf, double h)
{
    double w = width(r, tf, h);
    return w > 0 ? v * w / (h * h) : v * 0.0;
}
