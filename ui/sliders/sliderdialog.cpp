// The slider definitions dialog.
#include "ui/sliders/sliderdialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>

#include "ui/dialogs/fields.h"
#include "app/core/format.h"
#include "app/data/varid.h"
#include "ui/controls/odlistbox.h"
#include "platform/widgets/msgbox.h"
#include "platform/core/strings.h"
#include "platform/core/text.h"

// Edits copies of the document's slider definitions and hands back the whole list on OK, so Cancel
// changes nothing. Each slider item remembers the index of its parameter's item, which is disabled
// while the slider exists and enabled again on removal. One set of fields serves the slider at
// index shown: Show fills it, Commit checks it and writes it back, and Commit has to succeed
// before another slider is selected or added or OK is taken. Items hold plain values, while a
// logarithmic definition holds natural logarithms; the constructor and accept convert between
// them.
QString SliderDialog::PItem::Text() const { return FromWindows1252(SymbolDisplayName(param)); }

SliderDialog::SliderDialog(CVelmoraDoc& doc, int row, QWidget* parent) : QDialog(parent), doc(doc)
{
    setWindowTitle("Sliders");
    auto* grid = new QGridLayout(this);
    auto* pl = new QLabel("&Parameters:", this);
    params = new ODListBox(this);
    params->setObjectName("1027");
    pl->setBuddy(params);
    params->setAccessibleName("Parameters");   // lists take no name from their label
    auto* sl = new QLabel("&Sliders:", this);
    sliders = new ODListBox(this);
    sliders->setObjectName("1028");
    sl->setBuddy(sliders);
    sliders->setAccessibleName("Sliders");
    add = new QPushButton(">> &Add >>", this);
    add->setObjectName("1002");
    remove = new QPushButton("<< &Remove <<", this);
    remove->setObjectName("1003");
    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch();
    grid->addWidget(pl, 0, 0);
    grid->addWidget(params, 1, 0);
    grid->addLayout(buttons, 1, 1);
    grid->addWidget(sl, 0, 2);
    grid->addWidget(sliders, 1, 2);
    group = new QGroupBox(this);
    group->setObjectName("1126");
    auto* g = new QGridLayout(group);
    linear = new QRadioButton("&Linear", group);
    linear->setObjectName("1124");
    logarithmic = new QRadioButton("Lo&garithmic", group);
    logarithmic->setObjectName("1125");
    g->addWidget(linear, 0, 0);
    g->addWidget(logarithmic, 0, 1);
    const struct {
        int labelId, editId;
        const char* text;
        QLineEdit** edit;
        QLabel** label;
    } fields[] = {
        {1029, 1024, "Mi&nimum:", &minimum, nullptr},
        {1030, 1025, "Ma&ximum:", &maximum, nullptr},
        {1031, 1026, "&Increment:", &increment, &incrementLabel},
    };
    int r = 1;
    for (const auto& f : fields) {
        auto* label = new QLabel(f.text, group);
        label->setObjectName(QString::number(f.labelId));
        *f.edit = new QLineEdit(group);
        (*f.edit)->setObjectName(QString::number(f.editId));
        label->setBuddy(*f.edit);
        if (f.label)
            *f.label = label;
        g->addWidget(label, r, 0);
        g->addWidget(*f.edit, r++, 1);
    }
    grid->addWidget(group, 2, 0, 1, 3);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    grid->addWidget(box, 3, 0, 1, 3);
    connect(box, &QDialogButtonBox::accepted, this, &SliderDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &SliderDialog::reject);
    connect(params, &ODListBox::SelChange, this, [this] { SelectParameter(params->GetCurSel()); });
    connect(params, &ODListBox::DblClk, this, [this] { OnAdd(); });
    connect(sliders, &ODListBox::SelChange, this, [this] { SelectSlider(sliders->GetCurSel()); });
    connect(sliders, &ODListBox::DblClk, this, [this] { OnRemove(); });
    connect(add, &QPushButton::clicked, this, &SliderDialog::OnAdd);
    connect(remove, &QPushButton::clicked, this, &SliderDialog::OnRemove);
    connect(linear, &QRadioButton::clicked, this, [this] { OnMode(false); });
    connect(logarithmic, &QRadioButton::clicked, this, [this] { OnMode(true); });

    for (const CVelmoraDoc::ParamDefault& p : doc.ParameterDefaults())
        if (doc.AppliesToMethod(p))
            params->InsertItem(new PItem(p.sym));
    for (const SliderDef& d : doc.Sliders()) {
        // Stays -1 for a slider whose parameter is not in the list, as when it does not apply to
        // the method; the slider is kept all the same. A found index stays valid, since params
        // gets no insertions or deletions after this point.
        int item = -1;
        for (int i = 0; i < params->GetCount(); ++i)
            if (static_cast<PItem*>(params->GetItem(i))->param == d.param)
                item = i;
        auto* s = new SItem(d.param, item);
        s->logarithmic = d.logarithmic;
        if (d.logarithmic) {
            const double sign = d.negative ? -1 : 1;
            s->minimum = sign * std::exp(d.minimum);
            s->maximum = sign * std::exp(d.maximum);
            // A descending definition has a negative step; without fabs, -0.0953 would give a
            // multiplier of 0.909, which Commit refuses, instead of 1.1.
            s->increment = std::exp(std::fabs(d.step));
        } else {
            s->minimum = d.minimum;
            s->maximum = d.maximum;
            s->increment = std::fabs(d.step);
        }
        if (item >= 0) {
            params->GetItem(item)->enabled = false;
            params->UpdateItem(item);
        }
        sliders->InsertItem(s);
    }
    add->setEnabled(false);
    // A row past the end selects the last slider; with an empty list it becomes -1 and Show clears
    // the fields.
    if (row >= sliders->GetCount())
        row = sliders->GetCount() - 1;
    sliders->SetCurSel(row);
    Show(row);
}

