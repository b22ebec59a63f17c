// The Curve Fit dialog over the document's curve-fit settings.
#include "ui/dialogs/curvefitdialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "app/core/format.h"
#include "app/data/datasets.h"
#include "engine/model.h"
#include "platform/core/strings.h"
#include "platform/core/text.h"
#include "platform/widgets/msgbox.h"
#include "ui/controls/odcombobox.h"
#include "ui/controls/odlistbox.h"
#include "ui/dialogs/fields.h"
#include "ui/dialogs/named.h"
#include "ui/dialogs/optparmview.h"

namespace {

// Edits a copy of the document's curve-fit settings: the parameters to vary, held by OptParmView,
// and what to fit, which is either the one variable and dataset in the combo boxes or, with
// Multiple Fits checked, a list of weighted pairs. The combo boxes serve both modes, as they also
// supply the pair that OnAddFit puts into the list. Handlers end in UpdateAddFit, OnFitSelChange
// or UpdateOK to bring the buttons in line with the new state. Nothing reaches the document before
// accept(), apart from a dataset import, which goes through the document at once.
bool FitVariable(const symbol& s)
{
    return (s.kind & (SK_VARIABLE | SK_LISTED)) == (SK_VARIABLE | SK_LISTED) && !s.is_array();
}

// The id is tested first, so the other two questions are asked only about a valid one.
bool OneDimensional(const DatasetManager& m, int id) { return m.valid(id) && m.hasData(id) && !m.is2D(id); }

}  // namespace

QString CurveFitDialog::VItem::Text() const { return FromWindows1252(sym->name); }
QString CurveFitDialog::DItem::Text() const { return FromWindows1252(manager->name(id)); }

// A missing variable or a dataset id that is no longer valid leaves its part of the text empty.
// The weight is part of the text, so the row has to be updated when it changes.
QString CurveFitDialog::FItem::Text() const
{
    const std::string var = fit.var ? fit.var->name : std::string();
    const std::string set = manager->valid(fit.dataset) ? manager->name(fit.dataset) : std::string();
    return FromWindows1252(var + " : " + set + " (" + FormatNumber(fit.weight, 6) + ")");
}

