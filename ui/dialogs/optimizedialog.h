// The Optimize dialog: the parameters with their ranges and guesses, the expression to
// minimise and the tolerance; on OK the document keeps the settings.
#pragma once

#include <QDialog>

#include "app/doc/velmoradoc.h"

class OptParmView;
class QLineEdit;
class QPushButton;

class OptimizeDialog : public QDialog {
    Q_OBJECT
public:
    explicit OptimizeDialog(CVelmoraDoc& doc, QWidget* parent = nullptr);

    OptParmView* Parameters() const { return parms; }
    void accept() override;

private:
    void UpdateOK();

    CVelmoraDoc& doc;
    OptParmView* parms;
    QLineEdit* expression;   // 1166
    QLineEdit* tolerance;    // 1060
    QPushButton* ok;
};
