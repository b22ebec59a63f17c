// The readout of a graph page: transforms between pixels and data, marker, value texts, and
// picking initial conditions.
#include "app/graph/readout.h"

#include <cmath>

#include "app/core/format.h"
#include "app/graph/graphwindow.h"
#include "app/graph/outputview.h"
#include "app/run/rundoc.h"
#include "engine/model.h"

// Caches one linear pixel-to-value transform per axis in blocks: 0 for x, 1 for the left and 2 for
// the right y axis. Track turns a point into readoutX and readoutY on the page, and the marker,
// the texts and the picked initial conditions are all derived from those two values. Transforms
// runs on demand while transformsValid is false, and Layout runs when textsValid is false or a
// value outgrows its column. Reset must therefore follow a change of scales, plot area or
// variables.
DrawFont GraphTextFont(int dpiY) { return DrawFont::Point("MS Sans Serif", 80, dpiY); }

Readout::Readout(COutputView& p) : page(p) {}

void Readout::Reset()
{
    shown = false;
    transformsValid = false;
    textsValid = false;
}

// Marks the cache valid even if an axis has no usable scale; that is recorded per block, so
// callers must test valid as well.
void Readout::Transforms()
{
    transformsValid = true;
    for (Block& b : blocks)
        b = Block();
    blocks[0].var = page.XVariable();
    for (const YVarID& y : page.YVariables()) {
        if (!y.shown || !y.get())
            continue;
        Block& b = blocks[y.right ? 2 : 1];
        // The first shown variable on each side stands for that axis; later ones do not replace
        // it.
        if (!b.var)
            b.var = y.get();
    }
    // The left axis is preferred for readoutY. Zero can mean no y axis because block 0 is always
    // x.
    yAxis = blocks[1].var ? 1 : blocks[2].var ? 2 : 0;
    const DrawRect& d = page.GetPlot().DataRect();
    for (int a = 0; a < 3; ++a) {
        PlotAxis& axis = page.GetPlot().Axis(a);
        const AxisScale s = axis.GetScale();
        Block& b = blocks[a];
        b.valid = s.divisions > 0;
        b.log = axis.logarithmic;
        if (!b.valid)
            continue;
        double lo = s.min, hi = s.max;
        // Logarithmic axes are linear in the logarithm. A zero or negative limit gives an infinity
        // or NaN here, which the finiteness test below turns into an invalid block.
        if (b.log) {
            lo = std::log(lo);
            hi = std::log(hi);
        }
        if (a == 0) {
            // The last data pixel is right - 1. With left 50, right 251 and a scale of 0 to 10,
            // span is 200, scale 0.05 and offset -2.5, so pixel 150 reads 5.
            const int span = d.right - d.left - 1;
            b.scale = span != 0 ? (hi - lo) / span : 0;
            b.offset = lo - d.left * b.scale;
        } else {
            // Pixels grow downwards, so this span is negative and the top pixel maps to the
            // maximum. Top 20, bottom 121 and 0 to 10 give scale -0.1 and offset 12: pixel 20
            // reads 10 and pixel 120 reads 0.
            const int span = d.top - d.bottom + 1;
            b.scale = span != 0 ? (hi - lo) / span : 0;
            b.offset = hi - d.top * b.scale;
        }
        // ToPixel divides by scale, so zero must not pass as valid.
        if (b.scale == 0 || !std::isfinite(b.scale) || !std::isfinite(b.offset))
            b.valid = false;
    }
}

double Readout::ToValue(const Block& b, double pixel) const
{
    const double v = pixel * b.scale + b.offset;
    return b.log ? std::exp(v) : v;
}

int Readout::ToPixel(const Block& b, double value) const
{
    const double v = b.log ? std::log(std::fabs(value)) : value;
    const double p = std::floor((v - b.offset) / b.scale + 0.5);
    // Written as a negated test so that NaN also lands here, yielding -1000000; converting such
    // values to int would be undefined.
    if (!(p > -1e6 && p < 1e6))
        return p > 0 ? 1000000 : -1000000;
    return static_cast<int>(p);
}

// Leaves value untouched on failure. The axis must be 0, 1 or 2, as it indexes blocks directly.
bool Readout::ValueAt(int axis, int pixel, double& value)
{
    if (!transformsValid)
        Transforms();
    const Block& b = blocks[axis];
    if (!b.var || !b.valid)
        return false;
    value = ToValue(b, pixel);
    return true;
}

// An axis without a valid transform keeps its previous readout value while the other one follows
// the point.
void Readout::Track(DrawPoint p)
{
    pos = p;
    shown = true;
    if (!transformsValid)
        Transforms();
    if (blocks[0].var && blocks[0].valid)
        page.readoutX = static_cast<float>(ToValue(blocks[0], p.x));
    if (yAxis && blocks[yAxis].valid)
        page.readoutY = static_cast<float>(ToValue(blocks[yAxis], p.y));
    UpdateValueTexts();
}

bool Readout::MarkerFromValues(DrawPoint& p)
{
    if (!transformsValid)
        Transforms();
    if (!blocks[0].var || !yAxis || !blocks[0].valid || !blocks[yAxis].valid)
        return false;
    p.x = ToPixel(blocks[0], page.readoutX);
    p.y = ToPixel(blocks[yAxis], page.readoutY);
    return true;
}

