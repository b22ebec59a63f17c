// The model document: construction, title, windows, closing, the Integration Method menu.
#include "app/doc/velmoradoc.h"

#include <algorithm>
#include <stdexcept>

#include "app/core/appsettings.h"
#include "app/data/matrixfile.h"
#include "app/doc/docregistry.h"
#include "app/doc/docutil.h"
#include "app/core/msgqueue.h"
#include "app/run/nullclines.h"
#include "platform/core/msgbox.h"
#include "platform/core/strings.h"

// Carries a model document from registration to teardown, sending dialogs, flowchart creation and
// settings through a host and its frames through an optional windows object. The base host works
// without any interface: it answers with defaults, refusals or a thrown error. The equations live
// either in an open equations window or in editorEquations, and TakeEquations and LoadEquations
// move them between the two. Several commands call EnsureCompiled before they touch a window, and
// the modified flag they set decides whether SaveModified asks about saving on closing.
const AppSettings& CDocHost::Settings()
{
    static const AppSettings defaults;
    return defaults;
}

bool CDocHost::ReadMatrixFile(const std::string& path, matrix<float>& m) { return ::ReadMatrixFile(path, m); }

int CDocHost::ImportDatasetDialog(CVelmoraDoc&, const matrix<float>&, const std::string&, bool) { return -1; }

bool CDocHost::RenameDatasetDialog(CVelmoraDoc&, int) { return false; }

std::unique_ptr<DocFlowchart> CDocHost::CreateFlowchart(CVelmoraDoc&)
{
    throw std::runtime_error("The flowchart editor is not available.");
}

CDocHost& DefaultDocHost()
{
    static CDocHost host;
    return host;
}

// A null host becomes the shared default one, so the other methods call through host without
// testing it.
CVelmoraDoc::CVelmoraDoc(CDocHost* h) : host(h ? h : &DefaultDocHost()) { DocRegistry::Add(this); }

CVelmoraDoc::~CVelmoraDoc()
{
    // Java threads find the document no more; one that uses it now is waited for.
    DocRegistry::Remove(this);
    // The windows go first: they may still look at the model while they close.
    delete windows;
    // Cleared because the remaining teardown may reach methods that test windows before using it.
    windows = nullptr;
    if (nullclineModel)
        nullclineModel->Detach();
    // The analysis records go before the model because they keep symbol pointers, such as
    // curveFit->var and the entries of sensitivity.
    bvp.reset();
    curveFit.reset();
    optimize.reset();
    sensitivity.reset();
    theModel.reset();
    if (flowchart) {
        // An exception leaving a destructor would end the program, so a failing Close is reported
        // and the teardown goes on.
        try {
            flowchart->Close();
        } catch (const std::exception& e) {
            ReportError(e.what());
        }
        flowchart.reset();
    }
    modelFile.reset();
}

// The document owns w from here on and deletes the windows object it held before. Null is accepted
// and leaves a document without windows.
void CVelmoraDoc::SetWindows(CDocWindows* w)
{
    delete windows;
    windows = w;
}

bool CVelmoraDoc::NewModel(bool withFlowchart, const FontSpec& defaultFont, std::string& error)
{
    modelFont = defaultFont;
    if (withFlowchart) {
        // A host that cannot supply a flowchart throws. The base host does so, and NewModel then
        // returns false with "The flowchart editor is not available." in error.
        try {
            SetFlowchart(host->CreateFlowchart(*this));
            ShowFlowchart();
        } catch (const std::exception& e) {
            error = e.what();
            return false;
        }
        return true;
    }
    editorEquations.clear();
    editorEquations.text = LoadAppString(IDS_NEW_MODEL_TEXT);
    if (windows)
        windows->OpenEquationsWindow(true);
    return true;
}

void CVelmoraDoc::SetTitle(const std::string& t)
{
    title = t;
    if (windows)
        windows->TitleChanged();
}

void CVelmoraDoc::SetPathName(const std::string& path)
{
    pathName = path;
    // The title is the part after the last slash: "/models/tank.txt" gives "tank.txt", and a path
    // without a slash is used whole.
    const std::string::size_type slash = path.find_last_of('/');
    SetTitle(slash == std::string::npos ? path : path.substr(slash + 1));
}

