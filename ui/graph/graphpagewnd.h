// A graph page of a graph window: the page widget with the mouse (zoom band, readout, initial
// conditions), the variable buttons, and band and marker drawn over the cached picture.
#pragma once

#include <QImage>
#include <functional>
#include <memory>

#include "app/graph/readout.h"
#include "ui/graph/outputviewwnd.h"

class COutputFrame;
class ToolBarEx;

class CGraphPageWnd : public COutputViewWnd {
    Q_OBJECT
public:
    // The widget of a page of frame's window.
    CGraphPageWnd(COutputFrame* frame, COutputView& page, QWidget* parent);
    ~CGraphPageWnd() override;

    Readout& GetReadout() { return *readout; }
    COutputFrame* Frame() const { return frame; }

    // The variable-buttons toggle (Variable Buttons).
    void ToggleVarButtons();
    ToolBarEx* VarButtons() const { return varBar; }
    // A click on variable button i with the toolbar's key flags.
    void OnVarButton(int i, Qt::KeyboardModifiers flags);
    // Choose Variables: the dialog over this page, or for a parameter-plot window the
    // document's Parameter Plot from it; true when it was accepted (the runs started).
    bool ChooseVariables() override;
    // Readout or initial conditions switched: the marker follows.
    void ReadoutModeChanged();
    // The variable buttons at the bottom, the plot area above them.
    void Layout();

    bool Capturing() const { return capturing; }
    bool BandStarted() const { return bandStarted; }
    // The page as the next paint shows it, with band and marker.
    QImage Render();

    // The axis settings sheet on page 0 (Scales) or 1 (Labels), -1 the page shown last.
    void AxisSettings(int pageIndex);
    // The sheet, installed by the program at start-up.
    static std::function<void(COutputView&, int)> axisSettings;

    // COutputViewHost.
    void InvalidatePlot() override;
    void ShowTable(bool show) override;
    void TableChanged() override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void Init();
    void EnsureVarButtons();
    void DestroyVarButtons();
    void SyncVarButtons();
    void EndCapture();
    bool InData(DrawPoint p);
    DrawPoint Confine(DrawPoint p);
    void UpdateCursor(DrawPoint p);
    void DrawOverlays(QPainter& p);

    COutputFrame* frame;
    std::unique_ptr<Readout> readout;
    ToolBarEx* varBar = nullptr;
    bool capturing = false;
    bool bandStarted = false;
    DrawPoint anchor, corner;
};

// The program's cursors: 148 the readout cross-hair, 164 the zoom lens.
QCursor GraphCursor(int id);
