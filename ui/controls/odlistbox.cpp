// Owner-drawn list box over the shared item model and entry drawing.
#include "ui/controls/odlistbox.h"

#include <QItemSelectionModel>
#include <algorithm>

// Wraps an ODItemModel in a single-selection QListView and passes the entry calls straight through
// to it. Selection lives in the view's selection model, and its change signal becomes SelChange
// unless setting_ is up, which SetCurSel and SetSel raise around their own changes. Code that
// selects through them must therefore refresh whatever depends on the selection itself.
ODListBox::ODListBox(QWidget* parent) : QListView(parent), model_(new ODItemModel(this))
{
    setModel(model_);
    setItemDelegate(new ODItemDelegate(this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!setting_)
            emit SelChange();
    });
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { emit DblClk(index.row()); });
}

int ODListBox::InsertItem(ODItem* item, int index)
{
    return model_->Insert(item, index);
}

ODItem* ODListBox::GetItem(int index) const
{
    return model_->At(index);
}

int ODListBox::GetCount() const
{
    return model_->Count();
}

int ODListBox::DeleteString(int index)
{
    // Deleting the last entry returns 0, so failure has to be tested as a negative result.
    return model_->Remove(index) ? model_->Count() : -1;
}

void ODListBox::ResetContent()
{
    model_->Reset();
}

void ODListBox::UpdateItem(int index)
{
    model_->Changed(index);
}

int ODListBox::GetCurSel() const
{
    if (selectionMode() != QAbstractItemView::SingleSelection)
        return currentIndex().isValid() ? currentIndex().row() : -1;
    // Goes by the selection and not the current index, because clearSelection in SetCurSel(-1)
    // leaves the current index where it was.
    QModelIndexList sel = selectionModel()->selectedIndexes();
    return sel.isEmpty() ? -1 : sel.first().row();
}

void ODListBox::SetCurSel(int index)
{
    // selectionChanged arrives while the calls below run, so the flag must stay up until they
    // return.
    setting_ = true;
    if (index >= 0 && index < GetCount()) {
        QModelIndex i = model_->index(index);
        selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
        scrollTo(i);
    } else {
        selectionModel()->clearSelection();
    }
    setting_ = false;
}

bool ODListBox::GetSel(int index) const
{
    return index >= 0 && index < GetCount() && selectionModel()->isSelected(model_->index(index));
}

void ODListBox::SetSel(int index, bool selected)
{
    if (index < 0 || index >= GetCount())
        return;
    setting_ = true;
    selectionModel()->select(model_->index(index),
                             selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
    setting_ = false;
}

std::vector<int> ODListBox::GetSelItems() const
{
    std::vector<int> rows;
    for (const QModelIndex& i : selectionModel()->selectedIndexes())
        rows.push_back(i.row());
    // The selection model gives no row order; callers get ascending rows.
    std::sort(rows.begin(), rows.end());
    return rows;
}
