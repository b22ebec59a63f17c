// The Axis Settings dialog over a graph page: Scales (bounds, divisions, Auto, Log per axis) and
// Labels (a custom label or the page's own per axis).
#pragma once

#include <string>

#include "ui/dialogs/tabdialog.h"

class PlotAxis;
class QCheckBox;
class QLineEdit;

// What the dialog reads and sets on a graph page. Axes: 0 x, 1 left y, 2 right y.
class AxisSettingsTarget {
public:
    virtual PlotAxis& Axis(int axis) = 0;
    // The label the page makes itself (force), else its custom label, or the default one while
    // it uses that.
    virtual std::string DefaultAxisLabel(int axis, bool force) = 0;
    virtual bool UsesDefaultLabel(int axis) = 0;
    virtual void SetAxisLabel(int axis, const std::string& label) = 0;
    virtual void SetAxisLabelDefault(int axis) = 0;
    // After OK: the page refreshed at level 2, the Zoom Out button updated, the document
    // marked modified.
    virtual void AxisSettingsApplied() = 0;

protected:
    ~AxisSettingsTarget() = default;
};

class AxisScales : public TabPage {
    Q_OBJECT
public:
    explicit AxisScales(AxisSettingsTarget& page);
    void OnInitDialog() override;
    bool OnKillActive() override;
    void OnOK() override;

    QCheckBox* AutoBox(int axis) const { return autoBox[axis]; }
    QCheckBox* LogBox(int axis) const { return logBox[axis]; }
    QLineEdit* Field(int axis, int which) const { return fields[axis][which]; }   // 0 min, 1 max, 2 #div

private:
    void ShowAxis(int axis, bool focus);
    void Check(int axis);

    AxisSettingsTarget& page;
    QLineEdit* fields[3][3];
    QCheckBox* autoBox[3];
    QCheckBox* logBox[3];
    // The scales read by the last successful check.
    struct Checked {
        int divisions = 0;
        double min = 0, max = 0;
    } checked[3];
};

class AxisLabels : public TabPage {
    Q_OBJECT
public:
    explicit AxisLabels(AxisSettingsTarget& page);
    void OnInitDialog() override;
    void OnOK() override;

    QCheckBox* DefaultBox(int axis) const { return defaultBox[axis]; }
    QLineEdit* Edit(int axis) const { return edits[axis]; }

private:
    void ShowLabel(int axis, bool focus);

    AxisSettingsTarget& page;
    QLineEdit* edits[3];
    QCheckBox* defaultBox[3];
};

class AxisSettingsDialog : public TabDialog {
    Q_OBJECT
public:
    // pageIndex 0 Scales, 1 Labels becomes the remembered page; -1 opens the page shown last.
    AxisSettingsDialog(AxisSettingsTarget& page, int pageIndex, QWidget* parent = nullptr);
    void accept() override;

    // The page shown last, for every graph page of the program.
    static int rememberedPage;

private:
    AxisSettingsTarget& target;
};

// COutputView::AxisSettings: the dialog, modal; true on OK (the settings applied).
bool ShowAxisSettings(AxisSettingsTarget& page, int pageIndex, QWidget* parent);
