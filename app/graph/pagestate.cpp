// The graph page's state record: written from the page, read back through its own toggles.
#include <algorithm>
#include <cmath>
#include <memory>

#include "app/graph/graphwindow.h"
#include "app/graph/outputview.h"
#include "app/storage/storedrecords.h"
#include "app/storage/tagstream.h"
#include "engine/model.h"

namespace {

// A stored scale passes the Axis Settings rules; anything else reads as automatic.
bool ScaleIsSound(const AxisScale& s, bool logarithmic)
{
    // The upper limit matters because drawing makes a tick and a label for each division.
    if (s.divisions < 1 || s.divisions > 100)
        return false;
    if (!std::isfinite(s.min) || !std::isfinite(s.max) || !(s.min < s.max))
        return false;
    // A scale from 0 to 10 passes on a linear axis but not on a logarithmic one, where 0 has no
    // position.
    return !logarithmic || s.min > 0;
}

// Box centres are kept within 0 to 1: 1.7 becomes 1 and -0.2 becomes 0. The finite test comes
// first, so infinity gives 0 and not the upper limit.
float BoxCentre(float v)
{
    if (!std::isfinite(v))
        return 0;
    return std::min(1.0f, std::max(0.0f, v));
}

// Lets the record functions read and set the page's axes through the AxisRecordTarget interface.
// It holds a reference, so it must not outlive the page; SaveState and LoadState each create one
// as a local.
class PageAxes : public AxisRecordTarget {
public:
    explicit PageAxes(COutputView& page) : page(page) {}
    bool AxisLabelIsDefault(int axis) const override { return page.AxisUsesDefaultLabel(axis); }
    std::string AxisLabel(int axis) const override { return page.DefaultAxisLabel(axis, false); }
    void SetAxisLabelDefault(int axis) override { page.SetAxisLabelDefault(axis); }
    void SetAxisLabel(int axis, const std::string& label) override { page.SetAxisLabel(axis, label); }
    void SetAxisAutomatic(int axis) override { page.GetPlot().Axis(axis).automatic = true; }
    void SetAxisScale(int axis, int divisions, double minimum, double maximum) override
    {
        PlotAxis& a = page.GetPlot().Axis(axis);
        const AxisScale s{divisions, minimum, maximum};
        // The test depends on the axis's present logarithmic flag, which therefore has to be right
        // before this call.
        if (ScaleIsSound(s, a.logarithmic))
            a.SetScale(s);
        else
            a.automatic = true;
        // Drops any cached scale, so that an axis left automatic works out a new one in
        // GetScale().
        a.computed = false;
    }

private:
    COutputView& page;
};

// Axis a uses items 3a to 3a + 2 for minimum, maximum and divisions, and 9 + a for its flag: axis
// 1 has 3, 4, 5 and 10. An automatic axis has no divisions and writes only the flag.
// ReadScaleState uses the same numbers, so the two must change together.
void WriteScaleState(TagWriter& parent, int id, const COutputView::ScaleState& s)
{
    TagWriter w(parent, id);
    for (int a = 0; a < 3; ++a) {
        if (s.scale[a].divisions > 0) {
            w.writeDouble(3 * a, s.scale[a].min);
            w.writeDouble(3 * a + 1, s.scale[a].max);
            w.writeInt(3 * a + 2, s.scale[a].divisions);
        }
    }
    for (int a = 0; a < 3; ++a)
        w.writeBool(9 + a, s.logarithmic[a]);
    w.finish();
}

COutputView::ScaleState ReadScaleState(const TagReader& parent, int id)
{
    const TagReader r(parent, id);
    COutputView::ScaleState s;
    for (int a = 0; a < 3; ++a) {
        // Read before the scale, because it decides whether the minimum must be above 0. A missing
        // or unsound scale is not copied, and the axis keeps the default.
        s.logarithmic[a] = r.readBool(9 + a, false);
        AxisScale x;
        x.divisions = r.readInt(3 * a + 2, 0);
        x.min = r.readDouble(3 * a, 0);
        x.max = r.readDouble(3 * a + 1, 0);
        if (ScaleIsSound(x, s.logarithmic[a]))
            s.scale[a] = x;
    }
    return s;
}

// A logarithmic axis counts as a setting even without a fixed scale, so a stack holding one is
// still saved.
bool IsAutomatic(const COutputView::ScaleState& s)
{
    for (int a = 0; a < 3; ++a)
        if (s.scale[a].divisions != 0 || s.logarithmic[a])
            return false;
    return true;
}

// One all-automatic entry; pushed says that the top entry is the one just pushed for writing,
// which reading pushes and pops again, so an automatic one does not count.
bool IsUnusedStack(const std::vector<COutputView::ScaleState>& stack, bool pushed)
{
    // Two automatic entries with pushed set leave n at 1, and the stack counts as unused. If the
    // top one has a fixed scale, n stays 2 and the stack is written.
    size_t n = stack.size();
    if (pushed && n > 0 && IsAutomatic(stack.back()))
        --n;
    return n == 1 && IsAutomatic(stack[0]);
}

// Item ids of a record in ascending order.
std::vector<int> ItemIds(const TagReader& r)
{
    // Ids can have gaps, since SaveState skips null y variables, so callers walk this list and do
    // not count up from 0. Sorting restores the saved order.
    std::vector<int> ids;
    for (const auto& e : r.entries())
        ids.push_back(e.first);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// A null model counts as having no trigger.
bool HasTrigger(model* m)
{
    return m && m->find("trigger") >= 0;
}

}

// The item numbers pair up with those in LoadState; changing one side alone would lose or misread
// a value.
void COutputView::SaveState(TagWriter& parent, int id)
{
    TagWriter w(parent, id);
    w.writeBool(24, tableMode);
    w.writeBool(2, fft);
    w.writeBool(3, (plot.style & PS_Colours) != 0);
    w.writeBool(4, (plot.style & PS_Dashes) != 0);
    w.writeBool(30, scope);
    w.writeBool(32, (plot.style & PS_Lines) != 0);
    w.writeBool(5, (plot.style & PS_Points) != 0);
    w.writeBool(6, (plot.style & PS_Grid) != 0);
    w.writeBool(7, varButtons);
    w.writeBool(8, legendShown);
    w.writeBool(9, paramsShown);
    w.writeBool(10, readout);
    w.writeBool(35, initialConditions);
    w.writeFloat(33, readoutX);
    w.writeFloat(34, readoutY);
    // Puts the live scales on top of the current mode's stack, so that they are saved with the
    // remembered ones. The pop_back() after the loop removes them, so nothing between the two may
    // return early.
    PushScales();
    for (int m = 0; m < 3; ++m) {
        if (IsUnusedStack(stacks[m], m == CurrentMode()))
            continue;
        TagWriter sw(w, 36 + m);
        for (size_t k = 0; k < stacks[m].size(); ++k)
            WriteScaleState(sw, static_cast<int>(k), stacks[m][k]);
        sw.finish();
    }
    stacks[CurrentMode()].pop_back();
    PageAxes axes(*this);
    for (int a = 0; a < 3; ++a)
        WriteAxisLabel(w, 17 + a, axes, a);
    w.writeFloat(20, legend.centreX);
    w.writeFloat(21, legend.centreY);
    w.writeFloat(22, params.centreX);
    w.writeFloat(23, params.centreY);
    if (xVar)
        WriteVarIDRecord(w, 0, *xVar);
    {
        TagWriter yw(w, 1);
        // The index serves as the item id, so a skipped null entry leaves a gap that ItemIds copes
        // with.
        for (size_t i = 0; i < yVars.size(); ++i)
            if (yVars[i].get())
                WriteYVarIDRecord(yw, static_cast<int>(i), yVars[i]);
        yw.finish();
    }
    w.finish();
}

// Applies variables first, then toggles, scales and labels, and ends with one full refresh. An
// item missing from the record takes the default given with its read.
void COutputView::LoadState(const TagReader& parent, int id, RecordDocument& doc)
{
    const TagReader r(parent, id);
    // A missing or unreadable x variable leaves the page's present one in place.
    if (VarID* x = ReadVarIDRecord(r, 0, doc))
        SetXVariable(x);
    {
        const TagReader yr(r, 1);
        std::vector<YVarID> list;
        for (int i : ItemIds(yr))
            if (std::unique_ptr<YVarID> y = ReadYVarIDRecord(yr, i, doc))
                list.push_back(*y);
        SetYVariables(list);
    }
    // The setter runs only on a change, so its side effects are skipped where the page already
    // agrees.
    auto toggle = [&](int item, bool current, bool def, auto&& set) {
        const bool want = r.readBool(item, def);
        if (want != current)
            set(want);
    };
    toggle(24, tableMode, false, [&](bool on) { SetTableMode(on); });
    toggle(2, fft, false, [&](bool on) { SetFft(on); });
    // ToggleStyle flips the bit, so it may be called only when the stored and current values
    // differ.
    auto styleToggle = [&](int item, int bit, bool def) {
        const bool cur = (plot.style & bit) != 0;
        if (r.readBool(item, def) != cur)
            ToggleStyle(bit);
    };
    // With the current bit as the default, a missing item leaves colours, dashes and lines as they
    // are; missing points or grid items mean off.
    styleToggle(3, PS_Colours, (plot.style & PS_Colours) != 0);
    styleToggle(4, PS_Dashes, (plot.style & PS_Dashes) != 0);
    // Scope needs a model variable called trigger; without it a stored true is ignored.
    const bool scopeWanted = HasTrigger(window->Model()) && r.readBool(30, false);
    if (scopeWanted != scope)
        SetScope(scopeWanted);
    styleToggle(32, PS_Lines, (plot.style & PS_Lines) != 0);
    styleToggle(5, PS_Points, false);
    styleToggle(6, PS_Grid, false);
    toggle(7, varButtons, false, [&](bool on) { SetVarButtons(on); });
    toggle(8, legendShown, false, [&](bool on) { SetLegendShown(on); });
    toggle(9, paramsShown, false, [&](bool on) { SetParamsShown(on); });
    toggle(10, readout, false, [&](bool on) { SetReadout(on); });
    toggle(35, initialConditions, false, [&](bool on) { SetInitialConditions(on); });

    readoutX = r.readFloat(33, 0);
    readoutY = r.readFloat(34, 0);
    legend.centreX = BoxCentre(r.readFloat(20, 0));
    legend.centreY = BoxCentre(r.readFloat(21, 0));
    params.centreX = BoxCentre(r.readFloat(22, 0));
    params.centreY = BoxCentre(r.readFloat(23, 0));
    legend.Refresh(false);
    params.Refresh(false);

    PageAxes axes(*this);
    // Items 11 to 13 hold one scale per axis, a form that SaveState does not write. They are
    // applied before PushScales so that they join the stack as the live scales.
    for (int a = 0; a < 3; ++a)
        if (r.find(11 + a, TAG_RECORD))
            ReadAxisScale(r, 11 + a, axes, a);

    // The toggles have settled the mode by now, so this push and the PopScales below work on the
    // same stack. A stored stack replaces that mode's whole stack, pushed entry included, and
    // brings its own top entry, saved by the push in SaveState. A mode without one keeps its
    // stack, and the pop takes back what was pushed.
    PushScales();
    for (int m = 0; m < 3; ++m) {
        const TagReader sr(r, 36 + m);
        const std::vector<int> ids = ItemIds(sr);
        if (ids.empty())
            continue;
        stacks[m].clear();
        for (int k : ids)
            stacks[m].push_back(ReadScaleState(sr, k));
    }
    PopScales();

    for (int a = 0; a < 3; ++a)
        ReadAxisLabel(r, 17 + a, axes, a);
    Refresh(RefreshAll);
}
