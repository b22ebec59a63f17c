// The Sensitivity dialog: the parameters whose sensitivity runs are made, in order.
#pragma once

#include <QDialog>
#include <vector>

#include "app/doc/velmoradoc.h"
#include "ui/controls/oditem.h"

class ODListBox;
class QPushButton;

class SensitivityDialog : public QDialog {
    Q_OBJECT
public:
    // A parameter of the model; disabled while it is in the Sensitivity list.
    class PItem : public ODItem {
    public:
        explicit PItem(symbol* s) : sym(s) {}
        QString Text() const override;
        symbol* sym;
    };
    // A chosen parameter and the index of its parameter entry.
    class SItem : public PItem {
    public:
        SItem(symbol* s, int pIndex) : PItem(s), pIndex(pIndex) {}
        int pIndex;
    };

    explicit SensitivityDialog(CVelmoraDoc& doc, QWidget* parent = nullptr);

    void Add();
    void Remove();
    void accept() override;

private:
    void UpdateAdd();
    PItem* PAt(int i) const;
    SItem* SAt(int i) const;

    CVelmoraDoc& doc;
    std::vector<symbol*> list;   // the document's, copied
    bool changing = false;
    ODListBox* params;           // 1027
    ODListBox* chosen;           // 1109
    QPushButton* add;            // 1002
    QPushButton* remove;         // 1003
    QPushButton* ok;
};
