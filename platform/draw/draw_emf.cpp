// Our enhanced-metafile writer: records built from the public record layouts, little-endian.
#include "platform/draw/draw_emf.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "draw/lebytes.h"

namespace {

// ORDER EmrType: record types of the format.
enum EmrType : uint32_t {
    EMR_HEADER = 1,
    EMR_POLYLINE = 4,
    EMR_POLYLINETO = 6,
    EMR_SETWINDOWORGEX = 10,
    EMR_EOF = 14,
    EMR_SETBKMODE = 18,
    EMR_SETROP2 = 20,
    EMR_SETTEXTALIGN = 22,
    EMR_SETTEXTCOLOR = 24,
    EMR_SETBKCOLOR = 25,
    EMR_MOVETOEX = 27,
    EMR_INTERSECTCLIPRECT = 30,
    EMR_SELECTOBJECT = 37,
    EMR_CREATEPEN = 38,
    EMR_CREATEBRUSHINDIRECT = 39,
    EMR_DELETEOBJECT = 40,
    EMR_ELLIPSE = 42,
    EMR_RECTANGLE = 43,
    EMR_LINETO = 54,
    EMR_EXTSELECTCLIPRGN = 75,
    EMR_EXTCREATEFONTINDIRECTW = 82,
    EMR_EXTTEXTOUTW = 84,
    EMR_EXTCREATEPEN = 95,
};

// The high bit marks the index of a stock object. Such an object needs no create record and takes
// up no slot.
constexpr uint32_t StockObject = 0x80000000;
constexpr uint32_t StockWhiteBrush = StockObject | 0;
constexpr uint32_t StockNullBrush = StockObject | 5;
constexpr uint32_t StockBlackPen = StockObject | 7;
constexpr uint32_t StockNullPen = StockObject | 8;
constexpr uint32_t StockSystemFont = StockObject | 13;

// Object slots of the handle table (0 is reserved).
constexpr uint32_t PenSlot = 1;
constexpr uint32_t BrushSlot = 2;
constexpr uint32_t FontSlot = 3;
// FillRect has a slot of its own, so its brush does not overwrite the one SyncBrush keeps.
constexpr uint32_t FillSlot = 4;
// Slots 1 to 4 and the reserved 0. A new slot must raise this number, which goes into the header
// and sizes slotUsed.
constexpr uint16_t HandleCount = 5;

// Bytes of the header record as Finish writes it, its type and size words included. It must change
// together with the fields there.
constexpr int HeaderSize = 108;

void PutInt(QByteArray& out, int v) { Put32(out, static_cast<uint32_t>(v)); }

void PutRect(QByteArray& out, int l, int t, int r, int b)
{
    PutInt(out, l);
    PutInt(out, t);
    PutInt(out, r);
    PutInt(out, b);
}

void PutRect(QByteArray& out, const DrawRect& r) { PutRect(out, r.left, r.top, r.right, r.bottom); }

void PutFloat(QByteArray& out, float f)
{
    uint32_t v;
    static_assert(sizeof v == sizeof f, "float is 32 bits");
    // Copies the bit pattern; a cast would convert the value instead.
    std::memcpy(&v, &f, sizeof v);
    Put32(out, v);
}

// ORDER DrawPen::Style: the metafile's pen styles for ours.
const uint32_t PenStyles[] = {0, 1, 2, 3, 4, 5, 7, 8};

}

// What the records so far have set in the player, while state holds what the caller wants. Sync
// compares the two and writes the difference. The colours, modes and alignment start with a
// player's own defaults, so a picture that stays with them needs no record. Pen, brush and font
// have a flag instead, so their first use is written whatever their value.
struct EmfDrawContext::Emitted {
    bool havePen = false;
    DrawPen pen;
    bool haveBrush = false;
    DrawBrush brush;
    bool haveFont = false;
    DrawFont font;
    Colour textColour = 0;
    Colour backColour = 0xFFFFFF;
    BackMode backMode = BackMode::Opaque;
    int textAlign = 0;
    RasterOp rop = RasterOp::CopyPen;
    bool clipped = false;
    DrawRect clip;
    DrawPoint origin;
    // Whether the slot holds an object, which must be deleted before the slot is used again.
    bool slotUsed[HandleCount] = {};
};

