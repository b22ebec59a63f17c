// Plot: value ranges, nice axis scales, tick labels, layout and drawing of axes and curves.
#include "app/graph/plot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/graph/curvedrawer.h"
#include "app/graph/drawfont.h"
#include "app/core/format.h"
#include "engine/fpmath.h"

namespace {

// Whether a curve with this range may leave an axis with this scale.
bool NeedsClip(const ValueRange& r, const PlotAxis& axis, const AxisScale& s)
{
    // A non-finite value may sit outside the recorded minimum and maximum, so the comparisons
    // below could miss it.
    if (r.nonFinite)
        return true;
    // Magnitudes are compared on a logarithmic axis: a range of -50 to 20 reaches 50. A zero has
    // no logarithm and so forces clipping.
    if (axis.logarithmic)
        return r.zero || r.minMagnitude < s.min || std::max(-r.min, r.max) > s.max;
    return r.min < s.min || r.max > s.max;
}

}

// ORDER Colours
const Colour Plot::Colours[7] = {
    MakeColour(0, 0, 0),     MakeColour(192, 0, 0),   MakeColour(0, 160, 0),   MakeColour(0, 0, 192),
    MakeColour(192, 160, 0), MakeColour(192, 0, 192), MakeColour(0, 160, 192),
};

// On and off lengths for each dash index, in pixels on the screen and in multiples of three line
// widths in print. Index 0 is the solid line, for which MakePen sets no pattern.
const int Plot::Dashes[7][2] = {{0, 0}, {1, 1}, {2, 1}, {2, 2}, {4, 2}, {4, 4}, {8, 4}};

// The palette for bitmap captures. The first seven entries repeat the curve colours, entry 9
// equals the grey page background and entry 10 the grid colour, so a change to one of those
// colours needs the same change here. Entries from 11 on stay zero.
std::array<Colour, 256> GraphColourTable()
{
    std::array<Colour, 256> t{};
    for (int i = 0; i < 7; ++i)
        t[i] = Plot::Colours[i];
    t[7] = MakeColour(240, 240, 255);
    t[8] = MakeColour(255, 255, 240);
    t[9] = MakeColour(192, 192, 192);
    t[10] = MakeColour(128, 128, 128);
    return t;
}

// Works out an automatic scale on first use and keeps it until computed is cleared, so code that
// changes the range must clear that flag. A logarithmic axis is scaled by magnitude, from the
// smallest one to the larger of -min and max.
AxisScale PlotAxis::GetScale()
{
    if (!automatic || computed)
        return scale;
    if (logarithmic)
        NiceScale(range.minMagnitude, std::max(-range.min, range.max));
    else
        NiceScale(range.min, range.max);
    computed = true;
    return scale;
}

// Zero divisions asks for a rounded scale around the given bounds, as FitAxes does; otherwise the
// scale is taken as it stands. Either way the axis stops following its data.
void PlotAxis::SetScale(const AxisScale& s)
{
    if (s.divisions < 1)
        NiceScale(s.min, s.max);
    else
        scale = s;
    automatic = false;
}

