// The Optimize dialog over the document's optimisation settings.
#include "ui/dialogs/optimizedialog.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/format.h"
#include "engine/enode.h"
#include "engine/xerr.h"
#include "platform/core/strings.h"
#include "platform/core/text.h"
#include "ui/dialogs/fields.h"
#include "ui/dialogs/named.h"
#include "ui/dialogs/optparmview.h"

OptimizeDialog::OptimizeDialog(CVelmoraDoc& doc, QWidget* parent) : QDialog(parent), doc(doc)
{
    setWindowTitle("Optimize");
    auto* layout = new QVBoxLayout(this);
    parms = new OptParmView(doc, this);
    layout->addWidget(parms);
    expression = Named(new QLineEdit(this), 1166, "Minimize expression");
    layout->addWidget(BuddyLabel("&Minimize Expression:", expression, this));
    layout->addWidget(expression);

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

    connect(parms, &OptParmView::parametersChanged, this, &OptimizeDialog::UpdateOK);
    connect(expression, &QLineEdit::textChanged, this, &OptimizeDialog::UpdateOK);
    connect(ok, &QPushButton::clicked, this, &OptimizeDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &OptimizeDialog::reject);

    OptimizeInfo info;
    if (const OptimizeInfo* stored = doc.GetOptimize())
        info = *stored;
    parms->Fill(info.params);
    expression->setText(FromWindows1252(info.expression));
    tolerance->setText(FromWindows1252(FormatNumber(info.tolerance, 6)));
    UpdateOK();
}

void OptimizeDialog::UpdateOK() { ok->setEnabled(parms->ChosenCount() > 0 && !expression->text().isEmpty()); }

void OptimizeDialog::accept()
{
    if (!parms->Commit())
        return;
    OptimizeInfo info;
    parms->CopyOut(info.params);
    info.expression = GetWindowString(expression);
    try {
        try {
            // Parsed only to check it: the optimisation parses it again when it starts.
            eholder tree(ParseExpressionText(info.expression, doc.GetModel()));
        } catch (const xerr_parse& e) {
            throw InputError(e.what(), expression, e.start, e.length);
        } catch (const std::exception& e) {
            throw InputError(e.what(), expression);
        }
        double tol = GetEditDouble(tolerance);
        if (!(tol > 0))
            throw InputError(LoadAppString(IDS_TOLERANCE_POSITIVE), tolerance);
        info.tolerance = tol;
    } catch (const InputError& e) {
        e.report();
        return;
    }
    doc.SetOptimize(info);
    doc.SetModifiedFlag(true);
    QDialog::accept();
}