CurveFitDialog::CurveFitDialog(CVelmoraDoc& doc, QWidget* parent) : QDialog(parent), doc(doc)
{
    setWindowTitle("Curve Fit");
    auto* layout = new QVBoxLayout(this);
    parms = new OptParmView(doc, this);
    layout->addWidget(parms);

    auto* fitGroup = new QGridLayout;
    variables = Named(new ODComboBox(this), 1058, "Fit variable");
    datasets = Named(new ODComboBox(this), 1059, "To dataset");
    import = Named(new QPushButton("Import Data&set...", this), 1131, "Import dataset");
    fitGroup->addWidget(BuddyLabel("Fit &Variable:", variables, this), 0, 0);
    fitGroup->addWidget(variables, 0, 1);
    fitGroup->addWidget(BuddyLabel("To Da&taset:", datasets, this), 0, 2);
    fitGroup->addWidget(datasets, 0, 3);
    fitGroup->addWidget(import, 0, 4);
    fitGroup->setColumnStretch(1, 1);
    fitGroup->setColumnStretch(3, 1);
    layout->addLayout(fitGroup);

    multiple = Named(new QCheckBox("&Multiple Fits:", this), 1149, "Multiple fits");
    layout->addWidget(multiple);
    auto* multi = new QGridLayout;
    addFit = Named(new QPushButton(">> A&dd >>", this), 1150, "Add fit");
    removeFit = Named(new QPushButton("<< R&emove <<", this), 1151, "Remove fit");
    fits = Named(new ODListBox(this), 1152, "Fits");
    fits->setMinimumHeight(80);
    fits->setMaximumHeight(120);
    weight = Named(new QLineEdit(this), 1153, "Weight");
    weightLabel = BuddyLabel("&Weight:", weight, this);
    weightLabel->setObjectName("1154");
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(addFit);
    buttons->addWidget(removeFit);
    buttons->addStretch();
    multi->addLayout(buttons, 0, 0);
    multi->addWidget(fits, 0, 1, 1, 3);
    multi->addWidget(weightLabel, 1, 2, Qt::AlignRight);
    multi->addWidget(weight, 1, 3);
    multi->setColumnStretch(1, 1);
    layout->addLayout(multi);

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

    // Connected before Fill is called; UpdateOK needs the combo boxes, the fits list and the OK
    // button, which all exist by now.
    connect(parms, &OptParmView::parametersChanged, this, &CurveFitDialog::UpdateOK);
    connect(variables, &ODComboBox::SelChange, this, [this] {
        UpdateAddFit();
        UpdateOK();
    });
    connect(datasets, &ODComboBox::SelChange, this, [this] {
        UpdateAddFit();
        UpdateOK();
    });
    connect(import, &QPushButton::clicked, this, &CurveFitDialog::OnImport);
    connect(multiple, &QCheckBox::clicked, this, &CurveFitDialog::OnMultiple);
    connect(addFit, &QPushButton::clicked, this, &CurveFitDialog::OnAddFit);
    connect(removeFit, &QPushButton::clicked, this, &CurveFitDialog::OnRemoveFit);
    connect(fits, &ODListBox::SelChange, this, &CurveFitDialog::OnFitSelChange);
    connect(fits, &ODListBox::DblClk, this, [this](int) { OnRemoveFit(); });
    connect(weight, &QLineEdit::textChanged, this, &CurveFitDialog::OnWeightChanged);
    connect(ok, &QPushButton::clicked, this, &CurveFitDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &CurveFitDialog::reject);

    CurveFitInfo info;
    if (const CurveFitInfo* stored = doc.GetCurveFit())
        info = *stored;
    parms->Fill(info.params);

    if (model* m = doc.GetModel())
        for (size_t i = model::SS_COUNT; i < m->symbols.size(); ++i)
            if (FitVariable(m->symbols[i])) {
                const int at = variables->InsertItem(new VItem(&m->symbols[i]));
                // The first variable is selected provisionally and gives way to the stored one
                // when the loop reaches it. If the stored variable is no longer in the model, the
                // first stays selected.
                if (&m->symbols[i] == info.var || variables->GetCurSel() < 0)
                    variables->SetCurSel(at);
            }
    if (variables->GetCount() == 0) {
        // The placeholder is an SItem, not a VItem, so SelectedVariable returns null for it and OK
        // cannot be enabled for a single fit.
        variables->InsertItem(new SItem("(no variables)"));
        variables->SetCurSel(0);
        variables->setEnabled(false);
    }
    FillDatasets(info.dataset);
    datasets->setEnabled(SelectedDataset() != nullptr);

    multiple->setChecked(info.multiple);
    // A fit whose dataset has been deleted or is not one-dimensional is left out, and pressing OK
    // then saves the list without it.
    for (const CurveFitInfo::FitSpec& f : info.fits)
        if (f.var && OneDimensional(doc.GetDatasets(), f.dataset))
            fits->InsertItem(new FItem(f, &doc.GetDatasets()));
    // Called by hand because setChecked does not emit clicked. It also clears the fit selection
    // and so disables the weight field.
    OnMultiple();
    tolerance->setText(FromWindows1252(FormatNumber(info.tolerance, 6)));
    UpdateOK();
}

// Selects the dataset with the given id, or the first one listed if that id does not qualify. With
// ids 3, 5 and 8 and select = 5, dataset 3 is selected first, then 5, and 8 changes nothing.
void CurveFitDialog::FillDatasets(int select)
{
    datasets->ResetContent();
    DatasetManager::Iter it(doc.GetDatasets());
    for (int id = it.next(); id >= 0; id = it.next())
        if (OneDimensional(doc.GetDatasets(), id)) {
            const int at = datasets->InsertItem(new DItem(&doc.GetDatasets(), id));
            if (id == select || datasets->GetCurSel() < 0)
                datasets->SetCurSel(at);
        }
    if (datasets->GetCount() == 0) {
        datasets->InsertItem(new SItem("(no datasets)"));
        datasets->SetCurSel(0);
    }
}

CurveFitDialog::VItem* CurveFitDialog::SelectedVariable() const
{
    // The cast must be dynamic, because the combo box may hold the "(no variables)" placeholder,
    // which is of another class. SelectedDataset does the same for "(no datasets)".
    return dynamic_cast<VItem*>(variables->GetItem(variables->GetCurSel()));
}

CurveFitDialog::DItem* CurveFitDialog::SelectedDataset() const
{
    return dynamic_cast<DItem*>(datasets->GetItem(datasets->GetCurSel()));
}

void CurveFitDialog::UpdateAddFit()
{
    addFit->setEnabled(multiple->isChecked() && SelectedVariable() && SelectedDataset());
}

// Unchecking the box only disables the list; its entries stay and are still saved by accept(), so
// they are there when the box is checked again.
void CurveFitDialog::OnMultiple()
{
    UpdateAddFit();
    fits->setEnabled(multiple->isChecked());
    fits->SetCurSel(-1);
    OnFitSelChange();
    UpdateOK();
}

