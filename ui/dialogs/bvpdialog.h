// The Boundary Value ODE dialog: the conditions a variable must meet at given values of the
// independent variable, the unknown parameters with their search ranges, and the tolerance.
#pragma once

#include <QDialog>

#include "app/data/optparm.h"
#include "app/doc/velmoradoc.h"
#include "ui/controls/oditem.h"

class ODComboBox;
class ODListBox;
class QLabel;
class QLineEdit;
class QPushButton;

class BVPDialog : public QDialog {
    Q_OBJECT
public:
    // A scalar listed variable.
    class VItem : public ODItem {
    public:
        explicit VItem(symbol* s) : sym(s) {}
        QString Text() const override;
        symbol* sym;
    };
    // "name(x) = value".
    class CItem : public ODItem {
    public:
        explicit CItem(const BVPInfo::Cond& c) : cond(c) {}
        QString Text() const override;
        BVPInfo::Cond cond;
    };
    // A parameter that may become an unknown; disabled while it is one.
    class AItem : public ODItem {
    public:
        explicit AItem(symbol* s) : sym(s) {}
        QString Text() const override;
        symbol* sym;
    };
    // An unknown and the index of its available entry.
    class PItem : public ODItem {
    public:
        PItem(const OptParm& p, int aIndex) : parm(p), aIndex(aIndex) {}
        QString Text() const override;
        OptParm parm;
        int aIndex;
    };

    explicit BVPDialog(CVelmoraDoc& doc, QWidget* parent = nullptr);

    void AddCondition();
    void RemoveCondition();
    void AddUnknown();
    void RemoveUnknown();
    void accept() override;

private:
    void UpdateOK();
    void OnAvailableSelChange();
    void OnUnknownSelChange();
    // The shown unknown's range from its fields; false after an error was reported.
    bool CommitRange();
    void ShowRange(int i);
    AItem* AAt(int i) const;
    PItem* PAt(int i) const;

    CVelmoraDoc& doc;
    double startTime = 0;   // STARTTIME when the dialog opened
    int shown = -1;         // the unknown whose range is shown
    bool changing = false;  // the dialog itself moves the selections
    ODComboBox* variables;       // 1112
    QLineEdit* value;            // 1113
    QLineEdit* x;                // 1114
    QPushButton* addCondition;   // 1115
    QPushButton* removeCondition;// 1116
    ODListBox* conditions;       // 1117
    ODListBox* available;        // 1061
    QPushButton* addUnknown;     // 1119
    QPushButton* removeUnknown;  // 1120
    ODListBox* unknowns;         // 1027
    QLabel* minimumLabel;        // 1029
    QLineEdit* minimum;          // 1024
    QLabel* maximumLabel;        // 1030
    QLineEdit* maximum;          // 1025
    QLineEdit* tolerance;        // 1060
    QPushButton* ok;
};
