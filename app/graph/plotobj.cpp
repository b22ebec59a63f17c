// Floating plot boxes: placement, painting, scrolling, dragging and drawing onto other devices.
#include "app/graph/plotobj.h"

#include <algorithm>
#include <cmath>

#include "app/core/format.h"
#include "engine/fpmath.h"
#include "platform/draw/draw_qt.h"
#include "platform/core/strings.h"

// Keeps a box's position and scroll state as fractions, so the same box can be laid out again for
// a resized parent or drawn at another resolution. Place measures the content if no size is cached
// and returns the geometry that Show and Refresh hand to the window, while Paint and DrawOnto both
// reach the derived class through RowsInto and DrawItem. Measure leaves row and column sizes in
// members that DrawItem reads, so drawing must follow a measurement for the same device. Scroll
// and Dragged turn pixels back into fractions.
PlotObjWindow::~PlotObjWindow() = default;
PlotObjParent::~PlotObjParent() = default;

PlotObj::PlotObj(PlotObjParent* parent, Colour background) : background(background), parent(parent) {}

PlotObj::~PlotObj() = default;

DrawFont PlotObj::BoxFont(int dpiY) { return DrawFont::Point("MS Sans Serif", 80, dpiY); }

// Caches the content size, frame included, for Place and Scroll. A null context is replaced by a
// temporary screen one that lives until the function returns, and Save and Restore keep the box
// font from staying selected in the caller's context.
void PlotObj::MeasureOn(DrawContext* dc, const PlotObjMetrics& m)
{
    std::unique_ptr<InfoDrawContext> own;
    if (!dc) {
        own = InfoDrawContext::Screen();
        dc = own.get();
    }
    dc->Save();
    dc->SetFont(BoxFont(dc->DpiY()));
    const DrawSize size = Measure(dc, rowHeight);
    dc->Restore();
    content = DrawSize{size.cx + 2 * m.cxFrame, size.cy + 2 * m.cyFrame};
    measured = true;
}

// The visible part is capped at a third of the client width and three quarters of its height. With
// a client of 900 by 400 and content of 350 by 200, 300 by 200 stays visible and only the
// horizontal bar is needed.
PlotObjPlacement PlotObj::Place(DrawContext* measureDc, DrawSize parentClient, const PlotObjMetrics& m)
{
    if (!measured)
        MeasureOn(measureDc, m);
    PlotObjPlacement p;
    p.visible.cx = std::min(content.cx, parentClient.cx / 3);
    p.visible.cy = std::min(content.cy, parentClient.cy * 3 / 4);
    int width = p.visible.cx + 2 * m.cxBorder;
    int height = p.visible.cy + 2 * m.cyBorder;
    p.hScroll = p.visible.cx < content.cx;
    p.vScroll = p.visible.cy < content.cy;
    // A bar enlarges the window instead of covering part of the content, so adding one never makes
    // the other necessary.
    if (p.hScroll)
        height += m.cyHScroll;
    if (p.vScroll)
        width += m.cxVScroll;
    // The stored centre is a fraction of the client area: 0.3 of 900 is 270, so a window 200 wide
    // starts at 170.
    const int left = round_int(parentClient.cx * static_cast<double>(centreX)) - width / 2;
    const int top = round_int(parentClient.cy * static_cast<double>(centreY)) - height / 2;
    p.window = DrawRect{left, top, left + width, top + height};
    // The position is the scroll fraction of the hidden part: content 350, visible 300 and scrollX
    // 0.5 give a range of 0 to 349 with position 25.
    p.h = PlotObjScrollBar{0, content.cx - 1, p.visible.cx,
                           round_int((content.cx - p.visible.cx) * static_cast<double>(scrollX))};
    p.v = PlotObjScrollBar{0, content.cy - 1, p.visible.cy,
                           round_int((content.cy - p.visible.cy) * static_cast<double>(scrollY))};
    return p;
}

// Hiding destroys the window but leaves the centre, scroll fractions and cached size alone, so the
// box returns where it was.
void PlotObj::Show(bool show)
{
    if (show == shown)
        return;
    shown = show;
    if (!show) {
        window.reset();
        return;
    }
    if (parent)
        window = parent->CreateBoxWindow(*this);
    if (window)
        window->Apply(Place(window->MeasureContext(), parent->ClientSize(), window->Metrics()));
}

// Needed with remeasure set when rows or texts change, since Place otherwise reuses the cached
// size. The cleared flag outlives a hidden state, so the next Show measures again.
void PlotObj::Refresh(bool remeasure)
{
    if (remeasure)
        measured = false;
    if (shown && window) {
        window->Apply(Place(window->MeasureContext(), parent->ClientSize(), window->Metrics()));
        window->Repaint();
    }
}

