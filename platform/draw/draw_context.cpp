// State keeping of every device context: the save stack and the value types' comparisons.
#include "platform/draw/draw.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// Keeps the drawing state that a back-end reads at its next drawing call; the setters here only
// store values and draw nothing. Save pushes a copy of the state and Restore brings the latest
// copy back, so the two nest in pairs. The pen and font comparisons let a back-end tell whether
// what it set up last still fits.
bool DrawPen::operator==(const DrawPen& o) const
{
    if (style != o.style || width != o.width || colour != o.colour || geometric != o.geometric ||
        cap != o.cap || join != o.join || dashCount != o.dashCount)
        return false;
    // Entries past dashCount do not count. The two counts are known to be equal here.
    return std::equal(dashes, dashes + dashCount, o.dashes);
}

bool DrawFont::operator==(const DrawFont& o) const
{
    return face == o.face && height == o.height && weight == o.weight && italic == o.italic &&
           underline == o.underline && strikeOut == o.strikeOut && escapement == o.escapement &&
           charSet == o.charSet && pitchAndFamily == o.pitchAndFamily;
}

DrawFont DrawFont::Point(const std::string& face, int tenthsOfPoint, int dpiY)
{
    // 720 is 72 points to the inch times ten: 120 tenths at 96 dpi give 16, stored as -16.
    DrawFont f;
    f.face = face;
    // A point font asks for the character height.
    f.height = -std::abs(MulDiv(tenthsOfPoint, dpiY, 720));
    return f;
}

DrawContext::DrawContext() = default;
DrawContext::~DrawContext() = default;

Colour DrawContext::NearestColour(Colour c) const { return c & 0xFFFFFF; }

void DrawContext::Save() { saved.push_back(state); }

void DrawContext::Restore()
{
    // An unmatched Restore leaves the state as it is.
    if (saved.empty())
        return;
    state = saved.back();
    saved.pop_back();
}

void DrawContext::SetPen(const DrawPen& pen) { state.pen = pen; }
void DrawContext::SetBrush(const DrawBrush& brush) { state.brush = brush; }
void DrawContext::SetFont(const DrawFont& font) { state.font = font; }
void DrawContext::SetTextColour(Colour c) { state.textColour = c & 0xFFFFFF; }
void DrawContext::SetBackColour(Colour c) { state.backColour = c & 0xFFFFFF; }
void DrawContext::SetBackMode(BackMode m) { state.backMode = m; }
void DrawContext::SetTextAlign(int bits) { state.textAlign = bits; }
void DrawContext::SetRasterOp(RasterOp op) { state.rop = op; }

void DrawContext::IntersectClip(const DrawRect& r)
{
    if (!state.clipped) {
        // Without a clip there is nothing to intersect, so the first rectangle is taken whole.
        state.clip = r;
        state.clipped = true;
        return;
    }
    DrawRect& c = state.clip;
    c.left = std::max(c.left, r.left);
    c.top = std::max(c.top, r.top);
    c.right = std::min(c.right, r.right);
    c.bottom = std::min(c.bottom, r.bottom);
    // Disjoint rectangles collapse to an empty clip: 0..10 with 20..30 gives 20..20, not 20..10.
    if (c.right < c.left)
        c.right = c.left;
    if (c.bottom < c.top)
        c.bottom = c.top;
}

void DrawContext::ResetClip()
{
    state.clipped = false;
    state.clip = DrawRect();
}

void DrawContext::SetWindowOrigin(int x, int y) { state.origin = DrawPoint{x, y}; }

void DrawContext::MoveTo(int x, int y) { state.position = DrawPoint{x, y}; }