SliderDialog::SItem* SliderDialog::Shown() const { return static_cast<SItem*>(sliders->GetItem(shown)); }

void SliderDialog::SetDefaults(SItem& s, double v)
{
    if (s.logarithmic) {
        if (v == 0)
            v = 1;
        // A negative value keeps its sign in both limits: -5 gives -0.5 to -50. Zero was replaced
        // by 1 above, as it has no logarithm.
        s.minimum = v * 0.1;
        s.maximum = v * 10;
        s.increment = 1.1;
    } else if (v == 0) {
        s.minimum = -1;
        s.maximum = 1;
        s.increment = 0.1;
    } else {
        s.minimum = 0;
        s.maximum = 2 * v;
        // One tenth of the value's power of ten: 250 gives 0 to 500 by 10, and the track gets
        // between 20 and 200 steps. A negative value gives a descending range, 0 to -6 for -3, and
        // accept then turns the step's sign.
        s.increment = std::pow(10.0, std::floor(std::log10(std::fabs(v))) - 1);
    }
}

void SliderDialog::Show(int i)
{
    shown = i;
    SItem* s = Shown();
    for (QWidget* w : std::initializer_list<QWidget*>{group, linear, logarithmic, minimum, maximum, increment, remove})
        w->setEnabled(s != nullptr);
    if (!s) {
        shown = -1;
        group->setTitle(QString());
        // The checked button of an auto-exclusive group cannot be unchecked, so the group is
        // loosened for a moment to leave neither set.
        linear->setAutoExclusive(false);
        linear->setChecked(false);
        logarithmic->setChecked(false);
        linear->setAutoExclusive(true);
        minimum->clear();
        maximum->clear();
        increment->clear();
        return;
    }
    group->setTitle(s->Text() + ":");
    (s->logarithmic ? logarithmic : linear)->setChecked(true);
    minimum->setText(FromWindows1252(FormatNumber(s->minimum, 6)));
    maximum->setText(FromWindows1252(FormatNumber(s->maximum, 6)));
    increment->setText(FromWindows1252(FormatNumber(s->increment, 6)));
    incrementLabel->setText(s->logarithmic ? "Mult&iplier:" : "&Increment:");
}

