// MulDiv's rounding and failures, rectangle scaling, version strings, the clipboard buffer.
#include <QRect>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>

#include "app/core/fontspec.h"
#include "app/core/uiutil.h"

namespace {

TEST(MulDiv, RoundsHalfAwayFromZeroAndFailsWithMinusOne)
{
    struct Case {
        int a, b, c, result;
    };
    const int max = std::numeric_limits<int>::max();
    const Case cases[] = {
        {10, 3, 4, 8},        // 7.5
        {-10, 3, 4, -8},      // -7.5
        {10, -3, 4, -8},
        {-10, -3, -4, -8},
        {7, 1, 2, 4},         // 3.5
        {5, 1, 3, 2},         // 1.67
        {4, 1, 3, 1},         // 1.33
        {1, 1, 0, -1},        // zero divisor
        {max, 2, 1, -1},      // overflow
        {max, max, max, max}, // the product may exceed 32 bits
        {0, 5, 7, 0},
        {1440, 96, 1440, 96},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.result) << c.a << "*" << c.b << "/" << c.c;
}

TEST(ScaleRect, EachCoordinateIsScaled)
{
    QRect r(QPoint(10, 20), QPoint(29, 39));   // left 10, top 20, right 30, bottom 40 exclusive
    ScaleRect(r, 3, 2);
    EXPECT_EQ(r.left(), 15);
    EXPECT_EQ(r.top(), 30);
    EXPECT_EQ(r.left() + r.width(), 45);
    EXPECT_EQ(r.top() + r.height(), 60);
}

TEST(VerInfo, StringsFromTheProgramsTable)
{
    VerInfo v;
    EXPECT_EQ(v.GetString("ProductName"), "Velmora");
    EXPECT_FALSE(v.GetString("FileVersion").empty());
    EXPECT_EQ(v.GetString("NoSuchKey"), "");
}

TEST(LoadRichTextResource, AMissingResourceIsEmpty) { EXPECT_EQ(LoadRichTextResource(999999), ""); }

TEST(hstreambuf, GrowsAndHandsOverWhatWasWritten)
{
    hstreambuf buf;
    std::ostream out(&buf);
    const std::string line = "t\t1.5\r\n";
    for (int i = 0; i < 2000; ++i)
        out << line;
    out << '\0';
    ASSERT_TRUE(out);
    const QByteArray block = buf.detach();
    ASSERT_EQ(block.size(), static_cast<qsizetype>(line.size() * 2000 + 1));
    EXPECT_EQ(std::string(block.constData(), line.size()), line);
    EXPECT_EQ(block.back(), '\0');
    EXPECT_TRUE(buf.detach().isEmpty()) << "the buffer forgets the block";
}

TEST(my_ohstream, WritesIntoItsOwnBuffer)
{
    my_ohstream out;
    out << "a\t" << 2 << '\0';
    EXPECT_EQ(out.rdbuf()->detach(), QByteArray("a\t2", 4));
}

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
