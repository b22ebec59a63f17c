// The window of one graph page: the cached picture, the mouse (zoom band, readout, initial
// conditions), the variable buttons and the table.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/graphwin/readout.h"
#include "app/outputview.h"

class COutputFrame;
class ToolBarEx;
class QAction;

class COutputViewWnd : public QWidget, public COutputViewHost {
    Q_OBJECT
public:
    // A default page, or a copy of other.
    COutputViewWnd(COutputFrame* frame, QWidget* parent, const COutputViewWnd* other = nullptr);
    ~COutputViewWnd() override;

    COutputView& Page() { return *page; }
    Readout& GetReadout() { return *readout; }
    COutputFrame* Frame() const { return frame; }

    // The variable-buttons toggle (command 32808).
    void ToggleVarButtons();
    ToolBarEx* VarButtons() const { return varBar; }
    // A click on variable button i with the toolbar's key flags.
    void OnVarButton(int i, Qt::KeyboardModifiers flags);
    // Choose Variables (32775): the dialog over this page; true when it was accepted.
    bool ChooseVariables();
    // Readout or initial conditions switched: the marker follows.
    void ReadoutModeChanged();
    void Layout();

    bool Capturing() const { return capturing; }
    bool BandStarted() const { return bandStarted; }
    // The picture as the next paint shows it, with band and marker.
    QImage Render();

    // The axis settings sheet (0 Scales, 1 Labels), supplied by the sheet's window.
    static std::function<void(COutputView&, int)> axisSettings;

    // COutputViewHost.
    void InvalidatePlot() override;
    void RepaintNow() override;
    void DrawCurvesOver(int first) override;
    void ShowTable(bool show) override;
    void TableChanged() override;
    std::unique_ptr<PlotObjWindow> CreateBoxWindow(PlotObj& box) override;
    DrawContext* MeasureContext() override;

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
    void EnsureVarButtons();
    void SyncVarButtons();
    void DestroyVarButtons();
    void EndCapture();
    bool InData(DrawPoint p) const;
    DrawPoint Confine(DrawPoint p) const;
    void UpdateCursor(DrawPoint p);
    void PaintPicture(QImage& image);
    void DrawBand(DrawContext* dc);

    COutputFrame* frame;
    std::unique_ptr<COutputView> page;
    std::unique_ptr<Readout> readout;
    std::unique_ptr<DrawContext> measure;
    QImage cache;
    bool cacheValid = false;
    int overFrom = -1;
    ToolBarEx* varBar = nullptr;
    QWidget* table = nullptr;
    bool capturing = false;
    bool bandStarted = false;
    DrawPoint anchor, corner;
};

// The program's cursors: 148 the readout cross-hair, 164 the zoom lens.
QCursor GraphCursor(int id);
