// The Axis Settings dialog: the Scales page's preview and checks, the Labels page.
#include "ui/dialogs/axissettings.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <cmath>

#include "ui/dialogs/fields.h"
#include "app/graph/plot.h"
#include "app/core/format.h"
#include "platform/widgets/inputerror.h"
#include "platform/core/strings.h"
#include "platform/core/text.h"

namespace {

// The & marks the shortcut letter that leads to the row's first field through the label's buddy.
// Both pages use these labels, in the order of the axis numbers 0 to 2.
const char* const kRowLabels[3] = {"&X Axis:", "&Left Y Axis:", "&Right Y Axis:"};

void SelectAndFocus(QLineEdit* e)
{
    e->selectAll();
    e->setCursorPosition(e->text().size());
    // Setting the cursor position drops a selection, so the text has to be selected after it.
    e->selectAll();
    e->setFocus();
}

}  // namespace

// Builds one row per axis. The values then go through four steps: OnInitDialog loads the boxes,
// ShowAxis fills the fields, OnKillActive checks them into checked, and OnOK writes to the axes.
AxisScales::AxisScales(AxisSettingsTarget& page) : TabPage("Scales"), page(page)
{
    auto* grid = new QGridLayout(this);
    const char* headings[3] = {"Minimum", "Maximum", "#Div"};
    for (int c = 0; c < 3; ++c)
        grid->addWidget(new QLabel(headings[c], this), 0, c + 1);
    // One row per axis: minimum, maximum, divisions, the Auto box and the Log box.
    const int ids[3][5] = {{1067, 1068, 1073, 1076, 1167}, {1069, 1070, 1074, 1077, 1168}, {1071, 1072, 1075, 1078, 1169}};
    for (int a = 0; a < 3; ++a) {
        auto* label = new QLabel(kRowLabels[a], this);
        grid->addWidget(label, a + 1, 0);
        // "&Left Y Axis:" becomes "Left Y Axis", which gives accessible names such as "Left Y Axis
        // Minimum".
        const QString axis = QString(kRowLabels[a]).remove('&').remove(':');
        for (int c = 0; c < 3; ++c) {
            fields[a][c] = new QLineEdit(this);
            fields[a][c]->setObjectName(QString::number(ids[a][c]));
            // A field's name is its row's and its column's: the label names only the first.
            fields[a][c]->setAccessibleName(axis + " " + (c == 2 ? QString("Divisions") : QString(headings[c])));
            grid->addWidget(fields[a][c], a + 1, c + 1);
        }
        label->setBuddy(fields[a][0]);
        autoBox[a] = new QCheckBox("Auto", this);
        autoBox[a]->setObjectName(QString::number(ids[a][3]));
        logBox[a] = new QCheckBox("Log", this);
        logBox[a]->setObjectName(QString::number(ids[a][4]));
        grid->addWidget(autoBox[a], a + 1, 4);
        grid->addWidget(logBox[a], a + 1, 5);
        // clicked, unlike toggled, is not emitted by setChecked, so loading the boxes in
        // OnInitDialog neither refills a row nor moves the focus.
        connect(autoBox[a], &QCheckBox::clicked, this, [this, a] { ShowAxis(a, true); });
        connect(logBox[a], &QCheckBox::clicked, this, [this, a] {
            // With Auto off the fields hold the user's own numbers, and a click on Log must not
            // overwrite them.
            if (autoBox[a]->isChecked())
                ShowAxis(a, false);
        });
    }
    grid->setRowStretch(4, 1);
}

void AxisScales::OnInitDialog()
{
    for (int a = 0; a < 3; ++a) {
        PlotAxis& axis = page.Axis(a);
        // Both boxes must be set before ShowAxis, which reads them and not the axis to choose the
        // scale.
        autoBox[a]->setChecked(axis.automatic);
        logBox[a]->setChecked(axis.logarithmic);
        ShowAxis(a, false);
    }
}

// Shows the fixed scale, or a preview of the automatic one under the Log box as it stands. The
// preview is worked out on the real axis, whose settings are changed for the moment and then put
// back.
void AxisScales::ShowAxis(int a, bool focus)
{
    PlotAxis& axis = page.Axis(a);
    AxisScale scale;
    if (!autoBox[a]->isChecked()) {
        scale = axis.GetScale();
    } else {
        // The automatic scale under the Log box, the axis left as it was.
        const bool log = axis.logarithmic;
        axis.logarithmic = logBox[a]->isChecked();
        // Cleared before the trial and again after it, so that a scale from one logarithmic
        // setting does not stand for the other.
        axis.computed = false;
        if (axis.automatic) {
            scale = axis.GetScale();
        } else {
            // The fixed numbers are saved before automatic goes on. SetScale is relied on to turn
            // automatic off again as well as restore them, just as OnOK relies on it.
            const AxisScale fixed = axis.GetScale();
            axis.automatic = true;
            scale = axis.GetScale();
            axis.SetScale(fixed);
        }
        axis.computed = false;
        axis.logarithmic = log;
    }
    // Fewer than one division means there is no scale to show, so the row is left blank.
    if (scale.divisions < 1) {
        for (QLineEdit* e : fields[a])
            e->clear();
    } else {
        fields[a][0]->setText(FromWindows1252(FormatNumber(scale.min, 6)));
        fields[a][1]->setText(FromWindows1252(FormatNumber(scale.max, 6)));
        fields[a][2]->setText(QString::number(scale.divisions));
    }
    const bool enabled = !autoBox[a]->isChecked();
    for (QLineEdit* e : fields[a])
        e->setEnabled(enabled);
    // The fields have to be enabled first, because a disabled one cannot take the focus.
    if (focus && enabled)
        SelectAndFocus(fields[a][0]);
}

