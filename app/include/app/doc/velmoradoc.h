// The model document: its texts, datasets, model, windows, compiling and file.
#pragma once

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/data/datasets.h"
#include "app/doc/docfile.h"
#include "app/doc/docutil.h"
#include "app/doc/flowchart.h"
#include "app/core/fontspec.h"
#include "app/graph/graphwindow.h"
#include "app/graph/graphwindows.h"
#include "app/storage/modelstate.h"
#include "app/run/docwindows.h"
#include "app/run/rundoc.h"
#include "app/storage/storedrecords.h"
#include "app/storage/tagstream.h"
#include "app/storage/twstorage.h"
#include "engine/model.h"

struct AppSettings;
struct CheckDTReportTexts;
class CVelmoraDoc;
class NullclineModel;
class VarID;
namespace quorlin {
class generator;
}

// A dataset lookup of the engine that the document cannot answer.
class DatasetError : public std::exception {
public:
    explicit DatasetError(const std::string& message) : message(message) {}
    const char* what() const noexcept override { return message.c_str(); }
    std::string message;
};

// What the program provides around a document: preferences, the running document, the
// answers of the dialogs that later windows bring. The defaults suit documents without a
// program (vrun, tests).
class CDocHost {
public:
    virtual ~CDocHost() = default;
    virtual const AppSettings& Settings();
    // The document whose run is going on, or null.
    virtual CVelmoraDoc* RunningDocument() { return nullptr; }
    // Reads a table of numbers (false: the reader has shown its message).
    virtual bool ReadMatrixFile(const std::string& path, matrix<float>& m);
    // The Import Dataset dialog over the document's datasets; the new id, or -1 on Cancel.
    virtual int ImportDatasetDialog(CVelmoraDoc& doc, const matrix<float>& m, const std::string& title, bool with2D);
    // The chosen file to import, or empty.
    virtual std::string ChooseImportFile() { return std::string(); }
    // The Rename Dataset dialog; true on OK.
    virtual bool RenameDatasetDialog(CVelmoraDoc& doc, int id);
    // The slider dialog over the document, one slider preselected (-1 none); true on OK.
    virtual bool SliderDialog(CVelmoraDoc&, int /*preselect*/) { return false; }
    // The Model Settings dialog; true on OK.
    virtual bool ModelSettingsDialog(CVelmoraDoc&) { return false; }
    // The Batch Runs dialog; true on OK (the series and mode stored).
    virtual bool BatchRunsDialog(CVelmoraDoc&) { return false; }
    // The Chemical Reactions dialog over the generator and the display-flag word, reaction
    // selected at start (0 none); true on OK, the generator and the flags then edited.
    virtual bool ChemicalReactionsDialog(CVelmoraDoc&, quorlin::generator&, int* /*displayFlags*/, int /*reaction*/)
    {
        return false;
    }
    // Stops the document's run and waits until the worker is idle (the runs fill it in).
    virtual void StopRun(CVelmoraDoc&) {}
    // A new flowchart document on the Java side for the document; throws with the reason.
    virtual std::unique_ptr<DocFlowchart> CreateFlowchart(CVelmoraDoc& doc);
    // The analysis dialogs over the document: on OK each has stored what was chosen in the
    // document's settings (SetBVP, SetCurveFit and marked modified, SetOptimize and marked
    // modified, SetSensitivity) and answers true.
    virtual bool BoundaryValueDialog(CVelmoraDoc&) { return false; }
    virtual bool CurveFitDialog(CVelmoraDoc&) { return false; }
    virtual bool OptimizeDialog(CVelmoraDoc&) { return false; }
    virtual bool SensitivityDialog(CVelmoraDoc&) { return false; }
    // The Parameter Plot dialog opened from a graph window or from none (the menu). True for Run,
    // with the parameter chosen in key; on Run and on Don't Run it has stored the parameter's
    // series and given a graph window for that parameter the y variables.
    virtual bool ParameterPlotDialog(CVelmoraDoc&, GraphWindow* from, const ParamDefault*& key)
    {
        (void)from;
        (void)key;
        return false;
    }
    // The Check DT report over the texts computed for it (its caption, and one entry per
    // symbol with the six texts); true on OK.
    virtual bool CheckDTReport(CVelmoraDoc&, const CheckDTReportTexts&) { return false; }
};
CDocHost& DefaultDocHost();

