// The document without a display that vrun's document commands run: the real worker, queue and
// run processes, one graph window of its own, made as the program makes it, that keeps every
// run and prints it through a small view, and message boxes printed as "message: TEXT" and
// answered from --retry.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/doc/velmoradoc.h"
#include "app/graph/graphwindow.h"
#include "app/run/runprogress.h"
#include "app/core/thread.h"
#include "engine/tokenizer.h"

namespace vrun {

// The options every document command takes.
struct doc_options {
    std::vector<bool> retry;   // answers to yes/no questions in turn; no when none is left
    int stopAfter = 0;
    int execution = 0;         // 0 not given (fast), 1 interpreted, 2 fast
    bool hasVars = false;
    std::vector<std::string> vars;
    std::vector<std::pair<std::string, std::string>> datasets;
    std::vector<std::string> plugins;
    bool hasLocale = false;
    tokenizer::locale loc{'.', ','};
    std::string file;
};

// Takes the option at args[i] (and its value, advancing i) when it is one of doc_options'; the
// first plain argument is the file. False for anything else.
bool parse_doc_option(const std::vector<std::string>& args, size_t& i, doc_options& o, const char* command);
// A whole number or a number, or a usage error naming what.
int parse_int(const std::string& s, const char* what);
double parse_double(const std::string& s);

// Prints a committed run: "run N [LABEL]", a header, one row per output row (%.9g), then
// "steps N flags F result R".
void print_run(const Run& r);

// Shows a graph window by printing every run it takes when it arrives (again when Continue
// replaced it). With announce, each variable that then joins the first page prints "show NAME"
// (a solver's final run shows its variables there).
class run_printer : public GraphWindowView {
public:
    run_printer(GraphWindow& w, bool announce);
    ~run_printer();
    run_printer(const run_printer&) = delete;
    run_printer& operator=(const run_printer&) = delete;

    void RunsChanged() override;
    void TitleChanged() override { print_added(); }
    void PageAdded(int) override {}
    void PageRemoved(int) override {}
    void PageSelected(int) override {}
    void StateChanged() override {}
    void AxesChanged() override {}
    void RepaintReadout() override {}
    TagRect PlacementRect() const override { return TagRect{}; }
    bool IsShown() const override { return true; }
    void ShowWindow() override {}

private:
    void print_added();

    GraphWindow& window;
    size_t printed = 0;
    const Run* lastPrinted = nullptr;
    const bool announce;
    std::vector<std::unique_ptr<VarID>> shown;
};

// Keeps the solver's counters when its final run resets them.
class session_progress : public RunProgress {
public:
    void show(RunDocument* doc, bool solverMode) override;
    // The solver's evaluations, last status and best value (valueSet: whether it had one).
    void keep();
    bool kept = false;
    int evaluations = 0;
    int statusId = 0;
    double best = 0;
    bool valueSet = false;
};

class doc_session {
public:
    // Loads the plug-ins, sets the locale and the message boxes, starts the worker, opens and
    // compiles the document (compiled tells whether it did), imports the datasets and makes the
    // window, Overlay on, its first page showing the --vars. For a solver, --stop-after presses
    // Stop at the N-th counted run, and the variables its final run shows print; otherwise
    // --stop-after presses Stop when the processes have asked for a stop N times.
    doc_session(const doc_options& o, CDocHost* host, bool solver);
    ~doc_session();
    doc_session(const doc_session&) = delete;
    doc_session& operator=(const doc_session&) = delete;

    // Idle passes until the worker has no job and the queue is empty.
    void settle();
    // The model's symbol of that name, or runtime_error "NAME: symbol not found".
    symbol* find_symbol(const std::string& name);
    // The parameter default of that name, or runtime_error "NAME is not a parameter".
    const ParamDefault* find_param(const std::string& name);

    const doc_options& options;
    Thread worker;
    session_progress progress;
    CVelmoraDoc doc;
    GraphWindow* window = nullptr;   // the document's windows own it
    std::unique_ptr<run_printer> printer;
    bool compiled = false;

private:
    size_t nextAnswer = 0;
    int asked = 0;
};

}  // namespace vrun
