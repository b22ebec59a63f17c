// Owner-drawn lists: items deleted exactly once, lookups past the end, grey disabled entries.
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <gtest/gtest.h>
#include <map>
#include <memory>

#include "ui/controls/odcombobox.h"
#include "ui/controls/odlistbox.h"

namespace {

// Runs the owner-drawn list box and combo box through the same ownership and lookup checks, then
// tests the selection and painting of each. Items record their destruction by id in this global
// tally, so a leak shows as 0 and a double delete as 2. The tally outlives a test, so whoever
// reads it must start from a cleared one. The drawing tests grab a widget into an image and count
// pixels of exact colours, which relies on the distinct palette colours and the font without
// antialiasing set up below.
std::map<int, int> g_deleted;   // item id -> times deleted

struct CountedItem : ODItem {
    int id;
    QString text;
    // An empty text falls back to the id in decimal, so CountedItem(7) reads "7".
    CountedItem(int i, QString t = QString()) : id(i), text(t.isEmpty() ? QString::number(i) : t) {}
    // The first deletion of an id creates its entry at 0 and raises it to 1.
    ~CountedItem() override { ++g_deleted[id]; }
    QString Text() const override { return text; }
};

// The same checks run on both controls.
template <class Control>
class ODControl : public ::testing::Test {
protected:
    // Counts left by the run on the other control type would otherwise add to this one's.
    void SetUp() override { g_deleted.clear(); }
    // Appends n items whose ids equal their positions, so a test can follow an entry by its id
    // after the positions shift. The control owns the items.
    std::unique_ptr<Control> Fill(int n)
    {
        auto c = std::make_unique<Control>();
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(c->InsertItem(new CountedItem(i)), i);
        return c;
    }
    // Checks the listed ids one by one, and the total so that a deletion of an id outside the list
    // is noticed too.
    static void ExpectDeletedOnce(std::initializer_list<int> ids, size_t total)
    {
        for (int id : ids)
            EXPECT_EQ(g_deleted[id], 1) << "item " << id;
        // Looking up a missing id above added it with 0, which leaves this sum unchanged.
        size_t n = 0;
        for (auto& [id, times] : g_deleted)
            n += times;
        EXPECT_EQ(n, total);
    }
};

using Controls = ::testing::Types<ODListBox, ODComboBox>;
TYPED_TEST_SUITE(ODControl, Controls);

TYPED_TEST(ODControl, RemovalResetAndDestructionDeleteEachItemOnce)
{
    // The fixture is a dependent base class in a typed test, so its members are reached through
    // this->.
    auto c = this->Fill(5);
    // The result is the number of entries left. Positions 0 to 3 remain, which makes position 4
    // below the first invalid one.
    EXPECT_EQ(c->DeleteString(1), 4);
    this->ExpectDeletedOnce({1}, 1);
    EXPECT_EQ(c->DeleteString(4), -1) << "past the end";
    // The ids are now 0, 2, 3, 4, so position 1 holds id 2.
    EXPECT_EQ(static_cast<CountedItem*>(c->GetItem(1))->id, 2);
    c->ResetContent();
    // The tally still holds id 1 from the first removal, so deleting it again here would show as
    // 2.
    this->ExpectDeletedOnce({0, 1, 2, 3, 4}, 5);
    EXPECT_EQ(c->GetCount(), 0);

    c = this->Fill(3);
    // Ids 0 to 2 already stand at 1 from the first half and would reach 2 without this.
    g_deleted.clear();
    c.reset();
    this->ExpectDeletedOnce({0, 1, 2}, 3);
}

TYPED_TEST(ODControl, InsertPlacesAndGetItemPastTheEndIsNull)
{
    auto c = this->Fill(2);
    EXPECT_EQ(c->InsertItem(new CountedItem(7), 1), 1);
    EXPECT_EQ(c->InsertItem(nullptr), 3) << "an entry may hold no item";
    int expect[] = {0, 7, 1};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(static_cast<CountedItem*>(c->GetItem(i))->id, expect[i]);
    // Position 3 is the entry without an item and 4 is past the end. Both give null, so only the
    // count tells them apart.
    EXPECT_EQ(c->GetItem(3), nullptr);
    EXPECT_EQ(c->GetItem(4), nullptr);
    EXPECT_EQ(c->GetItem(-1), nullptr);
    EXPECT_EQ(c->GetItem(1000), nullptr);

    // A failed insertion leaks nothing; an item already held stays held once.
    EXPECT_EQ(c->InsertItem(new CountedItem(8), 9), -1);
    // With four entries position 9 is refused, yet the control has taken the item and deletes it.
    this->ExpectDeletedOnce({8}, 1);
    EXPECT_EQ(c->InsertItem(c->GetItem(0), -1), -1);
    EXPECT_EQ(c->GetCount(), 4);
    c.reset();
    // Three items go with the control and id 8 went earlier. The null entry adds nothing.
    this->ExpectDeletedOnce({0, 1, 7, 8}, 4);
}

TEST(ODComboBoxTest, InsertingSelectsNothing)
{
    ODComboBox box;
    // A plain QComboBox makes the first entry added to an empty box current; this one must stay at
    // -1.
    box.InsertItem(new CountedItem(0));
    box.InsertItem(new CountedItem(1));
    EXPECT_EQ(box.GetCurSel(), -1);
    box.SetCurSel(1);
    EXPECT_EQ(box.GetCurSel(), 1);
    // A position out of range clears the selection instead of keeping 1.
    box.SetCurSel(5);
    EXPECT_EQ(box.GetCurSel(), -1);
}

// Colours chosen so that every state is told apart by exact pixel values.
const QColor kText(0, 0, 0), kBase(255, 255, 255), kHigh(0, 0, 200), kHighText(255, 255, 0),
    kGrey(128, 128, 128);

// Sets every colour group, as a widget in a window that is not active paints with Inactive. Only
// the text colour differs when disabled; the highlight stays the same, so a wrongly highlighted
// disabled row is still counted.
QPalette TestPalette()
{
    QPalette p;
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Base, kBase);
        p.setColor(group, QPalette::Window, kBase);
        p.setColor(group, QPalette::Text, group == QPalette::Disabled ? kGrey : kText);
        p.setColor(group, QPalette::Highlight, kHigh);
        p.setColor(group, QPalette::HighlightedText, kHighText);
    }
    return p;
}

