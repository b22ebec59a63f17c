// The preferences record and the printer choice in the user's settings.
#include "app/core/appsettings.h"

#include <climits>
#include <sstream>

#include "platform/core/settings.h"

namespace {

// Says how a row's value is stored: Flag and Int as one integer, Face as one string, Rect and
// Placement as four integers named by rectNames. LoadRow, SaveRow and Describe each switch on it,
// so a new kind needs a case in all three.
enum Kind { Flag, Int, Face, Rect, Placement };

// ORDER PREFS: one row per stored field (a rectangle is one row of four values), in the order
// of AppSettings' fields.
struct Row {
    const char* section;
    // Empty for the Rect and Placement rows, whose value names come from rectNames.
    const char* name;
    Kind kind;
    // At most one of the three member pointers is set. Where a Flag or Int row has none, FlagOf or
    // IntOf picks the field by the row's name; Face and Placement rows go straight to
    // DefaultFont.face and MainFrame.
    bool AppSettings::*flag;
    int AppSettings::*number;
    // Used without a null test, so a Rect row must set it.
    SettingsRect AppSettings::*rect;
};

// Font fields live in the FontSpec; they get rows of their own below.
const Row rows[] = {
    {"Settings", "NewDoc", Flag, &AppSettings::NewDoc, nullptr, nullptr},
    {"Settings", "AutoRecomp", Flag, &AppSettings::AutoRecomp, nullptr, nullptr},
    {"Settings", "ConfRecomp", Flag, &AppSettings::ConfRecomp, nullptr, nullptr},
    {"Settings", "UseRegional", Flag, &AppSettings::UseRegional, nullptr, nullptr},
    {"Settings", "PauseCurveFit", Flag, &AppSettings::PauseCurveFit, nullptr, nullptr},
    {"Settings\\DefaultFont", "Name", Face, nullptr, nullptr, nullptr},
    {"Settings\\DefaultFont", "Size", Int, nullptr, nullptr, nullptr},
    {"Settings\\DefaultFont", "Bold", Flag, nullptr, nullptr, nullptr},
    {"Settings\\DefaultFont", "Italic", Flag, nullptr, nullptr, nullptr},
    {"Settings\\DefaultFont", "Pitch&Family", Int, nullptr, nullptr, nullptr},
    {"Settings\\DefaultFont", "CharacterSet", Int, nullptr, nullptr, nullptr},
    {"Settings\\Margins", "", Rect, nullptr, nullptr, &AppSettings::Margins},
    {"Settings\\GraphWindows", "TableView", Flag, &AppSettings::TableView, nullptr, nullptr},
    {"Settings\\GraphWindows", "DataButtons", Flag, &AppSettings::DataButtons, nullptr, nullptr},
    {"Settings\\GraphWindows", "Legend", Flag, &AppSettings::Legend, nullptr, nullptr},
    {"Settings\\GraphWindows", "Parameters", Flag, &AppSettings::Parameters, nullptr, nullptr},
    {"Settings\\GraphWindows", "ColoredLines", Flag, &AppSettings::ColoredLines, nullptr, nullptr},
    {"Settings\\GraphWindows", "DashedLines", Flag, &AppSettings::DashedLines, nullptr, nullptr},
    {"Settings\\GraphWindows", "DataPoints", Flag, &AppSettings::DataPoints, nullptr, nullptr},
    {"Settings\\GraphWindows", "Gridlines", Flag, &AppSettings::Gridlines, nullptr, nullptr},
    {"Settings\\GraphWindows", "ImportedDataCircles", Flag, &AppSettings::ImportedDataCircles, nullptr, nullptr},
    {"Settings\\Diagram", "OwnerDistance", Int, nullptr, &AppSettings::OwnerDistance, nullptr},
    {"Settings\\Diagram", "GridSpacing", Int, nullptr, &AppSettings::GridSpacing, nullptr},
    {"Settings\\Diagram", "ArcStyle", Int, nullptr, &AppSettings::ArcStyle, nullptr},
    {"Settings\\Diagram", "GridOn", Flag, &AppSettings::GridOn, nullptr, nullptr},
    {"Settings\\Diagram", "DragOutline", Flag, &AppSettings::DragOutline, nullptr, nullptr},
    {"Settings\\Diagram", "DragAlert", Flag, &AppSettings::DragAlert, nullptr, nullptr},
    {"Settings\\Diagram", "SmallIcons", Flag, &AppSettings::SmallIcons, nullptr, nullptr},
    {"Settings\\EquationHelp", "", Rect, nullptr, nullptr, &AppSettings::EquationHelp},
    {"Settings\\MainFrame", "", Placement, nullptr, nullptr, nullptr},
    {"Settings\\MainFrame", "Maximized", Flag, nullptr, nullptr, nullptr},
};

// ORDER SAVE: the sections in the order Save writes them.
const char* const saveOrder[] = {
    "Settings\\DefaultFont", "Settings\\Margins", "Settings", "Settings\\GraphWindows",
    "Settings\\Diagram", "Settings\\EquationHelp", "Settings\\MainFrame",
};

// The order must match v[0] to v[3] in LoadRow, SaveRow and Describe, or stored edges would change
// places.
const char* const rectNames[] = {"Left", "Top", "Right", "Bottom"};

// The fields that are not plain members of the record.
bool* FlagOf(AppSettings& s, const Row& r)
{
    if (r.flag)
        return &(s.*r.flag);
    const std::string name = r.name;
    if (name == "Bold")
        return &s.DefaultFont.bold;
    if (name == "Italic")
        return &s.DefaultFont.italic;
    // Reached by a Flag row that has no member pointer and is neither Bold nor Italic, which in
    // the table is Maximized alone. Another such row needs its own test above, or it would read
    // and write the maximized flag.
    return &s.MainFrame.maximized;
}

int* IntOf(AppSettings& s, const Row& r)
{
    if (r.number)
        return &(s.*r.number);
    const std::string name = r.name;
    if (name == "Size")
        return &s.DefaultFont.height;
    if (name == "Pitch&Family")
        return &s.DefaultFont.pitchAndFamily;
    // The fallback for CharacterSet; a new Int row without a member pointer would land here too.
    return &s.DefaultFont.charSet;
}

// All four values, or the default as a whole when one is missing or unreadable.
bool ReadRect(const char* section, int out[4])
{
    for (int i = 0; i < 4; ++i) {
        // INT_MIN marks a missing value, so a stored INT_MIN counts as missing as well. On false,
        // out may be partly filled and must not be used.
        out[i] = GetProfileInt(section, rectNames[i], INT_MIN);
        if (out[i] == INT_MIN)
            return false;
    }
    return true;
}

// Reads one row into s. The value s already holds is passed as the fallback, which is how the
// defaults set up by Load survive for values that are not stored.
void LoadRow(AppSettings& s, const Row& r)
{
    switch (r.kind) {
    case Flag: {
        // Any nonzero number counts as true: a stored 2 loads as true and is later saved as 1.
        bool* f = FlagOf(s, r);
        *f = GetProfileInt(r.section, r.name, *f ? 1 : 0) != 0;
        break;
    }
    case Int: {
        int* n = IntOf(s, r);
        *n = GetProfileInt(r.section, r.name, *n);
        break;
    }
    case Face:
        s.DefaultFont.face = GetProfileString(r.section, r.name, s.DefaultFont.face);
        break;
    case Rect: {
        int v[4];
        if (ReadRect(r.section, v))
            s.*r.rect = SettingsRect{v[0], v[1], v[2], v[3]};
        break;
    }
    case Placement: {
        int v[4];
        // The four edges change together or not at all. The maximized flag has its own row and
        // loads even if this fails.
        if (ReadRect(r.section, v)) {
            s.MainFrame.left = v[0];
            s.MainFrame.top = v[1];
            s.MainFrame.right = v[2];
            s.MainFrame.bottom = v[3];
        }
        break;
    }
    }
}

// Takes s as non-const only because FlagOf and IntOf return writable pointers; nothing in it is
// changed. Returns false if a write failed.
bool SaveRow(AppSettings& s, const Row& r)
{
    switch (r.kind) {
    case Flag: return WriteProfileInt(r.section, r.name, *FlagOf(s, r) ? 1 : 0);
    case Int: return WriteProfileInt(r.section, r.name, *IntOf(s, r));
    case Face: return WriteProfileString(r.section, r.name, s.DefaultFont.face);
    case Rect:
    case Placement: {
        int v[4];
        if (r.kind == Rect) {
            const SettingsRect& rc = s.*r.rect;
            v[0] = rc.left, v[1] = rc.top, v[2] = rc.right, v[3] = rc.bottom;
        } else {
            v[0] = s.MainFrame.left, v[1] = s.MainFrame.top, v[2] = s.MainFrame.right, v[3] = s.MainFrame.bottom;
        }
        // The write stands before "&& ok" so that it is still tried after an earlier failure. The
        // other way round, a failure at Left would skip Top, Right and Bottom.
        bool ok = true;
        for (int i = 0; i < 4; ++i)
            ok = WriteProfileInt(r.section, rectNames[i], v[i]) && ok;
        return ok;
    }
    }
    return false;
}

}