bool SliderDialog::Commit()
{
    SItem* s = Shown();
    if (!s)
        return true;
    double lo = 0, hi = 0, inc = 0;
    if (!ReadExpressionField(minimum, lo, true) || !ReadExpressionField(maximum, hi, true) ||
        !ReadExpressionField(increment, inc, true))
        return false;
    const bool log = logarithmic->isChecked();
    // Logarithmic limits need the same sign and neither may be zero: 0.1 to 10 and -1 to -100
    // pass, 0 to 10 and -1 to 1 do not. Descending limits are accepted on both scales.
    const bool limitsBad = log ? !((lo > 0 && hi > 0) || (lo < 0 && hi < 0)) || lo == hi : lo == hi;
    if (limitsBad) {
        SelectWindowText(minimum, 0, InputError::WholeText);
        minimum->setFocus();
        AppMessageBox(log ? IDS_SLIDER_LOG_LIMITS : IDS_SLIDER_LINEAR_LIMITS);
        return false;
    }
    // The increment is entered without a direction. A multiplier of 1 would have logarithm 0 and
    // never leave the minimum. Written with !, the test also refuses NaN.
    if (log ? !(inc > 1) : !(inc > 0)) {
        SelectWindowText(increment, 0, InputError::WholeText);
        increment->setFocus();
        AppMessageBox(log ? IDS_SLIDER_LOG_MULTIPLIER : IDS_SLIDER_LINEAR_INCREMENT);
        return false;
    }
    s->minimum = lo;
    s->maximum = hi;
    s->increment = inc;
    s->logarithmic = log;
    return true;
}

void SliderDialog::SelectParameter(int i)
{
    ODItem* item = params->GetItem(i);
    add->setEnabled(item && item->enabled);
}

void SliderDialog::SelectSlider(int i)
{
    if (i == shown)
        return;
    if (!Commit()) {
        // The list has already moved its selection; it goes back to the slider whose fields still
        // need correcting.
        sliders->SetCurSel(shown);
        return;
    }
    Show(i);
}

void SliderDialog::OnAdd()
{
    const int i = params->GetCurSel();
    auto* p = static_cast<PItem*>(params->GetItem(i));
    // A double click gets here without the Add button, so the item's state is tested again. Commit
    // comes before the insertion, which may shift the index in shown.
    if (!p || !p->enabled || !Commit())
        return;
    auto* s = new SItem(p->param, i);
    SetDefaults(*s, p->param->param());
    const int at = sliders->InsertItem(s);
    sliders->SetCurSel(at);
    Show(at);
    p->enabled = false;
    params->UpdateItem(i);
    add->setEnabled(false);
    sliders->setFocus();
}

void SliderDialog::OnRemove()
{
    SItem* s = static_cast<SItem*>(sliders->GetItem(sliders->GetCurSel()));
    if (!s)
        return;
    if (ODItem* p = params->GetItem(s->paramItem)) {
        p->enabled = true;
        params->UpdateItem(s->paramItem);
        params->SetCurSel(s->paramItem);
    }
    add->setEnabled(true);
    sliders->DeleteString(sliders->GetCurSel());
    sliders->SetCurSel(-1);
    shown = -1;
    // No Commit on this path: the texts in the fields belong to the slider just deleted.
    Show(-1);
    params->setFocus();
}

void SliderDialog::OnMode(bool log)
{
    SItem* s = Shown();
    // A click on the button already chosen keeps the typed fields.
    if (!s || s->logarithmic == log)
        return;
    s->logarithmic = log;
    // Limits of one scale may be impossible on the other, as 0 to 2 has no logarithm at 0, so a
    // switch starts from defaults and drops what was typed.
    SetDefaults(*s, s->param->param());
    Show(shown);
}

void SliderDialog::accept()
{
    if (!Commit())
        return;
    std::vector<SliderDef> defs;
    for (int i = 0; i < sliders->GetCount(); ++i) {
        const SItem* s = static_cast<SItem*>(sliders->GetItem(i));
        SliderDef d;
        d.param = s->param;
        d.logarithmic = s->logarithmic;
        if (s->logarithmic) {
            d.negative = s->minimum < 0;
            // The sign is kept apart in negative: -1 to -100 with multiplier 1.1 is stored as 0 to
            // 4.605 by 0.0953.
            d.minimum = std::log(std::fabs(s->minimum));
            d.maximum = std::log(std::fabs(s->maximum));
            d.step = std::log(s->increment);
        } else {
            d.minimum = s->minimum;
            d.maximum = s->maximum;
            d.step = s->increment;
        }
        // The step points from minimum to maximum, so that (maximum - minimum) / step in
        // SliderBar::SetUp is positive: 10 to 0 by 1 is stored with step -1.
        if (d.minimum > d.maximum)
            d.step = -d.step;
        defs.push_back(d);
    }
    doc.SetSliders(defs);
    QDialog::accept();
}
