// The Chemical Reactions dialog.
#include "ui/dialogs/quorlins.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <locale>
#include <sstream>

#include "app/core/format.h"
#include "app/data/reactionfields.h"
#include "engine/quorlin.h"
#include "ui/controls/odlistbox.h"
#include "platform/widgets/inputerror.h"
#include "platform/widgets/msgbox.h"
#include "platform/core/text.h"

namespace {

// Edits the reactions and initial concentrations of a quorlin::generator. Add, Modify, Remove and
// typing an amount change the generator at once; only the display flags wait for OK, so a caller
// that wants Cancel to undo the rest has to pass a copy. List items hold just a number or a name
// and look up their text in the generator. After each change to the reactions, FillFields resets
// the edits and buttons and FillSubstances rebuilds the lower list.
enum {
    IDC_ADD = 1002,
    IDC_REMOVE = 1003,
    IDC_MODIFY = 1004,
    IDC_REACTANTS = 1156,
    IDC_PRODUCTS = 1157,
    IDC_ARROW = 1158,
    IDC_AMOUNT = 1159,
    IDC_REACTIONS = 1161,
    IDC_KF = 1162,
    IDC_KR = 1163,
    IDC_SUBSTANCES = 1164,
    IDC_SHOW_FIRST = 1165,   // Rate Equations, Rate Constants, Initializers, Differential Eqns
};

// Returns the widget with its own type, so creating, naming and storing it fit in one expression.
template <class W> W* Named(W* w, int id, const QString& accessible)
{
    w->setObjectName(QString::number(id));
    w->setAccessibleName(accessible);
    return w;
}

QLabel* Label(const char* text, QWidget* buddy, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}

QString Number(double v) { return FromWindows1252(FormatNumber(v, 4)); }

}  // namespace

// Looks the reaction up on each call, so the row follows a modified reaction without a copy of its
// own. Reaction 2 from A to B reads "2: A <--> B"; a number no longer in the generator gives empty
// text.
QString Quorlins::RItem::Text() const
{
    if (!g->has(number))
        return QString();
    const quorlin::rxn& r = g->get(number);
    return FromWindows1252(std::to_string(number) + ": " + r.left->text() + " <--> " + r.right->text());
}

// If the generator throws for this name, the row still shows the substance, only without a value.
QString Quorlins::IItem::Text() const
{
    std::ostringstream s;
    // The classic locale keeps the point as decimal sign whatever the global locale is. The
    // stream's default of six significant digits also hides float noise: 0.1f is about
    // 0.10000000149 as a double but prints as 0.1.
    s.imbue(std::locale::classic());   // as %g writes it
    try {
        s << "INIT " << name << " = " << static_cast<double>(g->getInitial(name));
    } catch (const std::exception&) {
        return FromWindows1252("INIT " + name);
    }
    return FromWindows1252(s.str());
}

