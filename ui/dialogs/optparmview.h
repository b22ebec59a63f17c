// The parameter-range editor of the Curve Fit and Optimize dialogs: the available parameters,
// the chosen ones, and the minimum, two guesses and maximum of the one shown.
#pragma once

#include <QWidget>
#include <vector>

#include "app/data/optparm.h"
#include "app/doc/velmoradoc.h"
#include "ui/controls/oditem.h"

class ODListBox;
class QLabel;
class QLineEdit;
class QPushButton;

class OptParmView : public QWidget {
    Q_OBJECT
public:
    // A parameter that may be chosen; disabled while it is.
    class AItem : public ODItem {
    public:
        explicit AItem(symbol* s) : sym(s) {}
        QString Text() const override;
        symbol* sym;
    };
    // A chosen parameter and the index of its available entry.
    class PItem : public ODItem {
    public:
        PItem(const OptParm& p, int aIndex) : parm(p), aIndex(aIndex) {}
        QString Text() const override;
        OptParm parm;
        int aIndex;
    };

    OptParmView(CVelmoraDoc& doc, QWidget* parent);

    // The document's parameters (no system symbol) as available, those of list as chosen.
    void Fill(const std::vector<OptParm>& list);
    // The shown parameter's four fields into its record; false after an error was reported.
    bool Commit();
    // The chosen parameters, in list order, appended to out.
    void CopyOut(std::vector<OptParm>& out) const;
    int ChosenCount() const;

    void Add();
    void Remove();

    ODListBox* Available() const { return available; }
    ODListBox* Chosen() const { return chosen; }

signals:
    // Command 113: a parameter was added or removed.
    void parametersChanged();

private:
    void OnAvailableSelChange();
    void OnChosenSelChange();
    // Shows the chosen parameter i (-1: none, fields empty and disabled).
    void Show(int i);
    AItem* AAt(int i) const;
    PItem* PAt(int i) const;

    CVelmoraDoc& doc;
    int shown = -1;
    bool changing = false;   // the view itself moves the selections
    ODListBox* available;    // 1178
    QPushButton* add;        // 1179
    QPushButton* remove;     // 1180
    ODListBox* chosen;       // 1181
    QLabel* labels[4];       // 1182, 1184, 1186, 1188
    QLineEdit* fields[4];    // 1183 minimum, 1185 guess 1, 1187 guess 2, 1189 maximum
};
