// The Chemical Reactions dialog over a reaction generator, and the command that opens it in the
// program.
#include <QCheckBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "app_fixture.h"
#include "dialog_fixture.h"
#include "doc_access.h"
#include "editor/standin.h"
#include "engine/quorlin.h"
#include "modal.h"
#include "ui/controls/odlistbox.h"
#include "ui/dialogs/quorlins.h"
#include "ui/doc/docframes.h"
#include "ui/doc/equationframe.h"
#include "ui/frame/mainframe.h"
#include "ui/resource.h"

namespace {

quorlin::rxn Reaction(int number, const char* left, const char* right, float kf = 1, float kr = 1)
{
    quorlin::rxn r;
    r.number = number;
    r.left = quorlin::parse(left);
    r.right = quorlin::parse(right);
    r.kf = kf;
    r.kr = kr;
    return r;
}

// The dialog refers to the generator and the flags without owning them. Each test keeps its
// dialogs in local variables, so they are gone before these members.
class QuorlinsTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        g.reset(quorlin::generator::create());
    }
    // The dialog, shown so that the focus can move.
    std::unique_ptr<Quorlins> Open(int select)
    {
        // The selection is a reaction number, not a list row, and 0 selects none.
        auto d = std::make_unique<Quorlins>(*g, &flags, select);
        d->show();
        d->activateWindow();
        return d;
    }
    static QLineEdit* Edit(QWidget* d, int id) { return Child<QLineEdit>(d, id); }
    static QPushButton* Button(QWidget* d, int id) { return Child<QPushButton>(d, id); }
    static QStringList Entries(QWidget* d, int id)
    {
        QStringList l;
        ODListBox* list = Child<ODListBox>(d, id);
        for (int i = 0; i < list->GetCount(); ++i)
            l << list->GetItem(i)->Text();
        return l;
    }
    // Sends real key presses, after clearing, since typing would add to the old text. An empty
    // string just leaves the field empty.
    static void Type(QWidget* d, int id, const char* text)
    {
        QLineEdit* e = Edit(d, id);
        e->clear();
        QTest::keyClicks(e, text);
    }
    std::unique_ptr<quorlin::generator> g;
    // The four lowest bits, one for each of the check boxes 1165 to 1168, so all of them start
    // checked.
    int flags = 15;
};

}  // namespace

TEST_F(QuorlinsTest, OpensOnTheReactionAsked)
{
    g->add(Reaction(1, "A", "B"));
    g->add(Reaction(2, "B", "C"));
    g->add(Reaction(3, "2A + B", "C", 2.5f, 0.125f));
    // Reaction 3 sits in row 2, as rows count from 0. The list and the edits show its left side
    // without the blanks it was parsed from.
    auto d = Open(3);
    EXPECT_EQ(Entries(d.get(), 1161), (QStringList{"1: A <--> B", "2: B <--> C", "3: 2A+B <--> C"}));
    EXPECT_EQ(Child<ODListBox>(d.get(), 1161)->GetCurSel(), 2);
    EXPECT_EQ(Edit(d.get(), 1156)->text(), "2A+B");
    EXPECT_EQ(Edit(d.get(), 1157)->text(), "C");
    EXPECT_EQ(Edit(d.get(), 1162)->text(), "2.5");
    EXPECT_EQ(Edit(d.get(), 1163)->text(), "0.125");
    EXPECT_TRUE(Button(d.get(), 1003)->isEnabled());
    // Modify stays off until a field is edited, yet it is already the default button because a
    // reaction is selected.
    EXPECT_FALSE(Button(d.get(), 1004)->isEnabled());
    EXPECT_FALSE(Button(d.get(), 1)->isEnabled()) << "nothing changed yet";
    EXPECT_TRUE(Button(d.get(), 1004)->isDefault());
    // Each substance is listed once, although B occurs in all three reactions.
    EXPECT_EQ(Entries(d.get(), 1164), (QStringList{"INIT A = 0", "INIT B = 0", "INIT C = 0"}));
    EXPECT_FALSE(Edit(d.get(), 1159)->isEnabled());
    for (int id = 1165; id <= 1168; ++id)
        EXPECT_TRUE(Child<QCheckBox>(d.get(), id)->isChecked()) << id;

    // No reaction has number 0, so the fields start empty, Remove is off and Add is the default
    // button.
    auto none = Open(0);
    EXPECT_EQ(Child<ODListBox>(none.get(), 1161)->GetCurSel(), -1);
    for (int id : {1156, 1157, 1162, 1163})
        EXPECT_TRUE(Edit(none.get(), id)->text().isEmpty()) << id;
    EXPECT_FALSE(Button(none.get(), 1003)->isEnabled());
    EXPECT_TRUE(Button(none.get(), 1002)->isDefault());
    // The dialog's own controls are named by their number; the check for a digit passes over the
    // helper widgets Qt creates inside them.
    for (QWidget* w : none->findChildren<QWidget*>())
        if (!w->objectName().isEmpty() && w->objectName()[0].isDigit())
            EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
}