// A dpi that is not positive counts as 96. The millimetres follow from pixels and dpi: 1920 pixels
// at 96 dpi are 1920 * 25.4 / 96 = 508 mm.
EmfReference EmfReference::FromDpi(int dpiX, int dpiY, int widthPx, int heightPx)
{
    EmfReference r;
    r.dpiX = dpiX > 0 ? dpiX : 96;
    r.dpiY = dpiY > 0 ? dpiY : 96;
    r.widthPx = widthPx;
    r.heightPx = heightPx;
    r.widthMm = static_cast<int>(std::lround(widthPx * 25.4 / r.dpiX));
    r.heightMm = static_cast<int>(std::lround(heightPx * 25.4 / r.dpiY));
    return r;
}

EmfReference EmfReference::Screen()
{
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (QScreen* s = app->primaryScreen()) {
            EmfReference r = FromDpi(static_cast<int>(std::lround(s->logicalDotsPerInchX())),
                                     static_cast<int>(std::lround(s->logicalDotsPerInchY())),
                                     s->geometry().width(), s->geometry().height());
            const QSizeF mm = s->physicalSize();
            // A screen that reports no usable physical size keeps the millimetres worked out from
            // its dpi.
            if (mm.width() >= 1 && mm.height() >= 1) {
                r.widthMm = static_cast<int>(std::lround(mm.width()));
                r.heightMm = static_cast<int>(std::lround(mm.height()));
            }
            return r;
        }
    }
    // Reached without a GUI application or without a primary screen.
    return FromDpi(96, 96);
}

// Turns the frame from pixels into hundredths of a millimetre. Right and bottom are exclusive in
// pixels but inclusive in the metafile, hence the - 1. With 508 mm over 1920 pixels, a right edge
// of 193 becomes 192 * 50800 / 1920 = 5080.
EmfDrawContext::EmfDrawContext(const DrawRect& framePixels, const EmfReference& ref)
    : ref(ref), emitted(new Emitted)
{
    frame.left = MulDiv(framePixels.left, ref.widthMm * 100, ref.widthPx);
    frame.top = MulDiv(framePixels.top, ref.heightMm * 100, ref.heightPx);
    frame.right = MulDiv(framePixels.right - 1, ref.widthMm * 100, ref.widthPx);
    frame.bottom = MulDiv(framePixels.bottom - 1, ref.heightMm * 100, ref.heightPx);
}

EmfDrawContext::~EmfDrawContext() { delete emitted; }

// Appends one record and counts it. The size field includes the 8 bytes of type and size. The
// format wants record sizes in multiples of four, so data must come padded. Once Finish has
// written the end record, further records are dropped.
void EmfDrawContext::Record(uint32_t type, const QByteArray& data)
{
    if (finished)
        return;
    Put32(body, type);
    Put32(body, static_cast<uint32_t>(8 + data.size()));
    body.append(data);
    ++records;
}

// Grows the bounds of the picture by one point. The point comes in logical coordinates and is kept
// in device coordinates, so points from before and after a change of origin can be combined.
void EmfDrawContext::Bound(int x, int y)
{
    x -= state.origin.x;
    y -= state.origin.y;
    if (!anyBounds) {
        // The first point sets the bounds alone; growing them from zeros would pull 0,0 into the
        // picture.
        bounds = DrawRect{x, y, x, y};
        anyBounds = true;
        return;
    }
    bounds.left = std::min(bounds.left, x);
    bounds.top = std::min(bounds.top, y);
    bounds.right = std::max(bounds.right, x);
    bounds.bottom = std::max(bounds.bottom, y);
}

// Gives the bounds for a single polyline record in device coordinates, with right and bottom
// inclusive. Without withPosition it reads points[0], so count must be at least 1; both callers
// return early otherwise.
QByteArray EmfDrawContext::BoundsOf(const DrawPoint* points, int count, bool withPosition) const
{
    int l = withPosition ? state.position.x : points[0].x;
    int t = withPosition ? state.position.y : points[0].y;
    int r = l, b = t;
    for (int i = 0; i < count; ++i) {
        l = std::min(l, points[i].x);
        r = std::max(r, points[i].x);
        t = std::min(t, points[i].y);
        b = std::max(b, points[i].y);
    }
    QByteArray out;
    PutRect(out, l - state.origin.x, t - state.origin.y, r - state.origin.x, b - state.origin.y);
    return out;
}

