// Range and guess checks of analysis parameters.
#include "app/data/optparm.h"

OptParm::Exception::~Exception() = default;

void OptParm::setRange(double lo, double hi)
{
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
