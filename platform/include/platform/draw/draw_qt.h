// The QPainter back-end of the drawing interface (screen, image, printer) and Qt text measuring.
#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <memory>

#include "platform/draw/draw.h"

// The Qt font for a logical font: faces mapped to the installed ones ("Arial" to Liberation
// Sans, "Courier" and "Courier New" to Liberation Mono, "Times New Roman" to Liberation
// Serif, "MS Sans Serif" to the system's sans-serif face), pixel sizes, no hinting by dpi.
QFont MakeQFont(const DrawFont& font);
QString MapFontFace(const std::string& face);

// Metrics and extents of logical fonts, measured through Qt; keeps the last font made.
class QtTextMeasure {
public:
    const QFont& Font(const DrawFont& font);
    TextMetrics Metrics(const DrawFont& font);
    DrawSize Extent(const DrawFont& font, const std::string& text);
    // Advance of each UTF-16 unit of text, for records that carry character spacing.
    std::vector<int> Advances(const DrawFont& font, const QString& text);

private:
    bool have = false;
    DrawFont last;
    QFont qfont;
};

// Draws through a QPainter that the caller owns and keeps active. dpi 0 takes the paint
// device's logical dpi. The painter's transform when the context is made stays under the
// window origin.
class QtDrawContext : public DrawContext {
public:
    explicit QtDrawContext(QPainter* painter, int dpiX = 0, int dpiY = 0);
    ~QtDrawContext() override;

    int DpiX() const override { return dpiX; }
    int DpiY() const override { return dpiY; }

    void LineTo(int x, int y) override;
    void PolylineTo(const DrawPoint* points, int count) override;
    void Polyline(const DrawPoint* points, int count) override;
    void Ellipse(const DrawRect& r) override;
    void Rectangle(const DrawRect& r) override;
    void FillRect(const DrawRect& r, Colour c) override;
    void TextOut(int x, int y, const std::string& text, const DrawRect* clip = nullptr) override;
    TextMetrics GetTextMetrics() override;
    DrawSize GetTextExtent(const std::string& text) override;

protected:
    QPainter* Painter() const { return painter; }

private:
    void Apply(bool forText);

    QPainter* painter;
    int dpiX;
    int dpiY;
    QTransform base;
    QtTextMeasure measure;
    QPolygon buffer;
};

// An RGB image of its own with a painter on it, the image's dots per metre set from dpi.
class ImageDrawContext : public QtDrawContext {
public:
    ImageDrawContext(int width, int height, int dpiX = 96, int dpiY = 96, Colour fill = 0xFFFFFF);
    ~ImageDrawContext() override;
    // False when the image could not be made (too large): drawing does nothing.
    bool IsValid() const;
    // Ends the painting (drawing after that does nothing) and gives the image.
    const QImage& Finish();

private:
    ImageDrawContext(std::unique_ptr<QImage> image, int dpiX, int dpiY);
    std::unique_ptr<QImage> image;
    std::unique_ptr<QPainter> owned;
};

// Measures at a given dpi and draws nothing: the information context of a device.
class InfoDrawContext : public DrawContext {
public:
    explicit InfoDrawContext(int dpiX = 96, int dpiY = 96);
    // At the primary screen's logical dpi (96 without a screen), or at the dpi fixed below.
    static std::unique_ptr<InfoDrawContext> Screen();
    // Fixes the dpi that Screen() gives, for the whole process and the libraries it loads
    // (tests and the headless runner measure at a set dpi); 0 gives the screen's again.
    static void SetScreenDpi(int dpiX, int dpiY);

    int DpiX() const override { return dpiX; }
    int DpiY() const override { return dpiY; }
    void LineTo(int x, int y) override;
    void PolylineTo(const DrawPoint* points, int count) override;
    void Polyline(const DrawPoint*, int) override {}
    void Ellipse(const DrawRect&) override {}
    void Rectangle(const DrawRect&) override {}
    void FillRect(const DrawRect&, Colour) override {}
    void TextOut(int, int, const std::string&, const DrawRect* = nullptr) override {}
    TextMetrics GetTextMetrics() override;
    DrawSize GetTextExtent(const std::string& text) override;

private:
    int dpiX;
    int dpiY;
    QtTextMeasure measure;
};