Quorlins::Quorlins(quorlin::generator& gen, int* flags, int select, QWidget* parent)
    : QDialog(parent), g(gen), displayFlags(flags)
{
    setWindowTitle("Chemical Reactions");
    auto* layout = new QVBoxLayout(this);

    auto* fields = new QGridLayout;
    reactants = Named(new QLineEdit(this), IDC_REACTANTS, "Reactants");
    products = Named(new QLineEdit(this), IDC_PRODUCTS, "Products");
    kf = Named(new QLineEdit(this), IDC_KF, "Kf");
    kr = Named(new QLineEdit(this), IDC_KR, "Kr");
    auto* arrow = Named(new QLabel("<-->", this), IDC_ARROW, "reacts to");
    fields->addWidget(Label("R&eactants:", reactants, this), 0, 0);
    fields->addWidget(Label("&Products:", products, this), 0, 2);
    fields->addWidget(reactants, 1, 0);
    fields->addWidget(arrow, 1, 1);
    fields->addWidget(products, 1, 2);
    auto* constants = new QHBoxLayout;
    constants->addWidget(Label("K&f:", kf, this));
    constants->addWidget(kf);
    constants->addSpacing(12);
    constants->addWidget(Label("K&r:", kr, this));
    constants->addWidget(kr);
    fields->addLayout(constants, 2, 0, 1, 3);
    layout->addLayout(fields);

    auto* buttons = new QHBoxLayout;
    removeButton = Named(new QPushButton("Remo&ve", this), IDC_REMOVE, "Remove");
    modifyButton = Named(new QPushButton("&Modify", this), IDC_MODIFY, "Modify");
    addButton = Named(new QPushButton("&Add", this), IDC_ADD, "Add");
    buttons->addStretch();
    buttons->addWidget(removeButton);
    buttons->addWidget(modifyButton);
    buttons->addWidget(addButton);
    layout->addLayout(buttons);

    reactions = Named(new ODListBox(this), IDC_REACTIONS, "Reactions");
    reactions->setMinimumHeight(90);
    layout->addWidget(Label("Reactio&ns:", reactions, this));
    layout->addWidget(reactions, 1);

    auto* lower = new QHBoxLayout;
    auto* initial = new QGroupBox("&Initial Concentrations:", this);
    initial->setAccessibleName("Initial Concentrations");
    auto* i = new QVBoxLayout(initial);
    substances = Named(new ODListBox(initial), IDC_SUBSTANCES, "Initial Concentrations");
    amount = Named(new QLineEdit(initial), IDC_AMOUNT, "Initial amount");
    i->addWidget(substances, 1);
    i->addWidget(amount);
    lower->addWidget(initial, 1);
    auto* showGroup = new QGroupBox("Show:", this);
    showGroup->setAccessibleName("Show");
    auto* s = new QVBoxLayout(showGroup);
    const char* texts[4] = {"Rate E&quations", "Rate &Constants", "Initiali&zers", "&Differential Eqns"};
    const char* names[4] = {"Rate Equations", "Rate Constants", "Initializers", "Differential Eqns"};
    for (int b = 0; b < 4; ++b) {
        // Box b has id IDC_SHOW_FIRST + b and stands for bit b of the display flags, so the order
        // of the texts is part of the flags' meaning: box 3, Differential Eqns, is id 1168 and
        // value 8.
        showBox[b] = Named(new QCheckBox(texts[b], showGroup), IDC_SHOW_FIRST + b, names[b]);
        s->addWidget(showBox[b]);
        connect(showBox[b], &QCheckBox::clicked, this, [this] {
            EnableOK();
            SetDefaultButton(ok);
        });
    }
    s->addStretch();
    lower->addWidget(showGroup);
    layout->addLayout(lower);

    auto* end = new QHBoxLayout;
    ok = Named(new QPushButton("OK", this), 1, "OK");
    cancel = Named(new QPushButton("Cancel", this), 2, "Cancel");
    end->addStretch();
    end->addWidget(ok);
    end->addWidget(cancel);
    layout->addLayout(end);

    // textEdited comes only from the user's typing, so FillFields can set these edits without
    // enabling Modify. The amount edit uses textChanged instead and needs the settingText flag for
    // the same purpose.
    for (QLineEdit* e : {reactants, products, kf, kr})
        connect(e, &QLineEdit::textEdited, this, &Quorlins::OnFieldEdited);
    connect(addButton, &QPushButton::clicked, this, &Quorlins::OnAdd);
    connect(modifyButton, &QPushButton::clicked, this, &Quorlins::OnModify);
    connect(removeButton, &QPushButton::clicked, this, &Quorlins::OnRemove);
    connect(reactions, &ODListBox::SelChange, this, &Quorlins::FillFields);
    connect(reactions, &ODListBox::DblClk, this, &Quorlins::OnRemove);
    connect(substances, &ODListBox::SelChange, this, &Quorlins::OnSubstanceSelChange);
    connect(substances, &ODListBox::DblClk, this, [this] {
        amount->selectAll();
        amount->setFocus();
    });
    connect(amount, &QLineEdit::textChanged, this, &Quorlins::OnAmountChanged);
    connect(ok, &QPushButton::clicked, this, &Quorlins::accept);
    connect(cancel, &QPushButton::clicked, this, &Quorlins::reject);

    ok->setEnabled(false);   // until something changes
    // Numbers begin at 1 and may have gaps, which are skipped. A select that matches no reaction,
    // such as 0, selects nothing here.
    for (int n = 1; n < g.nextNumber(); ++n) {
        if (!g.has(n))
            continue;
        const int at = reactions->InsertItem(new RItem(&g, n));
        if (n == select)
            reactions->SetCurSel(at);
    }
    // Must follow the loop, because it reads the selection made there.
    FillFields();
    FillSubstances();
    // setChecked does not emit clicked, so loading the flags leaves OK disabled.
    for (int b = 0; b < 4; ++b)
        showBox[b]->setChecked((*displayFlags >> b) & 1);
}

