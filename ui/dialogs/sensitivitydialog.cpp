// The Sensitivity dialog over the document's list of sensitivity parameters.
#include "ui/dialogs/sensitivitydialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/data/varid.h"
#include "engine/model.h"
#include "platform/core/text.h"
#include "ui/controls/odlistbox.h"
#include "ui/dialogs/named.h"

// Lets the user move model parameters between a list of those available and a list of those
// chosen, and stores the chosen ones in the document on OK. Adding a parameter leaves its entry in
// the first list but disables it, and the chosen entry remembers that index so that removing it
// can enable the entry again. The buttons follow the two selections, and OK needs at least one
// chosen parameter. Cancel leaves the document's list alone, since the dialog works on a copy.
QString SensitivityDialog::PItem::Text() const { return FromWindows1252(SymbolDisplayName(sym)); }

SensitivityDialog::SensitivityDialog(CVelmoraDoc& d, QWidget* parent) : QDialog(parent), doc(d)
{
    setWindowTitle("Sensitivity");
    if (const std::vector<symbol*>* stored = doc.GetSensitivity())
        list = *stored;
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    params = Named(new ODListBox(this), 1027, "Parameters");
    chosen = Named(new ODListBox(this), 1109, "Sensitivity");
    add = Named(new QPushButton(">> &Add >>", this), 1002, "Add");
    remove = Named(new QPushButton("<< &Remove <<", this), 1003, "Remove");
    for (ODListBox* l : {params, chosen})
        l->setMinimumHeight(150);
    grid->addWidget(BuddyLabel("&Parameters:", params, this), 0, 0);
    grid->addWidget(params, 1, 0);
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(add);
    middle->addWidget(remove);
    middle->addStretch();
    grid->addLayout(middle, 1, 1);
    grid->addWidget(BuddyLabel("&Sensitivity:", chosen, this), 0, 2);
    grid->addWidget(chosen, 1, 2);
    layout->addLayout(grid);
    auto* end = new QHBoxLayout;
    end->addStretch();
    ok = Named(new QPushButton("OK", this), 1, "OK");
    ok->setDefault(true);
    auto* cancel = Named(new QPushButton("Cancel", this), 2, "Cancel");
    end->addWidget(ok);
    end->addWidget(cancel);
    layout->addLayout(end);

    // Add and Remove set selections themselves and then set the buttons; changing keeps these
    // handlers out while they do.
    connect(params, &ODListBox::SelChange, this, [this] {
        if (!changing)
            UpdateAdd();
    });
    connect(params, &ODListBox::DblClk, this, [this](int) { Add(); });
    connect(chosen, &ODListBox::SelChange, this, [this] {
        if (!changing)
            remove->setEnabled(chosen->GetCurSel() >= 0);
    });
    connect(chosen, &ODListBox::DblClk, this, [this](int) { Remove(); });
    connect(add, &QPushButton::clicked, this, &SensitivityDialog::Add);
    connect(remove, &QPushButton::clicked, this, &SensitivityDialog::Remove);
    connect(ok, &QPushButton::clicked, this, &SensitivityDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &SensitivityDialog::reject);

    // Entries with an index below model::SS_COUNT or without a symbol are not offered.
    for (const CVelmoraDoc::ParamDefault& p : doc.ParameterDefaults())
        if (p.index >= model::SS_COUNT && p.sym)
            params->InsertItem(new PItem(p.sym));
    for (symbol* s : list) {
        int found = -1;
        for (int i = params->GetCount() - 1; i >= 0 && found < 0; --i)
            if (PAt(i)->sym == s)
                found = i;
        // A parameter the model no longer has is dropped.
        if (found < 0)
            continue;
        // The index stays right because params gets no insertions or deletions once the loop above
        // has filled it.
        chosen->InsertItem(new SItem(s, found));
        PAt(found)->enabled = false;
    }
    add->setEnabled(false);
    remove->setEnabled(false);
    ok->setEnabled(chosen->GetCount() > 0);
}

SensitivityDialog::PItem* SensitivityDialog::PAt(int i) const { return static_cast<PItem*>(params->GetItem(i)); }
SensitivityDialog::SItem* SensitivityDialog::SAt(int i) const { return static_cast<SItem*>(chosen->GetItem(i)); }

void SensitivityDialog::UpdateAdd()
{
    const PItem* p = PAt(params->GetCurSel());
    add->setEnabled(p && p->enabled);
}

void SensitivityDialog::Add()
{
    const int sel = params->GetCurSel();
    PItem* p = PAt(sel);
    // A double click gets here without the Add button, so a disabled entry must be turned away or
    // it would be chosen twice.
    if (!p || !p->enabled)
        return;
    changing = true;
    chosen->SetCurSel(chosen->InsertItem(new SItem(p->sym, sel)));
    changing = false;
    remove->setEnabled(true);
    p->enabled = false;
    params->UpdateItem(sel);
    add->setEnabled(false);
    chosen->setFocus();
    ok->setEnabled(true);
}

void SensitivityDialog::Remove()
{
    const int sel = chosen->GetCurSel();
    const SItem* s = SAt(sel);
    if (!s)
        return;
    changing = true;
    // s is read here, before DeleteString takes its entry out of the list.
    if (PItem* p = PAt(s->pIndex)) {
        p->enabled = true;
        params->UpdateItem(s->pIndex);
        params->SetCurSel(s->pIndex);
    }
    chosen->DeleteString(sel);
    chosen->SetCurSel(-1);
    changing = false;
    // The selection made above was kept from the handler by changing, so Add is brought up to date
    // here.
    UpdateAdd();
    remove->setEnabled(false);
    params->setFocus();
    ok->setEnabled(chosen->GetCount() > 0);
}

void SensitivityDialog::accept()
{
    // Rebuilt from the list box in its present order, so parameters the constructor dropped leave
    // the document's list too.
    list.clear();
    for (int i = 0; i < chosen->GetCount(); ++i)
        list.push_back(SAt(i)->sym);
    doc.SetSensitivity(list);
    QDialog::accept();
}
