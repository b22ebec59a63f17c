// The parameter-range editor: lists, Add and Remove, and the four value fields.
#include "ui/dialogs/optparmview.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/format.h"
#include "app/data/varid.h"
#include "engine/model.h"
#include "platform/core/text.h"
#include "ui/controls/odlistbox.h"
#include "ui/dialogs/fields.h"
#include "ui/dialogs/named.h"

QString OptParmView::AItem::Text() const { return FromWindows1252(SymbolDisplayName(sym)); }
QString OptParmView::PItem::Text() const { return parm.sym ? FromWindows1252(SymbolDisplayName(parm.sym)) : QString(); }

OptParmView::OptParmView(CVelmoraDoc& doc, QWidget* parent) : QWidget(parent), doc(doc)
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    available = Named(new ODListBox(this), 1178, "Available parameters");
    chosen = Named(new ODListBox(this), 1181, "Parameters");
    add = Named(new QPushButton(">> &Add >>", this), 1179, "Add parameter");
    remove = Named(new QPushButton("<< &Remove <<", this), 1180, "Remove parameter");
    for (ODListBox* l : {available, chosen})
        l->setMinimumHeight(110);

    auto* left = new QVBoxLayout;
    left->addWidget(BuddyLabel("Ava&ilable:", available, this));
    left->addWidget(available);
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(add);
    middle->addWidget(remove);
    middle->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(BuddyLabel("&Parameters:", chosen, this));
    right->addWidget(chosen);
    grid->addLayout(left, 0, 0);
    grid->addLayout(middle, 0, 1);
    grid->addLayout(right, 0, 2);

    // ORDER FIELDS: minimum, guess 1, guess 2, maximum, as Commit reads them.
    const char* texts[4] = {"Mi&nimum:", "Guess #&1:", "Guess #&2:", "Ma&ximum:"};
    const char* names[4] = {"Minimum", "Guess 1", "Guess 2", "Maximum"};
    auto* values = new QGridLayout;
    for (int i = 0; i < 4; ++i) {
        fields[i] = Named(new QLineEdit(this), 1183 + 2 * i, names[i]);
        labels[i] = BuddyLabel(texts[i], fields[i], this);
        labels[i]->setObjectName(QString::number(1182 + 2 * i));
        // Minimum and maximum above the two guesses.
        static const int row[4] = {0, 1, 1, 0}, column[4] = {0, 0, 2, 2};
        values->addWidget(labels[i], row[i], column[i]);
        values->addWidget(fields[i], row[i], column[i] + 1);
    }
    grid->addLayout(values, 1, 0, 1, 3);

    connect(available, &ODListBox::SelChange, this, &OptParmView::OnAvailableSelChange);
    connect(available, &ODListBox::DblClk, this, [this](int) { Add(); });
    connect(add, &QPushButton::clicked, this, &OptParmView::Add);
    connect(remove, &QPushButton::clicked, this, &OptParmView::Remove);
    connect(chosen, &ODListBox::SelChange, this, &OptParmView::OnChosenSelChange);
    connect(chosen, &ODListBox::DblClk, this, [this](int) { Remove(); });
    Show(-1);
    add->setEnabled(false);
}

OptParmView::AItem* OptParmView::AAt(int i) const { return static_cast<AItem*>(available->GetItem(i)); }
OptParmView::PItem* OptParmView::PAt(int i) const { return static_cast<PItem*>(chosen->GetItem(i)); }

void OptParmView::Fill(const std::vector<OptParm>& list)
{
    changing = true;
    available->ResetContent();
    chosen->ResetContent();
    for (const CVelmoraDoc::ParamDefault& p : doc.ParameterDefaults())
        if (p.index >= model::SS_COUNT && p.sym)
            available->InsertItem(new AItem(p.sym));
    for (const OptParm& parm : list) {
        int found = -1;
        for (int i = available->GetCount() - 1; i >= 0 && found < 0; --i)
            if (AAt(i)->sym == parm.sym)
                found = i;
        // A parameter the model no longer has is dropped.
        if (found < 0)
            continue;
        chosen->InsertItem(new PItem(parm, found));
        AAt(found)->enabled = false;
        available->UpdateItem(found);
    }
    changing = false;
    Show(-1);
    add->setEnabled(false);
}

bool OptParmView::Commit()
{
    PItem* p = PAt(shown);
    if (!p)
        return true;
    try {
        double v[4];
        for (int i = 0; i < 4; ++i)
            v[i] = GetEditDouble(fields[i]);
        try {
            p->parm.set(v[0], v[3], v[1], v[2]);
        } catch (const OptParm::BadRange&) {
            throw InputError("Minimum must be less than or equal to maximum.", fields[0]);
        } catch (const OptParm::BadGuess& g) {
            throw InputError("Guess must be between minimum and maximum.", fields[g.which == 1 ? 1 : 2]);
        }
    } catch (const InputError& e) {
        InputError whole(e.message, e.control);   // the whole field, whatever was at fault
        whole.report();
        return false;
    }
    return true;
}

void OptParmView::CopyOut(std::vector<OptParm>& out) const
{
    for (int i = 0; i < chosen->GetCount(); ++i)
        out.push_back(PAt(i)->parm);
}

int OptParmView::ChosenCount() const { return chosen->GetCount(); }

void OptParmView::OnAvailableSelChange()
{
    if (changing)
        return;
    const AItem* a = AAt(available->GetCurSel());
    add->setEnabled(a && a->enabled);
}

void OptParmView::Add()
{
    const int sel = available->GetCurSel();
    AItem* a = AAt(sel);
    if (!a || !a->enabled || !Commit())
        return;
    const OptParm parm = DefaultFitParameter(a->sym, a->sym->param());
    changing = true;
    const int at = chosen->InsertItem(new PItem(parm, sel));
    chosen->SetCurSel(at);
    a->enabled = false;
    available->UpdateItem(sel);
    changing = false;
    Show(at);
    add->setEnabled(false);
    chosen->setFocus();
    emit parametersChanged();
}

void OptParmView::Remove()
{
    const int sel = chosen->GetCurSel();
    PItem* p = PAt(sel);
    if (!p)
        return;
    changing = true;
    if (AItem* a = AAt(p->aIndex)) {
        a->enabled = true;
        available->UpdateItem(p->aIndex);
        available->SetCurSel(p->aIndex);
    }
    const AItem* now = AAt(available->GetCurSel());
    add->setEnabled(now && now->enabled);
    chosen->DeleteString(sel);
    chosen->SetCurSel(-1);
    changing = false;
    Show(-1);
    available->setFocus();
    emit parametersChanged();
}

void OptParmView::OnChosenSelChange()
{
    if (changing)
        return;
    const int sel = chosen->GetCurSel();
    if (sel == shown)
        return;
    if (!Commit()) {
        changing = true;
        chosen->SetCurSel(shown);
        changing = false;
        return;
    }
    Show(sel);
}

void OptParmView::Show(int i)
{
    const PItem* p = PAt(i);
    shown = p ? i : -1;
    const double v[4] = {p ? p->parm.minimum : 0, p ? p->parm.guess1 : 0, p ? p->parm.guess2 : 0,
                         p ? p->parm.maximum : 0};
    for (int k = 0; k < 4; ++k) {
        fields[k]->setText(p ? FromWindows1252(FormatNumber(v[k], 6)) : QString());
        fields[k]->setEnabled(p != nullptr);
        labels[k]->setEnabled(p != nullptr);
    }
    remove->setEnabled(p != nullptr);
}
