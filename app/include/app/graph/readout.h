// The readout of a graph page: a cross-hair over the data and the data values under it, and
// picking initial conditions in a plane of two model parameters.
#pragma once

#include <string>

#include "platform/draw/draw.h"

class COutputView;
class RunDocument;
class VarID;
class symbol;

class Readout {
public:
    explicit Readout(COutputView& page);

    // The pointer at p (page client coordinates): marker and values follow.
    void Track(DrawPoint p);
    // On while readout or initial-conditions mode is on.
    void Show(bool on);
    // The layout changed: transforms, texts and the marker are found anew.
    void Reset();
    // The marker over the page's picture, in NOT-XOR mode: drawing it twice restores the pixels.
    void DrawMarker(DrawContext* dc);
    // The values in the window's text area (already filled with its background, clipped).
    void PaintText(DrawContext* dc);
    // Whether picking is possible on the current axes; with apply the two parameters are set.
    bool PickInitialConditions(bool apply, RunDocument* doc);

    bool MarkerShown() const { return shown; }
    DrawPoint MarkerPos() const { return pos; }

    enum Entry { X, Period, Left, Right, Entries };
    struct Text {
        std::string name, value;
        int namePos = 0, valuePos = 0, valueWidth = 0;
    };
    const Text& TextAt(int i) { return texts[i]; }
    // The value texts as they would show now.
    void UpdateValueTexts();
    // Pixel to value on an axis (0 x, 1 left, 2 right); false when the axis cannot be read.
    bool ValueAt(int axis, int pixel, double& value);
    int TextHeight() const { return textHeight; }

private:
    struct Block {
        const VarID* var = nullptr;
        double scale = 0, offset = 0;
        bool valid = false, log = false;
    };
    void Transforms();
    bool MarkerFromValues(DrawPoint& p);
    void Layout(DrawContext* dc);
    double ToValue(const Block& b, double pixel) const;
    int ToPixel(const Block& b, double value) const;
    symbol* BlockSymbol(const Block& b) const;

    COutputView& page;
    bool shown = false;
    DrawPoint pos;
    bool transformsValid = false;
    int yAxis = 0;   // 0 none, 1 left, 2 right
    Block blocks[3];
    bool textsValid = false;
    int textHeight = 0;
    Text texts[Entries];
};

// The text area's font: 8-point "MS Sans Serif".
DrawFont GraphTextFont(int dpiY);
