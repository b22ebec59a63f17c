// The offer to run again with a smaller DT or TOLERANCE after a floating-point failure.
#pragma once

#include <memory>
#include <string>

#include "app/core/msgqueue.h"

class Process;
class RunDocument;
class symbol;

class QMRetry : public QMsg {
public:
    // The step symbol and its new value come from the model: TOLERANCE x 0.1 for a
    // variable-step method, else DT x 0.5. The message owns copy until it is submitted.
    QMRetry(RunDocument* doc, Process* copy, int error, int commitKind, bool offer);
    ~QMRetry() override;
    void execute() override;

    // The text shown: the error and, with the offer, the question.
    std::string Text() const;

    RunDocument* doc;
    std::unique_ptr<Process> copy;
    int error;
    int commitKind;
    symbol* stepSymbol = nullptr;
    double newValue = 0;
    bool offer;
};

// The new step as the prompt shows it: "%f", or "%g" where "%f" would show no digit.
std::string FormatRetryStep(double v);