// Draws just the rows that meet the visible band; top is where row 0 starts, above the band once
// scrolled. With rowHeight 16, top -36 and a band of 0 to 50, first is 36 / 16 = 2 and last is 85
// / 16 = 5.
void PlotObj::RowsInto(DrawContext* dc, int x, int top, int visibleTop, int visibleBottom)
{
    // Guards the divisions below when no row height has been measured.
    if (rowHeight <= 0)
        return;
    const int rows = RowCount();
    const int first = std::max(0, (visibleTop - top) / rowHeight);
    const int last = std::min(rows - 1, (visibleBottom - 1 - top) / rowHeight);
    for (int i = first; i <= last; ++i)
        DrawItem(dc, i, x, top + i * rowHeight);
}

void PlotObj::Paint(DrawContext* dc, const DrawRect& update, int hPos, int vPos, const PlotObjMetrics& m)
{
    dc->Save();
    dc->FillRect(update, background);
    dc->SetFont(BoxFont(dc->DpiY()));
    dc->SetBackMode(BackMode::Transparent);
    dc->SetTextAlign(TA_Left | TA_Top);
    dc->SetTextColour(0);
    // Scrolling only shifts the origin of row 0 up and left; the update rectangle then limits
    // which rows are drawn.
    RowsInto(dc, m.cxFrame - hPos, m.cyFrame - vPos, update.top, update.bottom);
    dc->Restore();
}

// Returns the clamped pixel position and stores it as a fraction of the overflow, the inverse of
// what Place computes. Content 200 in a client of 150 leaves 50 to scroll, so a line of 16 forward
// from 40 gives 50 and fraction 1.
int PlotObj::Scroll(bool vertical, PlotObjScroll action, int pos, int track, int clientSize)
{
    const int size = vertical ? content.cy : content.cx;
    const int line = vertical ? std::max(1, rowHeight) : 1;
    int next = pos;
    switch (action) {
    case PlotObjScroll::LineBack:
        next -= line;
        break;
    case PlotObjScroll::LineForward:
        next += line;
        break;
    case PlotObjScroll::PageBack:
        next -= clientSize;
        break;
    case PlotObjScroll::PageForward:
        next += clientSize;
        break;
    case PlotObjScroll::Track:
        next = track;
        break;
    }
    const int overflow = size - clientSize;
    // The inner max covers content smaller than the client, where the only legal position is 0.
    next = std::max(0, std::min(next, std::max(0, overflow)));
    const float fraction = next == 0 || overflow <= 0 ? 0.0f : static_cast<float>(next) / overflow;
    (vertical ? scrollY : scrollX) = fraction;
    return next;
}

// Stores the centre of the window rectangle, clamped so that it cannot leave the parent: 800 to
// 1100 in a client 900 wide has its centre at 950 and is kept as 1. A client without extent leaves
// the old fraction, which also avoids dividing by zero.
void PlotObj::Dragged(const DrawRect& w, DrawSize parentClient)
{
    auto clamp01 = [](double v) { return static_cast<float>(std::max(0.0, std::min(1.0, v))); };
    if (parentClient.cx > 0)
        centreX = clamp01((w.left + w.right) / 2.0 / parentClient.cx);
    if (parentClient.cy > 0)
        centreY = clamp01((w.top + w.bottom) / 2.0 / parentClient.cy);
    if (parent)
        parent->BoxMoved(*this);
}

// Repeats the layout of Place in the units of the target device, without scroll bars; the scroll
// fractions choose which part of an oversized box appears.
void PlotObj::DrawOnto(DrawContext* dc, const DrawRect& area, DrawContext* screen, const PlotObjMetrics& m)
{
    std::unique_ptr<InfoDrawContext> own;
    if (!screen && window)
        screen = window->MeasureContext();
    if (!screen) {
        own = InfoDrawContext::Screen();
        screen = own.get();
    }

    dc->Save();
    dc->SetFont(BoxFont(dc->DpiY()));
    int rh = 0;
    // Measure also overwrites the members of the derived class with sizes for this device.
    // DrawItem needs them below, and the final MeasureOn puts the screen's values back.
    const DrawSize size = Measure(dc, rh);
    // Frame sizes come in screen pixels: 4 at 96 dpi become 25 at 600 dpi.
    const int fx = MulDiv(m.cxFrame, dc->DpiX(), screen->DpiX());
    const int fy = MulDiv(m.cyFrame, dc->DpiY(), screen->DpiY());
    const int fullWidth = size.cx + 2 * fx, fullHeight = size.cy + 2 * fy;
    // The extra 2 leave one unit on each side for the outline, which the deflated clip rectangle
    // then protects from the rows.
    const int width = std::min(fullWidth, area.Width() / 3) + 2;
    const int height = std::min(fullHeight, area.Height() * 3 / 4) + 2;
    const int left = area.left + round_int(area.Width() * static_cast<double>(centreX)) - width / 2;
    const int top = area.top + round_int(area.Height() * static_cast<double>(centreY)) - height / 2;
    DrawRect r{left, top, left + width, top + height};
    dc->SetPen(DrawPen::Make(0));
    dc->SetBrush(DrawBrush::Make(background));
    dc->Rectangle(r);
    r = DrawRect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    dc->IntersectClip(r);
    dc->SetBackMode(BackMode::Transparent);
    dc->SetTextAlign(TA_Left | TA_Top);
    dc->SetTextColour(0);
    const int hOff = std::max(0, round_int((fullWidth - r.Width()) * static_cast<double>(scrollX)));
    const int vOff = std::max(0, round_int((fullHeight - r.Height()) * static_cast<double>(scrollY)));
    // RowsInto reads the member rowHeight, so the device's height is lent to it for this one call.
    const int keep = rowHeight;
    rowHeight = rh;
    RowsInto(dc, r.left + fx - hOff, r.top + fy - vOff, r.top, r.bottom);
    rowHeight = keep;
    dc->Restore();

    // The cached sizes stay those of the screen.
    MeasureOn(screen, m);
}

