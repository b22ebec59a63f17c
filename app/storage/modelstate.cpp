// The model-state record.
#include "app/storage/modelstate.h"

#include <cmath>
#include <sstream>

#include "app/data/datasets.h"
#include "app/storage/tagstream.h"
#include "engine/model.h"

// Saves a model's run settings as one tagged record and applies such a record to a document again.
// WriteModelState() and ReadModelState() have to agree on the tag numbers; symbols, datasets and
// the integration method are stored by name and looked up on reading, so entries whose name is no
// longer found are dropped. Several lists are read until the first empty entry, which is why their
// writers number without gaps. SeriesIsUsable() guards the series read back: 2 to 1000 runs and,
// with a parameter, finite ends that for kind 1 must be nonzero and of the same sign.
bool SeriesIsUsable(const SeriesSpec& s, bool withParameter)
{
    if (s.runs < 2 || s.runs > 1000)
        return false;
    if (!withParameter)
        return true;
    if (!std::isfinite(s.initial) || !std::isfinite(s.final))
        return false;
    return s.kind != 1 || (s.initial > 0 && s.final > 0) || (s.initial < 0 && s.final < 0);
}

// ---- writing

namespace {

// The guesses flag must match the one given to ReadOptParmList() for the same tag: 6 and 20 carry
// guesses, 14 holds ranges alone.
void WriteOptParmList(TagWriter& parent, int id, const std::vector<OptParm>& list, bool guesses)
{
    TagWriter w(parent, id);
    for (size_t i = 0; i < list.size(); ++i)
        WriteOptParm(w, static_cast<int>(i), list[i], guesses);
    w.finish();
}

// Writes the series without a parameter first, then one for each parameter that has any. k counts
// written entries only: if just the second of three parameters has a series, it follows directly
// as the next number.
void WriteSeries(TagWriter& root, ModelStateDocument& doc)
{
    TagWriter w(root, 5);
    int k = 0;
    const auto entry = [&](symbol* param) {
        SeriesSpec spec;
        bool current = false;
        // Nothing is opened before this test, as an empty entry would end the list for
        // ReadSeries().
        if (!doc.GetSeries(param, spec, current))
            return;
        TagWriter s(w, k);
        if (param) {
            s.writeString(0, param->name);
            s.writeInt(1, spec.kind);
        }
        s.writeInt(2, spec.runs);
        if (param) {
            s.writeDouble(3, spec.initial);
            s.writeDouble(4, spec.final);
        }
        s.finish();
        // Kept on root as the entry's number; when no series is current the tag is absent and
        // ReadSeries() gets -1.
        if (current)
            root.writeInt(4, k);
        ++k;
    };
    entry(nullptr);
    for (const ParamDefault& p : doc.GetParamDefaults())
        entry(p.sym);
    w.finish();
}

}

