// Small shared pieces of the user interface: rounding arithmetic, rectangle scaling, the
// program's version strings, rich-text resources, the clipboard text buffer, font samples.
#pragma once

#include <QByteArray>
#include <ostream>
#include <streambuf>
#include <string>

#include "platform/core/muldiv.h"

class QPainter;
class QRect;
struct FontSpec;

// Each coordinate becomes MulDiv(coordinate, mul, div).
void ScaleRect(QRect& r, int mul, int div);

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

// A stream buffer that writes into a growing block for the clipboard: 4096 bytes first, then
// twice the bytes written. The caller writes the terminating zero itself.
class hstreambuf : public std::basic_streambuf<char> {
public:
    hstreambuf();
    ~hstreambuf() override;
    // The block (the bytes written), which the buffer forgets.
    QByteArray detach();

protected:
    int_type overflow(int_type c) override;

private:
    QByteArray block;
};

// The output stream that owns one.
class my_ohstream : public std::ostream {
public:
    my_ohstream() : std::ostream(&buf) {}
    hstreambuf* rdbuf() { return &buf; }

private:
    hstreambuf buf;
};

// "FACE N" with the height in whole points, then " Bold" and " Italic" as they apply, in the
// font, centred in rect, on white.
std::string FontSampleText(const FontSpec& f);
void DrawFontSample(QPainter& p, const QRect& rect, const FontSpec& f);
