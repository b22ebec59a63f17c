// The document's parameters as the parameter window, the sliders and the batch runs see them:
// which apply to the method, setting them, slider definitions, the series map and batch modes,
// and the model settings.
#include <algorithm>
#include <cmath>

#include "app/doc/velmoradoc.h"
#include "app/msgqueue.h"

bool SliderIsUsable(const SliderDef& d)
{
    if (!std::isfinite(d.minimum) || !std::isfinite(d.maximum) || !std::isfinite(d.step))
        return false;
    const double range = d.maximum - d.minimum;
    return std::isfinite(range) && range != 0 && d.step != 0 && range / d.step > 0;
}

namespace {

// ORDER MODELSTATE: root item ids of the model-state record.
enum { STATE_BATCH_MODE = 3, STATE_CURRENT_SERIES = 4, STATE_SERIES = 5, STATE_SLIDERS = 16 };

// A parameter value set on the worker thread; the windows follow on the user-interface thread.
class QMSetParam : public QMsg {
public:
    QMSetParam(CVelmoraDoc* doc, symbol* param, double value) : QMsg(doc), param(param), value(value) {}
    void execute() override
    {
        // A later change has overtaken this one when the value is no longer there.
        if (param->param() == value)
            target->SetParam(param, value, false);
    }

private:
    symbol* param;
    double value;
};

}  // namespace

bool CVelmoraDoc::IsVariableStepMethod() const
{
    const PLUGIN_IMETH* m = theModel ? model::iml.get(theModel->method) : nullptr;
    return m && !m->fixed_step;
}

bool CVelmoraDoc::IsSystemSymbolUsed(int index) const
{
    const bool customDT = theModel && theModel->custom_dt;
    switch (index) {
    case model::SS_DT: return !IsVariableStepMethod();
    case model::SS_DTMIN:
    case model::SS_TOLERANCE: return IsVariableStepMethod();
    case model::SS_DTMAX: return IsVariableStepMethod() || customDT;
    case model::SS_ROOTTOL: return theModel && theModel->group_count > 0;
    default: return true;
    }
}

bool CVelmoraDoc::AppliesToMethod(const ParamDefault& p) const
{
    return p.index >= model::SS_COUNT || IsSystemSymbolUsed(p.index);
}

void CVelmoraDoc::SetParam(symbol* param, double value, bool queued)
{
    param->param() = value;
    if (queued) {
        AppQueue().QueueMessage(new QMSetParam(this, param, value));
        return;
    }
    const std::vector<CParamObserver*> observers = paramObservers;
    for (CParamObserver* o : observers)
        o->OnParamChanged(param);
}

void CVelmoraDoc::AddParamObserver(CParamObserver* o)
{
    if (std::find(paramObservers.begin(), paramObservers.end(), o) == paramObservers.end())
        paramObservers.push_back(o);
}

void CVelmoraDoc::RemoveParamObserver(CParamObserver* o)
{
    paramObservers.erase(std::remove(paramObservers.begin(), paramObservers.end(), o), paramObservers.end());
}

void CVelmoraDoc::SetRunning(bool on)
{
    if (running == on)
        return;
    running = on;
    const std::vector<CParamObserver*> observers = paramObservers;
    for (CParamObserver* o : observers)
        o->OnEnableEditing(!on);
}

bool CVelmoraDoc::GetSeries(symbol* param, SeriesSpec& spec) const
{
    auto it = series.find(param);
    if (it == series.end())
        return false;
    spec = it->second;
    return true;
}

void CVelmoraDoc::SetSeries(symbol* param, const SeriesSpec& spec, bool makeCurrent)
{
    series[param] = spec;
    if (makeCurrent) {
        currentSeries = param;
        hasCurrentSeries = true;
    }
}

bool CVelmoraDoc::IsBatchModeAllowed(int mode, symbol* param) const
{
    const int index = param && theModel ? static_cast<int>(param - theModel->symbols.data()) : -1;
    const bool system = index >= 0 && index < model::SS_COUNT;
    switch (mode) {
    case 0: return !system || IsSystemSymbolUsed(index);
    case 1:
    case 2:
        if (IsVariableStepMethod() || (theModel && theModel->custom_dt))
            return false;
        return !system;
    default: return false;
    }
}

void CVelmoraDoc::SetSliders(const std::vector<SliderDef>& defs)
{
    sliders.clear();
    for (const SliderDef& d : defs)
        if (d.param && SliderIsUsable(d))
            sliders.push_back(d);
}