class CVelmoraDoc : public ModelClient, public ModelStateDocument, public GraphDocument {
public:
    // A parameter default's address is the parameter key.
    typedef ::ParamDefault ParamDefault;

    explicit CVelmoraDoc(CDocHost* host = nullptr);
    virtual ~CVelmoraDoc();
    CVelmoraDoc(const CVelmoraDoc&) = delete;
    CVelmoraDoc& operator=(const CVelmoraDoc&) = delete;

    // A new model: the default font, then a flowchart or the starting equations (IDS_NEW_MODEL_TEXT)
    // in an Equations window. False with the reason in error.
    bool NewModel(bool withFlowchart, const FontSpec& defaultFont, std::string& error);
    // Opens a model file or a plain equation text. False with the message in error.
    bool OnOpenDocument(const std::string& path, const FontSpec& defaultFont, std::string& error);
    // Saves to path; false with the message in error, the document as it was.
    bool OnSaveDocument(const std::string& path, std::string& error);
    // Whether the document keeps a model file open (stored documents only).
    bool KeepsModelFile() const { return modelFile != nullptr; }
    const CDocFile* ModelFile() const { return modelFile.get(); }
    // The complete file image as the document would save it now.
    std::string MakeFileImage();
    // The calls by which saving changes files (tests fail them).
    void SetFileOps(DocFileOps* ops) { fileOps = ops; }

    const std::string& GetTitle() const { return title; }
    void SetTitle(const std::string& t);
    const std::string& GetPathName() const { return pathName; }
    // The path becomes the document's, its title the file name.
    void SetPathName(const std::string& path);
    bool IsModified() const { return modified; }
    void SetModifiedFlag(bool on = true) { modified = on; }

    // The windows; set by the template's window factory, owned by the document.
    void SetWindows(CDocWindows* w);
    CDocWindows* Windows() const override { return windows; }
    CDocHost& Host() const { return *host; }

    // Closing a frame: whether that frame (kind, or graph window) may close. Closing the last
    // visible frame closes the whole document after SaveModified; otherwise only this frame.
    // otherVisible says whether another visible frame of the document stays.
    enum CloseAnswer { CLOSE_REFUSED, CLOSE_FRAME, CLOSE_DOCUMENT };
    // savePrompt, when given, is the program's save / don't save / cancel for a modified document.
    CloseAnswer CanCloseFrame(bool otherVisible, DocWindowKind kind, GraphWindow* graph,
                              const std::function<bool()>& savePrompt = {});
    // A modified document asks save / don't save / cancel (savePrompt, or a plain prompt that
    // saves under the document's path); else, with runs in graph windows, IDS_ALL_RUNS_DISCARDED with the
    // title. True when closing may go on.
    bool SaveModified(const std::function<bool()>& savePrompt = {});
    // Stops this document's run, then purges its queued messages.
    void DeleteContents();

    // Compiling.
    bool IsTextChanged();
    bool EnsureCompiled(bool forced);
    bool CompileModel(bool reportErrors);
    model* GetModel() override { return theModel.get(); }
    DatasetManager& GetDatasets() override { return datasets; }
    symbol* FindParameter(const std::string& name) override;
    const ParamDefault* FindParameterDefault(const std::string& name) const;
    const std::vector<ParamDefault>& ParameterDefaults() const { return paramDefaults; }
    symbol* TriggerSymbol() const { return trigger; }

