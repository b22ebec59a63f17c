// The Choose Variables dialog and the y-variable chooser.
#include "ui/graph/choosedata.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/data/datasets.h"
#include "app/graph/outputview.h"
#include "engine/model.h"
#include "platform/widgets/msgbox.h"
#include "platform/core/strings.h"

namespace {

// Fills the two lists of a y-variable chooser, moves entries between them and hands the result to
// a graph view. FillLists loads both lists, and each Y Axes entry keeps the index of its Variables
// entry, so that Remove can enable that entry again. Add, Remove and OutputKind edit the Y Axes
// list and then call UpdateYButtons, which sets the buttons and check boxes from the selected
// entry. GetYVariables reads the list back and can refuse it. CChooseData adds the x-axis choice
// and calls the view's setters only in OnOK.
const char* const KindNames[8] = {"Initial", "Final", "Minimum", "Maximum", "Mean", "Std. Dev.", "Frequency", "Amplitude"};

bool ListedVariable(const symbol& s)
{
    // Both bits must be set, hence the comparison with the whole mask; a plain non-zero test would
    // also accept a symbol with just one of them.
    return (s.kind & (SK_VARIABLE | SK_LISTED)) == (SK_VARIABLE | SK_LISTED);
}

}

ChooseYView::ChooseYView(model* m, DatasetManager* d, QWidget* o) : theModel(m), datasets(d), owner(o) {}
ChooseYView::~ChooseYView() = default;

void ChooseYView::DoDataExchange(QWidget* parent, QGridLayout* grid)
{
    variables = new ODListBox(parent);
    variables->setObjectName("1194");
    add = new QPushButton(">> &Add >>", parent);
    remove = new QPushButton("<< &Remove <<", parent);
    yAxes = new ODListBox(parent);
    yAxes->setObjectName("1197");
    visible = new QCheckBox("Vi&sible", parent);
    rightAxis = new QCheckBox("Ri&ght Axis", parent);
    add->setEnabled(false);
    remove->setEnabled(false);
    visible->setEnabled(false);
    rightAxis->setEnabled(false);

    QLabel* vl = new QLabel("&Variables:", parent);
    vl->setBuddy(variables);
    variables->setAccessibleName("Variables");   // lists take no name from their label
    QLabel* yl = new QLabel("&Y Axes:", parent);
    yl->setBuddy(yAxes);
    yAxes->setAccessibleName("Y Axes");
    QVBoxLayout* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(add);
    middle->addWidget(remove);
    middle->addStretch();
    QVBoxLayout* right = new QVBoxLayout;
    right->addWidget(yl);
    right->addWidget(yAxes);
    right->addWidget(visible);
    right->addWidget(rightAxis);
    // parameterPlot is read here, so it has to be set before this call. Without it the kinds
    // pointers stay null, which UpdateYButtons and OutputKind test for.
    if (parameterPlot)
        for (int k = 0; k < 8; ++k) {
            kinds[k] = new QCheckBox(KindNames[k], parent);
            kinds[k]->setEnabled(false);
            right->addWidget(kinds[k]);
            connect(kinds[k], &QCheckBox::clicked, this, [this, k] { OutputKind(k); });
        }
    QVBoxLayout* left = new QVBoxLayout;
    left->addWidget(vl);
    left->addWidget(variables);
    grid->addLayout(left, 0, 0);
    grid->addLayout(middle, 0, 1);
    grid->addLayout(right, 0, 2);

    connect(variables, &ODListBox::SelChange, this, [this] { UpdateAdd(); });
    connect(variables, &ODListBox::DblClk, this, [this](int) { Add(); });
    connect(add, &QPushButton::clicked, this, [this] { Add(); });
    connect(remove, &QPushButton::clicked, this, [this] { Remove(); });
    connect(yAxes, &ODListBox::SelChange, this, [this] { UpdateYButtons(); });
    connect(yAxes, &ODListBox::DblClk, this, [this](int) { Remove(); });
    // The boxes are wired to clicked, which setChecked does not emit, so UpdateYButtons can set
    // them without writing back into the entry.
    connect(visible, &QCheckBox::clicked, this, [this](bool on) {
        if (YItem* y = YAt(yAxes->GetCurSel()))
            y->y.shown = on;
    });
    connect(rightAxis, &QCheckBox::clicked, this, [this](bool on) {
        if (YItem* y = YAt(yAxes->GetCurSel()))
            y->y.right = on;
    });
}

