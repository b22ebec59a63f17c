// The Check DT (or TOLERANCE) report: for a chosen variable, how far the run at the step as
// set lies from the run at a tenth of it.
#pragma once

#include <QDialog>

#include "app/run/analysisruns.h"
#include "ui/controls/oditem.h"

class ODComboBox;
class QLabel;

class CheckDTReport : public QDialog {
    Q_OBJECT
public:
    // A reported symbol: its entry of the report.
    class VItem : public ODItem {
    public:
        VItem(const CheckDTReportTexts::Item* item) : item(item) {}
        QString Text() const override;
        const CheckDTReportTexts::Item* item;
    };

    // The report stays the caller's while the dialog is open.
    explicit CheckDTReport(const CheckDTReportTexts& report, QWidget* parent = nullptr);

    // The six texts of the selected symbol, "?" for none.
    void Compute();

private:
    const CheckDTReportTexts& report;
    ODComboBox* variables;      // 1138
    QLabel* texts[CHECK_TEXTS]; // 1139 to 1144, in the order of the CHECK_ texts
};
