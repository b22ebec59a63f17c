// The Boundary Value ODE dialog over the document's boundary-value settings.
#include "ui/dialogs/bvpdialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/format.h"
#include "engine/model.h"
#include "platform/core/strings.h"
#include "platform/core/text.h"
#include "platform/widgets/msgbox.h"
#include "ui/controls/odcombobox.h"
#include "ui/controls/odlistbox.h"
#include "ui/dialogs/fields.h"
#include "ui/dialogs/named.h"

namespace {

// Edits a copy of the document's boundary-value settings and hands it back through SetBVP only
// once accept() has passed its checks. The constructor fills the lists from the model and the
// stored settings; the Add and Remove methods then move entries in and out, each ending in
// UpdateOK. One pair of range fields serves all the unknowns: shown holds the row they belong to,
// ShowRange loads them, and CommitRange has to write them back before another row takes over.
// While the code moves a selection itself it sets changing, which keeps the selection handlers
// quiet.
QString Name(const symbol* s) { return s ? FromWindows1252(s->name) : QString(); }
QString Number(double v, int digits) { return FromWindows1252(FormatNumber(v, digits)); }

// The whole field selected and focused, then string id.
void Refuse(QWidget* field, unsigned id) { InputError(LoadAppString(id), field).report(); }

}  // namespace

QString BVPDialog::VItem::Text() const { return Name(sym); }
QString BVPDialog::CItem::Text() const
{
    // The 4 digits affect the list text alone; cond keeps the full doubles, and those are what
    // accept() saves.
    return Name(cond.var) + "(" + Number(cond.x, 4) + ") = " + Number(cond.target, 4);
}
QString BVPDialog::AItem::Text() const { return Name(sym); }
QString BVPDialog::PItem::Text() const { return Name(parm.sym); }

