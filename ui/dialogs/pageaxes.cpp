// The Axis Settings dialog over a graph page's plot and labels.
#include "ui/dialogs/pageaxes.h"

#include <QApplication>

#include "app/graph/outputview.h"
#include "app/graph/graphwindow.h"
#include "ui/dialogs/axissettings.h"
#include "ui/graph/graphpagewnd.h"

namespace {

// Lets the axis settings dialog edit a graph page: an adapter passes each request to the page or
// its plot and refreshes the page when the dialog reports that settings were applied.
// InstallAxisSettings puts the opener into a static hook of CGraphPageWnd.
class PageAxes : public AxisSettingsTarget {
public:
    explicit PageAxes(COutputView& page) : page(page) {}
    PlotAxis& Axis(int axis) override { return page.GetPlot().Axis(axis); }
    std::string DefaultAxisLabel(int axis, bool force) override { return page.DefaultAxisLabel(axis, force); }
    bool UsesDefaultLabel(int axis) override { return page.AxisUsesDefaultLabel(axis); }
    void SetAxisLabel(int axis, const std::string& label) override { page.SetAxisLabel(axis, label); }
    void SetAxisLabelDefault(int axis) override { page.SetAxisLabelDefault(axis); }
    void AxisSettingsApplied() override
    {
        page.Refresh(COutputView::RefreshScales);
        // A page can be without a window; then the refresh is all that happens.
        if (GraphWindow* w = page.Window()) {
            w->UpdateButtons();
            w->SetModified();
        }
    }

private:
    COutputView& page;
};

}  // namespace

void AxisSettings(COutputView& page, int pageIndex, QWidget* parent)
{
    // The adapter lives on this stack frame, so ShowAxisSettings must not keep a reference to it
    // after returning.
    PageAxes axes(page);
    ShowAxisSettings(axes, pageIndex, parent);
}

void InstallAxisSettings()
{
    CGraphPageWnd::axisSettings = [](COutputView& page, int index) {
        AxisSettings(page, index, QApplication::activeWindow());
    };
}
