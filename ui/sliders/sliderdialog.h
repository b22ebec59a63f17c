// The slider definitions dialog: parameters on the left, sliders on the right, and the shown
// slider's mode, limits and increment or multiplier.
#pragma once

#include <QDialog>

#include "app/doc/velmoradoc.h"
#include "ui/controls/oditem.h"

class ODListBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class SliderDialog : public QDialog {
    Q_OBJECT
public:
    struct PItem : public ODItem {
        explicit PItem(symbol* p) : param(p) {}
        QString Text() const override;
        symbol* param;
    };
    // Limits and increment (linear) or multiplier (logarithmic) as typed.
    struct SItem : public PItem {
        SItem(symbol* p, int item) : PItem(p), paramItem(item) {}
        int paramItem;
        double minimum = 0, maximum = 0, increment = 0;
        bool logarithmic = false;
    };

    SliderDialog(CVelmoraDoc& doc, int row, QWidget* parent = nullptr);

    // The defaults of a slider for the parameter's present value.
    static void SetDefaults(SItem& s, double v);

    ODListBox* Parameters() const { return params; }
    ODListBox* SlidersList() const { return sliders; }
    void SelectParameter(int i);
    void SelectSlider(int i);
    void OnAdd();
    void OnRemove();
    void OnMode(bool logarithmic);
    void accept() override;

private:
    void Show(int i);
    bool Commit();
    SItem* Shown() const;

    CVelmoraDoc& doc;
    ODListBox* params;
    ODListBox* sliders;
    QPushButton *add, *remove;
    QGroupBox* group;
    QRadioButton *linear, *logarithmic;
    QLabel* incrementLabel;
    QLineEdit *minimum, *maximum, *increment;
    int shown = -1;
};
