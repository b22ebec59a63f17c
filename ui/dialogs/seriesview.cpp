// The series editor's fields, its values list and its checks.
#include "ui/dialogs/seriesview.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <cmath>
#include <cstdlib>

#include "ui/dialogs/fields.h"
#include "app/core/format.h"
#include "app/run/series.h"
#include "app/data/varid.h"
#include "ui/controls/odcombobox.h"
#include "platform/core/text.h"

namespace {

// A signed whole number; text that is not one reads as 0.
int ReadInt(const QLineEdit* e)
{
    const std::string s = ToWindows1252(e->text().trimmed());
    if (s.empty())
        return 0;
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    // Any character left over after the digits refuses the whole text: 12x gives 0, not 12. Zero
    // is below the least number of runs, so validate reports such input as out of range.
    if (*end || v > 2147483647L || v < -2147483647L - 1)
        return 0;
    return static_cast<int>(v);
}

}  // namespace

QString SeriesView::PItem::Text() const
{
    return param ? FromWindows1252(SymbolDisplayName(param->sym)) : QString("(None)");
}

SeriesView::SeriesView(CVelmoraDoc& doc, bool allowNone, QWidget* parent)
    : QWidget(parent), doc(doc), allowNone(allowNone)
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    auto* paramLabel = new QLabel("&Parameter:", this);
    params = new ODComboBox(this);
    params->setObjectName("1032");
    paramLabel->setBuddy(params);
    auto* runsLabel = new QLabel("&Number of runs:", this);
    runs = new QLineEdit(this);
    runs->setObjectName("1033");
    runsLabel->setBuddy(runs);
    initialLabel = new QLabel("&Initial Value:", this);
    initialLabel->setObjectName("1065");
    initial = new QLineEdit(this);
    initial->setObjectName("1190");
    initialLabel->setBuddy(initial);
    finalLabel = new QLabel("&Final Value:", this);
    finalLabel->setObjectName("1066");
    final = new QLineEdit(this);
    final->setObjectName("1191");
    finalLabel->setBuddy(final);
    kindGroup = new QGroupBox("&Series type:", this);
    kindGroup->setObjectName("1192");
    auto* k = new QHBoxLayout(kindGroup);
    arithmetic = new QRadioButton("Arithmetic", kindGroup);
    arithmetic->setObjectName("1036");
    geometric = new QRadioButton("Geometric", kindGroup);
    geometric->setObjectName("1037");
    // Qt does not let the checked button of an auto-exclusive group be unchecked from code, but
    // with (None) selected both must be clear. The two click handlers below therefore keep the
    // pair exclusive by hand.
    arithmetic->setAutoExclusive(false);
    geometric->setAutoExclusive(false);
    k->addWidget(arithmetic);
    k->addWidget(geometric);
    valuesLabel = new QLabel("Values:", this);
    valuesLabel->setObjectName("1193");
    values = new QListWidget(this);
    values->setObjectName("1038");
    values->setAccessibleName("Values");   // lists take no name from a label
    values->setSelectionMode(QAbstractItemView::NoSelection);

    grid->addWidget(paramLabel, 0, 0);
    grid->addWidget(params, 0, 1);
    grid->addWidget(runsLabel, 1, 0);
    grid->addWidget(runs, 1, 1);
    grid->addWidget(initialLabel, 2, 0);
    grid->addWidget(initial, 2, 1);
    grid->addWidget(finalLabel, 3, 0);
    grid->addWidget(final, 3, 1);
    grid->addWidget(kindGroup, 4, 0, 1, 2);
    grid->addWidget(valuesLabel, 0, 2);
    grid->addWidget(values, 1, 2, 4, 1);

    connect(params, &ODComboBox::SelChange, this, &SeriesView::OnParameterChange);
    // Text set by OnParameterChange is passed over while updating is set; typing by the user
    // redraws the list at each change.
    for (QLineEdit* e : {runs, initial, final})
        connect(e, &QLineEdit::textChanged, this, [this] {
            if (!updating)
                RefreshValues();
        });
    connect(arithmetic, &QRadioButton::clicked, this, [this] {
        // Without auto-exclusion a click on the checked button would clear it, so it is set again
        // here before the other is cleared.
        arithmetic->setChecked(true);
        geometric->setChecked(false);
        spec.kind = 0;
        RefreshValues();
    });
    connect(geometric, &QRadioButton::clicked, this, [this] {
        geometric->setChecked(true);
        arithmetic->setChecked(false);
        spec.kind = 1;
        RefreshValues();
    });
}