// 0 can mean no selection because reaction numbers start at 1. The cast relies on this list
// holding nothing but RItem objects.
int Quorlins::SelectedNumber() const
{
    const ODItem* item = reactions->GetItem(reactions->GetCurSel());
    return item ? static_cast<const RItem*>(item)->number : 0;
}

// Sets the mark on one button and clears it on the others, so that Enter has one meaning.
void Quorlins::SetDefaultButton(QPushButton* b)
{
    for (QPushButton* p : {ok, cancel, addButton, modifyButton, removeButton})
        p->setDefault(p == b);
}

void Quorlins::EnableOK() { ok->setEnabled(true); }

// Shows the selected reaction, or empties the edits if there is none. Modify is disabled again,
// since the edits now match the generator; OnFieldEdited enables it at the next keystroke.
void Quorlins::FillFields()
{
    const int n = SelectedNumber();
    if (n > 0 && g.has(n)) {
        const quorlin::rxn& r = g.get(n);
        reactants->setText(FromWindows1252(r.left->text()));
        products->setText(FromWindows1252(r.right->text()));
        kf->setText(Number(r.kf));
        kr->setText(Number(r.kr));
    } else {
        for (QLineEdit* e : {reactants, products, kf, kr})
            e->clear();
    }
    removeButton->setEnabled(n > 0);
    modifyButton->setEnabled(false);
    // Once something has changed, OK is the default. Until then it is Modify for a selected
    // reaction and Add otherwise.
    SetDefaultButton(ok->isEnabled() ? ok : n > 0 ? modifyButton : addButton);
}

void Quorlins::OnFieldEdited()
{
    if (SelectedNumber() > 0) {
        modifyButton->setEnabled(true);
        SetDefaultButton(modifyButton);
    } else {
        SetDefaultButton(addButton);
    }
}

// Assigns r only if all four texts can be read. Otherwise the error is reported at the edit
// concerned, with the faulty stretch of text, and the answer is false.
bool Quorlins::ReadFields(int number, quorlin::rxn& r)
{
    try {
        r = ReadReactionFields(number, GetWindowString(reactants), GetWindowString(products), GetWindowString(kf),
                               GetWindowString(kr));
        return true;
    } catch (const ReactionFieldError& e) {
        // Indexed by e.field, so the order must match the field numbers of ReactionFieldError: 0
        // reactants, 1 products, 2 Kf, 3 Kr.
        QLineEdit* const edits[4] = {reactants, products, kf, kr};
        InputError(e.message, edits[e.field], e.start, e.length).report();
    }
    return false;
}

