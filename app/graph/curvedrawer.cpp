// Curve drawing: maps points to pixels, batches PolylineTo calls, clips against the data rectangle.
#include "app/graph/curvedrawer.h"

#include <cmath>
#include <cstdio>

#include "engine/fpmath.h"

// Turns data points into pixels and draws them as batched polylines with optional symbols. The
// scales must be set before points are added, and PenUp must end the curve, since points wait in a
// batch until a flush. The pen state links the calls: -1 is lifted, 0 is at a point inside and 1
// is at a point outside the rectangle. The right and bottom limits are inclusive, one less than
// those of the given rectangle.
CurveDrawer::CurveDrawer(DrawContext* dc, const DrawRect& rect)
    : dc(dc), left(rect.left), top(rect.top), right(rect.right - 1), bottom(rect.bottom - 1)
{
}

// The limits must differ, and both must be positive for a logarithmic axis. With left 0, right 100
// and limits 10 to 20, the scale is 10 and the offset -100, so 15 maps to pixel 50.
void CurveDrawer::SetXScale(double min, double max, bool logarithmic)
{
    xLog = logarithmic;
    if (logarithmic) {
        min = std::log(min);
        max = std::log(max);
    }
    xScale = (right - left) / (max - min);
    xOffset = left - xScale * min;
}

void CurveDrawer::SetYScale(double min, double max, bool logarithmic)
{
    yLog = logarithmic;
    if (logarithmic) {
        min = std::log(min);
        max = std::log(max);
    }
    // Pixel rows grow downwards, so the scale is negative for rising limits: min lands on bottom
    // and max on top.
    yScale = (top - bottom) / (max - min);
    yOffset = bottom - yScale * min;
}

void CurveDrawer::SetSymbolSize(int pixels)
{
    symbolSize = pixels > 0 ? pixels : 0;
    // This is a squared distance, compared without a square root. Size 8 gives 16, so symbols
    // stand at least 4 pixels apart, half their size.
    spacing = symbolSize * symbolSize / 4;
}

int CurveDrawer::MapX(double v) const
{
    if (xLog)
        v = std::log(std::fabs(v));
    return round_int(v * xScale + xOffset);
}

int CurveDrawer::MapY(double v) const
{
    if (yLog)
        v = std::log(std::fabs(v));
    return round_int(v * yScale + yOffset);
}

DrawPoint CurveDrawer::Map(double x, double y) const { return DrawPoint{MapX(x), MapY(y)}; }

bool CurveDrawer::Outside(DrawPoint p) const
{
    return p.x < left || p.x > right || p.y < top || p.y > bottom;
}

void CurveDrawer::Flush()
{
    if (count > 0) {
        // PolylineTo continues from the current position, so the batch must go out before any
        // MoveTo changes that position.
        dc->PolylineTo(batch, count);
        count = 0;
    }
}

void CurveDrawer::PenUp()
{
    Flush();
    penState = -1;
}

void CurveDrawer::Append(DrawPoint p)
{
    if (count == BatchSize)
        Flush();
    batch[count++] = p;
}

void CurveDrawer::Symbol(DrawPoint p)
{
    // Size 5 gives r = 2 and a box from p - 2 to p + 3; size 4 gives r = 1 and a box from p - 1 to
    // p + 3. The width is symbolSize in both cases.
    const int r = (symbolSize - 1) / 2;
    dc->Ellipse(DrawRect{p.x - r, p.y - r, p.x - r + symbolSize, p.y - r + symbolSize});
    lastSymbol = p;
}

// The first point after the pen was lifted: moves there and, with symbols, marks it.
inline void CurveDrawer::StartRun(DrawPoint p)
{
    if (lines) {
        Flush();
        dc->MoveTo(p.x, p.y);
    }
    last = p;
    penState = 0;
    if (symbolSize)
        Symbol(p);
}