// Antialiased glyph edges would be blends that match none of the counted colours.
QFont SolidFont()
{
    QFont f;
    f.setPixelSize(18);
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

struct Counts {
    int text = 0, grey = 0, high = 0, highText = 0;
};

// QRect's bottom and right are the last pixels inside it, hence the <= in both loops.
Counts CountColours(const QImage& img, const QRect& r)
{
    Counts c;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            QColor px = img.pixelColor(x, y);
            c.text += px == kText;
            c.grey += px == kGrey;
            c.high += px == kHigh;
            c.highText += px == kHighText;
        }
    return c;
}

}  // namespace

TEST(ODListBoxDrawing, DisabledEntriesAreGreyEvenWhenSelected)
{
    ODListBox list;
    list.setPalette(TestPalette());
    list.setFont(SolidFont());
    list.resize(220, 160);
    auto* beta = new CountedItem(1, "WWWW");
    beta->enabled = false;
    list.InsertItem(new CountedItem(0, "WWWW"));
    list.InsertItem(beta);
    list.InsertItem(new CountedItem(2, "WWWW"));
    list.show();
    QApplication::processEvents();

    // The image shows only the viewport, so a row reaching beyond it is cut to the visible part.
    auto rowRect = [&](int row) {
        QRect r = list.visualRect(list.model()->index(row, 0));
        return r.intersected(list.viewport()->rect());
    };
    struct Case {
        const char* what;
        int selected;
        bool controlEnabled;
        int row;
        bool expectGrey, expectHighlight;
    } cases[] = {
        {"plain entry", 1, true, 0, false, false},
        {"disabled entry, selected", 1, true, 1, true, false},
        {"selected entry", 2, true, 2, false, true},
        {"disabled control, selected entry", 0, false, 0, true, false},
        {"disabled control, other entry", 0, false, 2, true, false},
    };
    for (const Case& c : cases) {
        list.setEnabled(c.controlEnabled);
        list.SetCurSel(c.selected);
        list.clearFocus();
        QImage img = list.viewport()->grab().toImage();
        QRect r = rowRect(c.row);
        // An empty rectangle would count no pixels and let the zero checks pass without testing
        // anything.
        ASSERT_FALSE(r.isEmpty()) << c.what;
        Counts n = CountColours(img, r);
        if (c.expectGrey) {
            EXPECT_GT(n.grey, 0) << c.what;
            EXPECT_EQ(n.text, 0) << c.what;
            EXPECT_EQ(n.high, 0) << c.what << ": grey text stays on the window colour";
        } else if (c.expectHighlight) {
            EXPECT_GT(n.highText, 0) << c.what;
            EXPECT_GT(n.high, 0) << c.what;
            EXPECT_EQ(n.grey, 0) << c.what;
        } else {
            EXPECT_GT(n.text, 0) << c.what;
            EXPECT_EQ(n.grey + n.high, 0) << c.what;
        }
    }
}

