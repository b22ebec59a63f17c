// Owner-drawn entries: the item model that owns them and the drawing both controls share.
#include "ui/controls/oditem.h"

#include <algorithm>

#include <QApplication>
#include <QPainter>
#include <QStyle>

// Stores ODItem entries and paints them. ODItemModel owns the items and wraps each change in Qt's
// begin and end calls, so attached views follow it. ODItemDelegate finds the item behind an index
// and passes it to ODDrawEntry, which picks colours from the item's and the control's state.
void ODDrawEntry(QPainter* painter, const QRect& rect, const ODItem* item, bool selected,
                 bool controlEnabled, const QPalette& palette, const QFont& font)
{
    if (!item)
        return;
    QColor text, back;
    // Disabled comes before selected, so a disabled entry never gets the highlight background.
    if (!item->enabled || !controlEnabled) {
        text = palette.color(QPalette::Disabled, QPalette::Text);
        back = palette.color(QPalette::Active, QPalette::Base);
    } else if (selected) {
        text = palette.color(QPalette::Active, QPalette::HighlightedText);
        back = palette.color(QPalette::Active, QPalette::Highlight);
    } else {
        text = palette.color(QPalette::Active, QPalette::Text);
        back = palette.color(QPalette::Active, QPalette::Base);
    }
    painter->save();
    painter->fillRect(rect, back);
    painter->setPen(text);
    painter->setFont(font);
    // Intersecting keeps any clip the caller has set; restore then brings it back along with the
    // old pen and font.
    painter->setClipRect(rect, Qt::IntersectClip);
    painter->drawText(rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                      item->Text());
    painter->restore();
}

ODItemModel::ODItemModel(QObject* parent) : QAbstractListModel(parent) {}

ODItemModel::~ODItemModel()
{
    for (ODItem* item : items_)
        delete item;
}

// Takes ownership, also on a bad index, where the item is deleted and the caller must not use it
// again. A duplicate is refused without deletion because the model still owns it. With three
// entries, index -1 becomes 3.
int ODItemModel::Insert(ODItem* item, int index)
{
    if (item && std::find(items_.begin(), items_.end(), item) != items_.end())
        return -1;
    if (index == -1)
        index = Count();
    if (index < 0 || index > Count()) {
        delete item;
        return -1;
    }
    beginInsertRows(QModelIndex(), index, index);
    items_.insert(items_.begin() + index, item);
    endInsertRows();
    return index;
}

ODItem* ODItemModel::At(int index) const
{
    return index >= 0 && index < Count() ? items_[static_cast<size_t>(index)] : nullptr;
}

bool ODItemModel::Remove(int index)
{
    if (index < 0 || index >= Count())
        return false;
    beginRemoveRows(QModelIndex(), index, index);
    ODItem* item = items_[static_cast<size_t>(index)];
    items_.erase(items_.begin() + index);
    endRemoveRows();
    // Deleted once the views no longer show it.
    delete item;
    return true;
}

void ODItemModel::Reset()
{
    // The items move here first, so views see an empty model before any item is deleted.
    std::vector<ODItem*> gone;
    beginResetModel();
    gone.swap(items_);
    endResetModel();
    for (ODItem* item : gone)
        delete item;
}

void ODItemModel::Changed(int index)
{
    if (index >= 0 && index < Count())
        emit dataChanged(this->index(index), this->index(index));
}

int ODItemModel::rowCount(const QModelIndex& parent) const
{
    // Entries have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : Count();
}

QVariant ODItemModel::data(const QModelIndex& index, int role) const
{
    // The text serves keyboard search and accessibility; the delegate draws from the item.
    const ODItem* item = At(index.row());
    if (!item || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return QVariant();
    return item->Text();
}

void ODItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const
{
    // Null for an index from another kind of model; the entry is then left undrawn.
    auto* model = qobject_cast<const ODItemModel*>(index.model());
    const ODItem* item = model ? model->At(index.row()) : nullptr;
    const bool controlEnabled = option.state & QStyle::State_Enabled;
    ODDrawEntry(painter, option.rect, item, option.state & QStyle::State_Selected, controlEnabled,
                option.palette, option.font);
    if (item && (option.state & QStyle::State_HasFocus)) {
        QStyleOptionFocusRect focus;
        // Copies just the common base part, such as rectangle, state and palette, into the focus
        // option.
        focus.QStyleOption::operator=(option);
        focus.backgroundColor = option.palette.color(QPalette::Base);
        const QWidget* w = option.widget;
        (w ? w->style() : QApplication::style())->drawPrimitive(QStyle::PE_FrameFocusRect, &focus,
                                                                painter, w);
    }
}

QSize ODItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    auto* model = qobject_cast<const ODItemModel*>(index.model());
    const ODItem* item = model ? model->At(index.row()) : nullptr;
    QFontMetrics fm(option.font);
    // The 4 covers the 2 pixels ODDrawEntry leaves on the left and 2 more on the right: text 50
    // wide asks for 54.
    int width = item ? fm.horizontalAdvance(item->Text()) + 4 : 4;
    return QSize(width, fm.height());
}
