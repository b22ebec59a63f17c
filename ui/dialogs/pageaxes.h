// The Axis Settings dialog over a graph page (COutputView::AxisSettings).
#pragma once

class COutputView;
class QWidget;

// pageIndex 0 Scales, 1 Labels, -1 the page shown last. On OK the page is refreshed for its new
// layout, the window's Zoom Out button follows and the document is marked modified.
void AxisSettings(COutputView& page, int pageIndex, QWidget* parent);
// Makes the graph pages' double-clicks and the Axis Settings command open the dialog.
void InstallAxisSettings();
