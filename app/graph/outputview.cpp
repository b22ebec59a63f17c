// A graph page's data, defaults, curve building, refresh levels, modes and zoom stacks.
#include "app/graph/outputview.h"

#include <algorithm>

#include "app/data/datasets.h"
#include "app/graph/graphwindow.h"
#include "app/run/run.h"
#include "engine/model.h"
#include "platform/draw/draw_qt.h"

COutputViewHost::~COutputViewHost() = default;

namespace {

FontSpec Bold(FontSpec f)
{
    f.bold = true;
    return f;
}

}

COutputView::COutputView(GraphWindow* window, COutputViewHost* host)
    : window(window), host(host), legend(this, &plot), params(this)
{
    // A parameter plot starts with its parameter on the x axis, any other window with time.
    // Without a model there is no time symbol and xVar stays empty, which BuildRunCurves and
    // DefaultAxisLabel allow for.
    if (const PrmID* p = window->ParameterId())
        xVar.reset(p->clone());
    else if (symbol* t = TimeSymbol())
        xVar.reset(new SymID(t));
    const AppSettings& s = window->Settings();
    plot.style = PS_Lines;
    if (s.ColoredLines)
        plot.style |= PS_Colours;
    if (s.DashedLines)
        plot.style |= PS_Dashes;
    if (s.DataPoints)
        plot.style |= PS_Points;
    if (s.Gridlines)
        plot.style |= PS_Grid;
    tableMode = s.TableView;
    varButtons = s.DataButtons;
    legendShown = s.Legend;
    paramsShown = s.Parameters;
    plot.titleFont = Bold(window->ModelFont());
    // Every stack starts with one default state. That makes back() valid below and gives a mode
    // scales to apply the first time SwitchMode enters it.
    for (auto& stack : stacks)
        stack.push_back(ScaleState());
    ApplyScaleState(stacks[CurrentMode()].back());
}

// Copies the settings of another page, but not its curves or table. The x variable is cloned
// because each page owns its own, and the boxes take over only their positions, since they are
// tied to the page and plot they were built with.
COutputView::COutputView(GraphWindow* window, COutputViewHost* host, const COutputView& o)
    : window(window), host(host), legend(this, &plot), params(this)
{
    if (o.xVar)
        xVar.reset(o.xVar->clone());
    yVars = o.yVars;
    plot.style = o.plot.style;
    plot.titleFont = o.plot.titleFont;
    fft = o.fft;
    scope = o.scope;
    tableMode = o.tableMode;
    varButtons = o.varButtons;
    for (int a = 0; a < 3; ++a) {
        PlotAxis& src = const_cast<Plot&>(o.plot).Axis(a);
        plot.Axis(a).logarithmic = src.logarithmic;
        // Only a fixed scale is carried over. An automatic axis is left to work out its scale from
        // this page's own curves.
        if (!src.automatic)
            plot.Axis(a).SetScale(src.GetScale());
        labels[a] = o.labels[a];
        useDefaultLabel[a] = o.useDefaultLabel[a];
        stacks[a] = o.stacks[a];
    }
    legend.centreX = o.legend.centreX;
    legend.centreY = o.legend.centreY;
    params.centreX = o.params.centreX;
    params.centreY = o.params.centreY;
    legendShown = o.legendShown;
    paramsShown = o.paramsShown;
    readout = o.readout;
    nullclines = o.nullclines;
    initialConditions = o.initialConditions;
    readoutX = o.readoutX;
    readoutY = o.readoutY;
    // The box lists the window's runs now, not only after the next one.
    UpdateParams();
}

COutputView::~COutputView()
{
    legend.Show(false);
    params.Show(false);
}

// The order matters: the boxes are hidden while the old host is still set, and shown again only
// after the change, because CreateBoxWindow asks the current host for their windows. With a null
// host the page keeps its settings but shows nothing.
void COutputView::SetHost(COutputViewHost* h)
{
    if (h == host)
        return;
    // The boxes' windows belong to the widget they were made in.
    ShowBoxes(false);
    host = h;
    if (!host)
        return;
    if (tableMode)
        host->ShowTable(true);
    else
        ShowBoxes(true);
}

symbol* COutputView::TimeSymbol() const
{
    model* m = window->Model();
    if (!m || m->symbols.size() <= static_cast<size_t>(model::SS_TIME))
        return nullptr;
    return &m->symbols[model::SS_TIME];
}