TEST_F(QuorlinsTest, AddTakesTheFieldsAndRefillsTheSubstances)
{
    auto d = Open(0);
    Type(d.get(), 1156, "2A + B");
    EXPECT_TRUE(Button(d.get(), 1002)->isDefault());
    Type(d.get(), 1157, "C");
    Button(d.get(), 1002)->click();
    // An empty generator numbers its first reaction 1.
    ASSERT_TRUE(g->has(1));
    EXPECT_EQ(g->get(1).left->text(), "2A+B");
    EXPECT_EQ(g->get(1).kf, 1.0f) << "an empty Kf is 1";
    EXPECT_EQ(g->get(1).kr, 1.0f) << "an empty Kr is 1";
    EXPECT_EQ(Entries(d.get(), 1161), QStringList{"1: 2A+B <--> C"});
    EXPECT_EQ(Entries(d.get(), 1164), (QStringList{"INIT A = 0", "INIT B = 0", "INIT C = 0"}));
    EXPECT_TRUE(Button(d.get(), 1)->isEnabled());
    EXPECT_TRUE(Button(d.get(), 1)->isDefault());
    // The fields are emptied and the focus returns to the left side, ready for the next reaction,
    // while Enter would now press OK.
    EXPECT_TRUE(Edit(d.get(), 1156)->text().isEmpty());
    EXPECT_EQ(d->focusWidget(), Edit(d.get(), 1156));
    EXPECT_TRUE(messages.empty());
}

TEST_F(QuorlinsTest, FaultsAreReportedOnTheirFieldAndChangeNothing)
{
    g->add(Reaction(1, "A", "B"));
    auto d = Open(0);
    // A syntax error puts the cursor where parsing stopped, here the end of the text: 4 in "2A +"
    // and 3 in "B +". A bad rate constant has its whole text selected instead. 1e39 is a valid
    // number but above the float maximum of about 3.4e38.
    const struct {
        const char *a, *b, *kf, *kr;
        int field;
        const char* message;
        int selStart, selLength;   // -1: the whole text
    } cases[] = {
        {"2A +", "C", "", "", 1156, "expect 'constant or name'", 4, 0},
        {"A", "B +", "", "", 1157, "expect 'constant or name'", 3, 0},
        {"A", "B", "1e39", "", 1162, "rate constant too large", -1, 0},
        {"A", "B", "", "1e39", 1163, "rate constant too large", -1, 0},
        {"A", "B", "k", "", 1162, "Invalid expression.", -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " | " + c.b + " | " + c.kf + " | " + c.kr);
        // All four fields are filled again for each row, as a refused Add leaves the previous
        // row's text in them.
        Type(d.get(), 1156, c.a);
        Type(d.get(), 1157, c.b);
        Type(d.get(), 1162, c.kf);
        Type(d.get(), 1163, c.kr);
        messages.clear();
        Button(d.get(), 1002)->click();
        EXPECT_EQ(messages, std::vector<std::string>{c.message});
        QLineEdit* e = Edit(d.get(), c.field);
        EXPECT_EQ(d->focusWidget(), e);
        if (c.selStart < 0) {
            EXPECT_EQ(e->selectedText(), e->text());
        } else {
            EXPECT_EQ(e->cursorPosition(), c.selStart);
            EXPECT_EQ(e->selectedText().size(), c.selLength);
        }
        EXPECT_EQ(Entries(d.get(), 1161), QStringList{"1: A <--> B"});
        // The next number is still 2, so a refused reaction uses up none.
        EXPECT_EQ(g->nextNumber(), 2);
    }
    EXPECT_FALSE(Button(d.get(), 1)->isEnabled());
}