// Turning on recomputes the position only if the marker was off, and it stays off when an axis
// cannot be mapped.
void Readout::Show(bool on)
{
    if (!on) {
        shown = false;
        return;
    }
    DrawPoint p;
    if (!shown && MarkerFromValues(p)) {
        pos = p;
        shown = true;
    }
}

void Readout::DrawMarker(DrawContext* dc)
{
    if (!shown) {
        DrawPoint p;
        if (!MarkerFromValues(p))
            return;
        pos = p;
        shown = true;
    }
    dc->Save();
    // Drawing twice in this mode restores the pixels, so the marker can be erased by drawing it
    // again, provided pos has not changed in between.
    dc->SetRasterOp(RasterOp::NotXorPen);
    dc->SetBrush(DrawBrush::MakeHollow());
    dc->IntersectClip(page.GetPlot().DataRect());
    const int px = pos.x, py = pos.y;
    dc->Ellipse(DrawRect{px - 5, py - 5, px + 6, py + 6});
    dc->MoveTo(px - 9, py);
    dc->LineTo(px + 10, py);
    dc->MoveTo(px, py - 9);
    dc->LineTo(px, py + 10);
    dc->Restore();
}

void Readout::UpdateValueTexts()
{
    if (!transformsValid)
        Transforms();
    auto fmt = [](double v) { return FormatNumber(v, 4, false); };
    for (Text& t : texts)
        t.value.clear();
    const Block& x = blocks[0];
    if (x.var) {
        texts[X].value = x.valid ? fmt(page.readoutX) : "?";
        texts[Period].value = x.valid ? fmt(1.0 / page.readoutX) : "?";
    }
    const Block& l = blocks[1];
    const Block& r = blocks[2];
    if (l.var) {
        texts[Left].value = l.valid ? fmt(page.readoutY) : "?";
        if (r.var) {
            if (l.valid && r.valid) {
                // readoutY is in left-axis units here, so it goes back to an unrounded pixel and
                // through the right transform. With linear axes of 0 to 10 and 0 to 100, 4 on the
                // left shows 40 on the right.
                const double y = page.readoutY;
                const double p = ((l.log ? std::log(std::fabs(y)) : y) - l.offset) / l.scale;
                texts[Right].value = fmt(ToValue(r, p));
            } else {
                texts[Right].value = "?";
            }
        }
    } else if (r.var) {
        texts[Right].value = r.valid ? fmt(page.readoutY) : "?";
    }
}

// Measures the value texts as they stand, so UpdateValueTexts must have run first.
void Readout::Layout(DrawContext* dc)
{
    const bool fft = page.Fft();
    texts[X].name = fft ? "Freq" : blocks[0].var ? blocks[0].var->displayName() : std::string();
    texts[Period].name = fft ? "Period" : std::string();
    texts[Left].name = blocks[1].var ? blocks[1].var->displayName() : std::string();
    texts[Right].name = blocks[2].var ? blocks[2].var->displayName() : std::string();
    const TextMetrics tm = dc->GetTextMetrics();
    textHeight = tm.height;
    const int gap = tm.aveCharWidth;
    int position = gap;
    for (Text& t : texts) {
        if (t.name.empty())
            continue;
        t.name += " = ";
        t.namePos = position;
        t.valuePos = position + dc->GetTextExtent(t.name).cx;
        const int w = dc->GetTextExtent(t.value).cx;
        // Columns only ever widen, which keeps the texts from shifting back and forth as the
        // values change.
        if (w > t.valueWidth)
            t.valueWidth = w;
        position = t.valuePos + t.valueWidth + gap;
    }
    textsValid = true;
}

void Readout::PaintText(DrawContext* dc)
{
    if (!transformsValid)
        Transforms();
    UpdateValueTexts();
    // The positions are reused while each value still fits its column, so moving the readout
    // rarely needs a new layout.
    bool fits = textsValid;
    for (const Text& t : texts)
        if (fits && !t.name.empty() && dc->GetTextExtent(t.value).cx > t.valueWidth)
            fits = false;
    if (!fits)
        Layout(dc);
    for (const Text& t : texts) {
        if (t.name.empty())
            continue;
        dc->TextOut(t.namePos, 0, t.name);
        dc->TextOut(t.valuePos, 0, t.value);
    }
}

symbol* Readout::BlockSymbol(const Block& b) const
{
    if (!b.valid || !b.var)
        return nullptr;
    const SymID* s = b.var->asSymID();
    return s ? s->sym : nullptr;
}

// With apply false this only tells whether picking is possible. Both symbols are checked before
// either is set, so one coordinate is never applied alone.
bool Readout::PickInitialConditions(bool apply, RunDocument* doc)
{
    if (page.Fft() || page.Window()->Locked() || !doc)
        return false;
    if (!transformsValid)
        Transforms();
    symbol* xs = BlockSymbol(blocks[0]);
    symbol* ys = yAxis ? BlockSymbol(blocks[yAxis]) : nullptr;
    if (!xs || !ys || !doc->IsParameter(xs) || !doc->IsParameter(ys))
        return false;
    if (apply) {
        doc->SetParam(xs, page.readoutX, false);
        doc->SetParam(ys, page.readoutY, false);
    }
    return true;
}