// Text can be measured even on a page without a widget: if the host has no context to offer, one
// is made on first need and kept. The result is never null.
DrawContext* COutputView::Measurer()
{
    if (host)
        if (DrawContext* dc = host->MeasureContext())
            return dc;
    if (!info)
        info = std::make_unique<InfoDrawContext>(96, 96);
    return info.get();
}

void COutputView::SetGeometry(const DrawRect& c, const DrawRect& area)
{
    if (c == client && area == plotArea)
        return;
    client = c;
    plotArea = area;
    layoutDirty = true;
    legend.Refresh(false);
    params.Refresh(false);
}

void COutputView::ApplyScaleState(const ScaleState& s)
{
    for (int a = 0; a < 3; ++a) {
        PlotAxis& axis = plot.Axis(a);
        axis.logarithmic = s.logarithmic[a];
        // Zero divisions mark a scale that was automatic when saved. PushScales leaves such an
        // axis at the default scale and fills in only fixed ones.
        if (s.scale[a].divisions != 0) {
            axis.SetScale(s.scale[a]);
        } else {
            axis.automatic = true;
        }
        axis.computed = false;
    }
}

void COutputView::PushScales()
{
    ScaleState s;
    for (int a = 0; a < 3; ++a) {
        PlotAxis& axis = plot.Axis(a);
        if (!axis.automatic)
            s.scale[a] = axis.GetScale();
        s.logarithmic[a] = axis.logarithmic;
    }
    stacks[CurrentMode()].push_back(s);
}

// Takes back the latest state saved for the current mode. With an empty stack the axes keep their
// scales, but the buttons are still updated, as the window may have to reflect that nothing is
// left.
void COutputView::PopScales()
{
    std::vector<ScaleState>& stack = stacks[CurrentMode()];
    if (!stack.empty()) {
        ApplyScaleState(stack.back());
        stack.pop_back();
    }
    window->UpdateButtons();
}

// Merges the parameter ranges of all the window's runs, matching names and ranges by index. Runs
// at 1 to 1 and 3 to 5 give one entry from 1 to 5. A parameter for which no run has a usable range
// gets no entry.
void COutputView::UpdateParams()
{
    const std::vector<RCPtr<Run>>& runs = window->Runs();
    std::vector<PlotParams::Entry> entries;
    if (!runs.empty()) {
        const std::vector<std::string> names = window->ParameterNames();
        for (size_t i = 0; i < names.size(); ++i) {
            PlotParams::Entry e{names[i], 0, 0};
            bool any = false;
            for (const RCPtr<Run>& r : runs) {
                if (i >= r->paramRanges.size())
                    continue;
                const double lo = r->paramRanges[i].first, hi = r->paramRanges[i].second;
                // Written as a negation so that a NaN bound is rejected along with a reversed
                // range.
                if (!(lo <= hi))
                    continue;
                // The first usable range replaces the initial zeros whatever its values. Without
                // this test a single run at 2 would be listed as 0 to 2.
                if (!any || lo < e.lowest)
                    e.lowest = lo;
                if (!any || hi > e.highest)
                    e.highest = hi;
                any = true;
            }
            if (any && e.lowest <= e.highest)
                entries.push_back(e);
        }
    }
    params.SetParameters(!runs.empty(), entries);
}

// Brings the page up to date; a lower level does more work. Levels up to RefreshData mark the
// table, curves and layout as stale, RefreshScales marks just the layout, and other levels redraw
// with what is there.
void COutputView::Refresh(int level)
{
    if (level <= RefreshData)
        UpdateParams();
    if (level == RefreshAll)
        params.Refresh(true);
    if (level == RefreshScales)
        layoutDirty = true;
    if (level <= RefreshData)
        tableDirty = curvesDirty = layoutDirty = true;
    // Only the visible form is rebuilt. The other one keeps its dirty flag, and SetTableMode calls
    // this method again after the switch, so the stale form is made when it is first needed.
    if (!tableMode) {
        if (curvesDirty) {
            BuildCurves();
            legend.Refresh(true);
        }
        if (host)
            host->InvalidatePlot();
    } else if (tableDirty) {
        TableLayout& t = MakeTable();
        t.Clear();
        const std::string name = FillTable(t);
        t.SetHeader(name, window->ModelFont(), Measurer());
        tableDirty = false;
        if (host)
            host->TableChanged();
    }
}

// Takes ownership of v. This and SetYVariables only mark the data as stale; nothing changes on
// screen until Refresh is called.
void COutputView::SetXVariable(VarID* v)
{
    xVar.reset(v);
    curvesDirty = tableDirty = true;
}

