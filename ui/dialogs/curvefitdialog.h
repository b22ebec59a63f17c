// The Curve Fit dialog: the parameters to fit, one variable fitted to one dataset or several
// weighted fits, and the tolerance; on OK the document keeps the settings.
#pragma once

#include <QDialog>

#include "app/doc/velmoradoc.h"
#include "ui/controls/oditem.h"

class ODComboBox;
class ODListBox;
class OptParmView;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CurveFitDialog : public QDialog {
    Q_OBJECT
public:
    // A scalar listed variable.
    class VItem : public ODItem {
    public:
        explicit VItem(symbol* s) : sym(s) {}
        QString Text() const override;
        symbol* sym;
    };
    // A one-dimensional dataset of the document.
    class DItem : public ODItem {
    public:
        DItem(const DatasetManager* m, int id) : manager(m), id(id) {}
        QString Text() const override;
        const DatasetManager* manager;
        int id;
    };
    // "(no variables)" or "(no datasets)".
    class SItem : public ODItem {
    public:
        explicit SItem(const char* text) : text(text) {}
        QString Text() const override { return text; }
        QString text;
    };
    // "variable : dataset (weight)".
    class FItem : public ODItem {
    public:
        FItem(const CurveFitInfo::FitSpec& f, const DatasetManager* m) : fit(f), manager(m) {}
        QString Text() const override;
        CurveFitInfo::FitSpec fit;
        const DatasetManager* manager;
    };

    explicit CurveFitDialog(CVelmoraDoc& doc, QWidget* parent = nullptr);

    OptParmView* Parameters() const { return parms; }
    void accept() override;

private:
    void FillDatasets(int select);
    void OnMultiple();
    void OnAddFit();
    void OnRemoveFit();
    void OnFitSelChange();
    void OnWeightChanged();
    void OnImport();
    void UpdateAddFit();
    void UpdateOK();
    // The selected entries that are no placeholders, or null.
    VItem* SelectedVariable() const;
    DItem* SelectedDataset() const;

    CVelmoraDoc& doc;
    bool settingWeight = false;   // the dialog itself fills the weight field
    OptParmView* parms;
    ODComboBox* variables;     // 1058
    ODComboBox* datasets;      // 1059
    QPushButton* import;       // 1131
    QCheckBox* multiple;       // 1149
    QPushButton* addFit;       // 1150
    QPushButton* removeFit;    // 1151
    ODListBox* fits;           // 1152
    QLabel* weightLabel;       // 1154
    QLineEdit* weight;         // 1153
    QLineEdit* tolerance;      // 1060
    QPushButton* ok;
};