void ChooseYView::FillLists(const std::vector<YVarID>* ylist)
{
    variables->ResetContent();
    yAxes->ResetContent();
    // Datasets are offered only outside a parameter plot, and 2D ones are passed over. A negative
    // id ends the iteration.
    if (!parameterPlot && datasets) {
        DatasetManager::Iter it(*datasets);
        for (int id = it.next(); id >= 0; id = it.next())
            if (!datasets->is2D(id))
                variables->InsertItem(new VItem(new DatID(datasets, id)));
    }
    // Starting after SS_TIME keeps time and the symbols before it out of the list. The ids are
    // built from the addresses of the model's symbols, so these must stay in place while the lists
    // exist.
    if (theModel)
        for (size_t i = model::SS_TIME + 1; i < theModel->symbols.size(); ++i)
            if (ListedVariable(theModel->symbols[i]))
                variables->InsertItem(new VItem(new SymID(&theModel->symbols[i])));
    // This loop runs after Variables is complete, because each YItem stores a row number of that
    // list.
    if (ylist)
        for (const YVarID& y : *ylist) {
            if (!y.get())
                continue;
            // When nothing matches, found stays -1: the entry still goes into Y Axes, but Remove
            // will have no Variables entry to enable for it.
            int found = -1;
            for (int i = variables->GetCount() - 1; i >= 0; --i)
                if (VAt(i)->var.get()->matches(*y.get())) {
                    found = i;
                    break;
                }
            if (found >= 0) {
                VAt(found)->enabled = false;
                variables->UpdateItem(found);
            }
            yAxes->InsertItem(new YItem(y, found));
        }
    UpdateAdd();
    UpdateYButtons();
}

void ChooseYView::UpdateAdd()
{
    VItem* v = VAt(variables->GetCurSel());
    add->setEnabled(v && v->enabled);
}

void ChooseYView::Add()
{
    const int sel = variables->GetCurSel();
    VItem* v = VAt(sel);
    // A double click gets here without passing the Add button, so the enabled state is tested
    // again; otherwise a variable could be added twice.
    if (!v || !v->enabled)
        return;
    // The entry gets a clone of the id, not the one the Variables item holds. It starts out shown
    // and not on the right axis.
    const int at = yAxes->InsertItem(new YItem(YVarID(v->var.get()->clone(), true, false), sel));
    yAxes->SetCurSel(at);
    v->enabled = false;
    variables->UpdateItem(sel);
    UpdateAdd();
    UpdateYButtons();
    if (sendCommand)
        sendCommand(116);
}

// Compares symbols and ignores the measure, so Mean and Final of one variable count as each
// other's other. The nearest entry before j wins, then the nearest after it: with symbols A, B, A,
// A and j = 2 the result is 0, and entry 3 is not looked at. An entry without a SymID gives -1.
int ChooseYView::FindOtherOfSymbol(int j) const
{
    const YItem* e = YAt(j);
    const SymID* s = e && e->y.get() ? e->y.get()->asSymID() : nullptr;
    const int n = yAxes->GetCount();
    if (!s || n < 2)
        return -1;
    auto same = [&](int i) {
        const SymID* o = YAt(i)->y.get() ? YAt(i)->y.get()->asSymID() : nullptr;
        return o && o->sym == s->sym;
    };
    for (int i = j - 1; i >= 0; --i)
        if (same(i))
            return i;
    for (int i = j + 1; i < n; ++i)
        if (same(i))
            return i;
    return -1;
}