    // The model-state record's view of the document.
    const std::vector<ParamDefault>& GetParamDefaults() override { return paramDefaults; }
    std::vector<SliderDef>& Sliders() override { return sliders; }
    int GetBatchMode() override { return batchMode; }
    void SetBatchMode(int mode) override { batchMode = mode; }
    bool GetSeries(symbol* param, SeriesSpec& spec, bool& current) override;
    void SetSeries(symbol* param, const SeriesSpec& spec, bool makeCurrent) override;
    const CurveFitInfo* GetCurveFit() override { return curveFit.get(); }
    const OptimizeInfo* GetOptimize() override { return optimize.get(); }
    const BVPInfo* GetBVP() override { return bvp.get(); }
    const std::vector<symbol*>* GetSensitivity() override { return sensitivity.get(); }
    void SetCurveFit(const CurveFitInfo& info) override;
    void SetOptimize(const OptimizeInfo& info) override;
    void SetBVP(const BVPInfo& info) override;
    void SetSensitivity(const std::vector<symbol*>& params) override;
    void WriteGraphWindows(TagWriter& root, int id, bool withRects) override;
    void ReadGraphWindows(const TagReader& root, int id) override;
    // The series map: null stands for the entry without a parameter.
    const std::map<symbol*, SeriesSpec>& SeriesMap() const { return series.Map(); }
    bool HasCurrentSeries() const { return series.HasCurrent(); }
    symbol* CurrentSeriesParameter() const { return series.CurrentParameter(); }

    // The running state, driven by the runs: while set, recompiling and dataset changes are
    // refused.
    bool IsRunning() const { return running; }
    void SetRunning(bool on) { running = on; }

    // Runs (the rest of the running side is RunDocument's).
    CVelmoraDoc* QueueTarget() override { return this; }

    // The flowchart (Java side), or null when the model has none.
    DocFlowchart* GetFlowchart() const { return flowchart.get(); }
    // A new document's or an opened file's flowchart; the document has a flowchart from then on.
    void SetFlowchart(std::unique_ptr<DocFlowchart> f);
    // Asks the Java side to show the flowchart; throws with its text.
    void ShowFlowchart();
    // The flowchart was edited: modified, and with changed the next command recompiles and an
    // open Equations window shows the new equations.
    void OnFlowchartModified(bool changed);
    // Discard Flowchart, after the question: the generated equations stay, editable.
    void DiscardFlowchart();
    // Scripts: replace or extend the Equations window's text; select a range of it.
    void SetEquations(const std::string& text);
    void AppendEquations(const std::string& text);
    void SelectEquationsRange(int start, int length);

    // The equations and notes as the document keeps them: read from the file or taken from
    // their window when it closed. While a window is open its content counts instead, and the
    // document takes it whenever it compiles or saves.
    const TWStorage& EditorEquations() const { return editorEquations; }
    const TWStorage& Notes() const { return notes; }
    // The open Equations window's content becomes the document's equations.
    void TakeEquations();
    // The equations become a copy of text: shown by the open Equations window (which then holds
    // them), else kept by the document.
    void LoadEquations(const TWStorage& text);
    // The normal rectangle a single window opens at, kept while it is closed.
    const TagRect& SavedRect(DocWindowKind kind) const { return savedRect[kind]; }
    // Whether the file last opened marked that window open.
    bool FileMarksOpen(DocWindowKind kind) const { return fileOpenMarks[kind]; }

    // What the graph windows read and ask.
    RecordDocument& Records() override { return *this; }
    DatasetManager* Datasets() override { return &datasets; }
    FontSpec ModelFont() override { return modelFont; }
    const AppSettings& Settings() override;
    GraphWindowList& GraphWindows() override { return graphWindows; }
    const GraphWindowList& GraphWindows() const { return graphWindows; }

    // Window commands: New Window, Parameter Window, Datasets, Show/Hide Sliders, Define
    // Sliders, Settings.
    void OnNewWindow();
    void OnParameterWindow();
    void OnDatasetsWindow();
    void OnShowHideSliders();
    void DefineSliders(int preselect);
    void OnModelSettings();
    // The closing slider bar's rectangle becomes the saved one.
    void OnSliderBarClosed(const TagRect& rect) { savedRect[DW_SLIDERS] = rect; }

