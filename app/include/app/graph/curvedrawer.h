// Curve drawing: data points to pixels, batched polylines, clipping, pen lifts and symbols.
#pragma once

#include "platform/draw/draw.h"

// One per drawing pass, fed curve after curve; a plain object that allocates nothing.
class CurveDrawer {
public:
    static constexpr int BatchSize = 128;

    // rect's inclusive bounds (right - 1, bottom - 1) clip the points.
    CurveDrawer(DrawContext* dc, const DrawRect& rect);

    void SetXScale(double min, double max, bool logarithmic);
    void SetYScale(double min, double max, bool logarithmic);
    void SetSymbolSize(int pixels);
    // Whether points are joined by lines; set before a curve.
    bool lines = true;

    void AddPoint(double x, double y);
    void AddPointClipped(double x, double y);
    // Draws the batch (PolylineTo) when it holds points.
    void Flush();
    // Flushes and lifts the pen: after a curve or a sweep.
    void PenUp();

    DrawPoint Map(double x, double y) const;
    // Where the segment from a to b enters the clip bounds, if it does.
    bool EntryPoint(DrawPoint a, DrawPoint b, DrawPoint& out) const;
    int PenState() const { return penState; }

private:
    void Append(DrawPoint p);
    void Symbol(DrawPoint p);
    void StartRun(DrawPoint p);
    bool Outside(DrawPoint p) const;
    int MapX(double v) const;
    int MapY(double v) const;

    DrawContext* dc;
    int left, top, right, bottom;   // inclusive
    double xScale = 1, xOffset = 0;
    double yScale = 1, yOffset = 0;
    bool xLog = false, yLog = false;
    int symbolSize = 0;
    int spacing = 0;                // squared distance below which symbols are skipped
    DrawPoint lastSymbol;
    DrawPoint last;
    int penState = -1;              // -1 pen up, 0 last point inside, 1 outside
    DrawPoint batch[BatchSize];
    int count = 0;
};
