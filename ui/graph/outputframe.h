// A graph window: an MDI child whose client is the tab control of its pages. It owns the runs
// it shows, can be locked and can overlay new runs on the old ones.
#pragma once

#include <QRect>
#include <memory>
#include <string>
#include <vector>

#include "app/core/appsettings.h"
#include "app/doc/velmoradoc.h"
#include "app/core/fontspec.h"
#include "app/graph/runview.h"
#include "app/graph/outputwindow.h"
#include "app/graph/graphwindow.h"
#include "ui/frame/childframe.h"

class COutputFrame;
class COutputTab;
class CGraphPageWnd;
class DatasetManager;
class QMdiArea;
class RecordDocument;

// What a graph window needs of its document besides the running side.
class COutputDocument {
public:
    virtual ~COutputDocument() = default;
    virtual RunDocument& Runs() = 0;
    // The document of the child frame's caption, when there is one.
    virtual CVelmoraDoc* Document() { return nullptr; }
    virtual RecordDocument& Records() = 0;
    virtual DatasetManager* Datasets() = 0;
    virtual FontSpec ModelFont() = 0;
    virtual const AppSettings& Settings() = 0;
    // The worker thread has no job.
    virtual bool WorkerIdle() = 0;
    // Run (32774) posted to the main window.
    virtual void PostRunCommand() = 0;
    // Run Model of a time-plot window: the document's Run command.
    virtual void RunModel() = 0;
    // The area graph windows are made in; none makes top-level frames (tests).
    virtual QMdiArea* MdiArea() { return nullptr; }
    // The document's list of graph windows gains or loses one.
    virtual void AddWindow(COutputFrame* w) = 0;
    virtual void RemoveWindow(COutputFrame* w) = 0;
};

class COutputFrame : public CChildFrame, public GraphWindow, public COutputWindow {
    Q_OBJECT
public:
    enum { ID_VARBUTTONS = 32808, ID_DISCARD_LAST = 32814, ID_DISCARD_ALL = 32815, ID_DUPLICATE = 32858, ID_AXIS_SETTINGS = 32823 };

    // A new window of the document at rect (empty: default place); shown and activated when
    // asked. It joins the document's list of graph windows.
    static COutputFrame* Create(COutputDocument* doc, const QRect& rect, bool show);
    ~COutputFrame() override;

    COutputTab* Tab() const { return tab; }
    COutputDocument* Doc() const { return odoc; }
    const std::string& Title() const { return title; }
    bool Lock() const { return locked; }
    bool Overlay() const { return overlay; }
    const ParamDefault* ParameterId() const { return parameter; }

    void SetParameter(const ParamDefault* p);
    using GraphWindow::SetParameter;
    // Discard Last Run (all false) or Discard All Runs.
    void Discard(bool all);
    bool CanClose() override;
    void UpdateTitle();
    void SetModelFont(const FontSpec& font);
    void DatasetRemoved(int id);
    CGraphPageWnd* CurrentPage() const;

    // Commands of the window, then of the tab and the current page.
    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;
    // The document goes before the frame: forget it, hide, delete later.
    void DetachFromDocument();

    // GraphWindow.
    int PageCount() override;
    const VarID* PageXVariable(int page) const override;
    const std::vector<YVarID>& PageYVariables(int page) const override;
    void SetFirstPageYVariables(const std::vector<YVarID>& vars) override;
    GraphWindow* Duplicate(bool reset) override;
    void Activate() override;
    void EnableRunControls(bool enable, const ParamDefault* key) override;
    void ShowRunProgress(Run* run, bool keep) override;
    void DropShownRuns() override;
    void OnRunsChanged() override;
    void UpdateOscilloscope(bool hasTrigger) override;
    void OnFlagsChanged() override;
    void OnParameterChanged() override;
    COutputView* CurrentOutputView() override;

    // COutputWindow.
    model* Model() override;
    DatasetManager* Datasets() override;
    FontSpec ModelFont() override;
    std::string DocTitle() override;
    const AppSettings& Settings() override;
    std::vector<std::string> ParameterNames() override;
    void SetModified() override;
    void ReportError(const std::string& text) override;
    int RunCount() override;
    GraphRun* RunAt(int i) override;
    const PrmID* Parameter() override { return prmId.get(); }
    bool Locked() override { return locked; }
    bool IsCurrentPage(const COutputView* page) override;
    void Retitle() override { UpdateTitle(); }
    std::string GraphTitle() override { return title; }
    void UpdateButtons() override;
    void RepaintReadout() override;
    void ChooseVariables() override;

    // CGraphWindow.
    bool IsParameterPlot() const { return parameter != nullptr; }
    int CountShown(int page, const std::vector<const VarID*>& ids) const override;
    void AddVariables(int page, const std::vector<const VarID*>& ids) override;
    void ShowPage(int page) override;
    void UpdateDataset(int id) override;
    void Redraw() override;

    // GraphWindowRecord.
    TagRect GetPlacementRect() override;
    void SavePage(TagWriter& w, int id, int page) override;
    bool GetOrAddPage(int page) override;
    void LoadPage(const TagReader& r, int id, int page) override;
    int ShownPage() override;
    void SelectPage(int page) override;
    bool IsVisible() override { return isVisible(); }
    void ShowFirstTime() override;

private:
    COutputFrame(COutputDocument* doc, const COutputFrame* source);
    void Place(const QRect& rect);
    // Held by another graph window of the document.
    bool HeldElsewhere(const Run* run) const;
    void SyncViews();

    COutputDocument* odoc;
    bool detached = false;
    COutputTab* tab = nullptr;
    std::string title;
    std::unique_ptr<PrmID> prmId;
    std::vector<std::unique_ptr<RunView>> views;
    std::vector<std::unique_ptr<RunView>> progressViews;
    std::vector<RCPtr<Run>> progressRuns;
};