FontSpec AppSettings::DefaultFontSpec()
{
    FontSpec f;
    f.face = "Arial";
    // In twentieths of a point, as the FontSpec conversions use it: 200 / 20 is 10 points.
    f.height = 200;
    f.pitchAndFamily = 34;
    f.charSet = 0;
    return f;
}

// Fills a fresh record and assigns it at the end, so an exception on the way leaves this object as
// it was, and a field that no row covers goes back to its default.
void AppSettings::Load()
{
    AppSettings s;   // the defaults
    for (const Row& r : rows)
        LoadRow(s, r);
    *this = s;
}

bool AppSettings::Save() const
{
    // Save is const, but SaveRow needs a record it could write to, so it works on a copy.
    AppSettings s = *this;
    bool ok = true;
    // Sections are compared as whole strings, so "Settings" does not take in "Settings\Margins". A
    // row whose section is missing from saveOrder would be loaded but not saved.
    for (const char* section : saveOrder)
        for (const Row& r : rows)
            if (std::string(r.section) == section)
                ok = SaveRow(s, r) && ok;
    return ok;
}

// Gives one line per stored value in the order of rows, not of saveOrder, such as "Settings\NewDoc
// = 1". A rectangle or the window placement gives four lines.
std::vector<std::string> AppSettings::Describe() const
{
    AppSettings s = *this;
    std::vector<std::string> lines;
    for (const Row& r : rows) {
        const std::string head = std::string(r.section) + "\\";
        switch (r.kind) {
        case Flag: lines.push_back(head + r.name + " = " + (*FlagOf(s, r) ? "1" : "0")); break;
        case Int: lines.push_back(head + r.name + " = " + std::to_string(*IntOf(s, r))); break;
        case Face: lines.push_back(head + r.name + " = " + s.DefaultFont.face); break;
        case Rect:
        case Placement: {
            int v[4];
            if (r.kind == Rect) {
                const SettingsRect& rc = s.*r.rect;
                v[0] = rc.left, v[1] = rc.top, v[2] = rc.right, v[3] = rc.bottom;
            } else {
                v[0] = s.MainFrame.left, v[1] = s.MainFrame.top, v[2] = s.MainFrame.right, v[3] = s.MainFrame.bottom;
            }
            for (int i = 0; i < 4; ++i)
                lines.push_back(head + rectNames[i] + " = " + std::to_string(v[i]));
            break;
        }
        }
    }
    return lines;
}