// Collects everything in memory and returns the bytes. Settings that the document does not have
// are left out, and the reader supplies its defaults for them.
std::string WriteModelState(ModelStateDocument& doc, bool withRects)
{
    const model* m = doc.GetModel();
    DatasetManager& datasets = doc.GetDatasets();
    std::ostringstream out;
    out.put(0x40);
    TagWriter root(out);

    if (const PLUGIN_IMETH* method = m ? model::iml.get(m->method) : nullptr)
        root.writeString(12, method->name);

    TagWriter values(root, 1);
    int k = 0;
    for (const ParamDefault& p : doc.GetParamDefaults()) {
        const double v = p.sym->param();
        // Only values that differ from the default are stored, as pairs: the first uses tags 0 and
        // 1, the second 2 and 3. k stands still for unchanged parameters because a missing name
        // ends the list. A NaN compares unequal and is therefore written.
        if (v != p.value) {
            values.writeString(2 * k, p.sym->name);
            values.writeDouble(2 * k + 1, v);
            ++k;
        }
    }
    values.finish();

    TagWriter sliders(root, 16);
    const std::vector<SliderDef>& defs = doc.Sliders();
    for (size_t i = 0; i < defs.size(); ++i) {
        TagWriter s(sliders, static_cast<int>(i));
        s.writeString(0, defs[i].param ? defs[i].param->name : std::string());
        s.writeDouble(1, defs[i].minimum);
        s.writeDouble(2, defs[i].maximum);
        s.writeDouble(3, defs[i].step);
        s.writeBool(4, defs[i].logarithmic);
        // The sign matters to logarithmic sliders alone; for others the reader's default of false
        // applies.
        if (defs[i].logarithmic)
            s.writeBool(5, defs[i].negative);
        s.finish();
    }
    sliders.finish();

    root.writeInt(3, doc.GetBatchMode());
    WriteSeries(root, doc);

    if (const CurveFitInfo* cf = doc.GetCurveFit()) {
        if (!cf->params.empty())
            WriteOptParmList(root, 6, cf->params, true);
        if (!cf->fits.empty()) {
            TagWriter fits(root, 18);
            int f = 0;
            for (const CurveFitInfo::FitSpec& fit : cf->fits) {
                // Fits without a variable or a valid dataset have no name to store. f advances
                // only past this test, so the numbering has no hole at which reading would stop.
                if (!fit.var || !datasets.valid(fit.dataset))
                    continue;
                TagWriter r(fits, f++);
                r.writeString(0, fit.var->name);
                r.writeString(1, datasets.name(fit.dataset));
                r.writeFloat(2, fit.weight);
                r.finish();
            }
            fits.finish();
        }
        root.writeBool(19, cf->multiple);
        if (cf->var)
            root.writeString(7, cf->var->name);
        if (datasets.valid(cf->dataset))
            root.writeString(17, datasets.name(cf->dataset));
        root.writeDouble(9, cf->tolerance);
    }

    if (const OptimizeInfo* oi = doc.GetOptimize()) {
        if (!oi->params.empty())
            WriteOptParmList(root, 20, oi->params, true);
        if (!oi->expression.empty())
            root.writeString(21, oi->expression);
        root.writeDouble(22, oi->tolerance);
    }

    if (const BVPInfo* bi = doc.GetBVP()) {
        TagWriter conds(root, 13);
        // A condition without a variable still gets a record, which keeps the numbers in step with
        // i; it holds the target and x, so it does not read as the end of the list.
        for (size_t i = 0; i < bi->conditions.size(); ++i) {
            TagWriter c(conds, static_cast<int>(i));
            c.writeString(0, bi->conditions[i].var ? bi->conditions[i].var->name : std::string());
            c.writeDouble(1, bi->conditions[i].target);
            c.writeDouble(2, bi->conditions[i].x);
            c.finish();
        }
        conds.finish();
        WriteOptParmList(root, 14, bi->unknowns, false);
        root.writeDouble(15, bi->tolerance);
    }

    if (const std::vector<symbol*>* sens = doc.GetSensitivity()) {
        TagWriter s(root, 10);
        for (size_t i = 0; i < sens->size(); ++i)
            s.writeString(static_cast<int>(i), (*sens)[i] ? (*sens)[i]->name : std::string());
        s.finish();
    }

    doc.WriteGraphWindows(root, 11, withRects);

    root.finish();
    return out.str();
}

// ---- reading

namespace {

std::vector<OptParm> ReadOptParmList(const TagReader& root, int id, ModelStateDocument& doc, bool guesses)
{
    std::vector<OptParm> list;
    const TagReader r(root, id);
    // Goes by the tags that are present, so unlike the counted lists this one may have gaps.
    for (const auto& e : r.entries()) {
        try {
            list.push_back(ReadOptParm(r, e.first, doc, guesses));
        } catch (const OptParm::Exception&) {
            // An unknown parameter or a range the parameter no longer takes: that entry alone goes.
        }
    }
    return list;
}

// Accepts two layouts and appends both to the document's sliders. Tag 2 packs four values per
// slider into one record, so slider 1 has tags 4 to 7; tag 16, which WriteModelState() uses, gives
// each slider a record of its own with the logarithmic settings.
void ReadSliders(const TagReader& root, ModelStateDocument& doc)
{
    std::vector<SliderDef>& sliders = doc.Sliders();
    const TagReader old(root, 2);
    for (int k = 0;; ++k) {
        // An empty name ends this layout, whereas an unknown parameter only skips its slider.
        const std::string name = old.readString(4 * k);
        if (name.empty())
            break;
        if (symbol* p = doc.FindParameter(name)) {
            SliderDef d;
            d.param = p;
            d.minimum = old.readDouble(4 * k + 1, 0);
            d.maximum = old.readDouble(4 * k + 2, 0);
            d.step = old.readDouble(4 * k + 3, 0);
            if (SliderIsUsable(d))
                sliders.push_back(d);
        }
    }
    const TagReader list(root, 16);
    for (const auto& e : list.entries()) {
        const TagReader s(list, e.first);
        symbol* p = doc.FindParameter(s.readString(0));
        if (!p)
            continue;
        SliderDef d;
        d.param = p;
        d.minimum = s.readDouble(1, 0);
        d.maximum = s.readDouble(2, 0);
        d.step = s.readDouble(3, 0);
        d.logarithmic = s.readBool(4, false);
        d.negative = s.readBool(5, false);
        if (SliderIsUsable(d))   // a step of 0 or NaN would make the track's positions NaN
            sliders.push_back(d);
    }
}

void ReadSeries(const TagReader& root, ModelStateDocument& doc)
{
    // The default of -1 equals no k, so then no series is marked current.
    const int current = root.readInt(4, -1);
    const TagReader list(root, 5);
    for (int k = 0;; ++k) {
        const TagReader s(list, k);
        if (s.empty())
            break;
        const std::string name = s.readString(0);
        symbol* p = nullptr;
        // An empty name is the series without a parameter and leaves p null. Skipping an unknown
        // one still advances k, so current keeps pointing at the entry it was written for.
        if (!name.empty() && !(p = doc.FindParameter(name)))
            continue;
        SeriesSpec spec;
        spec.kind = s.readInt(1, 0);
        spec.runs = s.readInt(2, 0);
        spec.initial = s.readDouble(3, 0);
        spec.final = s.readDouble(4, 0);
        // A series the editor would refuse would run endlessly or give NaN: it goes like an
        // unknown parameter's.
        if (!SeriesIsUsable(spec, p != nullptr))
            continue;
        doc.SetSeries(p, spec, k == current);
    }
}

}

