// Page Setup's margins: stored in hundredths of a millimetre, shown in thousandths of an inch
// where the user measures in U.S. units.
#pragma once

#include "app/core/appsettings.h"

struct PageSetupMargins {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool inches = false;   // thousandths of an inch; else hundredths of a millimetre
};

// Whether the user's measurement system (the default locale's) is the U.S. one.
bool IsUSMeasurement();
// The stored margins in the units Page Setup shows (each MulDiv(v, 100, 254) in inches).
PageSetupMargins MarginsForPageSetup(const SettingsRect& stored, bool usMeasure);
// Back into stored units (each MulDiv(v, 254, 100) from inches).
SettingsRect MarginsFromPageSetup(const PageSetupMargins& shown);
