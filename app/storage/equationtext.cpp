// Equation text of a storage (reactions expanded) and the line-end and Mac symbol translation.
#include <memory>
#include <stdexcept>

#include "app/core/applocale.h"
#include "app/storage/offsetmap.h"
#include "app/storage/twstorage.h"

// Expands stored text for reading and normalises its characters, keeping positions traceable both
// times. makeEquationText() leaves the stored text alone and replaces the one character that each
// Quorlin object occupies by its generated text; its optional map leads from the expanded text
// back to the stored one. translateText() changes the stored text itself, then takes objects and
// style runs through its own map to the new positions.
std::string TWStorage::makeEquationText(OffsetMap* map) const
{
    std::unique_ptr<quorlin::generator> g(quorlin::generator::create());
    fillGenerator(*g);
    const char point = AppLocale().decimal_point;
    std::string out;
    size_t from = 0;
    for (const auto& o : objects) {
        const Quorlin* q = dynamic_cast<const Quorlin*>(o.second.get());
        if (!q)
            continue;
        const size_t at = static_cast<size_t>(o.first);
        out.append(text, from, at - from);
        const int e = static_cast<int>(out.size());
        std::string generated = g->generate(q->number);
        // The generated numbers are the only dots; the same length keeps the map.
        if (point != '.')
            for (char& c : generated)
                if (c == '.')
                    c = point;
        out += generated;
        if (map) {
            // Cuts the generated text out of the map, then counts one position for the object's
            // character: after 5 generated characters at e, e + 5 maps to one past that character.
            map->insert(e, -static_cast<int>(generated.size()));
            map->insert(e, 1);
        }
        from = at + 1;
    }
    if (from < text.size())
        out.append(text, from, std::string::npos);
    return out;
}

namespace {

// The replacement of a character that the translation looks for, or null when it keeps it.
const char* Replacement(unsigned char c, bool mac)
{
    switch (c) {
    case '\r':
    case '\n':
        return "\r\n";
    }
    if (!mac)
        return nullptr;
    switch (c) {
    case 0xAD: return "<>";
    case 0xB2: return "<=";
    case 0xB3: return ">=";
    case 0xC9: return "..";
    case 0xD2:
    case 0xD3: return "\"";
    case 0xD4:
    case 0xD5: return "'";
    }
    return nullptr;
}

}

void TWStorage::translateText(bool fromMac)
{
    OffsetMap map;
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const char* r = Replacement(c, fromMac);
        if (!r) {
            out += static_cast<char>(c);
            continue;
        }
        const int at = static_cast<int>(i);
        // The \r has already written the whole pair, so this \n is dropped and its -1 cancels the
        // +1 noted there.
        if (c == '\n' && i > 0 && text[i - 1] == '\r') {
            map.insert(at, -1);
            continue;
        }
        out += r;
        if (r[1])
            map.insert(at + 1, 1);
    }
    text.swap(out);

    ObjectMap moved;
    int last = -1;
    for (const auto& o : objects) {
        const int p = map.map(o.first, false);
        // Keys must keep rising, or two objects would share one position.
        if (p <= last)
            throw std::runtime_error("OffsetMap error");
        last = p;
        moved.emplace_hint(moved.end(), p, o.second);
    }
    objects.swap(moved);

    int oldEnd = 0, newEnd = 0;
    for (StyleRun& run : runs) {
        oldEnd += run.length;
        // Maps the running end, not the length, so runs stay adjacent: a first run of 4 that ends
        // in a lone \n becomes 5.
        const int end = map.map(oldEnd, true);
        run.length = end - newEnd;
        newEnd = end;
    }
}