// Makes pen the selected one unless it already is. One slot serves one pen after another: a stock
// pen is selected first, so that the old pen is not in use when it is deleted, then the new one is
// created in the slot and selected.
void EmfDrawContext::SyncPen(const DrawPen& pen)
{
    if (emitted->havePen && emitted->pen == pen)
        return;
    QByteArray d;
    // The null pen is a stock object. A pen already in the slot stays there until the next real
    // pen replaces it.
    if (pen.style == DrawPen::Null) {
        PutInt(d, static_cast<int>(StockNullPen));
        Record(EMR_SELECTOBJECT, d);
    } else {
        PutInt(d, static_cast<int>(StockBlackPen));
        Record(EMR_SELECTOBJECT, d);
        if (emitted->slotUsed[PenSlot]) {
            d.clear();
            Put32(d, PenSlot);
            Record(EMR_DELETEOBJECT, d);
        }
        emitted->slotUsed[PenSlot] = true;
        d.clear();
        Put32(d, PenSlot);
        // The plain pen record has no room for caps, joins or dash lengths, and the alternate
        // style exists only for extended pens.
        const bool simple = !pen.geometric && pen.style != DrawPen::User && pen.style != DrawPen::Alternate;
        if (simple) {
            Put32(d, PenStyles[pen.style]);
            PutInt(d, pen.width);
            PutInt(d, 0);
            Put32(d, pen.colour);
            Record(EMR_CREATEPEN, d);
        } else {
            uint32_t style = PenStyles[pen.style];
            if (pen.geometric) {
                // Round caps and round joins are the zero value of their bits, so nothing is added
                // for them.
                style |= 0x10000;
                style |= pen.cap == DrawPen::CapFlat ? 0x200 : pen.cap == DrawPen::CapSquare ? 0x100 : 0;
                style |= pen.join == DrawPen::JoinBevel ? 0x1000 : pen.join == DrawPen::JoinMiter ? 0x2000 : 0;
            }
            // Only a user style carries dash lengths. The count is written before them and must
            // match the number that follows.
            const int entries = pen.style == DrawPen::User ? std::min(pen.dashCount, int(DrawPen::MaxDashes)) : 0;
            Put32(d, 0);   // no brush bitmap: offsets and sizes
            Put32(d, 0);
            Put32(d, 0);
            Put32(d, 0);
            Put32(d, style);
            // An extended pen that is not geometric must have a width of 1.
            PutInt(d, pen.geometric ? std::max(1, pen.width) : 1);
            Put32(d, 0);   // solid brush
            Put32(d, pen.colour);
            Put32(d, 0);
            PutInt(d, entries);
            for (int i = 0; i < entries; ++i)
                PutInt(d, pen.dashes[i]);
            Record(EMR_EXTCREATEPEN, d);
        }
        d.clear();
        Put32(d, PenSlot);
        Record(EMR_SELECTOBJECT, d);
    }
    emitted->havePen = true;
    emitted->pen = pen;
}

// Works in the same order as SyncPen: select a stock brush, delete the old one, create, select. A
// hollow brush is the stock null brush and leaves the slot alone.
void EmfDrawContext::SyncBrush(const DrawBrush& brush)
{
    if (emitted->haveBrush && emitted->brush == brush)
        return;
    QByteArray d;
    if (brush.style == DrawBrush::Hollow) {
        PutInt(d, static_cast<int>(StockNullBrush));
        Record(EMR_SELECTOBJECT, d);
    } else {
        PutInt(d, static_cast<int>(StockWhiteBrush));
        Record(EMR_SELECTOBJECT, d);
        if (emitted->slotUsed[BrushSlot]) {
            d.clear();
            Put32(d, BrushSlot);
            Record(EMR_DELETEOBJECT, d);
        }
        emitted->slotUsed[BrushSlot] = true;
        d.clear();
        Put32(d, BrushSlot);
        Put32(d, 0);
        Put32(d, brush.colour);
        Put32(d, 0);
        Record(EMR_CREATEBRUSHINDIRECT, d);
        d.clear();
        Put32(d, BrushSlot);
        Record(EMR_SELECTOBJECT, d);
    }
    emitted->haveBrush = true;
    emitted->brush = brush;
}

