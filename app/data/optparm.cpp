// Range and guess checks of analysis parameters, and the defaults of a new one.
#include "app/data/optparm.h"

#include <cmath>
#include <limits>

// Checks a parameter's range and its two guesses before storing them, so a rejected call leaves
// the old values in place.
OptParm::Exception::~Exception() = default;

std::string OptParm::Exception::text() const { return "not a parameter"; }
std::string OptParm::BadRange::text() const { return "Minimum must be less than or equal to maximum."; }
std::string OptParm::BadGuess::text() const { return "Guess must be between minimum and maximum."; }

void OptParm::setRange(double lo, double hi)
{
    // Written as a negation so that NaN is refused too; lo equal to hi passes.
    if (!(lo <= hi))
        throw BadRange();
    minimum = guess1 = lo;
    maximum = guess2 = hi;
}

void OptParm::set(double lo, double hi, double g1, double g2)
{
    if (!(lo <= hi))
        throw BadRange();
    if (!(g1 >= lo && g1 <= hi))
        throw BadGuess(1);
    if (!(g2 >= lo && g2 <= hi))
        throw BadGuess(2);
    minimum = lo;
    maximum = hi;
    guess1 = g1;
    guess2 = g2;
}

OptParm DefaultUnknown(symbol* sym, double p)
{
    if (!std::isfinite(p))
        p = 0;
    OptParm o(sym);
    double lo = -1, hi = 1;
    if (p > 0) {
        lo = 0;
        hi = 10 * p;
    } else if (p < 0) {
        lo = 10 * p;
        hi = 0;
    }
    // Ten times a huge value overflows: the range then ends at the largest double.
    if (std::isinf(lo))
        lo = -std::numeric_limits<double>::max();
    if (std::isinf(hi))
        hi = std::numeric_limits<double>::max();
    o.setRange(lo, hi);
    return o;
}

OptParm DefaultFitParameter(symbol* sym, double p)
{
    if (!std::isfinite(p))
        p = 0;
    double g1 = p * 0.5, g2 = p * 1.5;
    if (g1 == g2) {
        g1 = -1;
        g2 = 1;
    }
    // One and a half times a huge value overflows: the second guess then stays at the largest double.
    if (std::isinf(g2))
        g2 = std::copysign(std::numeric_limits<double>::max(), g2);
    const double lo = g2 < -1e100 ? g2 : -1e100;
    const double hi = g2 > 1e100 ? g2 : 1e100;
    OptParm o(sym);
    o.set(lo, hi, g1, g2);
    return o;
}
