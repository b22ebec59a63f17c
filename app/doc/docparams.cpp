// The document's parameters as the parameter window, the sliders and the batch runs see them:
// which apply to the method, batch modes, slider definitions, the model font.
#include <cmath>

#include "app/doc/velmoradoc.h"

// Decides which sliders, parameters and batch modes are valid for the current model and method,
// and passes font changes on to the windows. SetSliders filters its list through SliderIsUsable,
// while the batch mode check relies on whether the method uses a system symbol. OnBatchRuns needs
// a compiled model before its dialog is shown.
bool SliderIsUsable(const SliderDef& d)
{
    if (!std::isfinite(d.minimum) || !std::isfinite(d.maximum) || !std::isfinite(d.step))
        return false;
    const double range = d.maximum - d.minimum;
    // Two finite limits can still overflow when subtracted, hence the second finite test. The step
    // must point from minimum to maximum: 10 to 0 with step -1 gives -10 / -1 = 10 and passes,
    // with step 1 it gives -10 and fails.
    return std::isfinite(range) && range != 0 && d.step != 0 && range / d.step > 0;
}

bool CVelmoraDoc::AppliesToMethod(const ParamDefault& p) const
{
    return p.index >= model::SS_COUNT || IsSystemSymbolUsed(p.index);
}

bool CVelmoraDoc::IsBatchModeAllowed(int mode, symbol* param) const
{
    // The index is the distance from the start of the symbol table, so param must point into
    // theModel->symbols. It is -1 without a parameter or a model, which then counts as not a
    // system symbol.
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

void CVelmoraDoc::SetModelFont(const FontSpec& font)
{
    modelFont = font;
    if (windows)
        windows->ModelFontChanged();
    for (GraphWindow* w : graphWindows)
        w->SetModelFont(font);
}

void CVelmoraDoc::OnBatchRuns()
{
    if (!EnsureCompiled(false) || !host->BatchRunsDialog(*this))
        return;
    StartBatchRuns();
    SetModifiedFlag(true);
}
