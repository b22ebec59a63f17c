// The drawing engine of a graph page: value ranges, axis scales, layout, axes and curves.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/core/fontspec.h"
#include "app/data/valuerange.h"
#include "engine/xydataset.h"
#include "platform/draw/draw.h"

// Fewer than 1 division handed to PlotAxis::SetScale means: nice divisions for these bounds.
struct AxisScale {
    int divisions = 0;
    double min = 0;
    double max = 0;
};

class PlotAxis {
public:
    ValueRange range;
    AxisScale scale;
    bool automatic = true;
    bool computed = false;
    bool logarithmic = false;
    std::string title;

    // The scale in force; an automatic axis works it out once for its range.
    AxisScale GetScale();
    void SetScale(const AxisScale& s);
    void NiceScale(double min, double max);
    // Tick i of 0..divisions, 4 significant digits.
    std::string TickLabel(int i);
    // With the font selected in dc.
    int MaxLabelWidth(DrawContext* dc);
};

// ORDER PlotStyle: the bits of a page's style.
enum PlotStyle {
    PS_Grid = 1,
    PS_Printing = 2,
    PS_Colours = 4,
    PS_Dashes = 8,
    PS_Lines = 16,
    PS_Points = 32,
};

class Plot {
public:
    struct Sweep {
        int end = 0;           // exclusive row index
        double startX = 0;
    };
    using SweepList = std::vector<Sweep>;

    // One drawn curve. Move-only: the sweep list goes with the record.
    struct Curve {
        RCPtr<XYDataset> data;
        XYRange ranges;
        bool rightAxis = false;
        Colour colour = 0;
        int dash = 0;
        bool circles = false;
        std::string name;
        int group = 0;
        std::unique_ptr<SweepList> sweeps;

        Curve() = default;
        Curve(Curve&&) = default;
        Curve& operator=(Curve&&) = default;
        // An oscilloscope curve: the template's record cut into sweeps where trigger (with
        // the same rows) turns nonzero after being zero; the x range is that of x - sweep start.
        Curve(const Curve& templ, const XYDataset& trigger);
    };

    class Legend;

    // ORDER Colours: the curve colour table.
    static const Colour Colours[7];
    // The dash patterns (dash, gap) in pixels, by dash index modulo 7; 0 is solid.
    static const int Dashes[7][2];

    Plot();

    PlotAxis& Axis(int i) { return axes[i]; }
    const PlotAxis& Axis(int i) const { return axes[i]; }
    const std::vector<Curve>& Curves() const { return curves; }
    int style = PS_Grid | PS_Colours | PS_Lines;
    FontSpec titleFont;

    void AddCurve(Curve curve);
    void TruncateCurves(int n);
    void ClearCurves();
    bool FitAxes(int group);

    void Layout(DrawContext* dc, const DrawRect& rect);
    void Draw(DrawContext* dc);
    void DrawAxes(DrawContext* dc);
    void DrawCurves(DrawContext* dc, int first);
    DrawPen MakePen(Colour colour, int dash) const;

    // The layout of the last Plot::Layout.
    const DrawRect& OuterRect() const { return outer; }
    const DrawRect& InnerRect() const { return inner; }
    const DrawRect& DataRect() const { return data; }
    int LineWidth() const { return lineWidth; }
    int TickLength() const { return tickLength; }
    int LabelGap() const { return labelGap; }
    const DrawFont& LabelFont() const { return labelFont; }
    const DrawFont& TitleFont() const { return titleDrawFont; }
    const DrawFont& VerticalFont() const { return verticalFont; }

private:
    void MergeRanges(const Curve& c);

    PlotAxis axes[3];
    std::vector<Curve> curves;
    int lineWidth = 1;
    int tickLength = 5;
    int labelGap = 2;
    DrawRect outer, inner, data;
    DrawFont labelFont, titleDrawFont, verticalFont;
};

// The colour table of graph bitmaps: the curve colours, the two box backgrounds, grey 192
// and grey 128, black for the rest.
std::array<Colour, 256> GraphColourTable();
