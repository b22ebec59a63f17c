// Items of the owner-drawn lists, and the drawing and ownership that both controls share.
#pragma once

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <vector>

class QPainter;

// A list entry that supplies its own text; a disabled item is only drawn grey, whether it
// may be chosen is up to the dialog. The control that holds it deletes it.
class ODItem {
public:
    bool enabled = true;

    virtual QString Text() const = 0;
    virtual ~ODItem() = default;
};

// Draws one entry: grey on the window colour when the item or the control is disabled,
// else highlighted when selected; the text at the left edge plus 2 pixels, at the top.
void ODDrawEntry(QPainter* painter, const QRect& rect, const ODItem* item, bool selected,
                 bool controlEnabled, const QPalette& palette, const QFont& font);

// The entries of one control; it owns the items from insertion until their removal.
class ODItemModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ODItemModel(QObject* parent = nullptr);
    ~ODItemModel() override;

    // index -1 appends. The result is the new entry's index, or -1: an index past the end
    // deletes the item (it is never leaked), an item already held is refused as it is.
    int Insert(ODItem* item, int index);
    ODItem* At(int index) const;      // null past either end
    int Count() const { return static_cast<int>(items_.size()); }
    bool Remove(int index);           // deletes the item
    void Reset();                     // deletes every item
    void Changed(int index);          // redraws the entry after its item changed

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<ODItem*> items_;
};

// The shared drawing of list entries and of the combo boxes' drop-down entries.
class ODItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