TEST_F(QuorlinsTest, ModifyReplacesTheSelectedReaction)
{
    g->add(Reaction(1, "A", "B"));
    g->add(Reaction(2, "B", "C"));
    auto d = Open(1);
    Type(d.get(), 1157, "2D");
    // Editing a field of the selected reaction is what turns Modify on.
    EXPECT_TRUE(Button(d.get(), 1004)->isEnabled());
    EXPECT_TRUE(Button(d.get(), 1004)->isDefault());
    Type(d.get(), 1162, "3");
    Button(d.get(), 1004)->click();
    EXPECT_EQ(g->get(1).right->text(), "2D");
    EXPECT_EQ(g->get(1).kf, 3.0f);
    EXPECT_EQ(Entries(d.get(), 1161), (QStringList{"1: A <--> 2D", "2: B <--> C"}));
    // The selection is dropped after the change, but the focus goes to the list so that another
    // reaction can be picked.
    EXPECT_EQ(Child<ODListBox>(d.get(), 1161)->GetCurSel(), -1);
    EXPECT_EQ(d->focusWidget(), Child<ODListBox>(d.get(), 1161));
    // D is new, and B stays although reaction 1 lost it, because reaction 2 still uses it.
    EXPECT_EQ(Entries(d.get(), 1164), (QStringList{"INIT A = 0", "INIT B = 0", "INIT C = 0", "INIT D = 0"}));
    EXPECT_TRUE(Button(d.get(), 1)->isEnabled());
}

TEST_F(QuorlinsTest, RemovingTheLastReactionEmptiesBothLists)
{
    g->add(Reaction(1, "A", "B"));
    g->add(Reaction(2, "B", "C"));
    auto d = Open(2);
    Button(d.get(), 1003)->click();
    EXPECT_FALSE(g->has(2));
    EXPECT_EQ(Entries(d.get(), 1161), QStringList{"1: A <--> B"});
    EXPECT_EQ(d->focusWidget(), Child<ODListBox>(d.get(), 1161)) << "items are left";
    // Removing leaves no row selected, so there is nothing for the button to act on.
    EXPECT_FALSE(Button(d.get(), 1003)->isEnabled());
    // A double click removes too.
    ODListBox* list = Child<ODListBox>(d.get(), 1161);
    list->SetCurSel(0);
    // The signal is sent by hand, with its row selected first as a real double click would have
    // it.
    emit list->DblClk(0);
    EXPECT_FALSE(g->has(1));
    EXPECT_TRUE(Entries(d.get(), 1161).isEmpty());
    EXPECT_TRUE(Entries(d.get(), 1164).isEmpty());
    // With the list empty the focus goes to the left side edit instead, where a new reaction would
    // be typed.
    EXPECT_EQ(d->focusWidget(), Edit(d.get(), 1156));
    EXPECT_TRUE(Button(d.get(), 1)->isEnabled());
}

TEST_F(QuorlinsTest, AmountsTypedForASubstance)
{
    g->add(Reaction(1, "A", "B"));
    auto d = Open(0);
    ODListBox* list = Child<ODListBox>(d.get(), 1164);
    QLineEdit* amount = Edit(d.get(), 1159);
    list->SetCurSel(0);
    // The test sends the selection signal itself after setting the row; the dialog then loads the
    // amount and enables the edit.
    emit list->SelChange();
    EXPECT_TRUE(amount->isEnabled());
    EXPECT_EQ(amount->text(), "0");
    EXPECT_FALSE(Button(d.get(), 1)->isEnabled()) << "filling the field is no change";
    amount->setText("2.5*");   // not a number (yet): ignored silently
    EXPECT_EQ(g->getInitial("A"), 0.0f);
    EXPECT_FALSE(Button(d.get(), 1)->isEnabled());
    amount->setText("2.5");
    // A readable amount goes to the generator as it is typed, without a button, and the list entry
    // follows.
    EXPECT_EQ(g->getInitial("A"), 2.5f);
    EXPECT_EQ(Entries(d.get(), 1164), (QStringList{"INIT A = 2.5", "INIT B = 0"}));
    EXPECT_TRUE(Button(d.get(), 1)->isEnabled());
    EXPECT_TRUE(Button(d.get(), 1)->isDefault());
    amount->setText("1e39");
    EXPECT_EQ(g->getInitial("A"), 2.5f) << "beyond single precision: ignored";
    EXPECT_TRUE(messages.empty());
    list->SetCurSel(-1);
    emit list->SelChange();
    EXPECT_FALSE(amount->isEnabled());
    EXPECT_TRUE(amount->text().isEmpty());
}