    // The two run flags of Model Settings, copied into the model as they change.
    bool StopOnException() const { return stopOnException; }
    bool FastExecution() const { return fastExecution; }
    void SetStopOnException(bool on);
    void SetFastExecution(bool on);
    // The model font of the Equations window and the graph windows.
    void SetModelFont(const FontSpec& font);
    // Which parts of a reaction the reaction objects show (1 rates, 2 constants, 4 initializers,
    // 8 ODEs); they read the word when they draw. The Chemical Reactions dialog edits it.
    const int& DisplayFlags() const { return displayFlags; }

    // Parameters as the parameter window, the sliders and the batch runs see them
    // (docparams.cpp). Whether a parameter default is listed for the current method.
    bool AppliesToMethod(const ParamDefault& p) const;
    // Mode 0 separate, 1 mean, 2 mean and standard deviation, for a parameter or none.
    bool IsBatchModeAllowed(int mode, symbol* param) const;
    bool IsCurrentSeriesParameter(symbol* param) const { return series.HasCurrent() && series.CurrentParameter() == param; }
    // Replaces the slider definitions by the usable ones (SliderIsUsable).
    void SetSliders(const std::vector<SliderDef>& defs);
    // Batch Runs: the dialog, then the batch; the document marked modified.
    void OnBatchRuns();
    // Chemical Reactions over the editor equations' reactions, reaction selected (0 none); on
    // OK the reaction objects and amounts are rewritten. Not for a flowchart document.
    void EditReactions(int reaction);
    bool CanEditReactions() const { return !flowchart; }

    // Analyses (docanalyses.cpp). Each launcher answers whether a process started.
    // The final run of a converged solver: it shows its variables, waits for the solver's end
    // and runs the model once with the values found.
    class QMRunAfter : public QMsg {
    public:
        explicit QMRunAfter(CVelmoraDoc* doc) : QMsg(doc), doc(doc) {}
        void execute() override;
        // ORDER VIRTUAL: after QMsg's two.
        virtual void variables(std::vector<std::unique_ptr<VarID>>& out) = 0;
        CVelmoraDoc* doc;
    };
    // Each condition's symbol once, in symbol order.
    class QMRunAfterBVP : public QMRunAfter {
    public:
        using QMRunAfter::QMRunAfter;
        void variables(std::vector<std::unique_ptr<VarID>>& out) override;
    };
    // A single fit's dataset and variable; for multiple fits each dataset once (in id order),
    // then each variable once.
    class QMRunAfterCurveFit : public QMRunAfter {
    public:
        using QMRunAfter::QMRunAfter;
        void variables(std::vector<std::unique_ptr<VarID>>& out) override;
    };
    // Sensitivity (refused with string 331 for variable steps and a custom NEXT DT), Check
    // DT/TOLERANCE, Boundary Value ODE, Curve Fit, Optimize, Parameter Plot (from a graph window
    // or none), Repeat Batch Runs.
    bool OnSensitivity();
    bool OnCheckDT();
    bool OnBoundaryValue();
    bool OnCurveFit();
    // The curve fit over the settings as they stand, without compile or dialog (the Java side's).
    bool DoCurveFit();
    bool OnOptimize();
    bool OnParameterPlot(GraphWindow* from = nullptr) override;
    bool OnRepeatBatchRuns();
    // Repeat Batch Runs' update: a model, no job, a current series and its mode allowed.
    bool CanRepeatBatchRuns() const;
    // The Java side's curve-fit settings: new ones with that tolerance; the single fit; a
    // parameter (OptParm::Exception when the name is no parameter, or from its range and
    // guesses); a multiple fit (appended when both names exist; the multiple flag set anyway).
    void DefineCurveFitInfo(double tolerance);
    void AddSingleFit(const std::string& variable, const std::string& dataset);
    void AddFitParameter(const std::string& name, float minimum, float maximum, float guess1, float guess2);
    void AddMultipleFit(const std::string& variable, const std::string& dataset, float weight);
    // A listed variable of that name, scalar unless arrays are allowed; null otherwise.
    symbol* FindFitVariable(const std::string& name, bool allowArrays = false) const;
    // The report dialog over the two runs' texts.
    void ShowCheckDTReport(Run* second, Run* first, bool variableStep) override;
    // A private copy of the model, made anew by every compile.
    NullclineModel* NullclineSource() override { return nullclineModel.get(); }

