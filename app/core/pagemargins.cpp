// Page Setup's margins in the units it shows them.
#include "app/core/pagemargins.h"

#include <QLocale>

#include "platform/core/muldiv.h"

// Only the US system counts; the UK imperial one gives false.
bool IsUSMeasurement() { return QLocale().measurementSystem() == QLocale::ImperialUSSystem; }

PageSetupMargins MarginsForPageSetup(const SettingsRect& stored, bool usMeasure)
{
    // The inches flag travels with the values, so MarginsFromPageSetup does not ask the locale
    // again.
    PageSetupMargins m;
    m.inches = usMeasure;
    // A stored 254 shows as 100. The way back can lose a unit: 100 shows as 39, which returns as
    // 99.
    const int mul = usMeasure ? 100 : 1, div = usMeasure ? 254 : 1;
    m.left = MulDiv(stored.left, mul, div);
    m.top = MulDiv(stored.top, mul, div);
    m.right = MulDiv(stored.right, mul, div);
    m.bottom = MulDiv(stored.bottom, mul, div);
    return m;
}

SettingsRect MarginsFromPageSetup(const PageSetupMargins& shown)
{
    SettingsRect r;
    const int mul = shown.inches ? 254 : 1, div = shown.inches ? 100 : 1;
    r.left = MulDiv(shown.left, mul, div);
    r.top = MulDiv(shown.top, mul, div);
    r.right = MulDiv(shown.right, mul, div);
    r.bottom = MulDiv(shown.bottom, mul, div);
    return r;
}
