// One page of a graph window without its widget: variables, modes, curves of runs and
// datasets, zoom stacks, axis labels, the table's columns, and the page's output (drawing,
// printing, capture to bitmap and metafile, table text and files).
#pragma once

#include <QByteArray>
#include <memory>
#include <string>
#include <vector>

#include "app/core/appsettings.h"
#include "app/core/fontspec.h"
#include "app/graph/graphtable.h"
#include "app/graph/plot.h"
#include "app/graph/plotobj.h"
#include "app/data/varid.h"

class GraphWindow;
class RecordDocument;
class Run;
class TagReader;
class TagWriter;
class model;
class symbol;

// The page's widget: what the logic asks of the widget it is shown in. None for a page
// without a widget (tests, vrun): then nothing is shown and boxes have no windows.
class COutputViewHost {
public:
    virtual ~COutputViewHost();
    virtual void InvalidatePlot() = 0;
    // A full repaint at once (the paint event renders and caches the picture).
    virtual void RepaintNow() = 0;
    // The curves from first on are drawn over the cached picture by the next paint.
    virtual void DrawCurvesOver(int first) = 0;
    // The table widget over the plot area; made on first show.
    virtual void ShowTable(bool show) = 0;
    // The table was refilled: scroll bars and repaint.
    virtual void TableChanged() = 0;
    virtual std::unique_ptr<PlotObjWindow> CreateBoxWindow(PlotObj& box) = 0;
    // The screen context for measuring; null takes a 96-dpi information context.
    virtual DrawContext* MeasureContext() = 0;
};

// The three menu states of one output command.
struct OutputCommandState {
    bool enabled = false;
    std::string text;
};

class COutputView : public PlotObjParent {
public:
    // A zoom-stack entry: per axis its scale (0 divisions automatic) and log flag.
    struct ScaleState {
        AxisScale scale[3];
        bool logarithmic[3] = {false, false, false};
    };
    enum Mode { NormalMode, FftMode, ScopeMode };
    // Refresh levels.
    enum { RefreshAll = 0, RefreshData = 1, RefreshScales = 2, RefreshStyle = 3 };

    // A default page of the window (its pages are made by the window).
    COutputView(GraphWindow* window, COutputViewHost* host = nullptr);
    // A copy of another page (New Page, Duplicate Window).
    COutputView(GraphWindow* window, COutputViewHost* host, const COutputView& other);
    ~COutputView() override;
    COutputView(const COutputView&) = delete;
    COutputView& operator=(const COutputView&) = delete;

    // The widget that shows the page from now on, or none: the boxes' windows and the table
    // move to it.
    void SetHost(COutputViewHost* host);
    COutputViewHost* Host() const { return host; }

    // The page's client rectangle and its plot area (client less the variable buttons).
    void SetGeometry(const DrawRect& client, const DrawRect& plotArea);
    const DrawRect& ClientRect() const { return client; }
    const DrawRect& PlotArea() const { return plotArea; }

    void Refresh(int level);
    void SetXVariable(VarID* v);   // takes ownership
    void SetYVariables(const std::vector<YVarID>& vars);
    void BuildCurves();
    void BuildRunCurves(Run* run);
    void ShowRunProgress(Run* run, bool keep);
    void EndRunProgress();
    bool RunInProgress() const { return firstProgress >= 0; }

    // Mode toggles.
    void SetFft(bool on);
    void SetScope(bool on);
    void SetNullclines(bool on);
    void SetTableMode(bool on);
    void SetLegendShown(bool on);
    void SetParamsShown(bool on);
    void SetReadout(bool on);
    void SetInitialConditions(bool on);
    void SetVarButtons(bool on) { varButtons = on; }
    void ToggleStyle(int bits);

    void SetModelFont(const FontSpec& font);
    void DatasetRemoved(int id);
    std::string GetGraphTitle() const;
    std::string DefaultAxisLabel(int axis, bool force) const;
    void SetAxisLabel(int axis, const std::string& text);
    void SetAxisLabelDefault(int axis);

    void PushScales();
    void PopScales();
    Mode CurrentMode() const { return fft ? FftMode : scope ? ScopeMode : NormalMode; }
    const std::vector<ScaleState>& Stack(Mode m) const { return stacks[m]; }
    bool CanZoomOut() const { return !stacks[CurrentMode()].empty(); }

    // A table page without rows, a graph page without curves.
    bool IsEmpty() const;

    // The table's and a writer's columns, as the table view shows them.
    // Fills the columns; returns the x name.
    std::string FillTable(TableText& table);
    TableLayout* Table() { return table.get(); }
    TableLayout& MakeTable();

