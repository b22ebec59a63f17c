// Window placement: clamping into the bounds, and applying it to child windows.
#include <QWidget>
#include <gtest/gtest.h>

#include "platform/widgets/placement.h"

namespace {

// Checks that a placement, given by its four edges, is first cut to the size of the bounds and
// then moved inside them, and that PlaceWindow does the same with a child in its parent's area.
// Rectangles without extent are declined and leave the window alone.
struct ClampCase {
    WindowPlacement in;
    WindowPlacement out;
};

TEST(ClampPlacement, CutsToTheBoundsSizeThenShiftsInside)
{
    const QRect screen(0, 0, 1024, 768);
    // In the first case the width of 2100 is cut to 1024, which leaves only left = 0. In the
    // second, 200 by 200 fits and moves left by 76 and up by 132, from (900, 700) to (824, 568).
    const ClampCase cases[] = {
        {{-100, 50, 2000, 400, false}, {0, 50, 1024, 400, false}},    // wider than the screen
        {{900, 700, 1100, 900, true}, {824, 568, 1024, 768, true}},    // past the right and bottom
        {{10, 20, 110, 220, false}, {10, 20, 110, 220, false}},       // inside already
        {{-50, -60, 50, 40, false}, {0, 0, 100, 100, false}},         // left of and above
        {{0, -10, 100, 2000, false}, {0, 0, 100, 768, false}},        // taller than the screen
    };
    for (const ClampCase& c : cases) {
        WindowPlacement out;
        ASSERT_TRUE(ClampPlacement(c.in, screen, out));
        EXPECT_EQ(out, c.out) << c.in.left << "," << c.in.top << "," << c.in.right << "," << c.in.bottom;
    }
}

TEST(PlaceWindow, AnEmptyRectangleIsDeclinedAndNothingMoves)
{
    QWidget parent;
    parent.resize(1024, 768);
    QWidget child(&parent);
    child.setGeometry(5, 6, 70, 80);
    EXPECT_FALSE(PlaceWindow(&child, WindowPlacement{}, true));
    // A height of 40 does not help: with left and right both 10, the width is zero.
    EXPECT_FALSE(PlaceWindow(&child, WindowPlacement{10, 10, 10, 50, false}, true));
    EXPECT_EQ(child.geometry(), QRect(5, 6, 70, 80));
    WindowPlacement out;
    EXPECT_FALSE(ClampPlacement(WindowPlacement{}, QRect(0, 0, 1024, 768), out));
}

TEST(PlaceWindow, AChildIsPlacedInsideItsParentsClientArea)
{
    QWidget parent;
    parent.resize(1024, 768);
    QWidget child(&parent);
    ASSERT_TRUE(PlaceWindow(&child, WindowPlacement{900, 700, 1100, 900, false}, false));
    // QRect takes a width and a height, while the placement read back below holds the right and
    // bottom edges, 824 + 200 and 568 + 200.
    EXPECT_EQ(child.geometry(), QRect(824, 568, 200, 200));
    const WindowPlacement back = GetWindowPlacementRect(&child);
    EXPECT_EQ(back, (WindowPlacement{824, 568, 1024, 768, false}));
}

}
