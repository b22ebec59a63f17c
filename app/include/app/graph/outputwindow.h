// What a graph page reads from its graph window and document: runs, results, the parameter,
// the window's buttons and title.
#pragma once

#include <string>
#include <vector>

#include "app/core/appsettings.h"
#include "app/core/fontspec.h"
#include "engine/rcobj.h"
#include "engine/xydataset.h"

class COutputView;
class DatasetManager;
class PrmID;
class VarID;
class model;
class symbol;
struct ValueRange;
struct XYRange;

// One variable's recorded columns in a run.
class GraphResult {
public:
    virtual ~GraphResult();
    virtual int Elements() const = 0;
    // The variable was recorded with array dimensions.
    virtual bool IsArray() const = 0;
    // Element against x's element 0 (the independent variable when x is null).
    virtual RCPtr<XYDataset> Dataset(const GraphResult* x, int element) = 0;
    // The elements at the last output row against their index.
    virtual RCPtr<XYDataset> ArrayDataset() = 0;
    // Over every element and row.
    virtual void Range(ValueRange& y) = 0;
    virtual RCPtr<XYDataset> Fft(int element) = 0;
    virtual void FftRanges(ValueRange& x, ValueRange& y) = 0;
    // Nullclines against the x variable; none unless the run made them.
    virtual RCPtr<XYDataset> NullclineX(const VarID& x, int element);
    virtual RCPtr<XYDataset> NullclineY(const VarID& x, int element);
    virtual void NullclineRanges(const VarID& x, XYRange& ranges);
};

// One run of a graph window. Its results live as long as the run; the datasets they give
// hold their data by counted references.
class GraphRun {
public:
    virtual ~GraphRun();
    // The first result whose variable matches v, or null.
    virtual GraphResult* FindResult(const VarID& v) = 0;
    // ":N", then "(label)" when there is one.
    virtual std::string CurveSuffix() const = 0;
    // Lowest and highest value of the document's parameter i over the run and the runs it
    // continues; false when the run has none.
    virtual bool ParamRange(int i, double& lowest, double& highest) const = 0;
};

// The graph window of a page, with its document. The graph window implements it; vrun and
// the tests fill it from runs made outside a document.
class COutputWindow {
public:
    virtual ~COutputWindow();

    // Document.
    virtual model* Model() = 0;                    // null without a compiled model
    virtual DatasetManager* Datasets() = 0;
    virtual FontSpec ModelFont() = 0;
    virtual std::string DocTitle() = 0;            // "model.txt"
    virtual const AppSettings& Settings() = 0;
    // The document's parameters in order (the keys of GraphRun::ParamRange).
    virtual std::vector<std::string> ParameterNames() = 0;
    virtual void SetModified() = 0;
    // A message box with the text (a standard exception's while curves or columns are made).
    virtual void ReportError(const std::string& text) = 0;

    // Window.
    virtual int RunCount() = 0;
    virtual GraphRun* RunAt(int i) = 0;            // oldest first
    virtual const PrmID* Parameter() = 0;          // a parameter plot's parameter, else null
    virtual bool Locked() = 0;
    virtual bool IsCurrentPage(const COutputView* page) = 0;
    virtual void Retitle() = 0;
    // The window's title as last built.
    virtual std::string GraphTitle() = 0;
    // Zoom Out, Initial Conditions and Nullclines buttons of the tab.
    virtual void UpdateButtons() = 0;
    virtual void RepaintReadout() = 0;
    // Choose Variables, as the menu gives it.
    virtual void ChooseVariables() = 0;
};