void COutputView::SetYVariables(const std::vector<YVarID>& vars)
{
    yVars = vars;
    curvesDirty = tableDirty = true;
}

// Rebuilds the committed curves from nothing, imported datasets first and then each run in window
// order. The colour and dash counters run on through all of them, so the order of these steps
// decides how every curve looks.
void COutputView::BuildCurves()
{
    plot.ClearCurves();
    // Clearing the curves also removed those of a run in progress, so the marker must go too;
    // otherwise EndRunProgress would cut the new list at an old position.
    firstProgress = -1;
    for (int a = 0; a < 3; ++a)
        plot.Axis(a).title = DefaultAxisLabel(a, false);
    colourCounter = dashCounter = 0;
    curvesDirty = false;

    const SymID* xs = xVar ? xVar->asSymID() : nullptr;
    // Imported data is drawn against plain time only, or as spectra. Any other x variable, or a
    // measure of time, leaves it out.
    const bool timeX = xs && xs->sym == TimeSymbol() && xs->measure == MEASURE_NONE;
    DatasetManager* sets = window->Datasets();
    // Dataset variables move the colours of the run curves even where they are not drawn.
    const bool withDatasets = sets && (fft || timeX);
    const bool circles = window->Settings().ImportedDataCircles;
    for (size_t i = 0; i < yVars.size(); ++i) {
        const DatID* d = yVars[i].get() ? yVars[i].get()->asDatID() : nullptr;
        if (!d)
            continue;
        try {
            if (withDatasets && yVars[i].shown && sets->valid(d->id) && sets->hasData(d->id) && !sets->is2D(d->id)) {
                RCPtr<XYDataset> data = sets->get1D(d->id);
                if (data->count() > 0) {
                    Plot::Curve c;
                    if (fft) {
                        XYRange r;
                        c.data = sets->fft(d->id, &r);
                        c.ranges = r;
                    } else {
                        c.data = data;
                        c.ranges = sets->ranges(d->id);
                    }
                    c.rightAxis = yVars[i].right;
                    c.colour = Plot::Colours[colourCounter];
                    c.dash = dashCounter;
                    c.name = sets->name(d->id);
                    c.circles = circles;
                    // The group is the index of the variable in yVars, so the curves that one
                    // variable yields in several runs share a group.
                    c.group = static_cast<int>(i);
                    plot.AddCurve(std::move(c));
                }
            }
        } catch (const std::exception& e) {
            // A spectrum that cannot be made (too few points) gives no curve.
            window->ReportError(e.what());
        }
        // The counters move for each dataset variable, hidden or failed ones included, so hiding
        // one does not recolour the rest. Colours repeat after seven while the dash number goes
        // on: the eighth curve has colour 0 again but dash 7.
        colourCounter = (colourCounter + 1) % 7;
        ++dashCounter;
    }
    for (const RCPtr<Run>& r : window->Runs())
        BuildRunCurves(r.get());
}

// Fills in and adds one curve, k places after the counters, which the caller advances later. With
// colourCounter 5 and k 3 the colour is 8 % 7 = 1. The curve may be moved from, so the caller must
// pass a fresh one each time.
void COutputView::AddRunCurve(Plot::Curve& c, const RCPtr<XYDataset>& data, const XYRange& ranges, bool right, int k,
                              const std::string& name, int group, const RCPtr<XYDataset>& trigger)
{
    if (!data)
        return;   // a nullcline the run did not make
    c.data = data;
    c.ranges = ranges;
    c.rightAxis = right;
    c.colour = Plot::Colours[(colourCounter + k) % 7];
    c.dash = dashCounter + k;
    c.name = name;
    c.group = group;
    // The trigger is used only if it has as many points as the data, since the two are paired
    // point by point.
    if (trigger && data && trigger->count() == data->count())
        plot.AddCurve(Plot::Curve(c, *trigger));
    else
        plot.AddCurve(std::move(c));
}