    // Output.
    void OnDraw(DrawContext* dc);
    // The plot area with the shown boxes' windows.
    DrawRect CaptureRect();
    void RenderForCapture(DrawContext* dc);
    // The packed RLE bitmap (header, table, bits); empty with error set on failure.
    QByteArray CaptureDIB(std::string& error);
    // The metafile's bytes, written to path when one is given; empty with error on failure.
    QByteArray CaptureMetafile(const std::string& path, std::string& error);
    // The print rectangle: the physical page relative to the printable area less the margins
    // (hundredths of a millimetre).
    static DrawRect PrintRect(DrawPoint physicalOffset, DrawSize physicalSize, int dpiX, int dpiY,
                              const SettingsRect& margins);
    // Pages to print: a graph is one, a table as many as it needs.
    int BeginPrinting(DrawContext* dc, const DrawRect& printRect, int screenDpiY);
    void PrintPage(DrawContext* dc, const DrawRect& printRect, int page);
    void EndPrinting();

    // Save Window As: the proposed name and the writers of each filter. False with the
    // message in error; nothing is created when the capture fails.
    std::string DefaultSaveName() const;
    bool SaveGraphBitmap(const std::string& path, std::string& error);
    bool SaveGraphMetafile(const std::string& path, std::string& error);
    bool SaveTable(const std::string& path, char delimiter, std::string& error);
    // The table text with tabs (Copy).
    std::string CopyText(char delimiter = '\t');
    // A temporary "Table" file with the page's columns; its path appended to buffer. False
    // with error when it cannot be written (buffer unchanged); true and nothing written
    // without columns.
    bool WriteTableFile(std::string& buffer, std::string& error);

    // Menu states of Copy, Save Window As and Print.
    OutputCommandState CopyState() const;
    OutputCommandState SaveState() const;
    OutputCommandState PrintState() const;

    // PlotObjParent.
    DrawSize ClientSize() override;
    std::unique_ptr<PlotObjWindow> CreateBoxWindow(PlotObj& box) override;
    void BoxMoved(PlotObj& box) override;

    GraphWindow* Window() const { return window; }
    const VarID* XVariable() const { return xVar.get(); }
    const std::vector<YVarID>& YVariables() const { return yVars; }
    Plot& GetPlot() { return plot; }
    Plot::Legend& GetLegend() { return legend; }
    PlotParams& GetParams() { return params; }
    bool Fft() const { return fft; }
    bool Scope() const { return scope; }
    bool Nullclines() const { return nullclines; }
    bool TableMode() const { return tableMode; }
    bool LegendShown() const { return legendShown; }
    bool ParamsShown() const { return paramsShown; }
    bool Readout() const { return readout; }
    bool InitialConditions() const { return initialConditions; }
    bool VarButtons() const { return varButtons; }
    bool AxisUsesDefaultLabel(int axis) const { return useDefaultLabel[axis]; }
    bool LayoutDirty() const { return layoutDirty; }
    int FirstProgressCurve() const { return firstProgress; }

    // The page-state record under id (graph/pagestate.cpp).
    void SaveState(TagWriter& w, int id);
    void LoadState(const TagReader& r, int id, RecordDocument& doc);
    // A band in client pixels zooms every axis with a scale; false when none changed.
    bool Zoom(DrawRect band, bool nice);
    void ZoomOut(bool toFirst);
    // The readout's point in data units.
    float readoutX = 0, readoutY = 0;

private:
    void ApplyScaleState(const ScaleState& s);
    void SwitchMode(bool& flag, bool on);
    void UpdateParams();
    void ShowBoxes(bool show);
    symbol* TimeSymbol() const;
    DrawContext* Measurer();
    void AddRunCurve(Plot::Curve& c, const RCPtr<XYDataset>& data, const XYRange& ranges, bool right, int k,
                     const std::string& name, int group, const RCPtr<XYDataset>& trigger);

    GraphWindow* window;
    COutputViewHost* host;
    std::unique_ptr<VarID> xVar;
    std::vector<YVarID> yVars;
    Plot plot;
    bool fft = false, scope = false, nullclines = false, readout = false, initialConditions = false;
    bool tableMode = false, varButtons = false, legendShown = false, paramsShown = false;
    Plot::Legend legend;
    PlotParams params;
    std::vector<ScaleState> stacks[3];
    std::string labels[3];
    bool useDefaultLabel[3] = {true, true, true};
    int colourCounter = 0;
    int dashCounter = 0;
    int firstProgress = -1;
    bool curvesDirty = true, layoutDirty = true, tableDirty = true;
    std::unique_ptr<TableLayout> table;
    DrawRect client{0, 0, 640, 480};
    DrawRect plotArea{0, 0, 640, 480};
    std::unique_ptr<DrawContext> info;
};
