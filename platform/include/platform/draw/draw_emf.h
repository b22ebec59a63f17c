// Our enhanced-metafile writer as a device context.
#pragma once

#include <QByteArray>
#include <string>

#include "platform/draw/draw_qt.h"

// The reference device a metafile is made for: its resolution and its size in pixels and in
// millimetres, as the metafile header records them.
struct EmfReference {
    int dpiX = 96;
    int dpiY = 96;
    int widthPx = 1920;
    int heightPx = 1080;
    int widthMm = 508;
    int heightMm = 286;

    // A device of that many pixels at that dpi (millimetres rounded).
    static EmfReference FromDpi(int dpiX, int dpiY, int widthPx = 1920, int heightPx = 1080);
    // The primary screen (a 96-dpi 1920 x 1080 device without one).
    static EmfReference Screen();
};

// Writes every call as metafile records over the reference device's pixels. The frame is a
// rectangle of reference pixels, recorded in hundredths of a millimetre with the reference's
// millimetres over its pixels (right and bottom taken less one). Text is measured at the
// reference's dpi.
class EmfDrawContext : public DrawContext {
public:
    explicit EmfDrawContext(const DrawRect& framePixels, const EmfReference& ref = EmfReference());
    ~EmfDrawContext() override;

    int DpiX() const override { return ref.dpiX; }
    int DpiY() const override { return ref.dpiY; }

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

    // Ends the metafile (drawing after that is ignored) and gives its bytes.
    QByteArray Finish();
    // Finish and write the file; false with the reason in error when it cannot be written.
    bool SaveTo(const std::string& path, std::string& error);
    // The frame in hundredths of a millimetre.
    DrawRect FrameHimetric() const { return frame; }

private:
    struct Emitted;
    void Record(uint32_t type, const QByteArray& body);
    void Sync(bool pen, bool brush, bool text);
    void SyncPen(const DrawPen& pen);
    void SyncBrush(const DrawBrush& brush);
    void SyncFont(const DrawFont& font);
    void Bound(int x, int y);
    QByteArray BoundsOf(const DrawPoint* points, int count, bool withPosition) const;

    EmfReference ref;
    DrawRect frame;
    QByteArray body;
    uint32_t records = 0;
    bool finished = false;
    bool anyBounds = false;
    DrawRect bounds;           // inclusive, device pixels
    Emitted* emitted;
    QtTextMeasure measure;
};
