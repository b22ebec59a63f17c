// The series editor: a parameter, the number of runs, initial and final values, arithmetic or
// geometric, and the list of values; embedded in the Batch Runs and Parameter Plot dialogs.
#pragma once

#include <QWidget>

#include "app/doc/velmoradoc.h"
#include "ui/controls/oditem.h"

class ODComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QGroupBox;

class SeriesView : public QWidget {
    Q_OBJECT
public:
    // A parameter of the combo box; none stands for "(None)".
    class PItem : public ODItem {
    public:
        explicit PItem(const CVelmoraDoc::ParamDefault* p) : param(p) {}
        QString Text() const override;
        const CVelmoraDoc::ParamDefault* param;
    };

    SeriesView(CVelmoraDoc& doc, bool allowNone, QWidget* parent);

    // Fills the parameters that apply to the method and selects param's (the first otherwise).
    void init(symbol* param);
    // Reads the fields into spec; with report an input error is shown on its field.
    bool validate(SeriesSpec& spec, bool report);
    // The selected parameter default, null for "(None)".
    const CVelmoraDoc::ParamDefault* selectedParameter() const;
    symbol* selectedSymbol() const;

signals:
    // Command 114: another parameter was chosen.
    void parameterChanged();

private:
    void OnParameterChange();
    void RefreshValues();
    void Check(SeriesSpec& spec);

    CVelmoraDoc& doc;
    bool allowNone;
    bool updating = false;
    SeriesSpec spec;
    ODComboBox* params;
    QLineEdit *runs, *initial, *final;
    QLabel *initialLabel, *finalLabel, *valuesLabel;
    QGroupBox* kindGroup;
    QRadioButton *arithmetic, *geometric;
    QListWidget* values;
};