void PlotAxis::NiceScale(double min, double max)
{
    // Inverted bounds, as from a range without values, give zero divisions. Layout, DrawAxes and
    // DrawCurves take that as an axis with nothing to draw.
    if (min > max) {
        scale.divisions = 0;
        return;
    }
    // Bounds that no scale can span (infinite, NaN, or not above 0 on a logarithmic axis)
    // draw nothing rather than a runaway count of ticks.
    if (!std::isfinite(min) || !std::isfinite(max) || (logarithmic && !(min > 0))) {
        scale.divisions = 0;
        return;
    }
    if (logarithmic) {
        // Bounds widen to whole decades: 0.02 to 300 becomes 0.01 to 1000 with 5 divisions. The
        // 1e-6 keeps rounding noise in log10 from adding a decade when a bound is already a power
        // of ten.
        const int lo = round_int(std::floor(std::log10(min) + 1e-6));
        const int hi = round_int(std::ceil(std::log10(max) - 1e-6));
        int n = hi - lo;
        if (n == 0)
            n = 1;
        // Keeps to ten divisions at most by letting each span several decades: 13 decades give
        // step 2, n grows to 14 and the axis gets 7 divisions.
        const int step = (n + 9) / 10;
        n = (n + step - 1) / step * step;
        scale.min = std::pow(10.0, lo);
        scale.max = std::pow(10.0, lo + n);
        scale.divisions = n / step;
        return;
    }
    // A single value gets a range that includes zero: 5 becomes 0 to 10, -3 becomes -6 to 0, and 0
    // becomes -1 to 1.
    if (min == max) {
        const double v = min;
        if (v > 0) {
            min = 0;
            max = 2 * v;
        } else if (v < 0) {
            min = 2 * v;
            max = 0;
        } else {
            min = -1;
            max = 1;
        }
    }
    // Finite bounds can still have an infinite difference, such as -1e308 to 1e308, and doubling a
    // huge single value can overflow too.
    if (!std::isfinite(max - min)) {
        scale.divisions = 0;
        return;
    }
    // Dividing by this power of ten brings the span to between 1 and 10, so one short list of
    // steps serves every magnitude.
    const double p = std::pow(10.0, std::floor(std::log10(max - min)));
    min /= p;
    max /= p;
    // fmod cuts towards zero, so each bound is first shifted by a part of a step, chosen by its
    // sign, to make the cut round the minimum down and the maximum up. The missing thousandth lets
    // a bound that is a hair past a multiple settle on it without adding a division.
    const double a = min >= 0 ? 0.001 : -0.999;
    const double b = max >= 0 ? 0.999 : -0.001;
    static const double steps[] = {0.1, 0.2, 0.5, 1, 2};
    double lo = 0, hi = 0;
    int n = 0;
    // Takes the first step that needs no more than ten divisions. For 3 to 47, p is 10 and the
    // bounds are 0.3 and 4.7: step 0.1 gives 44 divisions, 0.2 gives 23, and 0.5 gives 0 to 5 in
    // 10, so the axis runs from 0 to 50.
    for (double s : steps) {
        const double x1 = min + a * s;
        lo = x1 - std::fmod(x1, s);
        const double x2 = max + b * s;
        hi = x2 - std::fmod(x2, s);
        n = round_int((hi - lo) / s);
        if (n <= 10)
            break;
    }
    scale.divisions = n;
    scale.min = lo * p;
    scale.max = hi * p;
}

// i runs from 0 to the number of divisions, both included. An axis without a scale gives an empty
// label, which also avoids dividing by zero.
std::string PlotAxis::TickLabel(int i)
{
    const AxisScale s = GetScale();
    const int n = s.divisions;
    if (n <= 0)
        return std::string();
    double v;
    if (logarithmic) {
        // Equal steps in the logarithm: on a scale of 1 to 10000 with 4 divisions, label 2 is 100.
        v = std::exp(std::log(s.min) + (std::log(s.max) - std::log(s.min)) * i / n);
    } else {
        const double step = (s.max - s.min) / n;
        v = s.min + i * step;
        // Rounds to a ten-thousandth of the step's power of ten, so that noise from the
        // multiplication does not reach the label. With step 0.2, q is 0.00001 and
        // 0.6000000000000001 becomes 0.6; a tick meant to be zero loses its tiny remainder too.
        // Half of q is added away from zero because fmod cuts towards it.
        const double q = std::pow(10.0, std::floor(std::log10(step)) - 4);
        v = v < 0 ? v - q / 2 : v + q / 2;
        v = v - std::fmod(v, q);
    }
    return FormatNumber(v, 4, false);
}

// Measures with the font now selected in dc, so the caller has to select the label font first, as
// Layout does.
int PlotAxis::MaxLabelWidth(DrawContext* dc)
{
    const int n = GetScale().divisions;
    int widest = 0;
    for (int i = 0; i <= n; ++i)
        widest = std::max(widest, dc->GetTextExtent(TickLabel(i)).cx);
    return widest;
}

