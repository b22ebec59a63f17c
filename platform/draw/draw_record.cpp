// The recording back-end: keeps every call for tests to read.
#include "platform/draw/draw_record.h"

#include <sstream>

namespace {

// ORDER DrawOp
const char* const OpNames[] = {
    "Save", "Restore", "SetPen", "SetBrush", "SetFont", "SetTextColour", "SetBackColour",
    "SetBackMode", "SetTextAlign", "SetRasterOp", "IntersectClip", "ResetClip", "SetWindowOrigin",
    "MoveTo", "LineTo", "PolylineTo", "Polyline", "Ellipse", "Rectangle", "FillRect", "TextOut",
    "GetTextMetrics", "GetTextExtent",
};

// The order left, top, right, bottom is what ToString prints and what FillRect and TextOut build
// on, so a change here shifts the numbers for every rectangle call.
std::vector<int> RectArgs(const DrawRect& r) { return {r.left, r.top, r.right, r.bottom}; }

}

// The enum value is the index with no range check, so a new DrawOp needs its name at the same
// position in OpNames.
const char* DrawOpName(DrawOp op) { return OpNames[static_cast<int>(op)]; }

std::string DrawCall::ToString() const
{
    std::ostringstream out;
    out << DrawOpName(op);
    // Points print in pairs after their number: args {1,2,3,4} give "Polyline 2: 1,2 3,4", and an
    // empty list gives "Polyline 0:".
    if (op == DrawOp::PolylineTo || op == DrawOp::Polyline) {
        out << ' ' << args.size() / 2 << ':';
        for (size_t i = 0; i + 1 < args.size(); i += 2)
            out << ' ' << args[i] << ',' << args[i + 1];
        return out.str();
    }
    // Other calls print a space, then comma-separated numbers, as in "MoveTo 3,4"; without args
    // only the name appears.
    for (size_t i = 0; i < args.size(); ++i)
        out << (i ? "," : " ") << args[i];
    // SetFont passes no args, so its details come from the font copied into the call.
    if (op == DrawOp::SetFont)
        out << " '" << font.face << "' " << font.height << ' ' << font.weight << ' ' << font.escapement;
    if (op == DrawOp::TextOut || op == DrawOp::GetTextExtent)
        out << " '" << text << "'";
    return out.str();
}

RecordingDrawContext::RecordingDrawContext(int dpiX, int dpiY) : dpiX(dpiX), dpiY(dpiY) {}

// Copies the pen, brush and font in force into each call, so a test can see what a shape was drawn
// with without replaying earlier calls. The returned reference lasts only until the next Add,
// which may reallocate the vector.
DrawCall& RecordingDrawContext::Add(DrawOp op, std::vector<int> args)
{
    calls.push_back(DrawCall{op, std::move(args), {}, state.pen, state.brush, state.font});
    return calls.back();
}

void RecordingDrawContext::Save()
{
    DrawContext::Save();
    Add(DrawOp::Save);
}

void RecordingDrawContext::Restore()
{
    DrawContext::Restore();
    Add(DrawOp::Restore);
}

void RecordingDrawContext::SetPen(const DrawPen& pen)
{
    // The base class runs first because Add copies from state; the other way round, the record
    // would hold the pen from before this call.
    DrawContext::SetPen(pen);
    Add(DrawOp::SetPen, {static_cast<int>(pen.style), pen.width, static_cast<int>(pen.colour)});
}

void RecordingDrawContext::SetBrush(const DrawBrush& brush)
{
    DrawContext::SetBrush(brush);
    Add(DrawOp::SetBrush, {static_cast<int>(brush.style), static_cast<int>(brush.colour)});
}

void RecordingDrawContext::SetFont(const DrawFont& font)
{
    DrawContext::SetFont(font);
    Add(DrawOp::SetFont);
}

void RecordingDrawContext::SetTextColour(Colour c)
{
    DrawContext::SetTextColour(c);
    Add(DrawOp::SetTextColour, {static_cast<int>(c)});
}

void RecordingDrawContext::SetBackColour(Colour c)
{
    DrawContext::SetBackColour(c);
    Add(DrawOp::SetBackColour, {static_cast<int>(c)});
}

void RecordingDrawContext::SetBackMode(BackMode m)
{
    DrawContext::SetBackMode(m);
    Add(DrawOp::SetBackMode, {static_cast<int>(m)});
}

void RecordingDrawContext::SetTextAlign(int bits)
{
    DrawContext::SetTextAlign(bits);
    Add(DrawOp::SetTextAlign, {bits});
}

