// The Check DT report over the texts the analysis computed for each symbol.
#include "ui/dialogs/checkdtreport.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/core/text.h"
#include "ui/controls/odcombobox.h"
#include "ui/dialogs/named.h"

// Shows ready-made error texts for the symbol picked in a combo box and calculates no errors
// itself. The constructor builds the label grid, lists the report's items and selects the first;
// after that each selection change runs Compute, which copies the chosen item's texts into the
// labels. The list entries point into the caller's report, which must therefore outlive the dialog
// unchanged.
QString CheckDTReport::VItem::Text() const { return FromWindows1252(item->name); }

CheckDTReport::CheckDTReport(const CheckDTReportTexts& r, QWidget* parent) : QDialog(parent), report(r)
{
    setWindowTitle(r.caption.empty() ? QString("Check DT Report") : FromWindows1252(r.caption));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    variables = Named(new ODComboBox(this), 1138, "Variable");
    top->addWidget(BuddyLabel("&Variable:", variables, this));
    top->addWidget(variables, 1);
    layout->addLayout(top);

    // ORDER CHECK: maximum absolute and relative, their times, RMS absolute and relative.
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("Absolute", this), 0, 1);
    grid->addWidget(new QLabel("Relative", this), 0, 2);
    const char* rows[3] = {"Maximum error:", "At time:", "RMS error:"};
    for (int row = 0; row < 3; ++row) {
        grid->addWidget(new QLabel(rows[row], this), row + 1, 0);
        for (int col = 0; col < 2; ++col) {
            // Texts are numbered row by row, absolute before relative: RMS error, relative, is row
            // 2, column 1, so k = 2 * 2 + 1 = 5 and the object name is 1144. Compute relies on
            // this order matching that of the item's texts.
            const int k = 2 * row + col;
            texts[k] = new QLabel("?", this);
            texts[k]->setObjectName(QString::number(1139 + k));
            texts[k]->setMinimumWidth(90);
            texts[k]->setTextInteractionFlags(Qt::TextSelectableByMouse);
            texts[k]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            grid->addWidget(texts[k], row + 1, col + 1);
        }
    }
    layout->addLayout(grid);
    auto* end = new QHBoxLayout;
    end->addStretch();
    auto* ok = Named(new QPushButton("OK", this), 1, "OK");
    ok->setDefault(true);
    end->addWidget(ok);
    layout->addLayout(end);
    connect(ok, &QPushButton::clicked, this, &CheckDTReport::accept);
    connect(variables, &ODComboBox::SelChange, this, &CheckDTReport::Compute);

    // The loop variable has to be a reference, since VItem keeps its address; a copy would be gone
    // after each pass.
    for (const CheckDTReportTexts::Item& item : report.items)
        variables->InsertItem(new VItem(&item));
    variables->SetCurSel(0);
    // Called directly so that the labels are filled whether or not SetCurSel raises SelChange.
    // With an empty report they show "?".
    Compute();
}

void CheckDTReport::Compute()
{
    const auto* v = static_cast<VItem*>(variables->GetItem(variables->GetCurSel()));
    for (int k = 0; k < CHECK_TEXTS; ++k)
        texts[k]->setText(v ? FromWindows1252(v->item->texts[static_cast<size_t>(k)]) : QString("?"));
}
