// The font record of documents and preferences: face, height in twips, style and colour.
#pragma once

#include <cstdint>
#include <string>

// ORDER FontSpec: the font record of the tag stream stores these fields in this order.
struct FontSpec {
    std::string face;
    int height = 0;            // twips (1/20 point)
    bool bold = false;
    bool italic = false;
    bool underline = false;
    uint32_t colour = 0;       // 0x00BBGGRR
    int pitchAndFamily = 0;    // the pitch-and-family byte
    int charSet = 0;           // the character-set byte; 77 marks text from the Mac

    // -1, 0 or 1: face without regard to case, height, bold, italic, underline (set sorts
    // after clear), colour unsigned, character set, pitch and family.
    static int Compare(const FontSpec& a, const FontSpec& b);
    // Every field exactly, the face with its case.
    bool operator==(const FontSpec& o) const
    {
        return face == o.face && height == o.height && bold == o.bold && italic == o.italic &&
               underline == o.underline && colour == o.colour &&
               pitchAndFamily == o.pitchAndFamily && charSet == o.charSet;
    }
    bool operator!=(const FontSpec& o) const { return !(*this == o); }
};