void CurveDrawer::AddPoint(double x, double y)
{
    const DrawPoint p = Map(x, y);
    if (penState == -1) {
        StartRun(p);
        return;
    }
    // Points falling on the same pixel add nothing, which thins out dense data.
    if (p == last)
        return;
    if (lines)
        Append(p);
    last = p;
    if (symbolSize) {
        // The distance is taken from the last symbol, not the last point, so many short steps
        // still add up to a new symbol.
        const long dx = p.x - lastSymbol.x, dy = p.y - lastSymbol.y;
        if (dx * dx + dy * dy >= spacing)
            Symbol(p);
    }
}

void CurveDrawer::AddPointClipped(double x, double y)
{
    // A non-finite value breaks the curve. The pending batch is left alone; the next MoveTo or
    // PenUp flushes it.
    if (!std::isfinite(x) || !std::isfinite(y)) {
        penState = -1;
        return;
    }
    const DrawPoint p = Map(x, y);
    const bool outside = Outside(p);
    if (penState == -1) {
        if (outside) {
            penState = 1;
            last = p;
            return;
        }
        StartRun(p);
        return;
    }
    if (p == last)
        return;
    const bool wasInside = penState == 0;
    if (!wasInside) {
        DrawPoint entry;
        // Two outside points may still cross the rectangle, so the segment is dropped only when no
        // entry is found.
        if (!EntryPoint(last, p, entry)) {
            last = p;
            return;
        }
        if (lines) {
            Flush();
            dc->MoveTo(entry.x, entry.y);
        }
    }
    if (outside) {
        penState = 1;
        DrawPoint exit;
        // The exit is found by walking the segment backwards, from the outside point p towards
        // last.
        if (EntryPoint(p, last, exit)) {
            if (lines)
                Append(exit);
        } else {
            // Never a message box from painting, printing or capture: note it and go on.
            std::fprintf(stderr, "(%d,%d), (%d,%d): intersect failed!\nRect=%d,%d,%d,%d\n", last.x,
                         last.y, p.x, p.y, left, top, right, bottom);
        }
        last = p;
        return;
    }
    penState = 0;
    if (lines)
        Append(p);
    last = p;
    if (symbolSize) {
        const long dx = p.x - lastSymbol.x, dy = p.y - lastSymbol.y;
        // The first point after coming in is marked whatever its distance from the last symbol.
        if (!wasInside || dx * dx + dy * dy >= spacing)
            Symbol(p);
    }
}

// Finds where the segment from a, which must lie outside, enters the rectangle towards b. With
// limits 0 to 100, a = (-10, 50) and b = (10, 70), the left edge is met at y = 60.
bool CurveDrawer::EntryPoint(DrawPoint a, DrawPoint b, DrawPoint& out) const
{
    const double x1 = a.x, y1 = a.y, x2 = b.x, y2 = b.y;
    if (x1 < left && x2 >= left) {
        const double y = (y2 - y1) * ((left - x1) / (x2 - x1)) + y1;
        if (top <= y && y <= bottom) {
            out = DrawPoint{left, round_int(y)};
            return true;
        }
    } else if (x1 > right && x2 <= right) {
        const double y = (y2 - y1) * ((right - x1) / (x2 - x1)) + y1;
        if (top <= y && y <= bottom) {
            out = DrawPoint{right, round_int(y)};
            return true;
        }
    }
    // Reached when the side edge is missed too, as when a lies beyond a corner and the segment
    // comes in through the top.
    if (y1 < top && y2 >= top) {
        const double x = (x2 - x1) * ((top - y1) / (y2 - y1)) + x1;
        if (left <= x && x <= right) {
            out = DrawPoint{round_int(x), top};
            return true;
        }
    } else if (y1 > bottom && y2 <= bottom) {
        const double x = (x2 - x1) * ((bottom - y1) / (y2 - y1)) + x1;
        if (left <= x && x <= right) {
            out = DrawPoint{round_int(x), bottom};
            return true;
        }
    }
    return false;
}
