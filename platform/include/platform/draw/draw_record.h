// The recording back-end of the drawing interface: every call with its arguments, for tests.
#pragma once

#include <string>
#include <vector>

#include "platform/draw/draw_qt.h"

// ORDER DrawOp: DrawOpName lists the names in this order.
enum class DrawOp {
    Save, Restore, SetPen, SetBrush, SetFont, SetTextColour, SetBackColour, SetBackMode,
    SetTextAlign, SetRasterOp, IntersectClip, ResetClip, SetWindowOrigin,
    MoveTo, LineTo, PolylineTo, Polyline, Ellipse, Rectangle, FillRect, TextOut,
    GetTextMetrics, GetTextExtent,
};
const char* DrawOpName(DrawOp op);

// One call: integer arguments in the order of the call (points as x, y; rectangles as left,
// top, right, bottom; colours, modes and bits as ints), text, and the object set.
struct DrawCall {
    DrawOp op;
    std::vector<int> args;
    std::string text;
    DrawPen pen;
    DrawBrush brush;
    DrawFont font;

    // "PolylineTo 3: 1,2 3,4 5,6", "TextOut 10,20 'abc'" and the like.
    std::string ToString() const;
};

// Measures with Qt at its dpi, so that layouts come out as on an image of that dpi.
class RecordingDrawContext : public DrawContext {
public:
    explicit RecordingDrawContext(int dpiX = 96, int dpiY = 96);

    int DpiX() const override { return dpiX; }
    int DpiY() const override { return dpiY; }

    void Save() override;
    void Restore() override;
    void SetPen(const DrawPen& pen) override;
    void SetBrush(const DrawBrush& brush) override;
    void SetFont(const DrawFont& font) override;
    void SetTextColour(Colour c) override;
    void SetBackColour(Colour c) override;
    void SetBackMode(BackMode m) override;
    void SetTextAlign(int bits) override;
    void SetRasterOp(RasterOp op) override;
    void IntersectClip(const DrawRect& r) override;
    void ResetClip() override;
    void SetWindowOrigin(int x, int y) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void PolylineTo(const DrawPoint* points, int count) override;
    void Polyline(const DrawPoint* points, int count) override;
    void Ellipse(const DrawRect& r) override;
    void Rectangle(const DrawRect& r) override;
    void FillRect(const DrawRect& r, Colour c) override;
    void TextOut(int x, int y, const std::string& text, const DrawRect* clip = nullptr) override;
    TextMetrics GetTextMetrics() override;
    DrawSize GetTextExtent(const std::string& text) override;

    const std::vector<DrawCall>& Calls() const { return calls; }
    // The calls of one kind, in order.
    std::vector<DrawCall> Calls(DrawOp op) const;
    int Count(DrawOp op) const;
    // The texts of every TextOut, in order.
    std::vector<std::string> Texts() const;
    // One call a line.
    std::string Dump() const;
    void Clear() { calls.clear(); }
    // Measuring calls are not recorded unless asked.
    void RecordMeasuring(bool on) { recordMeasuring = on; }

private:
    DrawCall& Add(DrawOp op, std::vector<int> args = {});

    int dpiX;
    int dpiY;
    bool recordMeasuring = false;
    std::vector<DrawCall> calls;
    QtTextMeasure measure;
};
