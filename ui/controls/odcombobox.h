// Owner-drawn drop-down list whose entries are ODItem objects that it owns.
#pragma once

#include <QComboBox>

#include "ui/controls/oditem.h"

class ODComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit ODComboBox(QWidget* parent = nullptr);

    // index -1 appends; the new entry's index or -1 (see ODItemModel::Insert). Inserting
    // selects nothing: a new box shows no entry until SetCurSel.
    int InsertItem(ODItem* item, int index = -1);
    ODItem* GetItem(int index) const;   // null past the end
    int GetCount() const;
    int DeleteString(int index);        // the number of entries left, or -1
    void ResetContent();
    void UpdateItem(int index);

    int GetCurSel() const;
    void SetCurSel(int index);          // -1 shows no entry

signals:
    // Only for the user's choice, not for SetCurSel.
    void SelChange();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ODItemModel* model_;
};