// Copies a curve and cuts it into sweeps where the trigger goes from zero to nonzero. A sweep's
// end is exclusive: trigger values 0 0 1 1 0 1 give sweeps ending at rows 2, 5 and 6. Data and
// trigger are matched by row number, and startX is the trigger's x at the sweep's first row.
Plot::Curve::Curve(const Curve& templ, const XYDataset& trigger)
    : data(templ.data), ranges(templ.ranges), rightAxis(templ.rightAxis), colour(templ.colour),
      dash(templ.dash), circles(templ.circles), name(templ.name), group(templ.group),
      sweeps(new SweepList)
{
    const int rows = data ? data->count() : 0;
    const int triggerRows = std::min(rows, static_cast<int>(trigger.count()));
    int start = 0;
    bool armed = false;
    for (int i = 0; i < triggerRows; ++i) {
        const double t = trigger.y(i);
        // A zero arms the trigger and the next nonzero value fires it once, so a run of nonzero
        // values starts only one sweep.
        if (t == 0) {
            armed = true;
        } else if (armed) {
            armed = false;
            if (i > start) {
                sweeps->push_back(Sweep{i, trigger.x(start)});
                start = i;
            }
        }
    }
    // The last sweep takes the remaining rows, including those past the trigger's end. Without
    // data or trigger rows this is still one sweep, starting at 0.
    sweeps->push_back(Sweep{rows, start < triggerRows ? trigger.x(start) : 0.0});
    // x is now measured from the start of each sweep, as DrawCurves plots it, so its range has to
    // be taken again. The y range is unaffected.
    ranges.x.Reset();
    int row = 0;
    for (const Sweep& s : *sweeps)
        for (; row < s.end; ++row)
            ranges.x.Add(data->x(row) - s.startX);
}

Plot::Plot() = default;

// Only widens the ranges; the callers clear the computed flags. The x axis is 0, the left axis 1
// and the right axis 2.
void Plot::MergeRanges(const Curve& c)
{
    axes[0].range.Merge(c.ranges.x);
    axes[c.rightAxis ? 2 : 1].range.Merge(c.ranges.y);
}

void Plot::AddCurve(Curve curve)
{
    // Everything needed from curve is read before the move at the end, which may leave it empty.
    MergeRanges(curve);
    axes[0].computed = false;
    axes[curve.rightAxis ? 2 : 1].computed = false;
    curves.push_back(std::move(curve));
}

// Merged ranges cannot be narrowed by taking a curve out, so they are reset and built again from
// the curves that remain. A negative n removes them all, and n should not exceed the present
// count.
void Plot::TruncateCurves(int n)
{
    curves.resize(static_cast<size_t>(std::max(0, n)));
    for (PlotAxis& a : axes) {
        a.range.Reset();
        a.computed = false;
    }
    for (const Curve& c : curves)
        MergeRanges(c);
}

// Titles go with the curves, but fixed scales and the logarithmic flags stay.
void Plot::ClearCurves()
{
    curves.clear();
    for (PlotAxis& a : axes) {
        a.range.Reset();
        a.computed = false;
        a.title.clear();
    }
}

// Fixes the axes to the values of one group's curves. An axis without values from the group keeps
// its scale, and the result is false if that holds for all three.
bool Plot::FitAxes(int group)
{
    ValueRange r[3];
    for (const Curve& c : curves)
        if (c.group == group) {
            r[0].Merge(c.ranges.x);
            r[c.rightAxis ? 2 : 1].Merge(c.ranges.y);
        }
    bool any = false;
    for (int i = 0; i < 3; ++i) {
        // On a logarithmic axis, values from -50 to 20 with a smallest magnitude of 0.1 ask for
        // 0.1 to 50, which NiceScale widens to 0.1 to 100.
        const double lower = axes[i].logarithmic ? r[i].minMagnitude : r[i].min;
        const double upper = axes[i].logarithmic ? std::max(-r[i].min, r[i].max) : r[i].max;
        if (lower <= upper) {
            axes[i].SetScale(AxisScale{0, lower, upper});
            any = true;
        }
    }
    return any;
}

