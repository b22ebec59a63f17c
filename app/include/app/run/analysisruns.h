// Sensitivity runs and the check of DT (or TOLERANCE), with the check report's texts.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "app/run/processes.h"

// A base run, then one run per parameter nudged by 2^-10 of its value (2^-10 for 0), saved as
// the difference quotients of every output over the rows both runs have, labelled with the
// parameter's name.
class RunSensitivity : public RunMultiple {
public:
    RunSensitivity(RunDocument* doc, const std::vector<symbol*>& params);
    int count() override;
    bool next() override;
    void finish() override;

private:
    std::vector<symbol*> params;
    RCPtr<Run> base;
    int error = 0;
};

// The model run twice, the second time with DT (fixed-step methods) or TOLERANCE divided by
// ten; committed with kind 2, which opens the report. The step symbol is restored at the end.
class RunCheckDT : public RunMultiple {
public:
    explicit RunCheckDT(RunDocument* doc);
    int count() override;
    bool next() override;
    void finish() override;

    symbol* StepSymbol() const { return step; }

private:
    symbol* step;
    double saved = 0;
    int error = 0;
};

// The six texts of the report for one symbol, 4 significant digits: maximum absolute and
// relative difference, their times, RMS absolute and relative difference; all "?" when the
// symbol's results are missing or differ in shape.
enum { CHECK_MAX_ABS, CHECK_MAX_REL, CHECK_MAX_ABS_TIME, CHECK_MAX_REL_TIME, CHECK_RMS_ABS, CHECK_RMS_REL, CHECK_TEXTS };
std::array<std::string, CHECK_TEXTS> CheckDTTexts(Run& fine, Run& coarse, symbol* sym);

// The report over the run at one tenth of the step (fine) and the run at the step (coarse):
// its caption and, for every symbol result of the fine run after the first, its texts.
struct CheckDTReportTexts {
    struct Item {
        symbol* sym;
        std::string name;
        std::array<std::string, CHECK_TEXTS> texts;
    };
    std::string caption;   // "Check DT Report" or "Check TOLERANCE Report"
    std::vector<Item> items;
    RCPtr<Run> fine, coarse;
};
CheckDTReportTexts MakeCheckDTReport(Run* fine, Run* coarse, bool tolerance);
