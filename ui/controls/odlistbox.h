// Owner-drawn list box whose entries are ODItem objects that it owns.
#pragma once

#include <QListView>

#include "ui/controls/oditem.h"

class ODListBox : public QListView {
    Q_OBJECT
public:
    explicit ODListBox(QWidget* parent = nullptr);

    // index -1 appends; the new entry's index or -1 (see ODItemModel::Insert).
    int InsertItem(ODItem* item, int index = -1);
    ODItem* GetItem(int index) const;   // null past the end
    int GetCount() const;
    int DeleteString(int index);        // the number of entries left, or -1
    void ResetContent();
    void UpdateItem(int index);         // redraw after the item changed

    // The selected entry (in a multiple-selection list, the current one), or -1.
    int GetCurSel() const;
    void SetCurSel(int index);          // -1 clears the selection
    bool GetSel(int index) const;
    void SetSel(int index, bool selected);
    std::vector<int> GetSelItems() const;

signals:
    // Only for the user's changes, not for SetCurSel or SetSel.
    void SelChange();
    void DblClk(int index);

private:
    ODItemModel* model_;
    bool setting_ = false;
};