void CVelmoraDoc::SetStopOnException(bool on)
{
    stopOnException = on;
    if (theModel)
        theModel->stop_on_exception = on;
}

void CVelmoraDoc::SetFastExecution(bool on)
{
    fastExecution = on;
    if (theModel)
        theModel->fast_execution = on;
}

void CVelmoraDoc::SetModelFont(const FontSpec& font)
{
    modelFont = font;
    if (windows)
        windows->ModelFontChanged();
    for (CGraphWindow* w : graphWindows)
        w->SetModelFont(font);
}

void CVelmoraDoc::ClearModelSettings()
{
    sliders.clear();
    series.clear();
    currentSeries = nullptr;
    hasCurrentSeries = false;
}

void CVelmoraDoc::WriteSliderSeriesItems(TagWriter& root)
{
    TagWriter list(root, STATE_SLIDERS);
    for (size_t i = 0; i < sliders.size(); ++i) {
        const SliderDef& d = sliders[i];
        TagWriter s(list, static_cast<int>(i));
        s.writeString(0, d.param->name);
        s.writeDouble(1, d.minimum);
        s.writeDouble(2, d.maximum);
        s.writeDouble(3, d.step);
        s.writeBool(4, d.logarithmic);
        if (d.logarithmic)
            s.writeBool(5, d.negative);
        s.finish();
    }
    list.finish();
    root.writeInt(STATE_BATCH_MODE, batchMode);
    // The entry without a parameter first, then the parameters in the order of the defaults.
    std::vector<symbol*> keys;
    if (series.count(nullptr))
        keys.push_back(nullptr);
    for (const ParamDefault& p : paramDefaults)
        if (series.count(p.sym))
            keys.push_back(p.sym);
    TagWriter records(root, STATE_SERIES);
    for (size_t k = 0; k < keys.size(); ++k) {
        const SeriesSpec& spec = series[keys[k]];
        if (hasCurrentSeries && currentSeries == keys[k])
            root.writeInt(STATE_CURRENT_SERIES, static_cast<int>(k));
        TagWriter r(records, static_cast<int>(k));
        if (keys[k]) {
            r.writeString(0, keys[k]->name);
            r.writeInt(1, spec.kind == 1 ? 1 : 0);
        }
        r.writeInt(2, spec.runs);
        if (keys[k]) {
            r.writeDouble(3, spec.initial);
            r.writeDouble(4, spec.final);
        }
        r.finish();
    }
    records.finish();
}

void CVelmoraDoc::ReadSliderSeriesItems(const TagReader& root)
{
    const TagReader old(root, 2);
    for (int k = 0;; ++k) {
        const std::string name = old.readString(4 * k);
        if (name.empty())
            break;
        SliderDef d;
        d.param = FindParameter(name);
        d.minimum = old.readDouble(4 * k + 1, 0);
        d.maximum = old.readDouble(4 * k + 2, 0);
        d.step = old.readDouble(4 * k + 3, 0);
        if (d.param && SliderIsUsable(d))
            sliders.push_back(d);
    }
    const TagReader list(root, STATE_SLIDERS);
    for (const auto& e : list.entries()) {
        const TagReader s(list, e.first);
        SliderDef d;
        d.param = FindParameter(s.readString(0));
        d.minimum = s.readDouble(1, 0);
        d.maximum = s.readDouble(2, 0);
        d.step = s.readDouble(3, 0);
        d.logarithmic = s.readBool(4, false);
        d.negative = d.logarithmic && s.readBool(5, false);
        // A definition the slider dialog would refuse gives NaN steps and positions: dropped.
        if (d.param && SliderIsUsable(d))
            sliders.push_back(d);
    }
    batchMode = root.readInt(STATE_BATCH_MODE, 0);
    const int current = root.readInt(STATE_CURRENT_SERIES, -1);
    const TagReader records(root, STATE_SERIES);
    for (int k = 0;; ++k) {
        const TagReader r(records, k);
        if (r.empty())
            break;
        const std::string name = r.readString(0);
        symbol* p = name.empty() ? nullptr : FindParameter(name);
        if (!name.empty() && !p)
            continue;
        SeriesSpec spec;
        spec.kind = r.readInt(1, 0);
        spec.runs = r.readInt(2, 0);
        spec.initial = r.readDouble(3, 0);
        spec.final = r.readDouble(4, 0);
        if (!SeriesIsUsable(spec, p != nullptr))
            continue;
        SetSeries(p, spec, k == current);
    }
}