TEST_F(QuorlinsTest, CheckBoxesChangeOnlyTheirFlagBits)
{
    // 32 belongs to none of the four check boxes and has to survive OK. Clearing 1166 takes away
    // 2, so 47 becomes 45, written below as 13 | 32.
    flags = 15 | 32;
    auto d = Open(0);
    Child<QCheckBox>(d.get(), 1166)->click();   // Rate Constants off
    EXPECT_TRUE(Button(d.get(), 1)->isEnabled());
    EXPECT_TRUE(Button(d.get(), 1)->isDefault());
    EXPECT_EQ(flags, 15 | 32) << "nothing before OK";
    Button(d.get(), 1)->click();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(flags, 13 | 32);

    auto cancel = Open(0);
    // The click would clear a bit, but Cancel drops it and the flags keep the value of the earlier
    // OK.
    Child<QCheckBox>(cancel.get(), 1165)->click();
    Button(cancel.get(), 2)->click();
    EXPECT_EQ(cancel->result(), QDialog::Rejected);
    EXPECT_EQ(flags, 13 | 32);
}

// ---- Chemical Reactions in the program ---------------------------------------------------

namespace {

class ChemicalReactionsTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // Registered before a test calls Start, so that the program can create reaction objects
        // from the beginning. A failure here makes GoogleTest skip the test body.
        ASSERT_EQ(CoRegisterClassObject(CLSID_ReactionObject, &factory, &cookie), S_OK);
    }
    void TearDown() override
    {
        // The program is taken down first, while the class of its reaction objects is still
        // registered.
        AppFixture::TearDown();
        CoRevokeClassObject(cookie);
    }
    CVelmoraDoc* Doc() const { return app->DocTemplate().Documents().front(); }
    CEquationFrame* Equations() const { return dynamic_cast<CDocFrames*>(Doc()->Windows())->EquationsFrame(); }
    // Brings the enabled states up to date before checking, since triggering a disabled QAction
    // does nothing and the test would fail later for no visible reason. The assertion leaves only
    // this helper, not the calling test.
    void Command(int id)
    {
        app->MainFrame()->UpdateCommands();
        QAction* a = app->MainFrame()->Action(id);
        ASSERT_TRUE(a && a->isEnabled()) << id;
        a->trigger();
    }
    // The reaction numbers of the Equations window's objects, in text order.
    std::vector<int> ShownReactions() const
    {
        TWStorage s;
        // Saving writes the view's text and objects into a storage; objects of other kinds fail
        // the cast and are passed over.
        Equations()->View()->saveText(s);
        std::vector<int> n;
        for (const auto& o : s.objects)
            if (auto* q = dynamic_cast<const TWStorage::Quorlin*>(o.second.get()))
                n.push_back(q->number);
        return n;
    }

    standin::Factory factory;
    uint32_t cookie = 0;
};

}  // namespace

TEST_F(ChemicalReactionsTest, OkRewritesTheReactionObjects)
{
    ASSERT_TRUE(Start());
    ASSERT_NE(Equations(), nullptr);
    // Cleared first, so that the flag seen at the end comes from OK.
    Doc()->SetModifiedFlag(false);
    const std::string before = Equations()->View()->GetWindowText();
    int seen = 0;
    // Set up before the command, which does not return until the dialog has closed; the count
    // shows that the dialog really came up.
    WhenModal<Quorlins>(
        [](Quorlins* d) {
            d->findChild<QLineEdit*>("1156")->setText("2A + B");
            d->findChild<QLineEdit*>("1157")->setText("C");
            d->findChild<QPushButton*>("1002")->click();
            d->findChild<QPushButton*>("1")->click();
        },
        &seen);
    Command(ID_CHEMICAL_REACTIONS);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(ShownReactions(), std::vector<int>{1});
    EXPECT_TRUE(Doc()->IsModified());
    // Without reaction objects before, the new one takes a line at the start of the text.
    const std::string text = Equations()->View()->GetWindowText();
    // One character stands for the object and two for the line break after it, which makes 3. The
    // comparison below skips the object's own character.
    ASSERT_EQ(text.size(), before.size() + 3);
    EXPECT_EQ(text.substr(1), "\r\n" + before);
}