// The number is fetched before the fields are read, because it becomes part of the reaction and
// the new list row finds the reaction by it. If reading or adding fails, the list and the typed
// text stay as they are.
void Quorlins::OnAdd()
{
    const int n = g.nextNumber();
    quorlin::rxn r;
    if (!ReadFields(n, r))
        return;
    try {
        g.add(r);
    } catch (const std::exception& e) {
        AppMessageBox(e.what(), MB_OK | MB_ICONEXCLAMATION, this);
        return;
    }
    reactions->InsertItem(new RItem(&g, n));
    // Has to come before FillFields, which makes OK the default button only if it is already
    // enabled.
    EnableOK();
    // Dropping the selection lets FillFields empty the edits, ready for the next reaction.
    reactions->SetCurSel(-1);
    FillFields();
    reactants->setFocus();
    FillSubstances();
}

void Quorlins::OnModify()
{
    const int index = reactions->GetCurSel();
    const int n = SelectedNumber();
    if (n <= 0)
        return;
    quorlin::rxn r;
    // Read before the old reaction is removed, so unreadable text leaves it in place. The new
    // reaction keeps the number n, and its row stays valid.
    if (!ReadFields(n, r))
        return;
    try {
        g.remove(n);
        g.add(r);
    } catch (const std::exception& e) {
        AppMessageBox(e.what(), MB_OK | MB_ICONEXCLAMATION, this);
        return;
    }
    // The row looks up its text by number, so updating it is enough; no new item is needed.
    reactions->UpdateItem(index);
    EnableOK();
    reactions->SetCurSel(-1);
    FillFields();
    reactions->setFocus();
    FillSubstances();
}

// Also reached by a double-click in the list. The index and the number are both taken first,
// because the number can no longer be read from the row once that is deleted.
void Quorlins::OnRemove()
{
    const int index = reactions->GetCurSel();
    const int n = SelectedNumber();
    if (n <= 0)
        return;
    g.remove(n);
    reactions->DeleteString(index);
    reactions->SetCurSel(-1);
    EnableOK();
    FillFields();
    if (reactions->GetCount() > 0)
        reactions->setFocus();
    else
        reactants->setFocus();
    FillSubstances();
}

// Rebuilt completely, since a changed reaction can bring in substances or drop them. The last call
// brings the amount edit into line with the new list.
void Quorlins::FillSubstances()
{
    substances->ResetContent();
    for (const std::string& name : g.substances())
        substances->InsertItem(new IItem(&g, name));
    OnSubstanceSelChange();
}

void Quorlins::OnSubstanceSelChange()
{
    const ODItem* item = substances->GetItem(substances->GetCurSel());
    // setText and clear emit textChanged. Without this flag OnAmountChanged would write the
    // formatted, possibly rounded, number back to the generator and enable OK merely because a
    // substance was selected.
    settingText = true;
    if (item) {
        const IItem* s = static_cast<const IItem*>(item);
        try {
            amount->setText(Number(g.getInitial(s->name)));
        } catch (const std::exception&) {
            amount->clear();
        }
        amount->setEnabled(true);
    } else {
        amount->clear();
        amount->setEnabled(false);
    }
    settingText = false;
}

// Runs at each keystroke and stores the amount as soon as it can be read. Until then the generator
// keeps the last readable value.
void Quorlins::OnAmountChanged()
{
    if (settingText)
        return;
    const int index = substances->GetCurSel();
    const ODItem* item = substances->GetItem(index);
    float value = 0;
    if (!item || !ReadAmountText(GetWindowString(amount), value))
        return;   // not a number yet: the user is still typing
    g.setInitial(static_cast<const IItem*>(item)->name, value);
    substances->UpdateItem(index);
    EnableOK();
    SetDefaultButton(ok);
}

// Replaces only the four lowest bits and keeps the rest. With flags 53 and just the first two
// boxes checked, 53 & ~15 is 48, and adding 1 and 2 gives 51. The result is written before
// QDialog::accept ends the dialog.
void Quorlins::accept()
{
    int flags = *displayFlags & ~15;
    for (int b = 0; b < 4; ++b)
        if (showBox[b]->isChecked())
            flags |= 1 << b;
    *displayFlags = flags;
    QDialog::accept();
}
