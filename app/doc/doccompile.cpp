// Compiling: when a document recompiles, building the model, error places, carried-over state.
#include <sstream>

#include "app/core/appsettings.h"
#include "app/core/applocale.h"
#include "app/doc/docutil.h"
#include "app/doc/velmoradoc.h"
#include "app/run/nullclines.h"
#include "app/storage/offsetmap.h"
#include "platform/core/msgbox.h"
#include "platform/core/strings.h"

// Decides when the equations must be compiled again and swaps in the new model. EnsureCompiled
// asks IsTextChanged, which compares the current text with the copy kept from the last successful
// compile, and may consult the user before it calls CompileModel. CompileModel builds the new
// model apart and replaces the old one only on success, carrying its state across as a string. The
// current text comes from the equations window while that is open, otherwise from editorEquations.
std::string CVelmoraDoc::CurrentEquationText()
{
    if (windows && windows->IsOpen(DW_EQUATIONS)) {
        TWStorage view;
        windows->SaveView(DW_EQUATIONS, view);
        return view.makeEquationText();
    }
    return editorEquations.makeEquationText();
}

bool CVelmoraDoc::IsTextChanged()
{
    if (!theModel)
        return true;
    if (flowchart)
        return flowchartChanged;
    // The update handlers ask on every idle pass: compare the texts only when the open window's
    // content, the compiled text or the decimal point has moved since the last answer.
    const long long revision = windows && windows->IsOpen(DW_EQUATIONS) ? windows->EquationsRevision() : -1;
    const char point = AppLocale().decimal_point;
    if (revision >= 0 && revision == textCheckRevision && compileCount == textCheckCompile && point == textCheckPoint)
        return textCheckChanged;
    bool changed = true;   // on an error the compile reports what is wrong
    try {
        changed = CurrentEquationText() != compiledEquations.makeEquationText();
    } catch (const std::exception&) {
    }
    textCheckRevision = revision;
    textCheckCompile = compileCount;
    textCheckPoint = point;
    textCheckChanged = changed;
    return changed;
}

bool CVelmoraDoc::EnsureCompiled(bool forced)
{
    if (!IsTextChanged())
        return true;
    if (theModel) {
        const AppSettings& prefs = host->Settings();
        if (!forced && (!prefs.AutoRecomp || running))
            return true;
        if (prefs.ConfRecomp) {
            const int answer = flowchart ? AppMessageBox(IDS_RECOMPILE_DISCARDS, MB_OKCANCEL | MB_ICONQUESTION)
                                            : AppMessageBox(IDS_RECOMPILE_ASK, MB_YESNOCANCEL | MB_ICONQUESTION);
            if (answer == IDCANCEL)
                return false;
            if (answer == IDNO) {
                // Back to the text of the model last compiled; the command uses that model.
                LoadEquations(compiledEquations);
                SetModifiedFlag(true);
                return true;
            }
        }
    }
    return CompileModel(true);
}

bool CVelmoraDoc::CompileModel(bool reportErrors)
{
    if (running) {
        if (reportErrors)
            AppMessageBox(IDS_RECOMPILE_RUNNING, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    OffsetMap map;
    TWStorage viewSource;
    const TWStorage* source = &editorEquations;
    std::unique_ptr<model> built;
    std::string text;
    try {
        if (flowchart) {
            // The flowchart reports its own refusal.
            if (reportErrors && !flowchart->CheckEquations())
                return false;
            viewSource.text = flowchart->GetEquations();
            source = &viewSource;
        } else if (windows && windows->IsOpen(DW_EQUATIONS)) {
            windows->SaveView(DW_EQUATIONS, viewSource);
            source = &viewSource;
        }
        text = source->makeEquationText(&map);
        std::istringstream in(text);
        built.reset(new model(in, *this, &AppLocale()));
    } catch (const xerr_parse& e) {
        if (reportErrors && windows) {
            windows->OpenEquationsWindow(false);
            const int start = map.map(e.start, false);
            const int end = map.map(e.start + e.length, true);
            windows->SelectEquations(start, end - start);
        }
        if (reportErrors)
            ReportError(e.what());
        return false;
    } catch (const std::exception& e) {
        if (reportErrors)
            ReportError(e.what());
        return false;
    }

    CopyStorage(*source, compiledEquations);
    ++compileCount;
    flowchartChanged = false;

    // The previous model's state goes into the stored state; the model itself lives on until
    // every window points into the new one, since a message box below repaints them.
    std::unique_ptr<model> previous;
    if (theModel) {
        try {
            storedModelState = ::WriteModelState(*this, false);
        } catch (const std::exception& e) {
            ReportError(e.what());
        }
        storedStateMethodStatement = compiledMethodStatement;
        previous = std::move(theModel);
    }
    theModel = std::move(built);
    compiledMethodStatement = MethodStatementOf(text);
    // Runs of the old model keep their copy until they go; it no longer answers.
    if (nullclineModel)
        nullclineModel->Detach();
    nullclineModel = RCPtr<NullclineModel>(new NullclineModel(this, this, text, AppLocale()));

    paramDefaults.clear();
    for (size_t i = 0; i < theModel->symbols.size(); ++i) {
        symbol& s = theModel->symbols[i];
        if ((s.kind & (SK_PARAMETER | SK_LISTED)) == (SK_PARAMETER | SK_LISTED))
            paramDefaults.push_back({static_cast<int>(i), &s, s.param()});
    }
    ClearModelSettings();
    const int t = theModel->find("trigger");
    trigger = t >= 0 ? &theModel->symbols[t] : nullptr;
    for (GraphWindow* w : graphWindows)
        w->DropAllRuns();

    ClearModelSettings();
    if (!storedModelState.empty()) {
        const int ownMethod = theModel->method;
        try {
            ::ReadModelState(storedModelState, *this);
        } catch (const std::exception& e) {
            ReportError(e.what());
        }
        // A METHOD statement edited since the state was written is what the text now asks for:
        // the method chosen for the earlier text does not override it.
        if (storedStateMethodStatement != METHOD_ANY && compiledMethodStatement != storedStateMethodStatement)
            theModel->method = ownMethod;
        storedModelState.clear();
    }
    theModel->stop_on_exception = stopOnException;
    theModel->fast_execution = fastExecution;
    if (windows)
        windows->RefreshModelWindows();
    previous.reset();
    return true;
}