void ChooseYView::Remove()
{
    const int sel = yAxes->GetCurSel();
    YItem* y = YAt(sel);
    if (!y)
        return;
    // The variable becomes available again only when its last Y Axes entry goes; while another
    // kind of it remains, it stays disabled. The test must come before the deletion, while sel
    // still names this entry.
    if (y->vIndex >= 0 && FindOtherOfSymbol(sel) < 0) {
        if (VItem* v = VAt(y->vIndex)) {
            v->enabled = true;
            variables->UpdateItem(y->vIndex);
            variables->SetCurSel(y->vIndex);
            UpdateAdd();
        }
    }
    yAxes->DeleteString(sel);
    UpdateYButtons();
    if (sendCommand)
        sendCommand(116);
}

void ChooseYView::UpdateYButtons()
{
    const YItem* y = YAt(yAxes->GetCurSel());
    remove->setEnabled(y != nullptr);
    visible->setEnabled(y != nullptr);
    visible->setChecked(y && y->y.shown);
    rightAxis->setEnabled(y != nullptr);
    rightAxis->setChecked(y && y->y.right);
    if (!parameterPlot)
        return;
    // One bit for each kind found on any entry of the selected symbol, not just on the selected
    // entry. Measures 1 and 4 give 2 + 16 = 18, which ticks Final and Mean. Negative measures are
    // left out, as they cannot be shifted by.
    unsigned mask = 0;
    const SymID* s = y && y->y.get() ? y->y.get()->asSymID() : nullptr;
    if (s)
        for (int i = 0; i < yAxes->GetCount(); ++i) {
            const SymID* o = YAt(i)->y.get() ? YAt(i)->y.get()->asSymID() : nullptr;
            if (o && o->sym == s->sym && o->measure >= 0)
                mask |= 1u << o->measure;
        }
    for (int k = 0; k < 8; ++k)
        if (kinds[k]) {
            kinds[k]->setEnabled(y != nullptr);
            kinds[k]->setChecked((mask >> k) & 1);
        }
}

void ChooseYView::OutputKind(int k)
{
    const int sel = yAxes->GetCurSel();
    YItem* y = YAt(sel);
    const SymID* s = y && y->y.get() ? y->y.get()->asSymID() : nullptr;
    if (!s || !kinds[k])
        return;
    symbol* sym = s->sym;
    // The click has already changed the box, so isChecked is the state the user wants. Unticking
    // looks for the entry that carries kind k, which need not be the selected one.
    if (!kinds[k]->isChecked()) {
        int found = -1;
        for (int i = 0; i < yAxes->GetCount() && found < 0; ++i) {
            const SymID* o = YAt(i)->y.get() ? YAt(i)->y.get()->asSymID() : nullptr;
            if (o && o->sym == sym && o->measure == k)
                found = i;
        }
        if (found < 0)
            return;
        const int other = FindOtherOfSymbol(found);
        // The symbol's last entry is not deleted; it only loses its kind, and GetYVariables
        // refuses it until another is ticked.
        if (other < 0) {
            YItem* f = YAt(found);
            f->y.set(new SymID(sym, MEASURE_NONE));
            yAxes->UpdateItem(found);
        } else {
            if (found == sel)
                yAxes->SetCurSel(other);
            const int keep = yAxes->GetCurSel();
            yAxes->DeleteString(found);
            // Deleting a row moves the later ones up by one. With row 1 selected and row 0
            // deleted, keep is 1 and the selection becomes 0, the same entry as before.
            yAxes->SetCurSel(keep > found ? keep - 1 : keep);
        }
    } else if (s->measure == MEASURE_NONE) {
        y->y.set(new SymID(sym, k));
        yAxes->UpdateItem(sel);
    } else {
        // The entry already has a kind, so a further one needs an entry of its own. It takes over
        // the flags and vIndex, so either entry can enable the variable when it is the last
        // removed.
        YItem* copy = new YItem(YVarID(new SymID(sym, k), y->y.shown, y->y.right), y->vIndex);
        yAxes->SetCurSel(yAxes->InsertItem(copy));
    }
    UpdateYButtons();
}

