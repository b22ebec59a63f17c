// Small shared pieces of the user interface: the program's version strings, rich-text
// resources, the font sample of the font choosers.
#pragma once

#include <string>

class QPainter;
class QRect;
struct FontSpec;

// The program's version strings ("CompanyName", "FileDescription", "FileVersion",
// "InternalName", "LegalCopyright", "OriginalFilename", "ProductName", "ProductVersion").
class VerInfo {
public:
    VerInfo();
    // Empty for a key the table does not hold.
    std::string GetString(const std::string& key) const;
};

// The bytes of the rich-text resource with that id (the Qt resource ":/richtext/ID"), or an
// empty string when there is none.
std::string LoadRichTextResource(int id);

// "FACE N" with the height in whole points, then " Bold" and " Italic" as they apply, in the
// font, centred in rect, on white.
std::string FontSampleText(const FontSpec& f);
void DrawFontSample(QPainter& p, const QRect& rect, const FontSpec& f);
