// The document's analyses: sensitivity, the DT check, the solvers and their final runs, the
// parameter plot and repeated batch runs, and the Java side's curve-fit settings.
#include <algorithm>
#include <memory>
#include <set>
#include <stdexcept>

#include "app/core/appsettings.h"
#include "app/doc/velmoradoc.h"
#include "app/run/analysisruns.h"
#include "app/run/evaluators.h"
#include "app/run/solvers.h"
#include "app/run/runprogress.h"
#include "platform/core/msgbox.h"
#include "platform/core/strings.h"

namespace {

// Checks settings, starts analysis runs and arranges what follows them. The launchers share a
// pattern: bring the model up to date, show a dialog where one is needed, refuse unusable
// settings, then start the run. The boundary value and curve fit launchers also pass on a
// QMRunAfter object, whose execute plots the variables concerned and starts a final run. The
// methods at the end fill curveFit piece by piece, and DoCurveFit starts a fit from it without a
// dialog.
void Report(const std::string& text) { AppMessageBox(text, MB_OK | MB_ICONEXCLAMATION); }

}  // namespace

// Final runs

void CVelmoraDoc::QMRunAfter::execute()
{
    // vars owns the identifiers and ids just points at them, so vars must live until PlotVariables
    // returns.
    std::vector<std::unique_ptr<VarID>> vars;
    variables(vars);
    std::vector<const VarID*> ids;
    for (const std::unique_ptr<VarID>& v : vars)
        ids.push_back(v.get());
    doc->PlotVariables(ids);
    doc->StartFinalRun();
}

void CVelmoraDoc::QMRunAfterBVP::variables(std::vector<std::unique_ptr<VarID>>& out)
{
    const BVPInfo* info = doc->GetBVP();
    if (!info)
        return;
    // Two conditions on one variable would otherwise list it twice.
    std::set<symbol*> distinct;
    for (const BVPInfo::Cond& c : info->conditions)
        if (c.var)
            distinct.insert(c.var);
    // The symbols lie in one vector: address order is symbol order.
    for (symbol* s : distinct)
        out.emplace_back(new SymID(s));
}

void CVelmoraDoc::QMRunAfterCurveFit::variables(std::vector<std::unique_ptr<VarID>>& out)
{
    const CurveFitInfo* info = doc->GetCurveFit();
    if (!info)
        return;
    if (!info->multiple) {
        if (doc->datasets.valid(info->dataset))
            out.emplace_back(new DatID(&doc->datasets, info->dataset));
        if (info->var)
            out.emplace_back(new SymID(info->var));
        return;
    }
    // The set drops repeated datasets and sorts them by id; the vector drops repeated variables
    // but keeps the order of first use. Fits of A to 4, B to 2 and A to 2 list datasets 2 and 4,
    // then A and B.
    std::set<int> sets;
    std::vector<symbol*> vars;
    for (const CurveFitInfo::FitSpec& f : info->fits) {
        sets.insert(f.dataset);
        if (std::find(vars.begin(), vars.end(), f.var) == vars.end())
            vars.push_back(f.var);
    }
    for (int id : sets)
        if (doc->datasets.valid(id))
            out.emplace_back(new DatID(&doc->datasets, id));
    for (symbol* s : vars)
        out.emplace_back(new SymID(s));
}

// Launchers