// Reads one row and either throws an InputError tied to the offending field or stores the three
// values in checked, which stays untouched on failure.
void AxisScales::Check(int a)
{
    const double lo = GetEditDouble(fields[a][0]);
    const double hi = GetEditDouble(fields[a][1]);
    // Rounded before the range test: 0.5 counts as 1 and is accepted, 0.4 becomes 0 and is
    // refused; 100.4 passes as 100.
    const double div = std::round(GetEditDouble(fields[a][2]));
    if (logBox[a]->isChecked()) {
        if (lo <= 0)
            throw InputError("Minimum must be greater than zero.", fields[a][0]);
        if (hi <= 0)
            throw InputError("Maximum must be greater than zero.", fields[a][1]);
    }
    // Equal limits are refused too, and so is a value that is not a number, since every comparison
    // with it is false.
    if (!(lo < hi))
        throw InputError("Maximum must be greater than minimum.", fields[a][1]);
    // Compared as a double, so a huge entry is refused before the conversion to int.
    if (div < 1 || div > 100)
        throw InputError("Number of divisions must be between 1 and 100.", fields[a][2]);
    checked[a].min = lo;
    checked[a].max = hi;
    checked[a].divisions = static_cast<int>(div);
}

bool AxisScales::OnKillActive()
{
    try {
        // Rows on Auto are skipped: their fields hold a preview or nothing. The first bad row ends
        // the check, so one message appears at a time.
        for (int a = 0; a < 3; ++a)
            if (!autoBox[a]->isChecked())
                Check(a);
    } catch (const InputError& e) {
        e.report();
        return false;
    }
    return true;
}

// Takes fixed scales from checked and not from the fields, so OnKillActive must have succeeded
// after the last edit.
void AxisScales::OnOK()
{
    for (int a = 0; a < 3; ++a) {
        PlotAxis& axis = page.Axis(a);
        axis.logarithmic = logBox[a]->isChecked();
        axis.computed = false;
        if (autoBox[a]->isChecked())
            axis.automatic = true;
        else
            axis.SetScale(AxisScale{checked[a].divisions, checked[a].min, checked[a].max});
    }
}

AxisLabels::AxisLabels(AxisSettingsTarget& page) : TabPage("Labels"), page(page)
{
    auto* grid = new QGridLayout(this);
    const int ids[3][2] = {{1104, 1107}, {1105, 1108}, {1106, 1109}};
    for (int a = 0; a < 3; ++a) {
        auto* label = new QLabel(kRowLabels[a], this);
        edits[a] = new QLineEdit(this);
        edits[a]->setObjectName(QString::number(ids[a][0]));
        label->setBuddy(edits[a]);
        defaultBox[a] = new QCheckBox("Default", this);
        defaultBox[a]->setObjectName(QString::number(ids[a][1]));
        grid->addWidget(label, a, 0);
        grid->addWidget(edits[a], a, 1);
        grid->addWidget(defaultBox[a], a, 2);
        // The box decides whether the row is editable; switching Default off moves the focus to
        // the text.
        connect(defaultBox[a], &QCheckBox::clicked, this, [this, a] { ShowLabel(a, true); });
    }
    grid->setColumnMinimumWidth(1, 220);
    grid->setRowStretch(3, 1);
}

void AxisLabels::OnInitDialog()
{
    for (int a = 0; a < 3; ++a) {
        defaultBox[a]->setChecked(page.UsesDefaultLabel(a));
        ShowLabel(a, false);
    }
}

void AxisLabels::ShowLabel(int a, bool focus)
{
    const bool def = defaultBox[a]->isChecked();
    // The text is fetched from the page at every click, so a label typed earlier is lost once
    // Default is switched on and off again.
    edits[a]->setText(FromWindows1252(page.DefaultAxisLabel(a, def)));
    edits[a]->setEnabled(!def);
    if (focus && !def)
        SelectAndFocus(edits[a]);
}

void AxisLabels::OnOK()
{
    for (int a = 0; a < 3; ++a) {
        if (defaultBox[a]->isChecked())
            page.SetAxisLabelDefault(a);
        else
            page.SetAxisLabel(a, ToWindows1252(edits[a]->text()));
    }
}

// Shared by all dialogs of this class, so the next one can open on the page used last.
int AxisSettingsDialog::rememberedPage = 0;

AxisSettingsDialog::AxisSettingsDialog(AxisSettingsTarget& page, int pageIndex, QWidget* parent)
    : TabDialog(IDS_AXIS_SETTINGS, &rememberedPage, parent), target(page)
{
    // A negative pageIndex keeps the remembered page; 0 stands for Scales and 1 for Labels, the
    // order in which they are added below.
    if (pageIndex >= 0)
        rememberedPage = pageIndex;
    AddPage(new AxisScales(page));
    AddPage(new AxisLabels(page));
}

void AxisSettingsDialog::accept()
{
    TabDialog::accept();
    // The base accept can return with the dialog still open, for example after a failed check. The
    // result tells whether it closed, and the target is notified only then.
    if (result() == QDialog::Accepted)
        target.AxisSettingsApplied();
}

bool ShowAxisSettings(AxisSettingsTarget& page, int pageIndex, QWidget* parent)
{
    AxisSettingsDialog d(page, pageIndex, parent);
    return d.exec() == QDialog::Accepted;
}