// The widgets are all built before the signals are connected, and the lists are filled last, so a
// handler that runs during the filling finds every widget it touches.
BVPDialog::BVPDialog(CVelmoraDoc& d, QWidget* parent) : QDialog(parent), doc(d)
{
    setWindowTitle("Boundary Value ODE");
    auto* layout = new QVBoxLayout(this);

    auto* condGroup = new QGroupBox("Boundary Conditions", this);
    auto* c = new QGridLayout(condGroup);
    variables = Named(new ODComboBox(condGroup), 1112, "Set variable");
    value = Named(new QLineEdit(condGroup), 1113, "Value");
    x = Named(new QLineEdit(condGroup), 1114, "At X");
    // The letters after & differ throughout this dialog (A, R, S, X, D, E, I, K, N, M, O). A new
    // label needs an unused one, since Qt does not activate a shortcut that two widgets share.
    addCondition = Named(new QPushButton(">> &Add >>", condGroup), 1115, "Add condition");
    removeCondition = Named(new QPushButton("<< &Remove <<", condGroup), 1116, "Remove condition");
    conditions = Named(new ODListBox(condGroup), 1117, "Boundary conditions");
    conditions->setMinimumHeight(70);
    conditions->setMaximumHeight(110);
    auto* row = new QHBoxLayout;
    row->addWidget(BuddyLabel("&Set", variables, condGroup));
    row->addWidget(variables, 1);
    row->addWidget(BuddyLabel("=", value, condGroup));
    row->addWidget(value, 1);
    row->addWidget(BuddyLabel("at &X =", x, condGroup));
    row->addWidget(x, 1);
    c->addLayout(row, 0, 0, 1, 2);
    auto* condButtons = new QVBoxLayout;
    condButtons->addWidget(addCondition);
    condButtons->addWidget(removeCondition);
    condButtons->addStretch();
    c->addLayout(condButtons, 1, 0);
    c->addWidget(conditions, 1, 1);
    c->setColumnStretch(1, 1);
    layout->addWidget(condGroup);

    auto* unkGroup = new QGroupBox("Unknown Parameters", this);
    auto* u = new QGridLayout(unkGroup);
    available = Named(new ODListBox(unkGroup), 1061, "Available parameters");
    addUnknown = Named(new QPushButton(">> A&dd >>", unkGroup), 1119, "Add unknown");
    removeUnknown = Named(new QPushButton("<< R&emove <<", unkGroup), 1120, "Remove unknown");
    unknowns = Named(new ODListBox(unkGroup), 1027, "Unknowns");
    for (ODListBox* l : {available, unknowns})
        l->setMinimumHeight(90);
    u->addWidget(BuddyLabel("Ava&ilable:", available, unkGroup), 0, 0);
    u->addWidget(available, 1, 0);
    auto* unkButtons = new QVBoxLayout;
    unkButtons->addStretch();
    unkButtons->addWidget(addUnknown);
    unkButtons->addWidget(removeUnknown);
    unkButtons->addStretch();
    u->addLayout(unkButtons, 1, 1);
    u->addWidget(BuddyLabel("Un&knowns:", unknowns, unkGroup), 0, 2);
    u->addWidget(unknowns, 1, 2);
    minimum = Named(new QLineEdit(unkGroup), 1024, "Minimum");
    maximum = Named(new QLineEdit(unkGroup), 1025, "Maximum");
    minimumLabel = BuddyLabel("Mi&nimum:", minimum, unkGroup);
    minimumLabel->setObjectName("1029");
    maximumLabel = BuddyLabel("Maxi&mum:", maximum, unkGroup);
    maximumLabel->setObjectName("1030");
    auto* range = new QHBoxLayout;
    range->addWidget(minimumLabel);
    range->addWidget(minimum);
    range->addWidget(maximumLabel);
    range->addWidget(maximum);
    u->addLayout(range, 2, 0, 1, 3);
    layout->addWidget(unkGroup);

    auto* end = new QHBoxLayout;
    tolerance = Named(new QLineEdit(this), 1060, "Tolerance");
    end->addWidget(BuddyLabel("T&olerance:", tolerance, this));
    end->addWidget(tolerance);
    end->addStretch();
    ok = Named(new QPushButton("OK", this), 1, "OK");
    ok->setDefault(true);
    auto* cancel = Named(new QPushButton("Cancel", this), 2, "Cancel");
    end->addWidget(ok);
    end->addWidget(cancel);
    layout->addLayout(end);

    connect(addCondition, &QPushButton::clicked, this, &BVPDialog::AddCondition);
    connect(removeCondition, &QPushButton::clicked, this, &BVPDialog::RemoveCondition);
    connect(conditions, &ODListBox::DblClk, this, [this](int) { RemoveCondition(); });
    // The button follows the user's own selection here; AddCondition, RemoveCondition and accept()
    // set it by hand because they change the selection under changing.
    connect(conditions, &ODListBox::SelChange, this, [this] {
        if (!changing)
            removeCondition->setEnabled(conditions->GetCurSel() >= 0);
    });
    connect(available, &ODListBox::SelChange, this, &BVPDialog::OnAvailableSelChange);
    connect(available, &ODListBox::DblClk, this, [this](int) { AddUnknown(); });
    connect(addUnknown, &QPushButton::clicked, this, &BVPDialog::AddUnknown);
    connect(removeUnknown, &QPushButton::clicked, this, &BVPDialog::RemoveUnknown);
    connect(unknowns, &ODListBox::DblClk, this, [this](int) { RemoveUnknown(); });
    connect(unknowns, &ODListBox::SelChange, this, &BVPDialog::OnUnknownSelChange);
    connect(ok, &QPushButton::clicked, this, &BVPDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &BVPDialog::reject);

    // Opening.
    model* m = doc.GetModel();
    // Without a model startTime stays 0 and no variables are listed.
    if (m)
        startTime = m->symbols[model::SS_STARTTIME].param();
    BVPInfo info;
    // Working on a copy means that Cancel leaves the document's settings as they were.
    if (const BVPInfo* stored = doc.GetBVP())
        info = *stored;
    if (m)
        for (size_t i = model::SS_COUNT; i < m->symbols.size(); ++i) {
            symbol& s = m->symbols[i];
            // Both bits must be set: a symbol with SK_VARIABLE but not SK_LISTED masks to
            // SK_VARIABLE alone, which differs from the pair, and is left out. The item keeps a
            // pointer into the model's symbols, so these must stay in place while the dialog is
            // open.
            if ((s.kind & (SK_VARIABLE | SK_LISTED)) == (SK_VARIABLE | SK_LISTED) && !s.is_array())
                variables->InsertItem(new VItem(&s));
        }
    if (variables->GetCount() == 0) {
        variables->setEnabled(false);
        addCondition->setEnabled(false);
    } else {
        variables->SetCurSel(0);
    }
    // A stored condition without a variable is not taken over, so pressing OK later saves the
    // settings without it.
    for (const BVPInfo::Cond& cond : info.conditions)
        if (cond.var)
            conditions->InsertItem(new CItem(cond));
    // This list is filled completely before the unknowns are matched and never gains or loses a
    // row afterwards, because each PItem refers to its parameter by row index.
    for (const CVelmoraDoc::ParamDefault& p : doc.ParameterDefaults())
        if (p.index >= model::SS_COUNT && p.sym)
            available->InsertItem(new AItem(p.sym));
    for (const OptParm& parm : info.unknowns) {
        int found = -1;
        for (int i = 0; i < available->GetCount() && found < 0; ++i)
            if (AAt(i)->sym == parm.sym)
                found = i;
        // A parameter the model no longer has is dropped.
        if (found < 0)
            continue;
        // The row found is kept in the item so that RemoveUnknown can enable the same parameter
        // again.
        unknowns->InsertItem(new PItem(parm, found));
        AAt(found)->enabled = false;
    }
    removeCondition->setEnabled(false);
    addUnknown->setEnabled(false);
    // Nothing is selected yet, so the range fields start empty and disabled, with shown at -1.
    ShowRange(-1);
    tolerance->setText(Number(info.tolerance, 6));
    UpdateOK();
}