// A negative dash asks for the grid pen. When printing, widths and dashes depend on lineWidth, so
// Layout must have run for that printer first.
DrawPen Plot::MakePen(Colour colour, int dash) const
{
    DrawPen p;
    p.colour = colour;
    if (dash < 0) {
        // The grid: every other pixel.
        p.style = DrawPen::Alternate;
        p.width = 1;
        return p;
    }
    const bool printing = (style & PS_Printing) != 0;
    if (printing) {
        p.geometric = true;
        p.width = lineWidth;
        p.cap = DrawPen::CapFlat;
        p.join = DrawPen::JoinBevel;
    } else {
        p.width = 1;
    }
    // Indices wrap round after seven, so the eighth curve is solid again.
    const int d = dash % 7;
    if (d > 0) {
        // At 600 dpi lineWidth is 6, so the pair {2, 1} becomes 36 on and 18 off, which keeps the
        // dashes visible beside the thicker line.
        const int scale = printing ? 3 * lineWidth : 1;
        p.style = DrawPen::User;
        p.dashCount = 2;
        p.dashes[0] = Dashes[d][0] * scale;
        p.dashes[1] = Dashes[d][1] * scale;
    }
    return p;
}

// Works out fonts, line sizes and three nested rectangles from the resolution of dc: outer is the
// whole area, inner leaves out the titles, and data leaves out tick labels too. Draw relies on
// these, so it needs a Layout for the same kind of context first. Axis scales do not depend on the
// size, so one pass is enough.
void Plot::Layout(DrawContext* dc, const DrawRect& rect)
{
    const int dpi = dc->DpiX();
    // Sizes are fractions of an inch: at 600 dpi the line is 6 units, the tick 30 and the gap 15.
    lineWidth = round_int(dpi * 0.01);
    tickLength = round_int(dpi * 0.05);
    labelGap = round_int(dpi * 0.025);

    labelFont = DrawFont::Point("MS Sans Serif", 80, dc->DpiY());
    titleDrawFont = PointDrawFont(titleFont, dc->DpiY());
    verticalFont = titleDrawFont;
    verticalFont.escapement = 900;

    dc->Save();
    dc->SetFont(titleDrawFont);
    const TextMetrics ttm = dc->GetTextMetrics();
    const int titleHeight = ttm.height - ttm.internalLeading;
    dc->SetFont(labelFont);
    const TextMetrics ltm = dc->GetTextMetrics();
    const int labelHeight = ltm.height - ltm.internalLeading;

    outer = inner = rect;
    if (!axes[0].title.empty())
        inner.bottom -= titleHeight + tickLength;
    if (!axes[1].title.empty())
        inner.left += titleHeight + tickLength;
    if (!axes[2].title.empty())
        inner.right -= titleHeight + tickLength;
    data = inner;

    // From the outside in: the label, its gap, the tick, one unit for the axis line, and a space
    // before the data. DrawAxes places its parts by the same sums, so both must change together.
    if (axes[1].GetScale().divisions > 0)
        data.left += axes[1].MaxLabelWidth(dc) + labelGap + tickLength + 1 + tickLength;
    if (axes[2].GetScale().divisions > 0)
        data.right -= axes[2].MaxLabelWidth(dc) + labelGap + tickLength + 1 + tickLength;
    const int nx = axes[0].GetScale().divisions;
    if (nx > 0) {
        data.bottom -= labelHeight + labelGap + tickLength + 1 + tickLength;
        const int first = dc->GetTextExtent(axes[0].TickLabel(0)).cx;
        const int lastWidth = dc->GetTextExtent(axes[0].TickLabel(nx)).cx;
        // The first and last labels are centred on their ticks and stick out by half their width.
        // The data area shrinks only where the y axis margins do not already leave that room, so
        // those margins have to be taken first.
        data.left = std::max(data.left, inner.left + first / 2);
        data.right = std::min(data.right, inner.right - lastWidth / 2);
    }
    if (axes[1].GetScale().divisions > 0 || axes[2].GetScale().divisions > 0) {
        // Labels beside the y axes are centred on their ticks, so the top and bottom ones need
        // half a label height.
        data.top += labelHeight / 2;
        data.bottom = std::min(data.bottom, inner.bottom - labelHeight / 2);
    }
    dc->Restore();
}