void CurveFitDialog::OnAddFit()
{
    VItem* v = SelectedVariable();
    DItem* d = SelectedDataset();
    if (!multiple->isChecked() || !v || !d)
        return;
    // A new fit starts with weight 1 and is selected at once, so that OnFitSelChange opens the
    // weight field for it.
    const int at = fits->InsertItem(new FItem(CurveFitInfo::FitSpec{v->sym, d->id, 1.0f}, &doc.GetDatasets()));
    fits->SetCurSel(at);
    fits->setFocus();
    OnFitSelChange();
    UpdateOK();
}

// Puts the pair back into the combo boxes so that it can be added again, though with weight 1
// rather than its former weight. The item f is not used after DeleteString.
void CurveFitDialog::OnRemoveFit()
{
    const int sel = fits->GetCurSel();
    auto* f = static_cast<FItem*>(fits->GetItem(sel));
    if (!f)
        return;
    for (int i = 0; i < variables->GetCount(); ++i)
        if (auto* v = dynamic_cast<VItem*>(variables->GetItem(i)); v && v->sym == f->fit.var)
            variables->SetCurSel(i);
    for (int i = 0; i < datasets->GetCount(); ++i)
        if (auto* d = dynamic_cast<DItem*>(datasets->GetItem(i)); d && d->id == f->fit.dataset)
            datasets->SetCurSel(i);
    variables->setFocus();
    fits->DeleteString(sel);
    fits->SetCurSel(-1);
    UpdateAddFit();
    OnFitSelChange();
    UpdateOK();
}

void CurveFitDialog::OnFitSelChange()
{
    const auto* f = static_cast<FItem*>(fits->GetItem(fits->GetCurSel()));
    weightLabel->setEnabled(f != nullptr);
    weight->setEnabled(f != nullptr);
    removeFit->setEnabled(f != nullptr);
    // setText emits textChanged, which runs OnWeightChanged. Without the flag, merely selecting a
    // fit would replace its weight with the value read back from the formatted text.
    settingWeight = true;
    weight->setText(f ? FromWindows1252(FormatNumber(f->fit.weight, 6)) : QString());
    settingWeight = false;
}

void CurveFitDialog::OnWeightChanged()
{
    if (settingWeight)
        return;
    const int sel = fits->GetCurSel();
    auto* f = static_cast<FItem*>(fits->GetItem(sel));
    double w = 0;
    // Anything but a positive finite number leaves the weight as it was.
    if (!f || !ReadExpressionField(weight, w, false) || !(w > 0) || !std::isfinite(static_cast<float>(w)))
        return;
    // Runs on every keystroke, so half-typed text is passed over silently. The finiteness test is
    // made on the float that gets stored: 1e39 is a valid double but exceeds the float range, and
    // the old weight stays.
    f->fit.weight = static_cast<float>(w);
    fits->UpdateItem(sel);
}

void CurveFitDialog::OnImport()
{
    const int id = doc.ImportDatasetFromFile(false);
    if (id < 0)
        return;
    // The list is rebuilt with the imported dataset selected. If it is not one-dimensional it does
    // not appear, and the first listed dataset is selected instead.
    FillDatasets(id);
    // The combo box was disabled if it held only the placeholder; it opens as soon as a real
    // dataset is selected.
    if (!datasets->isEnabled() && SelectedDataset())
        datasets->setEnabled(true);
    UpdateAddFit();
    datasets->setFocus();
    UpdateOK();
}

// At least one parameter must be chosen in either mode. With Multiple Fits checked the list
// decides and the combo boxes do not count: a selected pair that has not been added leaves OK
// disabled.
void CurveFitDialog::UpdateOK()
{
    bool on = parms->ChosenCount() > 0;
    if (multiple->isChecked())
        on = on && fits->GetCount() > 0;
    else
        on = on && SelectedVariable() && SelectedDataset();
    ok->setEnabled(on);
}

void CurveFitDialog::accept()
{
    // Commit comes before CopyOut, and a refusal from it keeps the dialog open with the document
    // unchanged.
    if (!parms->Commit())
        return;
    double tol = 0;
    if (!ReadExpressionField(tolerance, tol, true))
        return;
    // The negated comparison also refuses NaN.
    if (!(tol > 0)) {
        InputError(LoadAppString(IDS_TOLERANCE_POSITIVE), tolerance).report();
        return;
    }
    CurveFitInfo info;
    parms->CopyOut(info.params);
    info.multiple = multiple->isChecked();
    for (int i = 0; i < fits->GetCount(); ++i)
        info.fits.push_back(static_cast<FItem*>(fits->GetItem(i))->fit);
    // The combo box selections are saved in both modes; a placeholder leaves the field at the
    // default of a new CurveFitInfo.
    if (VItem* v = SelectedVariable())
        info.var = v->sym;
    if (DItem* d = SelectedDataset())
        info.dataset = d->id;
    info.tolerance = tol;
    doc.SetCurveFit(info);
    doc.SetModifiedFlag(true);
    QDialog::accept();
}
