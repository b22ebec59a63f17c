// The QPainter back-end: screen, image and printer drawing, and text measured through Qt.
#include "platform/draw/draw_qt.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPaintEngine>
#include <QScreen>
#include <atomic>
#include <cmath>

namespace {

// Picks the pens whose curves PolylineTo draws pixel by pixel: solid, at most one pixel wide and
// not geometric.
bool ExactPixels(const DrawPen& p) { return p.style == DrawPen::Solid && p.width <= 1 && !p.geometric; }

// The pixels of a line from a up to b (b itself left out), one per step of the major axis.
void AppendLinePixels(DrawPoint a, DrawPoint b, QPolygon& out)
{
    const int dx = std::abs(b.x - a.x), dy = std::abs(b.y - a.y);
    const int sx = b.x > a.x ? 1 : -1, sy = b.y > a.y ? 1 : -1;
    const int steps = std::max(dx, dy);
    // From 0,0 to 4,2 there are 4 steps: x runs from 0 to 3 while y takes 0, 1, 1, 2. Two equal
    // points give no step at all, so the division by steps is never reached with zero.
    for (int i = 0; i < steps; ++i) {
        // Rounded position along the minor axis, halves away from the start.
        const long long minor = (2LL * i * (dx > dy ? dy : dx) + steps) / (2LL * steps);
        const int x = dx >= dy ? a.x + sx * i : a.x + sx * static_cast<int>(minor);
        const int y = dx >= dy ? a.y + sy * static_cast<int>(minor) : a.y + sy * i;
        out.append(QPoint(x, y));
    }
}

QColor ToQColor(Colour c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }

// Family bits of the pitch-and-family byte.
constexpr int FamilyRoman = 0x10;
constexpr int FamilyModern = 0x30;

// Builds the Qt pen. Widths up to 1 become 0, Qt's cosmetic pen, which stays one pixel wide under
// any transform. Caps and joins are taken over for geometric or wide pens only; a thin pen ends
// flat.
QPen MakeQPen(const DrawPen& p)
{
    if (p.style == DrawPen::Null)
        return QPen(Qt::NoPen);
    QPen q(ToQColor(p.colour));
    const int width = p.width > 1 ? p.width : 0;
    q.setWidth(width);
    if (p.geometric || width > 1) {
        q.setCapStyle(p.cap == DrawPen::CapFlat ? Qt::FlatCap
                      : p.cap == DrawPen::CapSquare ? Qt::SquareCap : Qt::RoundCap);
        q.setJoinStyle(p.join == DrawPen::JoinBevel ? Qt::BevelJoin
                       : p.join == DrawPen::JoinMiter ? Qt::MiterJoin : Qt::RoundJoin);
    } else {
        q.setCapStyle(Qt::FlatCap);
    }
    // Qt measures dash patterns in pen widths, so lengths are divided by the width: a dash of 6 on
    // a pen 3 wide becomes 2.
    const qreal unit = width > 1 ? width : 1;
    switch (p.style) {
    case DrawPen::Solid:
        break;
    case DrawPen::Dash:
        q.setStyle(Qt::DashLine);
        break;
    case DrawPen::Dot:
        q.setStyle(Qt::DotLine);
        break;
    case DrawPen::DashDot:
        q.setStyle(Qt::DashDotLine);
        break;
    case DrawPen::DashDotDot:
        q.setStyle(Qt::DashDotDotLine);
        break;
    case DrawPen::Alternate:
        q.setDashPattern({1, 1});
        break;
    case DrawPen::User: {
        QList<qreal> pattern;
        for (int i = 0; i < p.dashCount && i < DrawPen::MaxDashes; ++i)
            pattern.append(std::max(1, p.dashes[i]) / unit);
        // Qt wants pairs of dash and gap, so an odd pattern is doubled: 3 1 2 becomes 3 1 2 3 1 2,
        // with dashes and gaps swapped the second time round.
        if (pattern.size() % 2)
            pattern.append(pattern);
        if (!pattern.isEmpty())
            q.setDashPattern(pattern);
        break;
    }
    case DrawPen::Null:
        break;
    }
    return q;
}

QBrush MakeQBrush(const DrawBrush& b)
{
    if (b.style == DrawBrush::Hollow)
        return QBrush(Qt::NoBrush);
    return QBrush(ToQColor(b.colour));
}

// The raster modes need a paint engine that supports them; Apply checks this before it calls here.
QPainter::CompositionMode ToComposition(RasterOp op)
{
    switch (op) {
    case RasterOp::NotXorPen:
        return QPainter::RasterOp_NotSourceXorDestination;
    case RasterOp::XorPen:
        return QPainter::RasterOp_SourceXorDestination;
    case RasterOp::Black:
        return QPainter::RasterOp_ClearDestination;
    case RasterOp::White:
        return QPainter::RasterOp_SetDestination;
    case RasterOp::Nop:
        return QPainter::CompositionMode_Destination;
    case RasterOp::CopyPen:
        break;
    }
    return QPainter::CompositionMode_SourceOver;
}

QRect ToQRect(const DrawRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

}

// Ignores case and surrounding blanks in the comparison. A face that is not listed comes back
// trimmed with its case kept, and an empty one stays empty for MakeQFont to fill in.
QString MapFontFace(const std::string& face)
{
    const QString f = QString::fromUtf8(face.c_str()).trimmed();
    const QString l = f.toLower();
    if (l == "arial")
        return "Liberation Sans";
    if (l == "courier" || l == "courier new")
        return "Liberation Mono";
    if (l == "times new roman")
        return "Liberation Serif";
    if (l == "ms sans serif")
        return "Sans Serif";
    return f;
}

QFont MakeQFont(const DrawFont& font)
{
    QString family = MapFontFace(font.face);
    // The high four bits hold the family and the low two the pitch, where 1 means fixed pitch.
    const int fam = font.pitchAndFamily & 0xF0;
    QFont::StyleHint hint = QFont::SansSerif;
    if (fam == FamilyRoman)
        hint = QFont::Serif;
    else if (fam == FamilyModern || (font.pitchAndFamily & 3) == 1)
        hint = QFont::Monospace;
    // Without a face name the family hint picks a generic one.
    if (family.isEmpty())
        family = hint == QFont::Serif ? "Serif" : hint == QFont::Monospace ? "Monospace" : "Sans Serif";
    QFont f(family);
    f.setStyleHint(hint);
    // A weight of 0 asks for the default, which is 400.
    const int weight = font.weight <= 0 ? 400 : std::min(1000, font.weight);
    f.setWeight(static_cast<QFont::Weight>(weight));
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    f.setStrikeOut(font.strikeOut);
    // Used when the height is 0. A negative height gives the em directly, a positive one the
    // height of the cell.
    int em = 12;
    if (font.height < 0) {
        em = -font.height;
    } else if (font.height > 0) {
        // A cell height: the em that gives that cell.
        f.setPixelSize(font.height);
        QFontMetrics fm(f);
        const int cell = fm.ascent() + fm.descent();
        // Scales the em by the ratio of wanted to measured cell: if 20 pixels give a cell of 24,
        // the em becomes 20 * 20 / 24, rounded to 17.
        em = cell > 0 ? static_cast<int>(std::lround(double(font.height) * font.height / cell))
                      : font.height;
    }
    f.setPixelSize(std::max(1, em));
    return f;
}

// Keeps the font converted last, so repeated calls with an equal font skip MakeQFont. The
// reference is to a member, whose content changes at the next call with a different font.
const QFont& QtTextMeasure::Font(const DrawFont& font)
{
    if (!have || font != last) {
        qfont = MakeQFont(font);
        last = font;
        have = true;
    }
    return qfont;
}

TextMetrics QtTextMeasure::Metrics(const DrawFont& font)
{
    const QFont& f = Font(font);
    QFontMetrics fm(f);
    TextMetrics tm;
    tm.ascent = fm.ascent();
    tm.descent = fm.descent();
    tm.height = tm.ascent + tm.descent;
    // The part of the cell that goes beyond the em.
    tm.internalLeading = std::max(0, tm.height - f.pixelSize());
    tm.externalLeading = std::max(0, fm.leading());
    tm.aveCharWidth = fm.averageCharWidth();
    tm.maxCharWidth = fm.maxWidth();
    return tm;
}

DrawSize QtTextMeasure::Extent(const DrawFont& font, const std::string& text)
{
    QFontMetrics fm(Font(font));
    return DrawSize{fm.horizontalAdvance(QString::fromUtf8(text.c_str())), fm.ascent() + fm.descent()};
}

// Takes differences between the widths of growing prefixes, so the advances add up to the width of
// the whole text, kerning included. There is one entry per UTF-16 unit.
std::vector<int> QtTextMeasure::Advances(const DrawFont& font, const QString& text)
{
    QFontMetrics fm(Font(font));
    std::vector<int> out;
    out.reserve(static_cast<size_t>(text.size()));
    int before = 0;
    for (int i = 1; i <= text.size(); ++i) {
        const int upTo = fm.horizontalAdvance(text.left(i));
        out.push_back(upTo - before);
        before = upTo;
    }
    return out;
}

// Remembers the transform the painter has now, so drawing comes on top of what the caller set up.
// A dpi that is not positive is taken from the device, or is 96 without one.
QtDrawContext::QtDrawContext(QPainter* painter, int dpiX, int dpiY)
    : painter(painter), dpiX(dpiX), dpiY(dpiY)
{
    QPaintDevice* dev = painter ? painter->device() : nullptr;
    if (painter && painter->isActive())
        base = painter->transform();
    if (this->dpiX <= 0)
        this->dpiX = dev ? dev->logicalDpiX() : 96;
    if (this->dpiY <= 0)
        this->dpiY = dev ? dev->logicalDpiY() : 96;
}

QtDrawContext::~QtDrawContext() = default;

// Carries the context's state over to the painter before a drawing call. Nothing is cached, so
// settings made on the painter in between are replaced. The painter must be active, which the
// callers check.
void QtDrawContext::Apply(bool forText)
{
    // The left factor applies first: the origin is subtracted, then the caller's transform
    // follows. This has to come before the clip, whose rectangle is in logical coordinates.
    painter->setTransform(QTransform::fromTranslate(-state.origin.x, -state.origin.y) * base);
    if (state.clipped)
        painter->setClipRect(ToQRect(state.clip));
    else
        painter->setClipping(false);
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    // Text, fills and engines without raster operations draw with plain source-over.
    if (!forText && painter->paintEngine() &&
        painter->paintEngine()->hasFeature(QPaintEngine::RasterOpModes))
        mode = ToComposition(state.rop);
    painter->setCompositionMode(mode);
    painter->setRenderHint(QPainter::Antialiasing, false);
    if (!forText) {
        painter->setPen(MakeQPen(state.pen));
        painter->setBrush(MakeQBrush(state.brush));
    }
}

void QtDrawContext::LineTo(int x, int y)
{
    if (painter && painter->isActive()) {
        Apply(false);
        painter->drawLine(state.position.x, state.position.y, x, y);
    }
    // The position moves even when there is no active painter.
    state.position = DrawPoint{x, y};
}

void QtDrawContext::PolylineTo(const DrawPoint* points, int count)
{
    if (count <= 0)
        return;
    if (painter && painter->isActive()) {
        Apply(false);
        if (ExactPixels(state.pen)) {
            // Thin solid curves go through exactly the pixels of their points, as on an
            // 8-bit device: each segment from its start, the last point included.
            buffer.clear();
            DrawPoint from = state.position;
            // A segment leaves out its end, which is the start of the next one. Joints are thus
            // drawn once; with an exclusive-or pen a second hit would erase them.
            for (int i = 0; i < count; ++i) {
                AppendLinePixels(from, points[i], buffer);
                from = points[i];
            }
            buffer.append(QPoint(from.x, from.y));
            // MakeQPen gives a thin pen flat caps. The change lasts until the next shape, when
            // Apply sets the pen anew.
            QPen pen = painter->pen();
            pen.setCapStyle(Qt::SquareCap);
            painter->setPen(pen);
            painter->drawPoints(buffer);
        } else {
            buffer.resize(count + 1);
            buffer[0] = QPoint(state.position.x, state.position.y);
            for (int i = 0; i < count; ++i)
                buffer[i + 1] = QPoint(points[i].x, points[i].y);
            painter->drawPolyline(buffer);
        }
    }
    state.position = points[count - 1];
}

void QtDrawContext::Polyline(const DrawPoint* points, int count)
{
    if (count < 2 || !painter || !painter->isActive())
        return;
    Apply(false);
    buffer.resize(count);
    for (int i = 0; i < count; ++i)
        buffer[i] = QPoint(points[i].x, points[i].y);
    painter->drawPolyline(buffer);
}

void QtDrawContext::Ellipse(const DrawRect& r)
{
    if (!painter || !painter->isActive())
        return;
    Apply(false);
    // Qt's outline with a thin pen covers one pixel more than the size passed: 9 is given for a
    // width of 10, and 10 pixels are covered.
    painter->drawEllipse(QRect(r.left, r.top, r.Width() - 1, r.Height() - 1));
}

void QtDrawContext::Rectangle(const DrawRect& r)
{
    if (!painter || !painter->isActive())
        return;
    Apply(false);
    // One less each way, for the same reason as in Ellipse.
    painter->drawRect(QRect(r.left, r.top, r.Width() - 1, r.Height() - 1));
}

void QtDrawContext::FillRect(const DrawRect& r, Colour c)
{
    if (!painter || !painter->isActive() || r.IsEmpty())
        return;
    // Treated like text, so the raster operation is left out and the painter's pen and brush stay
    // as they are.
    Apply(true);
    // A fill has no outline, so the full size is passed here.
    painter->fillRect(ToQRect(r), ToQColor(c));
}

// Works out where the cell lies relative to 0,0 from the alignment bits, then moves and turns the
// painter so that 0,0 falls on the reference point. Turning thus happens around that point.
void QtDrawContext::TextOut(int x, int y, const std::string& text, const DrawRect* clip)
{
    if (!painter || !painter->isActive() || text.empty())
        return;
    Apply(true);
    const QFont& f = measure.Font(state.font);
    QFontMetrics fm(f);
    const QString s = QString::fromUtf8(text.c_str());
    const int width = fm.horizontalAdvance(s);
    // The alignments are values of several bits, centre containing the bit of right, so the masked
    // value is compared as a whole.
    const int h = state.textAlign & 6;
    const int v = state.textAlign & 24;
    int dx = 0;
    if (h == TA_Center)
        dx = -width / 2;
    else if (h == TA_Right)
        dx = -width;
    int top = 0;   // the cell's top relative to the reference point
    if (v == TA_Baseline)
        top = -fm.ascent();
    else if (v == TA_Bottom)
        top = -(fm.ascent() + fm.descent());
    // Keeps the clip, the move, the rotation, the font and the pen set below from reaching later
    // calls.
    painter->save();
    // Set before the move, as the rectangle is in the context's coordinates. Without a context
    // clip Apply has switched clipping off, so the rectangle replaces it.
    if (clip)
        painter->setClipRect(ToQRect(*clip), state.clipped ? Qt::IntersectClip : Qt::ReplaceClip);
    painter->translate(x, y);
    // Escapement is in tenths of a degree counter-clockwise, while Qt turns clockwise: 900 becomes
    // -90.
    if (state.font.escapement != 0)
        painter->rotate(-state.font.escapement / 10.0);
    // Filled before the text, and after the rotation so that the background turns with it.
    if (state.backMode == BackMode::Opaque)
        painter->fillRect(QRect(dx, top, width, fm.ascent() + fm.descent()), ToQColor(state.backColour));
    painter->setFont(f);
    painter->setPen(ToQColor(state.textColour));
    // Qt places text by its baseline, which lies one ascent below the top of the cell.
    painter->drawText(QPoint(dx, top + fm.ascent()), s);
    painter->restore();
}

TextMetrics QtDrawContext::GetTextMetrics() { return measure.Metrics(state.font); }

DrawSize QtDrawContext::GetTextExtent(const std::string& text) { return measure.Extent(state.font, text); }

namespace {

// A size below 1 is raised to 1, as an empty size would give a null image. An image that cannot be
// allocated is still returned as null.
std::unique_ptr<QImage> MakeImage(int width, int height, int dpiX, int dpiY, Colour fill)
{
    auto image = std::make_unique<QImage>(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
    if (image->isNull())
        return image;
    // Qt wants dots per metre: 96 / 0.0254 rounds to 3780.
    image->setDotsPerMeterX(static_cast<int>(std::lround(dpiX / 0.0254)));
    image->setDotsPerMeterY(static_cast<int>(std::lround(dpiY / 0.0254)));
    image->fill(ToQColor(fill));
    return image;
}

}

ImageDrawContext::ImageDrawContext(int width, int height, int dpiX, int dpiY, Colour fill)
    : ImageDrawContext(MakeImage(width, height, dpiX, dpiY, fill), dpiX, dpiY)
{
}

// The base class is built first, so img still holds the image when the painter opens on it; only
// then does image take it over. A null image gets a painter that is not active, and drawing calls
// then paint nothing.
ImageDrawContext::ImageDrawContext(std::unique_ptr<QImage> img, int dpiX, int dpiY)
    : QtDrawContext(img->isNull() ? new QPainter : new QPainter(img.get()), dpiX, dpiY),
      image(std::move(img))
{
    // The painter created above passes to owned, which deletes it.
    owned.reset(Painter());
}

bool ImageDrawContext::IsValid() const { return !image->isNull(); }

// The painter has to end before the image it paints on is destroyed.
ImageDrawContext::~ImageDrawContext()
{
    if (owned && owned->isActive())
        owned->end();
}

// Ends painting so that the image is complete. Later drawing calls find an inactive painter and
// leave it unchanged.
const QImage& ImageDrawContext::Finish()
{
    if (owned && owned->isActive())
        owned->end();
    return *image;
}

InfoDrawContext::InfoDrawContext(int dpiX, int dpiY) : dpiX(dpiX), dpiY(dpiY) {}

namespace {
// Zero means that no fixed resolution is set.
std::atomic<int> fixedDpiX{0};
std::atomic<int> fixedDpiY{0};
}

// Unless both values are positive, both are cleared, so Screen needs to test just one of them.
void InfoDrawContext::SetScreenDpi(int dpiX, int dpiY)
{
    fixedDpiX = dpiX > 0 && dpiY > 0 ? dpiX : 0;
    fixedDpiY = dpiX > 0 && dpiY > 0 ? dpiY : 0;
}

// Prefers the fixed resolution, then that of the primary screen, and takes 96 without a GUI
// application or screen.
std::unique_ptr<InfoDrawContext> InfoDrawContext::Screen()
{
    if (fixedDpiX > 0)
        return std::make_unique<InfoDrawContext>(fixedDpiX.load(), fixedDpiY.load());
    int dx = 96, dy = 96;
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (QScreen* s = app->primaryScreen()) {
            dx = static_cast<int>(std::lround(s->logicalDotsPerInchX()));
            dy = static_cast<int>(std::lround(s->logicalDotsPerInchY()));
        }
    }
    return std::make_unique<InfoDrawContext>(dx, dy);
}

// Paints nothing, but keeps the position as a drawing context would.
void InfoDrawContext::LineTo(int x, int y) { state.position = DrawPoint{x, y}; }

void InfoDrawContext::PolylineTo(const DrawPoint* points, int count)
{
    if (count > 0)
        state.position = points[count - 1];
}

TextMetrics InfoDrawContext::GetTextMetrics() { return measure.Metrics(state.font); }

DrawSize InfoDrawContext::GetTextExtent(const std::string& text) { return measure.Extent(state.font, text); }
