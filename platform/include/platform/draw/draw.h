// The drawing interface: GDI-shaped device contexts over Qt, metafiles, bitmaps and recordings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/muldiv.h"

// A colour as 0x00BBGGRR.
using Colour = uint32_t;

constexpr Colour MakeColour(int r, int g, int b)
{
    return static_cast<Colour>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int RedOf(Colour c) { return static_cast<int>(c & 0xFF); }
constexpr int GreenOf(Colour c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int BlueOf(Colour c) { return static_cast<int>((c >> 16) & 0xFF); }

struct DrawPoint {
    int x = 0;
    int y = 0;
    bool operator==(const DrawPoint& o) const { return x == o.x && y == o.y; }
    bool operator!=(const DrawPoint& o) const { return !(*this == o); }
};

struct DrawSize {
    int cx = 0;
    int cy = 0;
    bool operator==(const DrawSize& o) const { return cx == o.cx && cy == o.cy; }
};

// Right and bottom are exclusive, as in GDI.
struct DrawRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool operator==(const DrawRect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const DrawRect& o) const { return !(*this == o); }
};

// ORDER DrawPen::Style: the metafile writer maps these onto its pen styles.
struct DrawPen {
    enum Style { Solid, Dash, Dot, DashDot, DashDotDot, Null, User, Alternate };
    enum Cap { CapRound, CapSquare, CapFlat };
    enum Join { JoinRound, JoinBevel, JoinMiter };
    static constexpr int MaxDashes = 8;

    Style style = Solid;
    int width = 0;             // device pixels; 0 and 1 are one pixel
    Colour colour = 0;
    bool geometric = false;    // wide pen with caps and joins; else cosmetic
    Cap cap = CapRound;
    Join join = JoinRound;
    int dashCount = 0;         // User style: dash, gap, dash, gap... in device pixels
    int dashes[MaxDashes] = {};

    static DrawPen Make(Colour c, int width = 0, Style s = Solid)
    {
        DrawPen p;
        p.colour = c;
        p.width = width;
        p.style = s;
        return p;
    }
    bool operator==(const DrawPen& o) const;
    bool operator!=(const DrawPen& o) const { return !(*this == o); }
};

struct DrawBrush {
    enum Style { Solid, Hollow };
    Style style = Solid;
    Colour colour = 0xFFFFFF;

    static DrawBrush Make(Colour c) { return DrawBrush{Solid, c}; }
    static DrawBrush MakeHollow() { return DrawBrush{Hollow, 0}; }
    bool operator==(const DrawBrush& o) const { return style == o.style && colour == o.colour; }
    bool operator!=(const DrawBrush& o) const { return !(*this == o); }
};

// A logical font as GDI takes it. Height in device pixels: negative is the character height
// (em), positive the cell height, 0 a default size.
struct DrawFont {
    std::string face;          // UTF-8
    int height = 0;
    int weight = 400;          // 100..1000; 0 means 400
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int escapement = 0;        // tenths of a degree, counter-clockwise
    int charSet = 0;
    int pitchAndFamily = 0;

    // A font of tenths of a point for a device of dpiY pixels per inch (as a point font is made).
    static DrawFont Point(const std::string& face, int tenthsOfPoint, int dpiY);
    bool operator==(const DrawFont& o) const;
    bool operator!=(const DrawFont& o) const { return !(*this == o); }
};

// Text metrics as GDI reports them, in device pixels.
struct TextMetrics {
    int height = 0;            // ascent + descent
    int ascent = 0;
    int descent = 0;
    int internalLeading = 0;   // height less the em height
    int externalLeading = 0;
    int aveCharWidth = 0;
    int maxCharWidth = 0;
};

// Text alignment bits, combined as in GDI: one horizontal, one vertical.
enum TextAlignBits {
    TA_Left = 0,
    TA_Right = 2,
    TA_Center = 6,
    TA_Top = 0,
    TA_Bottom = 8,
    TA_Baseline = 24,
};

// Binary raster operations; the values are the metafile's codes for them.
enum class RasterOp { Black = 1, NotXorPen = 10, Nop = 11, XorPen = 7, CopyPen = 13, White = 16 };

enum class BackMode { Transparent = 1, Opaque = 2 };

// The state a Save keeps and a Restore brings back.
struct DrawState {
    DrawPen pen;
    DrawBrush brush;
    DrawFont font;
    Colour textColour = 0;
    Colour backColour = 0xFFFFFF;
    BackMode backMode = BackMode::Opaque;
    int textAlign = TA_Left | TA_Top;
    RasterOp rop = RasterOp::CopyPen;
    bool clipped = false;
    DrawRect clip;             // logical coordinates, valid when clipped
    DrawPoint origin;          // window origin: this logical point is device (0, 0)
    DrawPoint position;        // current position of MoveTo, LineTo and PolylineTo
};

// A device context. Coordinates are logical pixels (device pixels shifted by the window
// origin). The base keeps the state; back-ends draw. Text is UTF-8.
class DrawContext {
public:
    DrawContext();
    virtual ~DrawContext();
    DrawContext(const DrawContext&) = delete;
    DrawContext& operator=(const DrawContext&) = delete;

    // Device.
    virtual int DpiX() const = 0;
    virtual int DpiY() const = 0;
    virtual Colour NearestColour(Colour c) const;

    // State.
    virtual void Save();
    virtual void Restore();   // unmatched restores do nothing
    virtual void SetPen(const DrawPen& pen);
    virtual void SetBrush(const DrawBrush& brush);
    virtual void SetFont(const DrawFont& font);
    virtual void SetTextColour(Colour c);
    virtual void SetBackColour(Colour c);
    virtual void SetBackMode(BackMode m);
    virtual void SetTextAlign(int bits);
    virtual void SetRasterOp(RasterOp op);
    virtual void IntersectClip(const DrawRect& r);
    virtual void ResetClip();
    virtual void SetWindowOrigin(int x, int y);
    const DrawState& State() const { return state; }

    // Lines, with the current pen.
    virtual void MoveTo(int x, int y);
    virtual void LineTo(int x, int y) = 0;
    virtual void PolylineTo(const DrawPoint* points, int count) = 0;
    virtual void Polyline(const DrawPoint* points, int count) = 0;

    // Shapes: outlined with the pen, filled with the brush, in the bounding box given.
    virtual void Ellipse(const DrawRect& r) = 0;
    virtual void Rectangle(const DrawRect& r) = 0;
    // Fills without the pen, whatever the brush.
    virtual void FillRect(const DrawRect& r, Colour c) = 0;

    // Text with the font (its escapement turns it), the alignment, the text colour and the
    // background mode, at reference point (x, y); clipped to clip when given.
    virtual void TextOut(int x, int y, const std::string& text, const DrawRect* clip = nullptr) = 0;
    virtual TextMetrics GetTextMetrics() = 0;
    virtual DrawSize GetTextExtent(const std::string& text) = 0;

protected:
    DrawState state;

private:
    std::vector<DrawState> saved;
};
