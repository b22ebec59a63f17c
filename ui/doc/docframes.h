// A document's windows: its Equations and Notes frames and the document's window commands.
#pragma once

#include <QPointer>
#include <QRect>
#include <memory>

#include "app/doc/velmoradoc.h"
#include "ui/datasets/datasetsview.h"
#include "ui/frame/cmdtarget.h"
#include "ui/params/paramview.h"
#include "ui/sliders/sliderbar.h"

class CChildFrame;
class CEquationFrame;
class CMainFrame;

class CDocGraphHost;
class CDocFrames : public CDocWindows, public CCmdTarget {
public:
    CDocFrames(CVelmoraDoc& doc, CMainFrame* frame);
    ~CDocFrames() override;
    // The frames of a document, or null (none, or windows without a display).
    static CDocFrames* Of(const CVelmoraDoc* doc);

    // CDocWindows.
    void OpenEquationsWindow(bool caretAtEnd) override;
    void TitleChanged() override;
    bool IsOpen(DocWindowKind kind) const override;
    bool GetNormalRect(DocWindowKind kind, TagRect& rect) const override;
    void SaveView(DocWindowKind kind, TWStorage& into) override;
    long long EquationsRevision() const override { return *equationsRevision; }
    void LoadView(DocWindowKind kind, const TWStorage& from) override;
    void SelectEquations(int start, int length) override;
    void OpenWindow(DocWindowKind kind) override;
    void DestroySliderBar() override;
    void RefreshModelWindows() override;
    GraphWindow* CreateGraphWindow(const TagRect& rect, bool show, const GraphWindow* source) override;
    bool HasAnyWindow() const override;
    void UpdateDatasetEntry(int id) override;
    void EnableRunInput(bool enable) override;
    void RefreshParameter(symbol* sym) override;
    void ModelFontChanged() override;
    void SetEquationsText(const std::string& text, bool append) override;
    void SetEquationsReadOnly(bool on) override;

    // Destroys every frame of the document.
    void CloseAllFrames();
    // Shows or hides the document's slider bar, if it has one (only the active document's
    // shows).
    void ShowSliderBar(bool show);
    // Remembers the slider bar's place (restore false) or moves it back there (restore true).
    void PlaceSliderBar(bool restore);
    // Activates the document's Equations frame, else its Notes frame.
    void Activate();

    // The document's Java frames (flowchart windows) while it counts them as its windows.
    void AddJavaFrame(CChildFrame* frame);
    void RemoveJavaFrame(CChildFrame* frame);
    // Whether a flowchart window of the document is visible; whether it has another window.
    bool IsFlowchartVisible() const;
    bool HasOtherWindow() const;

    // Whether the frame may close; closing the document's last visible frame closes the
    // document, after asking to save.
    bool CanCloseFrame(CChildFrame* frame);

    CEquationFrame* EquationsFrame() const { return equations; }
    CEquationFrame* NotesFrame() const { return notesFrame; }
    bool SliderBarShown() const { return sliderBarShown; }
    CParamFrame* ParamFrame() const { return paramFrame; }
    CDatasetsFrame* DatasetsFrame() const { return datasetsFrame; }
    SliderBar* Sliders() const { return sliderBar; }

    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;

private:
    CEquationFrame* TextFrame(DocWindowKind kind) const;
    // Save (under the kept file's path) or Save As (asking for one); false when not saved.
    bool Save(bool askForPath);
    void OpenTextWindow(DocWindowKind kind, bool caretAtEnd);
    void OpenParamWindow();
    void OpenSliderBar();
    void OpenDatasetsWindow();
    void OnToggleFlowchart();
    void OnDiscardFlowchart();
    void OnJython();

    CVelmoraDoc& doc;
    CMainFrame* mainFrame;
    std::unique_ptr<CDocGraphHost> graphHost;   // made with the first graph window
    QPointer<CEquationFrame> equations;
    // Moved by every change of the Equations window's content; shared with the window's
    // change notice, which may outlive this object.
    std::shared_ptr<long long> equationsRevision = std::make_shared<long long>(0);
    QPointer<CEquationFrame> notesFrame;
    QPointer<CParamFrame> paramFrame;
    QPointer<CDatasetsFrame> datasetsFrame;
    QPointer<SliderBar> sliderBar;
    std::vector<QPointer<CChildFrame>> javaFrames;
    QPoint sliderOffset;   // the bar's place from the main window's client origin
    bool sliderBarShown = false;
    bool closing = false;
};
