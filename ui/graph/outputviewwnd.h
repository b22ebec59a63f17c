// The widget of one graph page: paints the page over a cached picture, hosts the table and
// the floating boxes, and carries the page's Copy, Save Window As and Print commands.
#pragma once

#include <QAbstractScrollArea>
#include <QAction>
#include <QImage>
#include <QWidget>
#include <memory>

#include "app/graph/outputview.h"
#include "platform/core/text.h"

class QPrinter;
class CTableWnd;

class COutputViewWnd : public QWidget, public COutputViewHost {
    Q_OBJECT
public:
    // The widget of a page of a graph window; it shows the page until it goes.
    explicit COutputViewWnd(COutputView& page, QWidget* parent = nullptr);
    ~COutputViewWnd() override;

    COutputView& Page() { return *page; }
    // Choose Variables over the page (the table's double-click); true when accepted.
    virtual bool ChooseVariables() { return false; }
    CTableWnd* TableWnd() const { return table; }

    // The commands' actions (the main frame's accelerators reach them through the window);
    // UpdateCommands sets text and enabling.
    QAction* CopyAction() const { return copyAction; }
    QAction* SaveAction() const { return saveAction; }
    QAction* PrintAction() const { return printAction; }
    QAction* PrintPreviewAction() const { return previewAction; }
    void UpdateCommands();

    void Copy();
    void SaveWindowAs();
    // The second filter (metafile, comma-delimited text) when second; false after a message.
    bool SaveTo(const QString& path, bool second, QString* error = nullptr);
    // Whether a name chosen under a filter is saved in the second format of its pair.
    static bool SecondFormat(const QString& path, bool table, bool filterSecond);
    void Print();
    void PrintPreview();
    // Prints the page's graph or table on printer.
    void PrintTo(QPrinter* printer);

    // COutputViewHost.
    void InvalidatePlot() override;
    void RepaintNow() override;
    void DrawCurvesOver(int first) override;
    void ShowTable(bool show) override;
    void TableChanged() override;
    std::unique_ptr<PlotObjWindow> CreateBoxWindow(PlotObj& box) override;
    DrawContext* MeasureContext() override;

    // The picture painted last (tests).
    const QImage& Picture() const { return cache; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Init();
    void Error(const QString& text);

    COutputView* page;
    CTableWnd* table = nullptr;
    QImage cache;
    bool cacheValid = false;
    int drawFrom = -1;
    std::unique_ptr<DrawContext> measure;
    QAction* copyAction = nullptr;
    QAction* saveAction = nullptr;
    QAction* printAction = nullptr;
    QAction* previewAction = nullptr;
};

// The table over the plot area: fixed x column and header row, scrolling cells.
class CTableWnd : public QAbstractScrollArea {
    Q_OBJECT
public:
    CTableWnd(COutputView* page, COutputViewWnd* owner);
    void Changed();
    TableLayout* Layout() const { return page->Table(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void SetupScrollBars();
    COutputView* page;
    COutputViewWnd* owner;
};