// An empty state changes nothing. Otherwise curve fit, optimisation and boundary-value settings
// are replaced even if the record lacks them, with empty lists and a tolerance of 0.001, while the
// method, the parameter values and the sensitivity list change only where a stored name is found.
void ReadModelState(const std::string& state, ModelStateDocument& doc)
{
    if (state.empty())
        return;
    std::istringstream in(state);
    const TagReader root(in);
    model* m = doc.GetModel();
    DatasetManager& datasets = doc.GetDatasets();

    const std::string method = root.readString(12);
    if (m && !method.empty()) {
        // As the Integration Method menu: a model that sets its own DT takes fixed-step methods only.
        const int index = model::iml.find(method);
        const PLUGIN_IMETH* found = model::iml.get(index);
        if (found && (!m->custom_dt || found->fixed_step))
            m->method = index;
    }

    const TagReader values(root, 1);
    for (int k = 0;; ++k) {
        const std::string name = values.readString(2 * k);
        if (name.empty())
            break;
        // Parameters not listed keep their present value. As the writer leaves out those at their
        // default, the model has to hold its defaults beforehand for the saved values to come back
        // in full.
        if (symbol* p = doc.FindParameter(name))
            p->param() = values.readDouble(2 * k + 1, 0);
    }

    ReadSliders(root, doc);
    doc.SetBatchMode(root.readInt(3, 0));
    ReadSeries(root, doc);

    CurveFitInfo cf;
    cf.params = ReadOptParmList(root, 6, doc, true);
    const TagReader fits(root, 18);
    for (int k = 0;; ++k) {
        const TagReader f(fits, k);
        if (f.empty())
            break;
        symbol* var = FindListedVariable(doc, f.readString(0), false);
        const int ds = datasets.find(f.readString(1));
        // The weight falls back to 1, so a fit stored without one counts normally.
        if (var && ds >= 0)
            cf.fits.push_back(CurveFitInfo::FitSpec{var, ds, f.readFloat(2, 1.0f)});
    }
    cf.multiple = root.readBool(19, false);
    cf.var = FindListedVariable(doc, root.readString(7), false);
    // Unlike in the fits above, a negative result is kept here and goes to SetCurveFit() with the
    // rest.
    cf.dataset = datasets.find(root.readString(17));
    cf.tolerance = root.readDouble(9, 0.001);
    doc.SetCurveFit(cf);

    OptimizeInfo oi;
    oi.params = ReadOptParmList(root, 20, doc, true);
    oi.expression = root.readString(21);
    oi.tolerance = root.readDouble(22, 0.001);
    doc.SetOptimize(oi);

    BVPInfo bi;
    const TagReader conds(root, 13);
    for (int i = 0;; ++i) {
        const TagReader c(conds, i);
        // Ends at the first empty record; one whose variable is gone is passed over.
        if (c.empty())
            break;
        if (symbol* var = FindListedVariable(doc, c.readString(0), false))
            bi.conditions.push_back(BVPInfo::Cond{var, c.readDouble(1, 0), c.readDouble(2, 0)});
    }
    bi.unknowns = ReadOptParmList(root, 14, doc, false);
    bi.tolerance = root.readDouble(15, 0.001);
    doc.SetBVP(bi);

    const TagReader sens(root, 10);
    std::vector<symbol*> params;
    for (int i = 0;; ++i) {
        const std::string name = sens.readString(i);
        if (name.empty())
            break;
        if (symbol* p = doc.FindParameter(name))
            params.push_back(p);
    }
    // With no parameter found, the document's own sensitivity list stays in place.
    if (!params.empty())
        doc.SetSensitivity(params);

    doc.ReadGraphWindows(root, 11);
}