// Appends the curves of one run and advances the counters, so calls for several runs continue the
// colour sequence. Nothing is cleared here; BuildCurves and ShowRunProgress do that where it is
// wanted.
void COutputView::BuildRunCurves(Run* run)
{
    if (!run || !xVar)
        return;
    const std::string suffix = run->curveSuffix();
    // With an index on the x axis each array gives a single curve, its elements against their
    // index. Scalars have no such curve and are passed over without using up a colour.
    if (!fft && xVar->asIdxID()) {
        for (size_t i = 0; i < yVars.size(); ++i) {
            const VarID* v = yVars[i].get();
            Run::Result* r = v ? run->findResult(*v) : nullptr;
            if (!r || r->dims.empty())
                continue;
            if (yVars[i].shown) {
                RCPtr<XYDataset> data = r->arrayDataset();
                XYRange ranges;
                if (data)
                    ranges.AddDataset(*data);
                Plot::Curve c;
                AddRunCurve(c, data, ranges, yVars[i].right, 0, v->displayName() + suffix, static_cast<int>(i),
                            RCPtr<XYDataset>());
            }
            colourCounter = (colourCounter + 1) % 7;
            ++dashCounter;
        }
        return;
    }

    model* m = window->Model();
    symbol* time = TimeSymbol();
    Run::Result* xr = nullptr;
    // In scope mode time takes the place of the chosen x variable. If the run has no result for
    // the x in use, it draws no curves.
    if (scope) {
        if (time)
            xr = run->findResult(SymID(time));
    } else {
        xr = run->findResult(*xVar);
    }
    if (!xr)
        return;
    RCPtr<XYDataset> trigger;
    if (scope && m) {
        const int t = m->find("trigger");
        if (t >= 0)
            if (Run::Result* tr = run->findResult(SymID(&m->symbols[static_cast<size_t>(t)])))
                trigger = tr->dataset(nullptr, 0);
    }
    for (size_t i = 0; i < yVars.size(); ++i) {
        const VarID* v = yVars[i].get();
        Run::Result* r = v ? run->findResult(*v) : nullptr;
        if (!r)
            continue;
        const int n = r->elements;
        if (yVars[i].shown) {
            try {
                // All elements of a variable get the same ranges, covering the whole result and,
                // if shown, its nullclines.
                XYRange ranges;
                if (fft) {
                    r->fftRanges(ranges.x, ranges.y);
                } else {
                    ranges.x.Merge(xr->range());
                    ranges.y.Merge(r->range());
                    if (nullclines) {
                        XYRange nr;
                        r->nullclineRanges(*xVar, nr);
                        ranges.x.Merge(nr.x);
                        ranges.y.Merge(nr.y);
                    }
                }
                const SymID* sv = v->asSymID();
                int k = 0;
                for (int e = 0; e < n; ++e) {
                    std::string label;
                    if (sv)
                        sv->formatName(label, e);
                    else
                        v->name(label);
                    const bool right = yVars[i].right;
                    const int group = static_cast<int>(i);
                    Plot::Curve c;
                    if (!fft) {
                        // k is advanced even if AddRunCurve finds no data and adds nothing, so a
                        // missing nullcline does not shift the colours of the curves after it.
                        AddRunCurve(c, r->dataset(xr, e), ranges, right, k++, label + suffix, group, trigger);
                        if (nullclines) {
                            Plot::Curve cx, cy;
                            AddRunCurve(cx, r->nullclineX(*xVar, e), ranges, right, k++, label + "[x]" + suffix,
                                        group, RCPtr<XYDataset>());
                            AddRunCurve(cy, r->nullclineY(*xVar, e), ranges, right, k++, label + "[y]" + suffix,
                                        group, RCPtr<XYDataset>());
                        }
                    } else {
                        AddRunCurve(c, RCPtr<XYDataset>(r->fft(e)), ranges, right, k++, label + suffix, group,
                                    RCPtr<XYDataset>());
                    }
                }
            } catch (const std::exception& e) {
                window->ReportError(e.what());
            }
        }
        // Advances by the number of elements, also for a hidden variable or one whose spectrum
        // failed, so the variables after it keep their colours. From 6, an array of three moves
        // the colour to 9 % 7 = 2.
        colourCounter = (colourCounter + n) % 7;
        dashCounter += n;
    }
}

// Draws a run that is not yet committed. The first call records in firstProgress where the
// temporary curves begin and repaints the whole plot; later calls append curves and have only the
// new ones drawn over the picture. EndRunProgress cuts the list back to the recorded position.
void COutputView::ShowRunProgress(Run* run, bool keep)
{
    if (tableMode)
        return;
    if (firstProgress < 0) {
        // Bring the committed curves up to date first, so that the refresh below keeps these.
        if (curvesDirty) {
            BuildCurves();
            legend.Refresh(true);
        }
        // Without keep the committed curves are dropped and firstProgress becomes 0.
        // EndRunProgress then leaves an empty plot, which fills again at the next BuildCurves.
        if (!keep) {
            plot.ClearCurves();
            for (int a = 0; a < 3; ++a)
                plot.Axis(a).title = DefaultAxisLabel(a, false);
            colourCounter = dashCounter = 0;
        }
        firstProgress = static_cast<int>(plot.Curves().size());
        BuildRunCurves(run);
        Refresh(RefreshScales);
        if (host)
            host->RepaintNow();
    } else {
        const int previous = static_cast<int>(plot.Curves().size());
        BuildRunCurves(run);
        if (host)
            host->DrawCurvesOver(previous);
    }
}