    // Integration Method menu.
    void SetIntegrationMethod(int index);
    bool IsMethodEnabled(int index) const;
    bool IsMethodChecked(int index) const;

    // The engine's dataset requests.
    RCPtr<XYDataset> getXYDataset(const std::string& name) override;
    RCPtr<XYZDataset> getXYZDataset(const std::string& name) override;
    // Dataset commands.
    int ImportDatasetFromFile(bool with2D);
    void OnImportDataset();
    int ImportVectorDataset(const std::string& path, const std::string& name);
    void OnRenameDataset(int id);
    void RemoveDataset(int id);
    void DatasetChanged(int id);
    bool CanChangeDatasets() const { return !running; }
    void PlotVariables(const std::vector<const VarID*>& ids);

    // The highest run number among the graph windows' last runs, 0 when none holds a run.
    int LastRunNumber() const { return graphWindows.LastRunNumber(); }
    void RefreshOutputWindows();

private:
    // Tests read what the document keeps to itself.
    friend struct DocTestAccess;

    bool ReadModelFile(const std::string& data, const FontSpec& defaultFont);
    void WriteRoot(TagWriter& w);
    void ReportError(const std::string& text);
    std::string CurrentEquationText();

    CDocHost* host;
    DatasetManager datasets;
    bool stopOnException = true;     // set through SetStopOnException once a model exists
    bool fastExecution = true;
    TWStorage editorEquations;       // as last taken from the Equations window or the file
    TWStorage compiledEquations;     // the text of the model last compiled
    TWStorage notes;
    std::string storedModelState;    // a model-state record waiting for the next compile
    FontSpec modelFont;              // of the Equations window and the graph windows
    int displayFlags = 15;
    TagRect savedRect[DW_COUNT];     // normal rectangles of the single windows, kept when closed
    bool flowchartChanged = false;   // since the last compile
    // IsTextChanged's last answer while the Equations window is open: its revision, the
    // compile it compared with and the decimal point of the text (-1: none kept).
    long long textCheckRevision = -1;
    unsigned textCheckCompile = 0;
    char textCheckPoint = 0;
    bool textCheckChanged = true;
    unsigned compileCount = 0;   // moves whenever the compiled text does
    // The windows the file last opened marked as open (items 6, 12, 8, 15, 23).
    bool fileOpenMarks[DW_COUNT] = {};
    std::unique_ptr<CDocFile> modelFile;
    std::unique_ptr<model> theModel;
    // The METHOD statements (MethodStatementOf) of the text last compiled, and of the text the
    // stored model state was written for: the state's method is carried only between equal ones.
    int compiledMethodStatement = METHOD_NONE;
    int storedStateMethodStatement = METHOD_NONE;
    // Drops every setting that names a symbol of the model being replaced.
    void ClearModelSettings();

    std::vector<ParamDefault> paramDefaults;
    symbol* trigger = nullptr;
    std::vector<SliderDef> sliders;
    int batchMode = 0;
    SeriesTable series;
    std::unique_ptr<BVPInfo> bvp;
    std::unique_ptr<CurveFitInfo> curveFit;
    std::unique_ptr<OptimizeInfo> optimize;
    std::unique_ptr<std::vector<symbol*>> sensitivity;
    RCPtr<NullclineModel> nullclineModel;
    GraphWindowList graphWindows{*this};
    DocFileOps* fileOps = nullptr;
    std::string title;
    std::string pathName;
    bool modified = false;
    bool running = false;
    CDocWindows* windows = nullptr;
    std::unique_ptr<DocFlowchart> flowchart;
};
