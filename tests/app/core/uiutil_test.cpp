// Version strings, rich-text resources and the font sample's text.
#include <gtest/gtest.h>

#include "app/core/fontspec.h"
#include "app/core/uiutil.h"

namespace {

// Checks three text helpers on fixed input: version strings by key, a missing rich-text resource,
// and the caption of a font sample.
TEST(VerInfo, StringsFromTheProgramsTable)
{
    VerInfo v;
    EXPECT_EQ(v.GetString("ProductName"), "Velmora");
    EXPECT_FALSE(v.GetString("FileVersion").empty());
    // An unknown key gives an empty string, not an exception.
    EXPECT_EQ(v.GetString("NoSuchKey"), "");
}

TEST(LoadRichTextResource, AMissingResourceIsEmpty) { EXPECT_EQ(LoadRichTextResource(999999), ""); }

TEST(FontSample, FaceWholePointsAndStyles)
{
    FontSpec f;
    f.face = "Arial";
    f.height = 210;
    f.bold = true;
    f.italic = true;
    EXPECT_EQ(FontSampleText(f), "Arial 10 Bold Italic");
    // Without styles the text ends after the size, with no trailing blank.
    f.bold = f.italic = false;
    EXPECT_EQ(FontSampleText(f), "Arial 10");
}

}
