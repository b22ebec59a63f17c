// Measuring and drawing a reaction object's box.
#include "quorlin/reactiondraw.h"

#include <algorithm>
#include <exception>

#include "app/core/fontspec.h"
#include "platform/com/comreaction.h"
#include "platform/core/muldiv.h"
#include "platform/core/text.h"

namespace {

constexpr int kFixedPitch = 1;
constexpr int kFamilyModern = 0x30;
constexpr int kAnsiCharSet = 0;
constexpr size_t kMaxFace = 31;

// Courier at 10 points unless the host gives its font.
DrawFont ReactionFont(QuorlinCallback* callback, int dpiY)
{
    DrawFont f;
    f.face = "Courier";
    // In twentieths of a point, the unit a host's FontSpec height is taken in as well: 200 is 10
    // points.
    int height = 200;
    f.weight = 400;
    f.charSet = kAnsiCharSet;
    f.pitchAndFamily = kFixedPitch | kFamilyModern;
    if (const FontSpec* spec = callback ? callback->GetFont() : nullptr) {
        height = spec->height;
        f.weight = spec->bold ? 700 : 400;
        f.italic = spec->italic;
        f.charSet = spec->charSet;
        f.pitchAndFamily = spec->pitchAndFamily;
        f.face = spec->face.substr(0, kMaxFace);
    }
    // There are 1440 twips to the inch, so 200 at 96 dpi gives 200 * 96 / 1440, a height of -13
    // pixels.
    f.height = -MulDiv(height, dpiY, 1440);
    return f;
}

// A reaction may lack a side; it then shows as empty text around the arrow.
std::string SideText(const RCPtr<quorlin::enode>& side) { return side ? side->text() : std::string(); }

// The equations under the header, each line ending in a line feed; an engine or generator
// failure becomes its message.
std::string BodyText(const quorlin::rxn& r, QuorlinCallback* callback)
{
    // Text gathered before an exception is lost with the local string: the message alone becomes
    // the body.
    try {
        if (!callback)
            return r.getKfEqn() + "\n" + r.getKrEqn() + "\n";
        const int* word = callback->GetDisplayFlags();
        // A callback without a flags word selects nothing, which leaves just the header, unlike a
        // missing callback, which gives Kf and Kr.
        const int flags = word ? *word : 0;
        quorlin::generator* g = callback->GetGenerator();
        std::string body;
        // The bits add up in a fixed order: 1 rate, 2 Kf and Kr, 4 initial equations, 8
        // differential equations. Flags of 5 give the rate and then the initial equations; bits 4
        // and 8 are passed over without a generator.
        if (flags & 1)
            body += r.getRateEqn() + "\n";
        if (flags & 2)
            body += r.getKfEqn() + "\n" + r.getKrEqn() + "\n";
        if ((flags & 4) && g)
            body += g->getInitEqns(r.number, nullptr);
        if ((flags & 8) && g)
            body += g->getDiffEqns(r.number, nullptr);
        return body;
    } catch (const std::exception& e) {
        return e.what();
    }
}

// The engine's one-byte text for the drawing interface.
std::string Shown(const std::string& text) { return FromWindows1252(text).toStdString(); }

}  // namespace

std::string ReactionHeader(const quorlin::rxn& r)
{
    return std::to_string(r.number) + ": " + SideText(r.left) + " <--> " + SideText(r.right);
}

void DrawReaction(const quorlin::rxn& r, QuorlinCallback* callback, DrawContext& dc, SIZEL* extent,
                  const RECTL* bounds)
{
    const int px = dc.DpiX(), py = dc.DpiY();
    // Half an inch, rounded: 48 pixels at 96 dpi. The margins below are a forty-eighth of an inch,
    // 2 pixels at 96 dpi.
    const int indent = (px + 1) / 2;
    const int mx = (px + 24) / 48;
    const int my = (py + 24) / 48;

    DrawRect text;
    if (bounds) {
        text = DrawRect{bounds->left + mx, bounds->top + my, bounds->right - mx, bounds->bottom - my};
        dc.FillRect(text, dc.NearestColour(MakeColour(208, 208, 208)));
    }
    int top = text.top;
    int width = 0, height = 0;

    const DrawFont previous = dc.State().font;
    const DrawFont font = ReactionFont(callback, py);

    DrawFont bold = font;
    // The header stays heavier than the equations even if the host's font is bold: 400 becomes
    // 700, and 700 becomes 1000.
    bold.weight += 300;
    dc.SetFont(bold);
    const std::string header = Shown(ReactionHeader(r));
    const DrawSize h = dc.GetTextExtent(header);
    width = h.cx;
    height = h.cy;
    if (bounds) {
        dc.TextOut(text.left, top, header, &text);
        top += h.cy;
    }

    dc.SetFont(font);
    const std::string body = Shown(BodyText(r, callback));
    // A closing line feed adds no empty line: for "a\nb\n" from goes 0, 2, 4 and stops at the
    // size. An error message without a line feed is taken as one line up to its end.
    for (size_t from = 0; from < body.size();) {
        size_t end = body.find('\n', from);
        if (end == std::string::npos)
            end = body.size();
        const std::string line = body.substr(from, end - from);
        from = end + 1;
        const DrawSize l = dc.GetTextExtent(line);
        // The indent counts towards the width of equation lines but not of the header, matching
        // where each is painted.
        width = std::max(width, l.cx + indent);
        height += l.cy;
        if (bounds) {
            dc.TextOut(text.left + indent, top, line, &text);
            top += l.cy;
        }
    }
    dc.SetFont(previous);

    if (extent) {
        // HIMETRIC has 2540 units to the inch: at 96 dpi a text 92 pixels wide plus two margins of
        // 2 makes 96 pixels, hence 2540.
        extent->cx = MulDiv(width + 2 * mx, 2540, px);
        extent->cy = MulDiv(height + 2 * my, 2540, py);
    }
}
