// Owner-drawn drop-down list: the closed box and the drop-down draw entries the same way.
#include "ui/controls/odcombobox.h"

#include <QAbstractItemView>
#include <QSignalBlocker>
#include <QStyleOptionComboBox>
#include <QStylePainter>

// Keeps the entries in an ODItemModel, a Qt child of the box, while QComboBox itself holds the
// current index. Changes go to the model, whose row signals keep box and drop-down in step;
// paintEvent and the delegate both draw through ODDrawEntry. A user's choice arrives as activated
// and leaves as SelChange.
ODComboBox::ODComboBox(QWidget* parent) : QComboBox(parent), model_(new ODItemModel(this))
{
    setModel(model_);
    view()->setItemDelegate(new ODItemDelegate(this));
    setEditable(false);
    connect(this, QOverload<int>::of(&QComboBox::activated), this, [this] { emit SelChange(); });
}

int ODComboBox::InsertItem(ODItem* item, int index)
{
    int before = currentIndex();
    int r;
    {
        // The box would select a first entry by itself.
        QSignalBlocker block(this);
        // The blocker silences the box's own signals, not the model's, so the box still learns of
        // the new row.
        r = model_->Insert(item, index);
        if (before < 0 && currentIndex() >= 0)
            setCurrentIndex(-1);
    }
    update();
    return r;
}

ODItem* ODComboBox::GetItem(int index) const
{
    return model_->At(index);
}

int ODComboBox::GetCount() const
{
    return model_->Count();
}

int ODComboBox::DeleteString(int index)
{
    // Deleting the last remaining entry returns 0, which is not the failure value.
    return model_->Remove(index) ? model_->Count() : -1;
}

void ODComboBox::ResetContent()
{
    model_->Reset();
}

void ODComboBox::UpdateItem(int index)
{
    model_->Changed(index);
    update();
}

int ODComboBox::GetCurSel() const
{
    return currentIndex();
}

void ODComboBox::SetCurSel(int index)
{
    // With three entries, 3 is out of range and clears the selection.
    setCurrentIndex(index >= 0 && index < GetCount() ? index : -1);
}

void ODComboBox::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    opt.currentText.clear();
    opt.currentIcon = QIcon();
    p.drawComplexControl(QStyle::CC_ComboBox, opt);
    // An empty box (no current entry) draws nothing in its field.
    if (ODItem* item = GetItem(currentIndex())) {
        QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt,
                                              QStyle::SC_ComboBoxEditField, this);
        // Focus plays the part of selection, so the field is highlighted while the box has it.
        ODDrawEntry(&p, field, item, hasFocus(), isEnabled(), palette(), font());
    }
}