// The same order again for the font slot, but without a stock case: a changed font is always
// created anew.
void EmfDrawContext::SyncFont(const DrawFont& font)
{
    if (emitted->haveFont && emitted->font == font)
        return;
    QByteArray d;
    PutInt(d, static_cast<int>(StockSystemFont));
    Record(EMR_SELECTOBJECT, d);
    if (emitted->slotUsed[FontSlot]) {
        d.clear();
        Put32(d, FontSlot);
        Record(EMR_DELETEOBJECT, d);
    }
    emitted->slotUsed[FontSlot] = true;
    d.clear();
    Put32(d, FontSlot);
    PutInt(d, font.height);
    PutInt(d, 0);
    // Escapement and orientation get the same angle, so the characters turn together with their
    // line.
    PutInt(d, font.escapement);
    PutInt(d, font.escapement);
    PutInt(d, font.weight);
    d.append(static_cast<char>(font.italic));
    d.append(static_cast<char>(font.underline));
    d.append(static_cast<char>(font.strikeOut));
    d.append(static_cast<char>(font.charSet));
    d.append(static_cast<char>(0));   // output, clip precision
    d.append(static_cast<char>(0));
    d.append(static_cast<char>(2));   // proof quality
    d.append(static_cast<char>(font.pitchAndFamily));
    // The name field has 32 UTF-16 units including a closing zero, so at most 31 come from the
    // face and the rest are zeros.
    const QString face = QString::fromUtf8(font.face.c_str()).left(31);
    for (int i = 0; i < 32; ++i)
        Put16(d, i < face.size() ? face[i].unicode() : 0);
    Record(EMR_EXTCREATEFONTINDIRECTW, d);
    d.clear();
    Put32(d, FontSlot);
    Record(EMR_SELECTOBJECT, d);
    emitted->haveFont = true;
    emitted->font = font;
}

// Called ahead of a drawing record to bring the player up to the context's state. Pen, brush and
// text attributes are written only when the flags ask for them, so a setting that is never drawn
// with costs no record. The origin must go before the clip, because the clip rectangle is read in
// logical coordinates.
void EmfDrawContext::Sync(bool pen, bool brush, bool text)
{
    QByteArray d;
    if (emitted->origin != state.origin) {
        PutInt(d, state.origin.x);
        PutInt(d, state.origin.y);
        Record(EMR_SETWINDOWORGEX, d);
        emitted->origin = state.origin;
        // The clip region stays in device coordinates; set it again in the new logical ones.
        emitted->clipped = !state.clipped;
    }
    // After a change of origin the two flags differ on purpose, so this branch runs even when the
    // clip rectangle itself is unchanged.
    if (emitted->clipped != state.clipped || (state.clipped && emitted->clip != state.clip)) {
        // Intersecting can only shrink the region, so it goes back to the default before the new
        // rectangle is applied.
        d.clear();
        Put32(d, 0);
        Put32(d, 5);   // copy, with no region: the default clip
        Record(EMR_EXTSELECTCLIPRGN, d);
        if (state.clipped) {
            d.clear();
            PutRect(d, state.clip);
            Record(EMR_INTERSECTCLIPRECT, d);
        }
        emitted->clipped = state.clipped;
        emitted->clip = state.clip;
    }
    // Text does not use the raster operation; a change waits for the next record that is not text.
    if (!text && emitted->rop != state.rop) {
        d.clear();
        Put32(d, static_cast<uint32_t>(state.rop));
        Record(EMR_SETROP2, d);
        emitted->rop = state.rop;
    }
    if (pen)
        SyncPen(state.pen);
    if (brush)
        SyncBrush(state.brush);
    if (text) {
        SyncFont(state.font);
        if (emitted->textColour != state.textColour) {
            d.clear();
            Put32(d, state.textColour);
            Record(EMR_SETTEXTCOLOR, d);
            emitted->textColour = state.textColour;
        }
        if (emitted->backMode != state.backMode) {
            d.clear();
            Put32(d, static_cast<uint32_t>(state.backMode));
            Record(EMR_SETBKMODE, d);
            emitted->backMode = state.backMode;
        }
        if (emitted->backColour != state.backColour) {
            d.clear();
            Put32(d, state.backColour);
            Record(EMR_SETBKCOLOR, d);
            emitted->backColour = state.backColour;
        }
        if (emitted->textAlign != state.textAlign) {
            d.clear();
            Put32(d, static_cast<uint32_t>(state.textAlign));
            Record(EMR_SETTEXTALIGN, d);
            emitted->textAlign = state.textAlign;
        }
    }
}

// The base class updates state.position and the record moves the player's position along with it.
// Sync goes first, so that the player reads the point with the current origin.
void EmfDrawContext::MoveTo(int x, int y)
{
    DrawContext::MoveTo(x, y);
    Sync(false, false, false);
    QByteArray d;
    PutInt(d, x);
    PutInt(d, y);
    Record(EMR_MOVETOEX, d);
}