void COutputView::EndRunProgress()
{
    // Nothing to take back unless curves of runs in progress were drawn.
    if (firstProgress < 0)
        return;
    plot.TruncateCurves(firstProgress);
    firstProgress = -1;
    if (!tableMode) {
        Refresh(RefreshStyle);
        if (host)
            host->RepaintNow();
    }
}

// The scales are pushed before the flag changes and popped after it. Where the flag alters
// CurrentMode(), the old mode's scales wait on its own stack and the new mode's return; where it
// does not, the same state is pushed and popped. Refresh comes last so that it works with the
// restored scales.
void COutputView::SwitchMode(bool& flag, bool on)
{
    if (flag == on)
        return;
    PushScales();
    flag = on;
    PopScales();
    Refresh(RefreshData);
    window->UpdateTitle();
}

void COutputView::SetFft(bool on) { SwitchMode(fft, on); }
void COutputView::SetScope(bool on) { SwitchMode(scope, on); }
void COutputView::SetNullclines(bool on) { SwitchMode(nullclines, on); }

void COutputView::ShowBoxes(bool show)
{
    legend.Show(show && legendShown);
    params.Show(show && paramsShown);
}

void COutputView::SetTableMode(bool on)
{
    if (on == tableMode)
        return;
    tableMode = on;
    if (on) {
        MakeTable();
        if (host)
            host->ShowTable(true);
        ShowBoxes(false);
    } else {
        if (host)
            host->ShowTable(false);
        ShowBoxes(true);
    }
    Refresh(RefreshStyle);
}

// The choice is remembered in table mode too, though the box stays hidden there; ShowBoxes applies
// it on the return to the graph. SetParamsShown works the same way.
void COutputView::SetLegendShown(bool on)
{
    legendShown = on;
    if (!tableMode)
        legend.Show(on);
}

void COutputView::SetParamsShown(bool on)
{
    paramsShown = on;
    if (!tableMode)
        params.Show(on);
}

void COutputView::SetReadout(bool on)
{
    readout = on;
    window->RepaintReadout();
}

void COutputView::SetInitialConditions(bool on)
{
    initialConditions = on;
    window->RepaintReadout();
}

void COutputView::ToggleStyle(int bits)
{
    plot.style ^= bits;
    Refresh(RefreshStyle);
    // Points and gridlines do not change the legend, so only the other style bits refresh it.
    if (bits & (PS_Colours | PS_Dashes | PS_Lines))
        legend.Refresh(false);
}

void COutputView::SetModelFont(const FontSpec& font)
{
    plot.titleFont = Bold(font);
    // The table's header is set in the model font, so a table that exists has to be filled again.
    // In graph mode this waits until the table is shown.
    if (table)
        tableDirty = true;
    Refresh(RefreshScales);
}

void COutputView::DatasetRemoved(int id)
{
    DatasetManager* sets = window->Datasets();
    for (size_t i = 0; i < yVars.size(); ++i) {
        const DatID* d = yVars[i].get() ? yVars[i].get()->asDatID() : nullptr;
        if (d && d->id == id) {
            // The variable goes only if the id is no longer valid; for a dataset that still
            // exists, the data is just refreshed. Leaving the loop after the match also avoids
            // going on with an index that the erase has shifted.
            if (!sets || !sets->valid(id))
                yVars.erase(yVars.begin() + static_cast<long>(i));
            break;
        }
    }
    Refresh(RefreshData);
    if (window->IsCurrentPage(this))
        window->UpdateTitle();
}

std::string COutputView::GetGraphTitle() const { return window->Title(); }

std::string COutputView::DefaultAxisLabel(int axis, bool force) const
{
    if (axis < 0 || axis > 2)
        return std::string();
    if (!useDefaultLabel[axis] && !force)
        return labels[axis];
    if (axis == 0) {
        if (fft)
            return "FREQ";
        if (scope) {
            const symbol* t = TimeSymbol();
            return t ? t->name : std::string();
        }
        return xVar ? xVar->displayName() : std::string();
    }
    std::string text;
    for (const YVarID& y : yVars) {
        if (!y.shown || y.right != (axis == 2) || !y.get())
            continue;
        if (!text.empty())
            text += ", ";
        text += y.get()->displayName();
    }
    return text;
}

