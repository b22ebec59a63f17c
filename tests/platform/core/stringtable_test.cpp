// The string table: lookup by id, unknown ids, %1 substitution.
#include <gtest/gtest.h>
#include <string>

#include "platform/core/strings.h"

namespace {

TEST(StringTable, IdsAscendAndEveryOneHasItsText)
{
    ASSERT_GT(AppStringCount(), 50);
    // Strictly rising ids also rule out duplicates, so no id can stand for two texts.
    for (int i = 1; i < AppStringCount(); ++i)
        EXPECT_LT(AppStringIdAt(i - 1), AppStringIdAt(i)) << "at " << i;
    for (int i = 0; i < AppStringCount(); ++i)
        EXPECT_STRNE(LoadAppString(AppStringIdAt(i)), "") << AppStringIdAt(i);
}

TEST(StringTable, TextsByNumber)
{
    EXPECT_STREQ(LoadAppString(269), "Invalid expression.");
    EXPECT_STREQ(LoadAppString(287), "Floating-point exception(s):");
    EXPECT_STREQ(LoadAppString(290), " divide by zero");
    EXPECT_STREQ(LoadAppString(332), "METHOD RK4\r\n\r\nSTARTTIME = 0\r\nSTOPTIME=10\r\nDT = 0.02\r\n\r\n");
    EXPECT_STREQ(LoadAppString(128), "Corvalen Velmora");
    EXPECT_STREQ(LoadAppString(267), "");
    EXPECT_STREQ(LoadAppString(0), "");
    // Far beyond the table, the lookup still gives a string and not null, which EXPECT_STREQ would
    // tell apart.
    EXPECT_STREQ(LoadAppString(99999), "");
}

TEST(StringTable, FormatReplacesEveryPercentOne)
{
    EXPECT_EQ(FormatAppString1(256, "Graph 1"), "Graph 1 will be discarded if this window is closed.");
    EXPECT_EQ(FormatAppString1(264, "%1"), "Running %1...") << "the argument itself is not expanded again";
    // A text without "%1" comes back as it is and the argument is dropped; "%d" is no mark for
    // this function.
    EXPECT_EQ(FormatAppString1(261, "x"), "Run %d");
}

}