bool CVelmoraDoc::OnSensitivity()
{
    // EnsureCompiled(false) may answer true with the older model kept, when automatic recompiling
    // is off or a run is going; the analysis then uses that model.
    if (!EnsureCompiled(false) || !theModel)
        return false;
    // Tested before the dialog opens, so that nobody fills it in for a run that would be refused.
    if (IsVariableStepMethod() || IsCustomDT()) {
        AppMessageBox(IDS_SENSITIVITY_VARIABLE_STEP, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // PrepareRun comes after the dialog, so cancelling leaves nothing prepared.
    if (!host->SensitivityDialog(*this) || !PrepareRun(nullptr))
        return false;
    const std::vector<symbol*> list = sensitivity ? *sensitivity : std::vector<symbol*>();
    const bool started = StartProcess(new RunSensitivity(this, list), nullptr, false);
    SetModifiedFlag(true);
    return started;
}

bool CVelmoraDoc::OnCheckDT()
{
    if (!EnsureCompiled(false) || !theModel || !PrepareRun(nullptr))
        return false;
    return StartProcess(new RunCheckDT(this), nullptr, false);
}

bool CVelmoraDoc::OnBoundaryValue()
{
    if (!EnsureCompiled(false) || !theModel || !host->BoundaryValueDialog(*this) || !bvp)
        return false;
    // The flag is set before the checks, so settings refused below still mark the document as
    // modified.
    SetModifiedFlag(true);
    // Newton's step needs a square system.
    if (bvp->conditions.empty() || bvp->conditions.size() != bvp->unknowns.size()) {
        Report("The boundary value problem needs as many conditions as unknown parameters.");
        return false;
    }
    // The evaluator marks the model's outputs: not while a run uses it.
    if (!CheckWorkerIdle())
        return false;
    try {
        QMRunAfterBVP* done = new QMRunAfterBVP(this);
        BVPEval* eval = new BVPEval(this, *bvp);
        return StartProcess(new RunNewton(this, bvp->unknowns, bvp->tolerance, eval, done), nullptr, true);
    } catch (const std::exception& e) {
        Report(e.what());
        return false;
    }
}

bool CVelmoraDoc::OnCurveFit()
{
    if (!EnsureCompiled(false) || !theModel || !host->CurveFitDialog(*this) || !curveFit)
        return false;
    return DoCurveFit();
}

// Takes the settings as stored, whoever filled them, so it repeats the tests of curveFit and
// theModel. Unusable settings are thrown as exceptions to reach the one report at the end.
bool CVelmoraDoc::DoCurveFit()
{
    if (!curveFit || !theModel)
        return false;
    try {
        if (curveFit->params.empty())
            throw std::runtime_error("curve fit has no parameters");
        if (!curveFit->multiple) {
            if (!curveFit->var)
                throw std::runtime_error("curve fit has no variable");
            const int id = curveFit->dataset;
            // The id must prove valid before the other two calls use it.
            if (!datasets.valid(id) || datasets.is2D(id) || !datasets.hasData(id))
                throw std::runtime_error("curve fit has no dataset");
        } else if (curveFit->fits.empty()) {
            throw std::runtime_error("curve fit has no variable");
        }
        if (!CheckWorkerIdle())
            return false;
        // The unique_ptr holds the evaluator until release hands it to RunSimplex, so an exception
        // before that point frees it.
        std::unique_ptr<CurveFitEval> eval(new CurveFitEval(this, datasets, *curveFit));
        QMRunAfterCurveFit* done = new QMRunAfterCurveFit(this);
        return StartProcess(new RunSimplex(this, curveFit->params, curveFit->tolerance, eval.release(), done,
                                           host->Settings().PauseCurveFit),
                            nullptr, true);
    } catch (const std::exception& e) {
        Report(e.what());
    }
    return false;
}

bool CVelmoraDoc::OnOptimize()
{
    if (!EnsureCompiled(false) || !theModel || !host->OptimizeDialog(*this) || !optimize)
        return false;
    try {
        if (optimize->params.empty())
            throw std::runtime_error("optimization has no parameters");
        if (!CheckWorkerIdle())
            return false;
        std::unique_ptr<OptimizeEval> eval(new OptimizeEval(theModel.get(), optimize->expression));
        // Unlike the curve fit, this passes null for the follow-up, so no QMRunAfter object plots
        // variables or starts a final run.
        return StartProcess(new RunSimplex(this, optimize->params, optimize->tolerance, eval.release(), nullptr,
                                           host->Settings().PauseCurveFit),
                            nullptr, true);
    } catch (const std::exception& e) {
        Report(e.what());
    }
    return false;
}

bool CVelmoraDoc::OnParameterPlot(GraphWindow* from)
{
    if (!EnsureCompiled(false) || !theModel)
        return false;
    // Stays null unless the dialog picks a parameter; null is treated like cancelling.
    const ParamDefault* key = nullptr;
    if (!host->ParameterPlotDialog(*this, from, key) || !key)
        return false;
    return StartParametricRuns(key);
}

bool CVelmoraDoc::OnRepeatBatchRuns()
{
    if (!EnsureCompiled(false) || !theModel)
        return false;
    return StartBatchRuns();
}

bool CVelmoraDoc::CanRepeatBatchRuns() const
{
    // HasCurrent is tested first because the last test asks for the current parameter.
    return theModel && CanRun() && series.HasCurrent() && IsBatchModeAllowed(batchMode, series.CurrentParameter());
}

void CVelmoraDoc::ShowCheckDTReport(Run* second, Run* first, bool variableStep)
{
    host->CheckDTReport(*this, MakeCheckDTReport(second, first, variableStep));
}

// The Java side's curve-fit settings

void CVelmoraDoc::DefineCurveFitInfo(double tolerance)
{
    // Just the tolerance is given; the other settings start as a new CurveFitInfo has them.
    CurveFitInfo info;
    info.tolerance = tolerance;
    SetCurveFit(info);
}

// The result points into theModel's symbols, so it must not be used once that model is gone.
symbol* CVelmoraDoc::FindFitVariable(const std::string& name, bool allowArrays) const
{
    const int i = theModel ? theModel->find(name) : -1;
    if (i < 0)
        return nullptr;
    symbol* s = &theModel->symbols[static_cast<size_t>(i)];
    // Both bits must be set; a symbol with just one of them is refused.
    if ((s->kind & (SK_VARIABLE | SK_LISTED)) != (SK_VARIABLE | SK_LISTED))
        return nullptr;
    return allowArrays || !s->is_array() ? s : nullptr;
}

// Unknown names are not refused here: they are stored as null or a negative id, and DoCurveFit
// later reports the missing variable or dataset.
void CVelmoraDoc::AddSingleFit(const std::string& variable, const std::string& dataset)
{
    if (!curveFit)
        DefineCurveFitInfo(0.001);
    curveFit->var = FindFitVariable(variable);
    curveFit->dataset = datasets.find(dataset);
}

void CVelmoraDoc::AddFitParameter(const std::string& name, float minimum, float maximum, float guess1, float guess2)
{
    if (!curveFit)
        DefineCurveFitInfo(0.001);
    symbol* s = FindParameter(name);
    if (!s)
        throw OptParm::Exception();
    OptParm p(s);
    // set throws before the push, so a bad parameter is not added: with a range of 0 to 10,
    // guesses 1 and 12 end in BadGuess(2).
    p.set(minimum, maximum, guess1, guess2);
    curveFit->params.push_back(p);
}

void CVelmoraDoc::AddMultipleFit(const std::string& variable, const std::string& dataset, float weight)
{
    if (!curveFit)
        DefineCurveFitInfo(0.001);
    symbol* s = FindFitVariable(variable);
    const int id = datasets.find(dataset);
    // A fit with an unknown variable or dataset is skipped, yet multiple is still set; if fits
    // stays empty, DoCurveFit reports that there is no variable.
    if (s && id >= 0)
        curveFit->fits.push_back(CurveFitInfo::FitSpec{s, id, weight});
    curveFit->multiple = true;
}
