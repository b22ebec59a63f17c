// A document's windows: its Equations frame and the document's window commands.
#pragma once

#include <QPointer>
#include <QRect>

#include "app/doc/velmoradoc.h"
#include "frame/cmdtarget.h"

class CChildFrame;
class CEquationFrame;
class CMainFrame;

class CDocFrames : public CDocWindows, public CCmdTarget {
public:
    CDocFrames(CVelmoraDoc& doc, CMainFrame* frame);
    ~CDocFrames() override;

    void OpenEquationsWindow(bool caretAtEnd) override;
    void TakeEquations() override;
    void TitleChanged() override;
    void CloseAllFrames() override;
    void StartFlowchart() override;
    void ShowSliderBar(bool show) override;
    void PlaceSliderBar(bool restore) override;

    // Whether the frame may close; closing the document's last visible frame closes the
    // document, after asking to save.
    bool CanCloseFrame(CChildFrame* frame);

    CEquationFrame* EquationsFrame() const { return equations; }
    bool SliderBarShown() const { return sliderBarShown; }

    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;

private:
    CVelmoraDoc& doc;
    CMainFrame* mainFrame;
    QPointer<CEquationFrame> equations;
    QRect equationsRect;  // the Equations window's normal rectangle when it was last closed
    bool sliderBarShown = false;
    bool closing = false;
};