// The position changes last, because the starting point is still needed for the bounds.
void EmfDrawContext::LineTo(int x, int y)
{
    Sync(true, false, false);
    Bound(state.position.x, state.position.y);
    Bound(x, y);
    QByteArray d;
    PutInt(d, x);
    PutInt(d, y);
    Record(EMR_LINETO, d);
    state.position = DrawPoint{x, y};
}

// The line starts at the current position, which the player already knows. It therefore counts for
// the bounds but is not among the points written. The last point becomes the new position.
void EmfDrawContext::PolylineTo(const DrawPoint* points, int count)
{
    if (count <= 0)
        return;
    Sync(true, false, false);
    QByteArray d = BoundsOf(points, count, true);
    PutInt(d, count);
    Bound(state.position.x, state.position.y);
    for (int i = 0; i < count; ++i) {
        PutInt(d, points[i].x);
        PutInt(d, points[i].y);
        Bound(points[i].x, points[i].y);
    }
    Record(EMR_POLYLINETO, d);
    state.position = points[count - 1];
}

// Unlike PolylineTo, this neither reads nor moves the current position.
void EmfDrawContext::Polyline(const DrawPoint* points, int count)
{
    if (count <= 0)
        return;
    Sync(true, false, false);
    QByteArray d = BoundsOf(points, count, false);
    PutInt(d, count);
    for (int i = 0; i < count; ++i) {
        PutInt(d, points[i].x);
        PutInt(d, points[i].y);
        Bound(points[i].x, points[i].y);
    }
    Record(EMR_POLYLINE, d);
}

void EmfDrawContext::Ellipse(const DrawRect& r)
{
    Sync(true, true, false);
    Bound(r.left, r.top);
    // Right and bottom are exclusive, so the last pixel touched lies one before them.
    Bound(r.right - 1, r.bottom - 1);
    QByteArray d;
    PutRect(d, r);
    Record(EMR_ELLIPSE, d);
}

void EmfDrawContext::Rectangle(const DrawRect& r)
{
    Sync(true, true, false);
    Bound(r.left, r.top);
    Bound(r.right - 1, r.bottom - 1);
    QByteArray d;
    PutRect(d, r);
    Record(EMR_RECTANGLE, d);
}

// Fills with a temporary brush and the stock null pen, which are selected directly and not through
// state, so the caller's pen and brush settings survive.
void EmfDrawContext::FillRect(const DrawRect& r, Colour c)
{
    if (r.IsEmpty())
        return;
    Sync(false, false, false);
    // A rectangle without a pen fills one pixel less each way: grow it by one.
    QByteArray d;
    PutInt(d, static_cast<int>(StockNullPen));
    Record(EMR_SELECTOBJECT, d);
    d.clear();
    Put32(d, FillSlot);
    Put32(d, 0);
    Put32(d, c & 0xFFFFFF);
    Put32(d, 0);
    Record(EMR_CREATEBRUSHINDIRECT, d);
    d.clear();
    Put32(d, FillSlot);
    Record(EMR_SELECTOBJECT, d);
    d.clear();
    // A fill of 0,0,10,10 goes out as 0,0,11,11.
    PutRect(d, r.left, r.top, r.right + 1, r.bottom + 1);
    Record(EMR_RECTANGLE, d);
    d.clear();
    // Takes the temporary brush out of use before it is deleted.
    PutInt(d, static_cast<int>(StockWhiteBrush));
    Record(EMR_SELECTOBJECT, d);
    d.clear();
    Put32(d, FillSlot);
    Record(EMR_DELETEOBJECT, d);
    // The player now has stock objects selected, so the next shape must select its pen and brush
    // again even if they did not change.
    emitted->havePen = false;
    emitted->haveBrush = false;
    Bound(r.left, r.top);
    Bound(r.right - 1, r.bottom - 1);
}

