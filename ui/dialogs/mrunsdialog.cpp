// The Batch Runs dialog over the document's series map and batch mode.
#include "ui/dialogs/mrunsdialog.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ui/dialogs/seriesview.h"

// Chooses a parameter series and one of three batch modes for a document. The series view supplies
// the chosen symbol, and the document is asked whether a mode is allowed for it; the answer
// controls the mean buttons and OK. Clicks and parameter changes all end in Update, which brings
// the widgets into line with the mode member. The document is written only in accept, after the
// series has been validated.
MRunsDialog::MRunsDialog(CVelmoraDoc& doc, QWidget* parent) : QDialog(parent), doc(doc)
{
    setWindowTitle("Batch Runs");
    auto* layout = new QVBoxLayout(this);
    series = new SeriesView(doc, true, this);
    layout->addWidget(series);
    auto* group = new QGroupBox(this);
    auto* g = new QVBoxLayout(group);
    const char* texts[3] = {"Keep Runs Separate", "Compute Mean", "Compute Mean \xC2\xB1 SD"};
    for (int m = 0; m < 3; ++m) {
        // The third text holds the plus-minus sign as two UTF-8 bytes, so the texts must be
        // converted as UTF-8.
        modes[m] = new QRadioButton(QString::fromUtf8(texts[m]), group);
        // The object names run from 1039 for mode 0 to 1041 for mode 2.
        modes[m]->setObjectName(QString::number(1039 + m));
        g->addWidget(modes[m]);
        connect(modes[m], &QRadioButton::clicked, this, [this, m] { SetMode(m); });
    }
    layout->addWidget(group);
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &MRunsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &MRunsDialog::reject);
    connect(series, &SeriesView::parameterChanged, this, &MRunsDialog::OnParameterChanged);

    const int stored = doc.GetBatchMode();
    // The mode indexes the array of three buttons, so a stored value such as 5 or -1 falls back to
    // 0.
    mode = stored >= 0 && stored <= 2 ? stored : 0;
    // The view must have its parameter before Update asks it for the selected symbol.
    series->init(doc.CurrentSeriesParameter());
    Update();
}

void MRunsDialog::SetMode(int m)
{
    mode = m;
    Update();
}

void MRunsDialog::Update()
{
    // Checking a button from code does not emit clicked, so this cannot lead back into SetMode.
    modes[mode]->setChecked(true);
    buttons->button(QDialogButtonBox::Ok)->setEnabled(doc.IsBatchModeAllowed(mode, series->selectedSymbol()));
}

void MRunsDialog::OnParameterChanged()
{
    // The mean modes need a fixed step and a parameter that is not a system symbol.
    const bool means = doc.IsBatchModeAllowed(1, series->selectedSymbol());
    // The answer for mode 1 serves both mean modes.
    modes[1]->setEnabled(means);
    modes[2]->setEnabled(means);
    // The chosen mode is kept even if its button has just been greyed; OK then depends on the
    // document's answer for that mode.
    Update();
}

void MRunsDialog::accept()
{
    SeriesSpec spec;
    // A failed validation returns before anything is stored and leaves the dialog open.
    if (!series->validate(spec, true))
        return;
    doc.SetSeries(series->selectedSymbol(), spec, true);
    doc.SetBatchMode(mode);
    QDialog::accept();
}
