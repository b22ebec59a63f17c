// Floating plot boxes: the legend and the parameters box over a graph page, their placement,
// scrolling, dragging and drawing into other device contexts.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/graph/plot.h"
#include "platform/draw/draw.h"

class PlotObj;

// Frame sizes of the box windows, in screen pixels.
struct PlotObjMetrics {
    int cxFrame = 4;
    int cyFrame = 4;
    int cxBorder = 1;
    int cyBorder = 1;
    int cyHScroll = 16;
    int cxVScroll = 16;
};

struct PlotObjScrollBar {
    int min = 0;
    int max = 0;               // content size - 1
    int page = 0;
    int pos = 0;
};

// Where the box's window goes and how its scroll bars are set.
struct PlotObjPlacement {
    DrawRect window;           // parent client coordinates
    DrawSize visible;          // client area without frame, border and scroll bars
    bool hScroll = false;
    bool vScroll = false;
    PlotObjScrollBar h;
    PlotObjScrollBar v;
};

// One box's child window, made by the page: shows a placement and repaints.
class PlotObjWindow {
public:
    virtual ~PlotObjWindow();
    // The window's own device context for measuring (the screen).
    virtual DrawContext* MeasureContext() = 0;
    virtual PlotObjMetrics Metrics() = 0;
    // Moves the window on top, sets the scroll bars and shows it.
    virtual void Apply(const PlotObjPlacement& placement) = 0;
    virtual void Repaint() = 0;
};

// The page under the boxes.
class PlotObjParent {
public:
    virtual ~PlotObjParent();
    virtual DrawSize ClientSize() = 0;
    virtual std::unique_ptr<PlotObjWindow> CreateBoxWindow(PlotObj& box) = 0;
    // After the user has dragged a box.
    virtual void BoxMoved(PlotObj& box) = 0;
};

enum class PlotObjScroll { LineBack, LineForward, PageBack, PageForward, Track };

// A bordered box that lists rows of text over its page.
class PlotObj {
public:
    PlotObj(PlotObjParent* parent, Colour background);
    virtual ~PlotObj();

    // With the box's font selected in dc: the content size without frames, and the row height.
    virtual DrawSize Measure(DrawContext* dc, int& rowHeight) = 0;
    // Row i with its left at x and its top at y.
    virtual void DrawItem(DrawContext* dc, int i, int x, int y) = 0;
    virtual int RowCount() const = 0;

    // Creates (and places) or destroys the window; nothing when the state does not change.
    void Show(bool show);
    bool IsShown() const { return shown; }
    void Refresh(bool remeasure);
    // Measures when needed and works out the window's placement in the parent.
    PlotObjPlacement Place(DrawContext* measureDc, DrawSize parentClient, const PlotObjMetrics& m);

    // Window handlers: painting of the client area (visible size, update rectangle, scroll
    // positions), scrolling, and the end of a drag (the window's rectangle in the parent).
    void Paint(DrawContext* dc, const DrawRect& update, int hPos, int vPos, const PlotObjMetrics& m);
    int Scroll(bool vertical, PlotObjScroll action, int pos, int track, int clientSize);
    void Dragged(const DrawRect& window, DrawSize parentClient);

    // Printing and copying: the box at its fractions of area, frames scaled to dc. screenDpi
    // is the screen's horizontal and vertical dpi; screen measures again afterwards (none: a
    // 96-dpi information context).
    void DrawOnto(DrawContext* dc, const DrawRect& area, DrawContext* screen = nullptr,
                  const PlotObjMetrics& m = PlotObjMetrics());

    // 8-point "MS Sans Serif" for a device.
    static DrawFont BoxFont(int dpiY);

    Colour background;
    float centreX = 0.5f;
    float centreY = 0.5f;
    float scrollX = 0;
    float scrollY = 0;
    bool measured = false;
    DrawSize content;          // including twice the frame size
    int rowHeight = 0;

protected:
    PlotObjParent* parent;

private:
    void MeasureOn(DrawContext* dc, const PlotObjMetrics& m);
    void RowsInto(DrawContext* dc, int x, int top, int visibleTop, int visibleBottom);

    bool shown = false;
    std::unique_ptr<PlotObjWindow> window;
};

// The legend: a line sample and the name of every curve of a plot.
class Plot::Legend : public PlotObj {
public:
    Legend(PlotObjParent* parent, Plot* plot);
    DrawSize Measure(DrawContext* dc, int& rowHeight) override;
    void DrawItem(DrawContext* dc, int i, int x, int y) override;
    int RowCount() const override;

private:
    Plot* plot;
    int sample = 48;
    int gap = 4;
    int halfRow = 0;
};

// The parameters box: each parameter's lowest and highest value over the runs shown.
class PlotParams : public PlotObj {
public:
    struct Entry {
        std::string name;
        double lowest;
        double highest;
    };

    explicit PlotParams(PlotObjParent* parent);
    // haveRuns false: the window holds no runs. The entries in the document's parameter
    // order; those with lowest > highest are left out.
    void SetParameters(bool haveRuns, const std::vector<Entry>& entries);
    // " = 0.1...0.5" and the like.
    static std::string ValueText(const Entry& e);

    DrawSize Measure(DrawContext* dc, int& rowHeight) override;
    void DrawItem(DrawContext* dc, int i, int x, int y) override;
    int RowCount() const override;

private:
    bool haveRuns = false;
    std::vector<Entry> entries;
    int widestName = 0;
};