void CVelmoraDoc::ReportError(const std::string& text)
{
    AppMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

// Decides what closing one frame means. With no other visible frame the whole document is at
// stake, so SaveModified decides; otherwise a graph window asks about its own runs, and any other
// window has its state stored before it goes.
CVelmoraDoc::CloseAnswer CVelmoraDoc::CanCloseFrame(bool otherVisible, DocWindowKind kind, GraphWindow* graph,
                                                     const std::function<bool()>& savePrompt)
{
    if (!otherVisible) {
        if (!SaveModified(savePrompt))
            return CLOSE_REFUSED;
        return CLOSE_DOCUMENT;
    }
    if (graph) {
        if (!graph->CanClose())
            return CLOSE_REFUSED;
        SetModifiedFlag(true);   // the file stores the graph windows
        return CLOSE_FRAME;
    }
    // DW_COUNT and above have no slot in savedRect, so this test also guards the index used below.
    if (kind >= DW_COUNT || !windows)
        return CLOSE_FRAME;
    // While a flowchart exists the equations come from it, so the window's text is not copied back
    // into editorEquations.
    if (kind == DW_EQUATIONS && !flowchart)
        windows->SaveView(DW_EQUATIONS, editorEquations);
    else if (kind == DW_NOTES)
        windows->SaveView(DW_NOTES, notes);
    windows->GetNormalRect(kind, savedRect[kind]);
    return CLOSE_FRAME;
}

// Returns true when closing may go on. A given prompt replaces the built-in question, and its
// answer is final. Declining to save also returns true, without the further question about runs.
bool CVelmoraDoc::SaveModified(const std::function<bool()>& prompt)
{
    if (IsModified()) {
        if (prompt)
            return prompt();
        switch (AppMessageBox("Save changes to " + title + "?", MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
        case IDCANCEL: return false;
        case IDNO: return true;
        default: {
            std::string error;
            if (pathName.empty() || !OnSaveDocument(pathName, error)) {
                // The error text stays empty when there was no path to save to, and then no
                // message box appears.
                if (!error.empty())
                    ReportError(error);
                return false;
            }
            return true;
        }
        }
    }
    // Runs are lost on closing even if the model itself is unchanged, so an unmodified document
    // still asks once it has any.
    if (LastRunNumber() > 0)
        return AppMessageBox(FormatAppString1(IDS_ALL_RUNS_DISCARDED, title), MB_OKCANCEL | MB_ICONEXCLAMATION) == IDOK;
    return true;
}

void CVelmoraDoc::DeleteContents()
{
    // Either sign of a run is enough, the document's own flag or the host naming this document.
    // The host stops the run before the job and its messages are cleared away.
    if (running || host->RunningDocument() == this) {
        host->StopRun(*this);
        running = false;
    }
    // Stops this document's job, leaves the running state and purges its messages.
    StopAndPurge();
}

void CVelmoraDoc::OnNewWindow()
{
    if (!EnsureCompiled(false) || !windows)
        return;
    // Graph windows are part of the stored document, so it counts as modified only if one was
    // really created.
    if (windows->CreateGraphWindow(TagRect(), true, nullptr))
        SetModifiedFlag(true);
}

void CVelmoraDoc::OnParameterWindow()
{
    if (EnsureCompiled(false) && windows)
        windows->OpenWindow(DW_PARAMETERS);
}

void CVelmoraDoc::OnDatasetsWindow()
{
    if (windows)
        windows->OpenWindow(DW_DATASETS);
}

void CVelmoraDoc::OnShowHideSliders()
{
    if (!windows)
        return;
    if (windows->IsOpen(DW_SLIDERS)) {
        // The rectangle has to be read while the slider bar still exists; it is kept in savedRect
        // for the next opening.
        windows->GetNormalRect(DW_SLIDERS, savedRect[DW_SLIDERS]);
        windows->DestroySliderBar();
    } else if (EnsureCompiled(false)) {
        windows->OpenWindow(DW_SLIDERS);
    }
}

void CVelmoraDoc::DefineSliders(int preselect)
{
    if (!EnsureCompiled(false) || !host->SliderDialog(*this, preselect))
        return;
    if (windows) {
        // The dialog may have added or removed sliders. With some left, an open bar is refreshed
        // and a closed one opened; with none left, an open bar is closed after its rectangle is
        // saved.
        if (!sliders.empty()) {
            if (windows->IsOpen(DW_SLIDERS))
                windows->RefreshModelWindows();
            else
                windows->OpenWindow(DW_SLIDERS);
        } else if (windows->IsOpen(DW_SLIDERS)) {
            windows->GetNormalRect(DW_SLIDERS, savedRect[DW_SLIDERS]);
            windows->DestroySliderBar();
        }
    }
    SetModifiedFlag(true);
}

void CVelmoraDoc::OnModelSettings()
{
    if (host->ModelSettingsDialog(*this))
        SetModifiedFlag(true);
}

// The document keeps its own copy of the option, so it can be set before a model exists. A model
// that is already there is updated at once.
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

void CVelmoraDoc::SetIntegrationMethod(int index)
{
    // Choosing the current method or an index missing from the method list changes nothing, which
    // also keeps the document from being marked modified for no reason.
    if (!theModel || theModel->method == index || !model::iml.get(index))
        return;
    theModel->method = index;
    if (windows)
        windows->RefreshModelWindows();
    SetModifiedFlag(true);
}

bool CVelmoraDoc::IsMethodEnabled(int index) const
{
    const PLUGIN_IMETH* m = model::iml.get(index);
    // A model with custom_dt accepts only fixed-step methods, and during a run no method can be
    // chosen.
    return !running && theModel && m && (!theModel->custom_dt || m->fixed_step);
}

bool CVelmoraDoc::IsMethodChecked(int index) const { return theModel && theModel->method == index; }

void CVelmoraDoc::RefreshOutputWindows()
{
    for (GraphWindow* w : graphWindows)
        w->Redraw();
    if (windows)
        windows->RefreshModelWindows();
}

// The result points into paramDefaults, so it holds only until that vector changes. Null means
// there is no model or the name has no default entry.
const CVelmoraDoc::ParamDefault* CVelmoraDoc::FindParameterDefault(const std::string& name) const
{
    if (!theModel)
        return nullptr;
    const int index = theModel->find(name);
    // The binary search relies on paramDefaults being sorted by index. With indices 2, 5 and 9,
    // looking for 5 stops on 5, while looking for 6 stops on 9, which the equality test below
    // turns into null.
    auto it = std::lower_bound(paramDefaults.begin(), paramDefaults.end(), index,
                               [](const ParamDefault& p, int i) { return p.index < i; });
    return it != paramDefaults.end() && it->index == index ? &*it : nullptr;
}

symbol* CVelmoraDoc::FindParameter(const std::string& name)
{
    const ParamDefault* p = FindParameterDefault(name);
    return p ? p->sym : nullptr;
}

bool CVelmoraDoc::GetSeries(symbol* param, SeriesSpec& spec, bool& current)
{
    return series.Get(param, spec, current);
}

void CVelmoraDoc::SetSeries(symbol* param, const SeriesSpec& spec, bool makeCurrent)
{
    series.Set(param, spec, makeCurrent);
}

// An existing record is overwritten in place rather than replaced, so pointers to it stay valid.
// SetOptimize, SetBVP and SetSensitivity do the same.
void CVelmoraDoc::SetCurveFit(const CurveFitInfo& info)
{
    if (curveFit)
        *curveFit = info;
    else
        curveFit.reset(new CurveFitInfo(info));
}

void CVelmoraDoc::SetOptimize(const OptimizeInfo& info)
{
    if (optimize)
        *optimize = info;
    else
        optimize.reset(new OptimizeInfo(info));
}

void CVelmoraDoc::SetBVP(const BVPInfo& info)
{
    if (bvp)
        *bvp = info;
    else
        bvp.reset(new BVPInfo(info));
}

void CVelmoraDoc::SetSensitivity(const std::vector<symbol*>& params)
{
    if (sensitivity)
        *sensitivity = params;
    else
        sensitivity.reset(new std::vector<symbol*>(params));
}

const AppSettings& CVelmoraDoc::Settings() { return host->Settings(); }

void CVelmoraDoc::WriteGraphWindows(TagWriter& root, int id, bool withRects)
{
    graphWindows.WriteRecords(root, id, withRects);
}

void CVelmoraDoc::ReadGraphWindows(const TagReader& root, int id) { graphWindows.ReadRecords(root, id); }

// Empties the lists tied to the model's symbols but keeps the records themselves, so their other
// settings survive.
void CVelmoraDoc::ClearModelSettings()
{
    sliders.clear();
    series.Clear();
    if (bvp) {
        bvp->conditions.clear();
        bvp->unknowns.clear();
    }
    if (curveFit) {
        curveFit->params.clear();
        curveFit->fits.clear();
        // This is a bare symbol pointer and must not outlive the symbol it refers to.
        curveFit->var = nullptr;
    }
    if (optimize)
        optimize->params.clear();
    if (sensitivity)
        sensitivity->clear();
}

// The flowchart.

void CVelmoraDoc::SetFlowchart(std::unique_ptr<DocFlowchart> f)
{
    flowchart = std::move(f);
}

void CVelmoraDoc::ShowFlowchart()
{
    if (flowchart)
        flowchart->Show();
}

// The document is marked modified in either case; only a true argument also refreshes the
// equations shown in an open window.
void CVelmoraDoc::OnFlowchartModified(bool changed)
{
    SetModifiedFlag(true);
    if (!changed)
        return;
    flowchartChanged = true;
    if (windows && windows->IsOpen(DW_EQUATIONS) && flowchart) {
        // If GetEquations throws, the window is not touched and keeps its previous text.
        try {
            windows->SetEquationsText(flowchart->GetEquations(), false);
        } catch (const std::exception& e) {
            ReportError(e.what());
        }
    }
}

void CVelmoraDoc::DiscardFlowchart()
{
    if (!flowchart)
        return;
    // The equations window is opened while the flowchart still exists, and becomes editable only
    // after the flowchart has gone.
    if (windows)
        windows->OpenEquationsWindow(false);
    try {
        flowchart->Close();
    } catch (const std::exception& e) {
        ReportError(e.what());
    }
    flowchart.reset();
    if (windows)
        windows->SetEquationsReadOnly(false);
    // From now on the text belongs to the document, so the window's contents are copied into
    // editorEquations.
    TakeEquations();
    SetModifiedFlag(true);
}

void CVelmoraDoc::SetEquations(const std::string& text)
{
    // The stored copy is filled first, so the text is kept even without windows or when the window
    // refuses it.
    editorEquations.clear();
    editorEquations.text = text;
    if (!windows)
        return;
    windows->OpenEquationsWindow(false);
    try {
        windows->SetEquationsText(text, false);
    } catch (const std::exception& e) {
        ReportError(e.what());
        windows->SetEquationsText(std::string(), true);   // the caret still goes to the end
    }
}

void CVelmoraDoc::AppendEquations(const std::string& text)
{
    if (!windows) {
        // Without windows the stored text is the only copy, so it is extended directly.
        editorEquations.text += text;
        return;
    }
    windows->OpenEquationsWindow(false);
    try {
        windows->SetEquationsText(text, true);
    } catch (const std::exception& e) {
        ReportError(e.what());
    }
}

// Brings editorEquations up to date from an open window. With the window closed the stored copy is
// already current and stays as it is.
void CVelmoraDoc::TakeEquations()
{
    if (windows && windows->IsOpen(DW_EQUATIONS))
        windows->SaveView(DW_EQUATIONS, editorEquations);
}

void CVelmoraDoc::LoadEquations(const TWStorage& text)
{
    if (windows && windows->IsOpen(DW_EQUATIONS)) {
        windows->LoadView(DW_EQUATIONS, text);
        editorEquations.clear();   // the window holds the equations
    } else {
        CopyStorage(text, editorEquations);
    }
}

void CVelmoraDoc::SelectEquationsRange(int start, int length)
{
    if (windows && windows->IsOpen(DW_EQUATIONS))
        windows->SelectEquations(start, length);
}
