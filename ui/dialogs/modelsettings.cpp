// The Model Settings dialog.
#include "ui/dialogs/modelsettings.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/appsettings.h"
#include "ui/dialogs/fontchoice.h"

ModelSettings::ModelSettings(CVelmoraDoc& doc, QWidget* parent) : QDialog(parent), doc(doc)
{
    setWindowTitle("Model Settings");
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox("Font:", this);
    auto* g = new QVBoxLayout(group);
    sample = new FontSample(1087, group);
    g->addWidget(sample);
    auto* row = new QHBoxLayout;
    auto* choose = new QPushButton("Choose &Font...", group);
    choose->setObjectName("1086");
    useDefault = new QPushButton("Use &Default Font", group);
    useDefault->setObjectName("1099");
    row->addWidget(choose);
    row->addWidget(useDefault);
    g->addLayout(row);
    layout->addWidget(group);
    stopOnException = new QCheckBox("&Stop On Exception", this);
    stopOnException->setObjectName("1097");
    fastExecution = new QCheckBox("Fast E&xecution", this);
    fastExecution->setObjectName("1098");
    layout->addWidget(stopOnException);
    layout->addWidget(fastExecution);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &ModelSettings::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ModelSettings::reject);
    connect(choose, &QPushButton::clicked, this, &ModelSettings::OnChooseFont);
    connect(useDefault, &QPushButton::clicked, this, &ModelSettings::OnUseDefaultFont);

    stopOnException->setChecked(doc.StopOnException());
    fastExecution->setChecked(doc.FastExecution());
    font = doc.ModelFont();
    sample->SetFont(font);
    UpdateDefaultButton();
}

// Fetched through the document's host at each call and not stored, so a comparison uses the
// setting as it is at that moment.
const FontSpec& ModelSettings::DefaultFont() const { return doc.Host().Settings().DefaultFont; }

// Compare gives 0 for equal fonts, so the button is enabled just while pressing it would change
// something.
void ModelSettings::UpdateDefaultButton() { useDefault->setEnabled(FontSpec::Compare(font, DefaultFont()) != 0); }

void ModelSettings::OnChooseFont()
{
    // The chooser works on a copy, so a refused choice leaves the edited font and its sample as
    // they were.
    FontSpec f = font;
    if (!ChooseScreenFont(this, f))
        return;
    font = f;
    sample->SetFont(font);
    UpdateDefaultButton();
}

void ModelSettings::OnUseDefaultFont()
{
    font = DefaultFont();
    sample->SetFont(font);
    // The font has just been made equal to the default, so the comparison can be skipped.
    useDefault->setEnabled(false);
}

void ModelSettings::accept()
{
    // The flags are read as plain members on opening but written through setters, and all three
    // values are handed over before the dialog closes.
    doc.SetStopOnException(stopOnException->isChecked());
    doc.SetFastExecution(fastExecution->isChecked());
    doc.SetModelFont(font);
    QDialog::accept();
}