// On failure out is empty and the offending entry is selected, so the user sees which one lacks a
// kind. An empty Y Axes list is accepted.
bool ChooseYView::GetYVariables(std::vector<YVarID>& out)
{
    out.clear();
    for (int i = 0; i < yAxes->GetCount(); ++i) {
        const YItem* y = YAt(i);
        if (parameterPlot) {
            const SymID* s = y->y.get() ? y->y.get()->asSymID() : nullptr;
            if (!s || s->measure == MEASURE_NONE) {
                yAxes->SetCurSel(i);
                UpdateYButtons();
                AppMessageBox(IDS_NO_OUTPUT_KIND, MB_OK | MB_ICONEXCLAMATION, owner);
                out.clear();
                return false;
            }
        }
        out.push_back(y->y);
    }
    return true;
}

CChooseData::CChooseData(model* m, DatasetManager* d, COutputView* v, QWidget* parent)
    : QDialog(parent), theModel(m), view(v), yview(m, d, this)
{
    setWindowTitle("Choose Variables");
    QVBoxLayout* top = new QVBoxLayout(this);
    QGridLayout* grid = new QGridLayout;
    top->addLayout(grid);
    yview.DoDataExchange(this, grid);
    QHBoxLayout* bottom = new QHBoxLayout;
    QLabel* xl = new QLabel("&X Axis:", this);
    xAxis = new ODComboBox(this);
    xl->setBuddy(xAxis);
    QPushButton* cancel = new QPushButton("Cancel", this);
    ok = new QPushButton("OK", this);
    ok->setDefault(true);
    bottom->addWidget(xl);
    bottom->addWidget(xAxis, 1);
    bottom->addStretch();
    bottom->addWidget(cancel);
    bottom->addWidget(ok);
    top->addLayout(bottom);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Comes last because it fills controls made above.
    OnInitDialog();
}

CChooseData::~CChooseData() = default;

bool CChooseData::OnInitDialog()
{
    yview.FillLists(&view->YVariables());
    xAxis->ResetContent();
    // Row 0 is always the index, so there is a selection even without a model; time follows, then
    // the listed variables that are not arrays.
    xAxis->InsertItem(new XItem(new IdxID));
    xAxis->SetCurSel(0);
    if (theModel && theModel->symbols.size() > static_cast<size_t>(model::SS_TIME)) {
        xAxis->InsertItem(new XItem(new SymID(&theModel->symbols[model::SS_TIME])));
        for (size_t i = model::SS_TIME + 1; i < theModel->symbols.size(); ++i) {
            symbol& s = theModel->symbols[i];
            if (ListedVariable(s) && !s.is_array())
                xAxis->InsertItem(new XItem(new SymID(&s)));
        }
    }
    // The first row that matches the view's x-variable is selected. If none does, row 0 stays
    // selected, and OK would then set that one.
    if (const VarID* x = view->XVariable())
        for (int i = 0; i < xAxis->GetCount(); ++i)
            if (static_cast<XItem*>(xAxis->GetItem(i))->var.get()->matches(*x)) {
                xAxis->SetCurSel(i);
                break;
            }
    return true;
}

void CChooseData::OnOK()
{
    std::vector<YVarID> list;
    // A refused list leaves the dialog open and neither setter of the view called.
    if (!yview.GetYVariables(list))
        return;
    if (XItem* x = static_cast<XItem*>(xAxis->GetItem(xAxis->GetCurSel())))
        view->SetXVariable(x->var.get()->clone());
    view->SetYVariables(list);
    accept();
}