Plot::Legend::Legend(PlotObjParent* parent, Plot* plot)
    : PlotObj(parent, MakeColour(240, 240, 255)), plot(plot)
{
    centreX = 0.3f;
    centreY = 0.5f;
}

// An empty plot still counts one row, which carries the placeholder text.
int Plot::Legend::RowCount() const { return std::max<int>(1, static_cast<int>(plot->Curves().size())); }

// The line sample is half an inch and the gap a twentieth: 48 and 4 pixels at 96 dpi. Both are
// kept for DrawItem along with halfRow.
DrawSize Plot::Legend::Measure(DrawContext* dc, int& rowHeight)
{
    sample = dc->DpiX() / 2;
    gap = dc->DpiX() / 20;
    const auto& curves = plot->Curves();
    if (curves.empty()) {
        const DrawSize size = dc->GetTextExtent(LoadAppString(IDS_NO_LEGEND));
        rowHeight = size.cy;
        halfRow = rowHeight / 2;
        return size;
    }
    const TextMetrics tm = dc->GetTextMetrics();
    rowHeight = tm.height;
    halfRow = rowHeight / 2;
    int widest = 0;
    for (const Plot::Curve& c : curves)
        widest = std::max(widest, dc->GetTextExtent(c.name).cx);
    return DrawSize{sample + gap + widest, tm.height * static_cast<int>(curves.size())};
}

void Plot::Legend::DrawItem(DrawContext* dc, int i, int x, int y)
{
    const auto& curves = plot->Curves();
    if (curves.empty()) {
        if (i == 0)
            dc->TextOut(x, y, LoadAppString(IDS_NO_LEGEND));
        return;
    }
    if (i < 0 || i >= static_cast<int>(curves.size()))
        return;
    const Plot::Curve& c = curves[static_cast<size_t>(i)];
    const Colour colour = (plot->style & PS_Colours) ? c.colour : 0;
    const int dash = (plot->style & PS_Dashes) ? c.dash : 0;
    dc->SetPen(plot->MakePen(colour, dash));
    dc->MoveTo(x, y + halfRow);
    dc->LineTo(x + sample, y + halfRow);
    dc->TextOut(x + sample + gap, y, c.name);
}

PlotParams::PlotParams(PlotObjParent* parent) : PlotObj(parent, MakeColour(255, 255, 240))
{
    centreX = 0.7f;
    centreY = 0.5f;
}

// An entry whose lowest exceeds its highest has no range and is dropped. The cached size is not
// touched here, so a visible box needs Refresh with remeasure afterwards.
void PlotParams::SetParameters(bool runs, const std::vector<Entry>& all)
{
    haveRuns = runs;
    entries.clear();
    for (const Entry& e : all)
        if (e.lowest <= e.highest)
            entries.push_back(e);
}

std::string PlotParams::ValueText(const Entry& e)
{
    std::string text = " = " + FormatNumber(e.lowest, 6);
    if (e.highest != e.lowest)
        text += "..." + FormatNumber(e.highest, 6);
    return text;
}

// With runs but no usable entries the box has no rows; the placeholder row belongs only to the
// case without runs.
int PlotParams::RowCount() const { return haveRuns ? static_cast<int>(entries.size()) : 1; }

DrawSize PlotParams::Measure(DrawContext* dc, int& rowHeight)
{
    if (!haveRuns) {
        const DrawSize size = dc->GetTextExtent(LoadAppString(IDS_NO_PARAMETERS));
        rowHeight = size.cy;
        return size;
    }
    const TextMetrics tm = dc->GetTextMetrics();
    rowHeight = tm.height;
    // Kept as a member because DrawItem starts the value column there, which lines up the equals
    // signs.
    widestName = 0;
    int widestValue = 0;
    for (const Entry& e : entries) {
        widestName = std::max(widestName, dc->GetTextExtent(e.name).cx);
        widestValue = std::max(widestValue, dc->GetTextExtent(ValueText(e)).cx);
    }
    return DrawSize{widestName + widestValue, tm.height * static_cast<int>(entries.size())};
}

void PlotParams::DrawItem(DrawContext* dc, int i, int x, int y)
{
    if (!haveRuns) {
        if (i == 0)
            dc->TextOut(x, y, LoadAppString(IDS_NO_PARAMETERS));
        return;
    }
    if (i < 0 || i >= static_cast<int>(entries.size()))
        return;
    const Entry& e = entries[static_cast<size_t>(i)];
    dc->TextOut(x, y, e.name);
    dc->TextOut(x + widestName, y, ValueText(e));
}