TEST_F(ChemicalReactionsTest, CancelLeavesTheDocumentUnmodified)
{
    ASSERT_TRUE(Start());
    Doc()->SetModifiedFlag(false);
    const std::string before = Equations()->View()->GetWindowText();
    // A reaction is really added before Cancel, so the dialog's generator has changed and the
    // document must still stay as it was.
    WhenModal<Quorlins>([](Quorlins* d) {
        d->findChild<QLineEdit*>("1156")->setText("A");
        d->findChild<QLineEdit*>("1157")->setText("B");
        d->findChild<QPushButton*>("1002")->click();
        d->findChild<QPushButton*>("2")->click();
    });
    Command(ID_CHEMICAL_REACTIONS);
    EXPECT_FALSE(Doc()->IsModified());
    EXPECT_EQ(Equations()->View()->GetWindowText(), before);
    EXPECT_TRUE(ShownReactions().empty());
}

TEST_F(ChemicalReactionsTest, DisabledForAFlowchartDocument)
{
    ASSERT_TRUE(Start());
    app->MainFrame()->UpdateCommands();
    EXPECT_TRUE(app->MainFrame()->Action(ID_CHEMICAL_REACTIONS)->isEnabled());
    // Having a flowchart is enough to turn the command off, once the commands are updated again.
    Doc()->SetFlowchart(std::unique_ptr<DocFlowchart>(new LostFlowchart));
    app->MainFrame()->UpdateCommands();
    EXPECT_FALSE(app->MainFrame()->Action(ID_CHEMICAL_REACTIONS)->isEnabled());
    // Makes it an equation document again before the program is taken down.
    Doc()->SetFlowchart(nullptr);
}

TEST_F(ChemicalReactionsTest, DoubleClickOnAReactionObjectOpensIt)
{
    ASSERT_TRUE(Start());
    TWStorage s;
    s.text = "x = 1\r\n \r\n \r\n";
    // Offsets 7 and 10 are the lone blanks on the second and third lines: "x = 1" and its line
    // break take 0 to 6, the next blank and break 7 to 9.
    s.addObject(7, standin::Quorlin(2, "A", "B"));
    s.addObject(10, standin::Quorlin(4, "2B", "C"));
    CEquationView* v = Equations()->View();
    v->loadText(s);
    AppQueue().DispatchMessages();
    Equations()->resize(500, 300);
    // The cursor rectangles below depend on the layout, so the new size has to be applied first.
    QApplication::processEvents();
    QTextCursor c(v->document());
    // Offsets in the text count a line break as two characters, but QTextDocument counts it as one
    // position, so they must be converted.
    c.setPosition(v->ToWidget(10));
    const QRect left = v->cursorRect(c);
    c.setPosition(v->ToWidget(11));
    const QRect right = v->cursorRect(c);
    // Halfway between the cursor places before and after the object, so the point lies on it
    // whatever its width.
    const QPoint inside((left.left() + right.left()) / 2, left.center().y());
    ASSERT_TRUE(v->ObjectAtPoint(inside));
    int seen = 0;
    WhenModal<Quorlins>(
        [](Quorlins* d) {
            // Reaction 4 is the second of the two objects and so row 1; the row does not follow
            // from the number.
            EXPECT_EQ(d->findChild<ODListBox*>("1161")->GetCurSel(), 1);
            EXPECT_EQ(d->findChild<QLineEdit*>("1156")->text(), "2B");
            EXPECT_EQ(d->findChild<QLineEdit*>("1157")->text(), "C");
            d->reject();
        },
        &seen);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, inside, v->viewport()->mapToGlobal(inside), Qt::LeftButton,
                    Qt::LeftButton, {});
    // Sent to the viewport, where a Qt scroll area receives its mouse events. sendEvent returns
    // after the handling is done, dialog included, so the count can be read at once.
    QApplication::sendEvent(v->viewport(), &dbl);
    EXPECT_EQ(seen, 1);
}
