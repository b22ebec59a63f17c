// The font record of documents and preferences: face, height in twips, style and colour.
#pragma once

#include <cstdint>
#include <string>

class QFont;
class QTextCharFormat;

// Character-format properties that carry the bytes the face alone does not.
enum : int {
    kPitchAndFamilyProperty = 0x100000 + 1,   // QTextFormat::UserProperty + 1
    kCharSetProperty = 0x100000 + 2,
};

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

    // From a character format: a property the format lacks gives the empty face, height 0,
    // a clear flag, colour 0, set 0; an automatic colour (a foreground with no brush) gives
    // the window-text colour.
    static FontSpec FromCharFormat(const QTextCharFormat& f);
    // Every property set: face (cut to 31 characters), size, bold, italic, underline, no
    // strike-out, colour, normal vertical alignment, pitch and family, character set.
    QTextCharFormat ToCharFormat() const;
    // A point font of height / 2 tenths of a point (whole-number division), weight 700 or 400,
    // the style hint and pitch of the pitch-and-family byte; the default size for height 0.
    QFont ToFont() const;
    // Every field exactly, the face with its case.
    bool operator==(const FontSpec& o) const
    {
        return face == o.face && height == o.height && bold == o.bold && italic == o.italic &&
               underline == o.underline && colour == o.colour &&
               pitchAndFamily == o.pitchAndFamily && charSet == o.charSet;
    }
    bool operator!=(const FontSpec& o) const { return !(*this == o); }
};