void COutputView::SetAxisLabel(int axis, const std::string& text)
{
    if (axis < 0 || axis > 2)
        return;
    // An empty text is a label of its own and leaves the axis untitled; SetAxisLabelDefault brings
    // the automatic one back. If the curves are stale the plot is not touched, since BuildCurves
    // sets the titles anyway.
    labels[axis] = text;
    useDefaultLabel[axis] = false;
    if (!curvesDirty)
        plot.Axis(axis).title = text;
}

void COutputView::SetAxisLabelDefault(int axis)
{
    if (axis < 0 || axis > 2)
        return;
    useDefaultLabel[axis] = true;
    if (!curvesDirty)
        plot.Axis(axis).title = DefaultAxisLabel(axis, false);
}

// Judges by what was last built, not by the chosen variables, so after a change the answer is
// current only once Refresh has run.
bool COutputView::IsEmpty() const
{
    if (tableMode)
        return !table || table->Rows() == 0;
    return plot.Curves().empty();
}

TableLayout& COutputView::MakeTable()
{
    if (!table) {
        table = std::make_unique<TableLayout>();
        table->Create(Measurer());
    }
    return *table;
}

// Fills the table with one column per dataset, then one per element of each variable, run by run,
// and returns the name of the x column. Datasets are left out of a parameter plot, where the rows
// do not stand for time.
std::string COutputView::FillTable(TableText& t)
{
    t.Clear();
    const PrmID* parameter = window->ParameterId();
    DatasetManager* sets = window->Datasets();
    if (!parameter && sets) {
        for (const YVarID& y : yVars) {
            const DatID* d = y.get() ? y.get()->asDatID() : nullptr;
            if (!d || !y.shown)
                continue;
            try {
                RCPtr<XYDataset> data = sets->get1D(d->id);
                if (fft && data->count() > 0)
                    data = sets->fft(d->id);
                t.AddColumn(data, sets->name(d->id));
            } catch (const std::exception& e) {
                // A dataset that cannot be shown gives no column; the others go on.
                window->ReportError(e.what());
            }
        }
    }
    for (const RCPtr<Run>& run : window->Runs()) {
        const std::string suffix = run->curveSuffix();
        for (const YVarID& y : yVars) {
            const SymID* s = y.get() ? y.get()->asSymID() : nullptr;
            if (!s || !y.shown)
                continue;
            std::string name;
            if (Run::Result* res = run->findResult(*s)) {
                for (int e = 0; e < res->elements; ++e) {
                    s->formatName(name, e);
                    RCPtr<XYDataset> data;
                    try {
                        data = fft ? RCPtr<XYDataset>(res->fft(e)) : res->dataset(nullptr, e);
                    } catch (const std::exception& x) {
                        window->ReportError(x.what());   // a column without data
                    }
                    t.AddColumn(data, name + suffix);
                }
            } else {
                s->formatName(name, -1);
                // A run without this variable still gets a named column with no data, so the gap
                // can be seen in the table.
                t.AddColumn(RCPtr<XYDataset>(), name + suffix);
            }
        }
    }
    std::string xName;
    if (fft)
        xName = "FREQ";
    else if (parameter)
        xName = SymbolDisplayName(parameter->sym);
    else if (const symbol* time = TimeSymbol())
        xName = time->name;
    t.xName = xName;
    return xName;
}

DrawSize COutputView::ClientSize() { return DrawSize{client.Width(), client.Height()}; }

namespace {

// The window of a box on a page without a widget: nothing to show.
class NoBoxWindow : public PlotObjWindow {
public:
    DrawContext* MeasureContext() override { return nullptr; }
    PlotObjMetrics Metrics() override { return PlotObjMetrics(); }
    void Apply(const PlotObjPlacement&) override {}
    void Repaint() override {}
};

}

// Without a host the box gets a window that does nothing instead of a null pointer. SetHost hides
// the boxes before it changes the host and shows them afterwards.
std::unique_ptr<PlotObjWindow> COutputView::CreateBoxWindow(PlotObj& box)
{
    if (host)
        return host->CreateBoxWindow(box);
    return std::make_unique<NoBoxWindow>();
}

// Box positions are part of the page's settings, so moving a box marks the window as modified.
void COutputView::BoxMoved(PlotObj&) { window->SetModified(); }