// May be called again, since the box is emptied first. With allowNone the entry selected for a
// null or unlisted param is (None).
void SeriesView::init(symbol* param)
{
    params->ResetContent();
    if (allowNone)
        params->InsertItem(new PItem(nullptr));
    int select = 0;
    for (const CVelmoraDoc::ParamDefault& p : doc.ParameterDefaults()) {
        if (!doc.AppliesToMethod(p))
            continue;
        // The item holds the address of the document's entry, so the entries must stay in place
        // until the next init.
        const int i = params->InsertItem(new PItem(&p));
        if (param && p.sym == param)
            select = i;
    }
    params->SetCurSel(select);
    // The fields are loaded by a direct call, without counting on SetCurSel to signal the change.
    OnParameterChange();
}

// Null stands for both (None) and no item at all, so callers treat the two alike.
const CVelmoraDoc::ParamDefault* SeriesView::selectedParameter() const
{
    auto* item = static_cast<PItem*>(params->GetItem(params->GetCurSel()));
    return item ? item->param : nullptr;
}

symbol* SeriesView::selectedSymbol() const
{
    const CVelmoraDoc::ParamDefault* p = selectedParameter();
    return p ? p->sym : nullptr;
}

void SeriesView::OnParameterChange()
{
    const CVelmoraDoc::ParamDefault* p = selectedParameter();
    bool current = false;
    // A parameter with no stored series starts at 3 runs with both ends at its present value.
    // Equal ends fail validate, so the user has to change one of them before the series is
    // accepted.
    if (!doc.GetSeries(p ? p->sym : nullptr, spec, current)) {
        spec = SeriesSpec();
        spec.runs = 3;
        if (p)
            spec.initial = spec.final = p->sym->param();
    }
    const bool with = p != nullptr;
    arithmetic->setChecked(with && spec.kind != 1);
    geometric->setChecked(with && spec.kind == 1);
    for (QWidget* w : std::initializer_list<QWidget*>{kindGroup, arithmetic, geometric, initial, final,
                                                     initialLabel, finalLabel, valuesLabel})
        w->setEnabled(with);
    // The setText calls would each refresh the list from half-loaded fields; updating holds that
    // back until the single call below.
    updating = true;
    runs->setText(QString::number(spec.runs));
    initial->setText(with ? FromWindows1252(FormatNumber(spec.initial, 5)) : QString());
    final->setText(with ? FromWindows1252(FormatNumber(spec.final, 5)) : QString());
    updating = false;
    RefreshValues();
    emit parameterChanged();
}

void SeriesView::RefreshValues()
{
    values->setUpdatesEnabled(false);
    values->clear();
    if (selectedParameter()) {
        SeriesSpec s = spec;
        const int n = validate(s, false) ? s.runs : 1;
        for (int i = 0; i < n; ++i)
            values->addItem(s.runs < 2 ? QString("???")
                                       : FromWindows1252(FormatNumber(i == 0 ? s.initial : SeriesValue(s, i), 5)));
    }
    values->setUpdatesEnabled(true);
}

// Writes target field by field, so after a false return it may be partly changed. With (None)
// selected just the number of runs is read and checked, and the rest of target is left as it was.
bool SeriesView::validate(SeriesSpec& target, bool report)
{
    try {
        target.runs = ReadInt(runs);
        if (target.runs < 2 || target.runs > 1000)
            throw InputError("Number of runs must be between 2 and 1000.", runs);
        if (selectedParameter()) {
            target.initial = GetEditDouble(initial);
            target.final = GetEditDouble(final);
            if (target.initial == target.final)
                throw InputError("Initial and final values must be different.", final);
            target.kind = arithmetic->isChecked() ? 0 : 1;
            // Signs compared directly: a product could overflow or underflow.
            if (target.kind == 1 && !((target.initial > 0 && target.final > 0) ||
                                      (target.initial < 0 && target.final < 0)))
                throw InputError("For geometric series, initial and final values must be nonzero and the same sign.",
                                 final);
        }
    } catch (const InputError& e) {
        if (report)
            e.report();
        return false;
    }
    return true;
}