// Callers pass -1 when nothing is selected and test the result for null, so they depend on GetItem
// returning null for an index outside the list. The same holds for PAt.
BVPDialog::AItem* BVPDialog::AAt(int i) const { return static_cast<AItem*>(available->GetItem(i)); }
BVPDialog::PItem* BVPDialog::PAt(int i) const { return static_cast<PItem*>(unknowns->GetItem(i)); }

// Every unknown parameter needs one condition to determine it, so the counts must match and be at
// least one: 2 conditions with 2 unknowns enable OK, 2 with 1 or 0 with 0 do not. Call this after
// any change to either list.
void BVPDialog::UpdateOK()
{
    const int n = conditions->GetCount();
    ok->setEnabled(n >= 1 && n == unknowns->GetCount());
}

void BVPDialog::AddCondition()
{
    auto* v = static_cast<VItem*>(variables->GetItem(variables->GetCurSel()));
    if (!v)
        return;
    double target = 0, at = 0;
    if (!ReadExpressionField(value, target, true) || !ReadExpressionField(x, at, true))
        return;
    // A condition exactly at the start time is accepted: with startTime 0, x = 0 passes and x = -1
    // is refused.
    if (at < startTime) {
        Refuse(x, IDS_X_BEFORE_STARTTIME);
        return;
    }
    changing = true;
    conditions->SetCurSel(conditions->InsertItem(new CItem(BVPInfo::Cond{v->sym, target, at})));
    changing = false;
    conditions->setFocus();
    removeCondition->setEnabled(true);
    UpdateOK();
}

// Puts the removed condition back into the entry fields, so that it can be corrected and added
// again. The item c is read in full before DeleteString takes its row away.
void BVPDialog::RemoveCondition()
{
    const int sel = conditions->GetCurSel();
    const auto* c = static_cast<CItem*>(conditions->GetItem(sel));
    if (!c)
        return;
    for (int i = 0; i < variables->GetCount(); ++i)
        if (static_cast<VItem*>(variables->GetItem(i))->sym == c->cond.var)
            variables->SetCurSel(i);
    value->setText(Number(c->cond.target, 6));
    x->setText(Number(c->cond.x, 6));
    changing = true;
    conditions->DeleteString(sel);
    conditions->SetCurSel(-1);
    changing = false;
    removeCondition->setEnabled(false);
    UpdateOK();
}

void BVPDialog::OnAvailableSelChange()
{
    if (changing)
        return;
    const AItem* a = AAt(available->GetCurSel());
    addUnknown->setEnabled(a && a->enabled);
}

// The range on display is committed first, because the insertion may shift the row that shown
// refers to; if that range is refused, nothing is added. An entry already in use is ignored, which
// keeps a parameter from being added twice, also by a double click.
void BVPDialog::AddUnknown()
{
    const int sel = available->GetCurSel();
    AItem* a = AAt(sel);
    if (!a || !a->enabled || !CommitRange())
        return;
    const OptParm parm = DefaultUnknown(a->sym, a->sym->param());
    changing = true;
    const int at = unknowns->InsertItem(new PItem(parm, sel));
    unknowns->SetCurSel(at);
    a->enabled = false;
    available->UpdateItem(sel);
    changing = false;
    ShowRange(at);
    unknowns->setFocus();
    // The selected parameter has just become an unknown, and OnAvailableSelChange will not run
    // until the user selects another row.
    addUnknown->setEnabled(false);
    UpdateOK();
}

