// The Parameter Plot dialog: the series of one parameter, the variables with their output kinds
// and the graph window that plots them against the parameter.
#pragma once

#include <QDialog>
#include <memory>

#include "app/doc/velmoradoc.h"

class ChooseYView;
class GraphWindow;
class QCheckBox;
class QPushButton;
class SeriesView;

class ParameterPlot : public QDialog {
    Q_OBJECT
public:
    // What exec answers besides Rejected.
    enum { RESULT_RUN = 1, RESULT_DONT_RUN = 2 };

    // Opened from a graph window (from) or from none.
    ParameterPlot(CVelmoraDoc& doc, GraphWindow* from, QWidget* parent = nullptr);
    ~ParameterPlot() override;

    // The parameter chosen by Run or Don't Run, null before.
    const ParamDefault* ChosenParameter() const { return chosen; }
    GraphWindow* Target() const { return target; }
    SeriesView* Series() const { return series; }
    ChooseYView& YView() { return *yview; }

    // Run (1210) and Don't Run (1209).
    void Finish(int result);

private:
    void OnParameterChanged();
    void UpdateRun();
    // The document's first graph window set up for that parameter, or null.
    GraphWindow* WindowFor(const ParamDefault* p) const;

    CVelmoraDoc& doc;
    GraphWindow* target = nullptr;
    const ParamDefault* chosen = nullptr;
    SeriesView* series;
    std::unique_ptr<ChooseYView> yview;   // 1194 to 1207
    QCheckBox* createNew;                 // 1211
    QPushButton* run;                     // 1210
    QPushButton* dontRun;                 // 1209
};