void EmfDrawContext::TextOut(int x, int y, const std::string& text, const DrawRect* clip)
{
    if (text.empty())
        return;
    Sync(false, false, true);
    const QString s = QString::fromUtf8(text.c_str());
    // One advance per UTF-16 unit, which is the number of entries the record needs. They make a
    // player space the text as measured here.
    const std::vector<int> dx = measure.Advances(state.font, s);
    const DrawSize ext = measure.Extent(state.font, text);
    // Bounds of the cell, ignoring rotation and alignment subtleties: grown around the point.
    const int reach = std::max(ext.cx, ext.cy);
    Bound(x - reach, y - reach);
    Bound(x + reach, y + reach);

    const int n = s.size();
    // Offsets count from the start of the record: 8 bytes of type and size, 16 of bounds, 12 of
    // mode and scales and 40 of text fields make 76.
    const int stringOffset = 8 + 16 + 12 + 40;
    // Rounded up to a multiple of four, so that the advances behind the string stay aligned: 5
    // units are 10 bytes and take 12.
    const int stringBytes = (2 * n + 3) / 4 * 4;
    QByteArray d;
    PutRect(d, x - reach - state.origin.x, y - reach - state.origin.y, x + reach - state.origin.x,
            y + reach - state.origin.y);
    Put32(d, 1);              // compatible graphics mode
    PutFloat(d, 0.0f);
    PutFloat(d, 0.0f);
    PutInt(d, x);
    PutInt(d, y);
    PutInt(d, n);
    PutInt(d, stringOffset);
    Put32(d, clip ? 4u : 0u); // clipped to the rectangle
    if (clip)
        PutRect(d, *clip);
    else
        PutRect(d, 0, 0, -1, -1);
    PutInt(d, stringOffset + stringBytes);
    for (int i = 0; i < n; ++i)
        Put16(d, s[i].unicode());
    // The - 8 is there because d does not contain the type and size, which Record puts in front.
    while (d.size() < stringOffset - 8 + stringBytes)
        d.append(static_cast<char>(0));
    for (int a : dx)
        PutInt(d, a);
    Record(EMR_EXTTEXTOUTW, d);
}

TextMetrics EmfDrawContext::GetTextMetrics() { return measure.Metrics(state.font); }

DrawSize EmfDrawContext::GetTextExtent(const std::string& text) { return measure.Extent(state.font, text); }

// Closes the record stream and puts the header in front of it. The header is built last because it
// needs the total size, the number of records and the bounds. A second call adds no second end
// record.
QByteArray EmfDrawContext::Finish()
{
    if (!finished) {
        QByteArray eof;
        Put32(eof, 0);    // no palette entries
        Put32(eof, 16);   // their offset
        Put32(eof, 20);   // the size of this record
        Record(EMR_EOF, eof);
        // Set after the end record is in, since Record drops whatever comes once this is true.
        finished = true;
    }
    QByteArray out;
    const uint32_t total = HeaderSize + static_cast<uint32_t>(body.size());
    Put32(out, EMR_HEADER);
    Put32(out, HeaderSize);
    if (anyBounds)
        PutRect(out, bounds);
    else
        PutRect(out, 0, 0, -1, -1);
    PutRect(out, frame);
    Put32(out, 0x464D4520);   // " EMF"
    Put32(out, 0x10000);
    Put32(out, total);
    // The counter includes the end record but not the header, hence the + 1.
    Put32(out, records + 1);
    Put16(out, HandleCount);
    Put16(out, 0);
    Put32(out, 0);            // no description
    Put32(out, 0);
    Put32(out, 0);            // no palette
    PutInt(out, ref.widthPx);
    PutInt(out, ref.heightPx);
    PutInt(out, ref.widthMm);
    PutInt(out, ref.heightMm);
    Put32(out, 0);            // no pixel format
    Put32(out, 0);
    Put32(out, 0);            // not OpenGL
    PutInt(out, ref.widthMm * 1000);
    PutInt(out, ref.heightMm * 1000);
    out.append(body);
    return out;
}

// Ends the picture as Finish does, so nothing can be recorded afterwards, even if saving fails. On
// failure the error text of the file is handed back.
bool EmfDrawContext::SaveTo(const std::string& path, std::string& error)
{
    const QByteArray bytes = Finish();
    QFile f(QString::fromUtf8(path.c_str()));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = f.errorString().toStdString();
        return false;
    }
    // A short write counts as a failure. The flush brings out errors of data that was still
    // buffered.
    if (f.write(bytes) != bytes.size() || !f.flush()) {
        // Taken before close, which can reset the error text.
        error = f.errorString().toStdString();
        f.close();
        return false;
    }
    f.close();
    if (f.error() != QFileDevice::NoError) {
        error = f.errorString().toStdString();
        return false;
    }
    return true;
}
