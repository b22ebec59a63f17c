// The preferences record: read from the user's settings once at start-up, written at exit.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/core/fontspec.h"
#include "platform/core/placement.h"

// A stored rectangle {left, top, right, bottom}.
struct SettingsRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool operator==(const SettingsRect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

// ORDER PREFS: the fields in the order of the table of value names in appsettings.cpp.
struct AppSettings {
    // "Settings"
    bool NewDoc = true;
    bool AutoRecomp = true;
    bool ConfRecomp = true;
    bool UseRegional = false;
    bool PauseCurveFit = false;
    // "Settings\DefaultFont": face, height in twips, bold, italic, pitch and family, character set
    FontSpec DefaultFont = DefaultFontSpec();
    // "Settings\Margins", hundredths of a millimetre
    SettingsRect Margins{2540, 2540, 2540, 2540};
    // "Settings\GraphWindows": new graph windows
    bool TableView = false;
    bool DataButtons = true;
    bool Legend = false;
    bool Parameters = false;
    bool ColoredLines = true;
    bool DashedLines = false;
    bool DataPoints = false;
    bool Gridlines = true;
    bool ImportedDataCircles = false;
    // "Settings\Diagram": the flowchart
    int OwnerDistance = 10;
    int GridSpacing = 30;
    int ArcStyle = 1;
    bool GridOn = false;
    bool DragOutline = true;
    bool DragAlert = true;
    bool SmallIcons = true;
    // "Settings\EquationHelp"
    SettingsRect EquationHelp;
    // "Settings\MainFrame": normal rectangle and "Maximized"
    WindowPlacement MainFrame;

    static FontSpec DefaultFontSpec();   // Arial, 200 twips, pitch and family 34, set 0

    // Every field from the user settings; missing or unreadable values give the defaults.
    void Load();
    // Every field, flags as 0 or 1; false when a value could not be written.
    bool Save() const;

    // One line per field, "SECTION\NAME = VALUE", in the table's order (flags 0/1, the face as
    // it stands).
    std::vector<std::string> Describe() const;
};

// The printer choice in "Settings\Printer": "DevNames" and "DevMode" bytes values. A value of
// another type, or a missing one, gives none.
struct PrinterBlocks {
    std::optional<std::string> devNames;
    std::optional<std::string> devMode;
};
PrinterBlocks LoadPrinterBlocks();
// Writes the blocks that are set and deletes the values of those that are not.
bool SavePrinterBlocks(const PrinterBlocks& blocks);

// Our serialisation of a printer choice into those blocks.
struct PrinterChoice {
    std::string printerName;   // empty for the system's default printer
    int pageSizeId = -1;       // a page size id of the drawing library, -1 for the printer's default
    int orientation = 0;       // 0 portrait, 1 landscape
    int copies = 1;
    int colorMode = 1;         // 0 grey scale, 1 colour
    int duplex = 0;
    int resolution = 0;        // dots per inch, 0 for the printer's default
};
PrinterBlocks EncodePrinterChoice(const PrinterChoice& choice);
// False when the blocks are missing or do not hold our serialisation (the choice unchanged).
bool DecodePrinterChoice(const PrinterBlocks& blocks, PrinterChoice& choice);