// ---- printer ----

namespace {
const char* const kPrinterSection = "Settings\\Printer";
// These prefixes mark blocks made by EncodePrinterChoice, and DecodePrinterChoice refuses blocks
// without them. If the layout behind a prefix changes, the prefix must change too, or stored
// blocks would be misread.
const char* const kNamesMagic = "VelmoraPrinterNames1\n";
const char* const kModeMagic = "VelmoraPrinterMode1\n";
}

PrinterBlocks LoadPrinterBlocks()
{
    PrinterBlocks b;
    UserSettings().CreateKey(ProfileKey(kPrinterSection));
    b.devMode = GetProfileBinary(kPrinterSection, "DevMode");
    b.devNames = GetProfileBinary(kPrinterSection, "DevNames");
    return b;
}

bool SavePrinterBlocks(const PrinterBlocks& b)
{
    bool ok = UserSettings().CreateKey(ProfileKey(kPrinterSection));
    // Both blocks are attempted whatever failed before. An absent block deletes the stored value,
    // so an old one cannot stay behind and be paired with a new partner.
    ok = (b.devNames ? WriteProfileBinary(kPrinterSection, "DevNames", *b.devNames)
                     : DeleteProfileValue(kPrinterSection, "DevNames")) && ok;
    ok = (b.devMode ? WriteProfileBinary(kPrinterSection, "DevMode", *b.devMode)
                    : DeleteProfileValue(kPrinterSection, "DevMode")) && ok;
    return ok;
}

// The name runs to the end of its block and so may contain spaces. The mode block holds six values
// parted by spaces, in the order DecodePrinterChoice reads them.
PrinterBlocks EncodePrinterChoice(const PrinterChoice& c)
{
    PrinterBlocks b;
    b.devNames = std::string(kNamesMagic) + c.printerName;
    std::ostringstream m;
    m << kModeMagic << c.pageSizeId << ' ' << c.orientation << ' ' << c.copies << ' ' << c.colorMode << ' '
      << c.duplex << ' ' << c.resolution;
    b.devMode = m.str();
    return b;
}

bool DecodePrinterChoice(const PrinterBlocks& b, PrinterChoice& choice)
{
    if (!b.devNames || !b.devMode)
        return false;
    const std::string names = kNamesMagic, mode = kModeMagic;
    // A block shorter than its prefix compares as unequal, so it is refused here and substr below
    // stays in range.
    if (b.devNames->compare(0, names.size(), names) != 0 || b.devMode->compare(0, mode.size(), mode) != 0)
        return false;
    // Parsed into a local, so the caller's choice is untouched when the result is false.
    PrinterChoice c;
    c.printerName = b.devNames->substr(names.size());
    std::istringstream in(b.devMode->substr(mode.size()));
    in >> c.pageSizeId >> c.orientation >> c.copies >> c.colorMode >> c.duplex >> c.resolution;
    // Reading the sixth value may reach the end of the text, which sets eof but not fail, so only
    // fail() is tested. Text after the sixth value is ignored.
    if (in.fail())
        return false;
    choice = c;
    return true;
}
