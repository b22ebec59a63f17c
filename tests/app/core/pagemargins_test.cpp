// Page Setup's margins in the units it shows them.
#include <gtest/gtest.h>

#include <QLocale>

#include "app/core/pagemargins.h"

// Checks that stored margins turn into the units Page Setup shows and back: thousandths of an inch
// when the flag is true, the stored numbers themselves otherwise. A second test checks that the
// default QLocale picks the system.
TEST(PageMargins, InchesOnUSSystemsAsStoredElsewhere)
{
    const SettingsRect stored{2540, 1270, 1000, 0};
    const PageSetupMargins us = MarginsForPageSetup(stored, true);
    EXPECT_TRUE(us.inches);
    EXPECT_EQ(us.left, 1000);
    EXPECT_EQ(us.top, 500);
    EXPECT_EQ(us.right, 394);   // 393.7 rounded
    EXPECT_EQ(us.bottom, 0);
    const PageSetupMargins metric = MarginsForPageSetup(stored, false);
    EXPECT_FALSE(metric.inches);
    EXPECT_EQ(metric.left, 2540);
    EXPECT_EQ(metric.right, 1000);

    // Rounding to whole thousandths loses a little: 394 * 2.54 = 1000.76, which returns as 1001
    // instead of 1000.
    EXPECT_EQ(MarginsFromPageSetup(us), (SettingsRect{2540, 1270, 1001, 0})) << "394 thousandths back";
    EXPECT_EQ(MarginsFromPageSetup(metric), stored);
}

TEST(PageMargins, TheDefaultLocaleDecides)
{
    // The default locale is shared by the whole process, so it is kept here and put back last.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_TRUE(IsUSMeasurement());
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    EXPECT_FALSE(IsUSMeasurement());
    QLocale::setDefault(before);
}
