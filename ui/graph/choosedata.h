// The Choose Variables dialog of a graph page, and the y-variable chooser it shares with the
// Parameter Plot dialog.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QObject>
#include <QPushButton>
#include <functional>
#include <vector>

#include "app/data/varid.h"
#include "ui/controls/odcombobox.h"
#include "ui/controls/oditem.h"
#include "ui/controls/odlistbox.h"
#include "ui/frame/cmdtarget.h"

class COutputView;
class DatasetManager;
class QGridLayout;
class model;

class ChooseYView : public QObject, public CCmdTarget {
    Q_OBJECT
public:
    // A Variables entry; disabled while it stands in the Y Axes list.
    class VItem : public ODItem {
    public:
        explicit VItem(VarID* v) : var(v) {}
        QString Text() const override { return QString::fromStdString(var.get() ? var.get()->displayName() : ""); }
        XVarID var;
    };
    // A Y Axes entry and the index of its Variables entry (-1 when none).
    class YItem : public ODItem {
    public:
        YItem(const YVarID& y, int vIndex) : y(y), vIndex(vIndex) {}
        QString Text() const override { return QString::fromStdString(y.get() ? y.get()->displayName() : ""); }
        YVarID y;
        int vIndex;
    };

    ChooseYView(model* m, DatasetManager* datasets, QWidget* owner);
    ~ChooseYView() override;

    // Set before the controls are made.
    bool parameterPlot = false;
    // Command 116 after Add and Remove.
    std::function<void(int)> sendCommand;

    // Makes the controls as children of parent and places them in grid from row 0.
    void DoDataExchange(QWidget* parent, QGridLayout* grid);
    void FillLists(const std::vector<YVarID>* ylist);
    bool GetYVariables(std::vector<YVarID>& out);

    void Add();
    void Remove();
    void UpdateYButtons();
    void OutputKind(int k);
    // Another Y Axes entry of entry j's symbol, or -1.
    int FindOtherOfSymbol(int j) const;

    ODListBox* variables = nullptr;   // 1194
    QPushButton* add = nullptr;       // 1195
    QPushButton* remove = nullptr;    // 1196
    ODListBox* yAxes = nullptr;       // 1197
    QCheckBox* visible = nullptr;     // 1198
    QCheckBox* rightAxis = nullptr;   // 1199
    QCheckBox* kinds[8] = {};         // 1200 to 1207

private:
    void UpdateAdd();
    VItem* VAt(int i) const { return static_cast<VItem*>(variables->GetItem(i)); }
    YItem* YAt(int i) const { return static_cast<YItem*>(yAxes->GetItem(i)); }

    model* theModel;
    DatasetManager* datasets;
    QWidget* owner;
};

class CChooseData : public QDialog {
    Q_OBJECT
public:
    class XItem : public ODItem {
    public:
        explicit XItem(VarID* v) : var(v) {}
        QString Text() const override { return QString::fromStdString(var.get() ? var.get()->displayName() : ""); }
        XVarID var;
    };

    CChooseData(model* m, DatasetManager* datasets, COutputView* view, QWidget* parent = nullptr);
    ~CChooseData() override;

    bool OnInitDialog();
    void OnOK();
    ChooseYView& YView() { return yview; }
    ODComboBox* xAxis = nullptr;   // 1005
    QPushButton* ok = nullptr;     // 1

private:
    model* theModel;
    COutputView* view;
    ChooseYView yview;
};