TEST(ODComboBoxDrawing, ClosedBoxDrawsTheCurrentItemItsWay)
{
    ODComboBox box;
    box.setPalette(TestPalette());
    box.setFont(SolidFont());
    box.resize(200, 40);
    auto* off = new CountedItem(0, "WWWW");
    off->enabled = false;
    box.InsertItem(off);
    box.InsertItem(new CountedItem(1, "WWWW"));
    box.show();
    QApplication::processEvents();
    QStyleOptionComboBox opt;
    opt.initFrom(&box);
    QRect field = box.style()->subControlRect(QStyle::CC_ComboBox, &opt,
                                              QStyle::SC_ComboBoxEditField, &box);
    // Leaves out a border of 2 pixels, so that only the inside of the field is counted.
    field.adjust(2, 2, -2, -2);

    box.SetCurSel(0);
    box.setFocus();
    Counts grey = CountColours(box.grab().toImage(), field);
    EXPECT_GT(grey.grey, 0);
    EXPECT_EQ(grey.text, 0);
    box.SetCurSel(1);
    box.clearFocus();
    Counts plain = CountColours(box.grab().toImage(), field);
    EXPECT_GT(plain.text, 0);
    EXPECT_EQ(plain.grey + plain.high, 0);
    // Keyboard focus takes effect only in the active window.
    QApplication::setActiveWindow(&box);
    box.setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(box.hasFocus());
    Counts focused = CountColours(box.grab().toImage(), field);
    EXPECT_GT(focused.highText, 0) << "a focused box shows its entry selected";
    EXPECT_EQ(focused.text, 0);
    box.SetCurSel(-1);
    Counts none = CountColours(box.grab().toImage(), field);
    EXPECT_EQ(none.text + none.grey, 0) << "no entry, nothing drawn";
}

TEST(ODListBoxTest, SelChangeIsForTheUsersChoiceOnly)
{
    g_deleted.clear();
    ODListBox list;
    list.resize(200, 120);
    for (int i = 0; i < 3; ++i)
        list.InsertItem(new CountedItem(i));
    int changes = 0;
    QObject::connect(&list, &ODListBox::SelChange, [&] { ++changes; });
    list.show();
    QApplication::processEvents();
    list.SetCurSel(1);
    EXPECT_EQ(list.GetCurSel(), 1);
    EXPECT_EQ(changes, 0);
    list.SetCurSel(-1);
    EXPECT_EQ(list.GetCurSel(), -1);

    QPoint at = list.visualRect(list.model()->index(2, 0)).center();
    // The list takes mouse events through its viewport, so the position is in viewport
    // coordinates.
    QMouseEvent press(QEvent::MouseButtonPress, at, list.viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, list.viewport()->mapToGlobal(at),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &release);
    EXPECT_EQ(list.GetCurSel(), 2);
    // The press and release together report one change, and the two SetCurSel calls none.
    EXPECT_EQ(changes, 1);
}
