// The font sample's text.
#include <gtest/gtest.h>

#include "app/core/fontspec.h"
#include "app/core/uiutil.h"

namespace {

TEST(FontSample, FaceWholePointsAndStyles)
{
    FontSpec f;
    f.face = "Arial";
    f.height = 210;
    f.bold = true;
    f.italic = true;
    EXPECT_EQ(FontSampleText(f), "Arial 10 Bold Italic");
    f.bold = f.italic = false;
    EXPECT_EQ(FontSampleText(f), "Arial 10");
}

}
