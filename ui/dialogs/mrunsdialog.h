// The Batch Runs dialog: the series of one parameter (or none) and the batch mode.
#pragma once

#include <QDialog>

#include "app/doc/velmoradoc.h"

class QDialogButtonBox;
class QRadioButton;
class SeriesView;

class MRunsDialog : public QDialog {
    Q_OBJECT
public:
    explicit MRunsDialog(CVelmoraDoc& doc, QWidget* parent = nullptr);

    SeriesView* Series() const { return series; }
    int Mode() const { return mode; }
    void SetMode(int m);
    QRadioButton* ModeButton(int m) const { return modes[m]; }
    QDialogButtonBox* Buttons() const { return buttons; }

    void accept() override;

private:
    void Update();
    void OnParameterChanged();

    CVelmoraDoc& doc;
    SeriesView* series;
    int mode = 0;
    QRadioButton* modes[3];
    QDialogButtonBox* buttons;
};