void RecordingDrawContext::SetRasterOp(RasterOp op)
{
    DrawContext::SetRasterOp(op);
    Add(DrawOp::SetRasterOp, {static_cast<int>(op)});
}

void RecordingDrawContext::IntersectClip(const DrawRect& r)
{
    DrawContext::IntersectClip(r);
    Add(DrawOp::IntersectClip, RectArgs(r));
}

void RecordingDrawContext::ResetClip()
{
    DrawContext::ResetClip();
    Add(DrawOp::ResetClip);
}

void RecordingDrawContext::SetWindowOrigin(int x, int y)
{
    DrawContext::SetWindowOrigin(x, y);
    Add(DrawOp::SetWindowOrigin, {x, y});
}

void RecordingDrawContext::MoveTo(int x, int y)
{
    DrawContext::MoveTo(x, y);
    Add(DrawOp::MoveTo, {x, y});
}

void RecordingDrawContext::LineTo(int x, int y)
{
    Add(DrawOp::LineTo, {x, y});
    // No base call is made here, so the current position has to be moved by hand.
    state.position = DrawPoint{x, y};
}

void RecordingDrawContext::PolylineTo(const DrawPoint* points, int count)
{
    std::vector<int> args;
    // A negative count is raised to zero first, since converting it to size_t would ask for a huge
    // reservation.
    args.reserve(static_cast<size_t>(2 * std::max(0, count)));
    for (int i = 0; i < count; ++i) {
        args.push_back(points[i].x);
        args.push_back(points[i].y);
    }
    Add(DrawOp::PolylineTo, std::move(args));
    // With no points the call is still recorded, but the position stays where it was.
    if (count > 0)
        state.position = points[count - 1];
}

// Unlike PolylineTo, leaves state.position alone.
void RecordingDrawContext::Polyline(const DrawPoint* points, int count)
{
    std::vector<int> args;
    for (int i = 0; i < count; ++i) {
        args.push_back(points[i].x);
        args.push_back(points[i].y);
    }
    Add(DrawOp::Polyline, std::move(args));
}

void RecordingDrawContext::Ellipse(const DrawRect& r) { Add(DrawOp::Ellipse, RectArgs(r)); }

void RecordingDrawContext::Rectangle(const DrawRect& r) { Add(DrawOp::Rectangle, RectArgs(r)); }

void RecordingDrawContext::FillRect(const DrawRect& r, Colour c)
{
    std::vector<int> args = RectArgs(r);
    // The colour becomes the fifth number; the brush copied into the call is still the current
    // one, not this colour.
    args.push_back(static_cast<int>(c));
    Add(DrawOp::FillRect, std::move(args));
}

void RecordingDrawContext::TextOut(int x, int y, const std::string& text, const DrawRect* clip)
{
    std::vector<int> args{x, y};
    // Two args mean no clip was given, six mean x, y and then the clip's edges.
    if (clip) {
        const std::vector<int> r = RectArgs(*clip);
        args.insert(args.end(), r.begin(), r.end());
    }
    Add(DrawOp::TextOut, std::move(args)).text = text;
}

TextMetrics RecordingDrawContext::GetTextMetrics()
{
    // The flag affects only the log; the measurement returned is the same either way.
    if (recordMeasuring)
        Add(DrawOp::GetTextMetrics);
    return measure.Metrics(state.font);
}

DrawSize RecordingDrawContext::GetTextExtent(const std::string& text)
{
    if (recordMeasuring)
        Add(DrawOp::GetTextExtent).text = text;
    return measure.Extent(state.font, text);
}

// Returns copies in call order, so later recording does not disturb them.
std::vector<DrawCall> RecordingDrawContext::Calls(DrawOp op) const
{
    std::vector<DrawCall> out;
    for (const DrawCall& c : calls)
        if (c.op == op)
            out.push_back(c);
    return out;
}

int RecordingDrawContext::Count(DrawOp op) const
{
    int n = 0;
    for (const DrawCall& c : calls)
        n += c.op == op;
    return n;
}

std::vector<std::string> RecordingDrawContext::Texts() const
{
    std::vector<std::string> out;
    // Strings that were only measured through GetTextExtent are left out.
    for (const DrawCall& c : calls)
        if (c.op == DrawOp::TextOut)
            out.push_back(c.text);
    return out;
}

std::string RecordingDrawContext::Dump() const
{
    std::string out;
    // Each call ends in a newline, the last one included; with no calls the result is empty.
    for (const DrawCall& c : calls)
        out += c.ToString() + "\n";
    return out;
}
