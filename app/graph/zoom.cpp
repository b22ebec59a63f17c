// Zooming a graph page: a band over the data and the zoom stacks' Zoom Out.
#include <algorithm>
#include <cmath>

#include "app/graph/graphwindow.h"
#include "app/graph/outputview.h"

namespace {

// One axis with pixels (p0, p1) and band (b0, b1); false when the axis has no scale.
bool ZoomAxis(PlotAxis& axis, double p0, double p1, double b0, double b1, bool nice)
{
    AxisScale s = axis.GetScale();
    if (s.divisions <= 0 || p1 == p0)
        return false;
    double lo = s.min, hi = s.max;
    if (axis.logarithmic) {
        lo = std::log(lo);
        hi = std::log(hi);
    }
    // Value per pixel, in logarithms on a logarithmic axis. Pixels 50 to 250 over 0 to 10 give
    // 0.05, so a band of 100 to 150 becomes 2.5 to 5.
    const double k = (hi - lo) / (p1 - p0);
    double nlo = lo + (b0 - p0) * k;
    double nhi = hi + (b1 - p1) * k;
    if (axis.logarithmic) {
        nlo = std::exp(nlo);
        nhi = std::exp(nhi);
    }
    // A rejected band leaves the axis as it was, since SetScale comes only after this test.
    if (!std::isfinite(nlo) || !std::isfinite(nhi) || !(nlo < nhi))
        return false;
    AxisScale n;
    n.divisions = nice ? 0 : s.divisions;
    n.min = nlo;
    n.max = nhi;
    axis.SetScale(n);
    return true;
}

}

bool COutputView::Zoom(DrawRect band, bool nice)
{
    if (band.left > band.right)
        std::swap(band.left, band.right);
    if (band.top > band.bottom)
        std::swap(band.top, band.bottom);
    if (band.IsEmpty())
        return false;
    // Saved before any axis changes, so that Zoom Out has the old scales to return to.
    PushScales();
    const DrawRect& d = plot.DataRect();
    bool changed = ZoomAxis(plot.Axis(0), d.left, d.right - 1, band.left, band.right, nice);
    // The minimum lies at the bottom pixel, hence the reversed order. Each axis is tried even if
    // another one fails.
    for (int a : {2, 1})
        if (ZoomAxis(plot.Axis(a), d.bottom - 1, d.top, band.bottom, band.top, nice))
            changed = true;
    if (!changed) {
        // No axis moved, so the saved entry would make one Zoom Out do nothing.
        stacks[CurrentMode()].pop_back();
        return false;
    }
    Refresh(RefreshScales);
    window->UpdateButtons();
    window->SetModified();
    return true;
}

void COutputView::ZoomOut(bool toFirst)
{
    std::vector<ScaleState>& stack = stacks[CurrentMode()];
    // Leaves the oldest entry for PopScales, which then goes straight back to the first scales.
    if (toFirst)
        while (stack.size() > 1)
            stack.pop_back();
    PopScales();
    Refresh(RefreshScales);
}