void Plot::Draw(DrawContext* dc)
{
    dc->Save();
    DrawAxes(dc);
    DrawCurves(dc, 0);
    dc->Restore();
}

void Plot::DrawAxes(DrawContext* dc)
{
    const DrawPen axisPen = MakePen(0, 0);
    const DrawPen gridPen = MakePen(MakeColour(128, 128, 128), -1);
    dc->SetFont(labelFont);
    dc->SetBackMode(BackMode::Transparent);
    dc->SetTextColour(0);
    const TextMetrics tm = dc->GetTextMetrics();
    bool grid = (style & PS_Grid) != 0;

    AxisScale s = axes[0].GetScale();
    if (s.divisions > 0) {
        const int n = s.divisions;
        dc->SetTextAlign(TA_Left | TA_Top);
        const int y0 = data.bottom + tickLength;
        dc->SetPen(axisPen);
        dc->MoveTo(data.left, y0);
        dc->LineTo(data.right, y0);
        for (int i = n; i >= 0; --i) {
            // Using the width less one puts the last tick on the last column inside data: a width
            // of 101 with 5 divisions gives offsets 0, 20, 40, 60, 80 and 100.
            const int x = data.left + round_int(double(i) * (data.right - data.left - 1) / n);
            if (grid) {
                dc->SetPen(gridPen);
                dc->MoveTo(x, data.top);
                dc->LineTo(x, data.bottom);
                dc->SetPen(axisPen);
            }
            dc->MoveTo(x, y0 + 1);
            dc->LineTo(x, y0 + 1 + tickLength);
            const std::string label = axes[0].TickLabel(i);
            const int w = dc->GetTextExtent(label).cx;
            // Layout reserved the text height without internal leading, so the text moves up by
            // that amount to fit.
            dc->TextOut(x - w / 2, y0 + 1 + tickLength + labelGap - tm.internalLeading, label);
        }
    }

    for (int a = 1; a <= 2; ++a) {
        s = axes[a].GetScale();
        if (s.divisions <= 0)
            continue;
        const int n = s.divisions;
        const bool left = a == 1;
        dc->SetTextAlign((left ? TA_Right : TA_Left) | TA_Top);
        const int x0 = left ? data.left - tickLength - 1 : data.right + tickLength;
        dc->SetPen(axisPen);
        dc->MoveTo(x0, data.top);
        dc->LineTo(x0, data.bottom);
        for (int i = n; i >= 0; --i) {
            // y grows downwards, so tick 0 sits on the bottom row of data and tick n on the top
            // row.
            const int y = data.bottom - 1 - round_int(double(i) * (data.bottom - data.top - 1) / n);
            if (grid) {
                dc->SetPen(gridPen);
                dc->MoveTo(data.left, y);
                dc->LineTo(data.right, y);
                dc->SetPen(axisPen);
            }
            const int labelTop = y - (tm.ascent + tm.internalLeading) / 2;
            if (left) {
                dc->MoveTo(x0, y);
                dc->LineTo(x0 - tickLength, y);
                dc->TextOut(x0 - tickLength - labelGap, labelTop, axes[a].TickLabel(i));
            } else {
                dc->MoveTo(x0 + 1, y);
                dc->LineTo(x0 + 1 + tickLength, y);
                dc->TextOut(x0 + 1 + tickLength + labelGap, labelTop, axes[a].TickLabel(i));
            }
        }
        // Horizontal grid lines follow the left axis when it has a scale. The right axis draws
        // them only when the left one was skipped, which avoids two sets that do not line up.
        if (left)
            grid = false;
    }

    // Titles are centred on the data area but placed against the edges of outer, in the strips
    // that Layout set aside.
    const int midY = (data.top + data.bottom) / 2;
    if (!axes[0].title.empty()) {
        dc->SetFont(titleDrawFont);
        dc->SetTextAlign(TA_Center | TA_Bottom);
        dc->TextOut((data.left + data.right) / 2, outer.bottom, axes[0].title);
    }
    if (!axes[1].title.empty() || !axes[2].title.empty()) {
        dc->SetFont(verticalFont);
        const TextMetrics vtm = dc->GetTextMetrics();
        if (!axes[1].title.empty()) {
            dc->SetTextAlign(TA_Center | TA_Top);
            dc->TextOut(outer.left - vtm.internalLeading, midY, axes[1].title);
        }
        if (!axes[2].title.empty()) {
            dc->SetTextAlign(TA_Center | TA_Bottom);
            dc->TextOut(outer.right, midY, axes[2].title);
        }
    }
}

