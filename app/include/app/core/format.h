// Number formatting for every displayed value.
#pragma once

#include <string>

// v with n significant digits (n outside 1..20 means 20), trailing zeros dropped, in fixed
// form unless the magnitude is below 0.001 or has more integer digits than n; the decimal
// point is the application's. With blankForPlus a non-negative value starts with a blank.
std::string FormatNumber(double v, int n, bool blankForPlus = false);