// Frees the parameter and selects it in the available list, ready to be added again. Its range
// fields are dropped without CommitRange, so a half-typed range cannot block the removal.
void BVPDialog::RemoveUnknown()
{
    const int sel = unknowns->GetCurSel();
    const PItem* p = PAt(sel);
    if (!p)
        return;
    changing = true;
    if (AItem* a = AAt(p->aIndex)) {
        a->enabled = true;
        available->UpdateItem(p->aIndex);
        available->SetCurSel(p->aIndex);
    }
    unknowns->DeleteString(sel);
    unknowns->SetCurSel(-1);
    changing = false;
    available->setFocus();
    // The selection was moved under changing, which silenced OnAvailableSelChange, so its test is
    // repeated here.
    const AItem* now = AAt(available->GetCurSel());
    addUnknown->setEnabled(now && now->enabled);
    // Resetting shown is essential: after row 1 of 3 is deleted, the old row 2 becomes row 1, and
    // a shown left at 1 would make CommitRange write the removed range into it.
    ShowRange(-1);
    UpdateOK();
}

void BVPDialog::OnUnknownSelChange()
{
    if (changing)
        return;
    const int sel = unknowns->GetCurSel();
    if (sel == shown)
        return;
    // If the range of the old row is refused, the selection goes back to it. With row 1 shown,
    // minimum 5 and maximum 3, a click on row 2 reports the error and reselects row 1, its texts
    // left for correction.
    if (!CommitRange()) {
        changing = true;
        unknowns->SetCurSel(shown);
        changing = false;
        return;
    }
    ShowRange(sel);
}

bool BVPDialog::CommitRange()
{
    PItem* p = PAt(shown);
    // With no unknown shown there is nothing to store, which counts as success, so callers need
    // not test for it.
    if (!p)
        return true;
    try {
        const double lo = GetEditDouble(minimum);
        const double hi = GetEditDouble(maximum);
        try {
            p->parm.setRange(lo, hi);
        } catch (const OptParm::BadRange&) {
            // Turned into an InputError so that the outer handler reports it like an unreadable
            // number, with the minimum field as the one at fault.
            throw InputError("Minimum must be less than or equal to maximum.", minimum);
        }
    } catch (const InputError& e) {
        e.report();
        return false;
    }
    return true;
}

void BVPDialog::ShowRange(int i)
{
    const PItem* p = PAt(i);
    // A row that does not exist is stored as -1, so shown either names a real row or means none.
    shown = p ? i : -1;
    minimum->setText(p ? Number(p->parm.minimum, 6) : QString());
    maximum->setText(p ? Number(p->parm.maximum, 6) : QString());
    for (QWidget* w : std::initializer_list<QWidget*>{minimum, maximum, minimumLabel, maximumLabel})
        w->setEnabled(p != nullptr);
    removeUnknown->setEnabled(p != nullptr);
}

// The document is changed only at the end, so each early return leaves both it and the dialog's
// lists untouched.
void BVPDialog::accept()
{
    if (!CommitRange())
        return;
    double tol = 0;
    if (!ReadExpressionField(tolerance, tol, true))
        return;
    // Written as a negation so that NaN is refused along with zero and negative values.
    if (!(tol > 0)) {
        Refuse(tolerance, IDS_TOLERANCE_POSITIVE);
        return;
    }
    BVPInfo info;
    for (int i = 0; i < conditions->GetCount(); ++i) {
        const BVPInfo::Cond& c = static_cast<CItem*>(conditions->GetItem(i))->cond;
        // AddCondition has already checked what was entered here, but conditions loaded from the
        // document have not been compared with the start time. The first one that lies before it
        // is selected, ready to be removed and corrected.
        if (c.x < startTime) {
            changing = true;
            conditions->SetCurSel(i);
            changing = false;
            removeCondition->setEnabled(true);
            conditions->setFocus();
            AppMessageBox(IDS_X_BEFORE_STARTTIME, MB_OK | MB_ICONEXCLAMATION, this);
            return;
        }
        info.conditions.push_back(c);
    }
    for (int i = 0; i < unknowns->GetCount(); ++i)
        info.unknowns.push_back(PAt(i)->parm);
    info.tolerance = tol;
    doc.SetBVP(info);
    QDialog::accept();
}