// Draws the curves from index first onwards; a negative first means all. It changes the pen and
// brush of dc without restoring them, which Draw covers with its own Save and Restore.
void Plot::DrawCurves(DrawContext* dc, int first)
{
    CurveDrawer drawer(dc, data);
    const AxisScale xs = axes[0].GetScale();
    drawer.SetXScale(xs.min, xs.max, axes[0].logarithmic);
    const int symbol = tickLength;
    for (size_t k = static_cast<size_t>(std::max(0, first)); k < curves.size(); ++k) {
        const Curve& c = curves[k];
        if (!c.data)
            continue;
        // With colours or dashes off, curves fall back to colour 0 and the solid line.
        const Colour colour = (style & PS_Colours) ? c.colour : 0;
        const int dash = (style & PS_Dashes) ? c.dash : 0;
        dc->SetPen(MakePen(colour, dash));
        dc->SetBrush(c.circles ? DrawBrush::MakeHollow() : DrawBrush::Make(colour));
        PlotAxis& ya = axes[c.rightAxis ? 2 : 1];
        const AxisScale ys = ya.GetScale();
        // An axis without a scale places no point.
        if (xs.divisions <= 0 || ys.divisions <= 0)
            continue;
        drawer.SetYScale(ys.min, ys.max, ya.logarithmic);
        // A curve with circles is drawn as hollow symbols without lines, whatever the line and
        // point styles say.
        drawer.lines = (style & PS_Lines) && !c.circles;
        drawer.SetSymbolSize((style & PS_Points) || c.circles ? symbol : 0);
        // Decided once per curve from its ranges, so a curve that stays inside both scales skips
        // clipping at each point.
        const bool clip = NeedsClip(c.ranges.x, axes[0], xs) || NeedsClip(c.ranges.y, ya, ys);

        const XYDataset& d = *c.data;
        const int rows = d.count();
        if (!c.sweeps) {
            for (int i = 0; i < rows; ++i) {
                if (clip)
                    drawer.AddPointClipped(d.x(i), d.y(i));
                else
                    drawer.AddPoint(d.x(i), d.y(i));
            }
            drawer.PenUp();
            continue;
        }
        // The row index runs on from sweep to sweep, since each sweep stores only its end.
        int i = 0;
        for (const Sweep& s : *c.sweeps) {
            // Limits the end to the dataset's row count, so that no row past it is read.
            const int end = std::min(s.end, rows);
            for (; i < end; ++i) {
                if (clip)
                    drawer.AddPointClipped(d.x(i) - s.startX, d.y(i));
                else
                    drawer.AddPoint(d.x(i) - s.startX, d.y(i));
            }
            // Ends the line, so that the last point of one sweep is not joined to the first of the
            // next, back at the left.
            drawer.PenUp();
        }
    }
}
