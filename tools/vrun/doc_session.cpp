// The document without a display of vrun's document commands.
#include "doc_session.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <dlfcn.h>
#include <stdexcept>

#include "app/core/appsettings.h"
#include "app/core/applocale.h"
#include "app/core/msgqueue.h"
#include "app/doc/headlesswindows.h"
#include "app/graph/outputview.h"
#include "app/run/processes.h"
#include "app/run/solvers.h"
#include "engine/builtin.h"
#include "engine/model.h"
#include "engine/plugin.h"
#include "platform/core/msgbox.h"
#include "vrun.h"

namespace vrun {

namespace {

// Registers a plug-in library's methods, then its functions, as start-up does.
void load_plugin(const std::string& path)
{
    // The handle is never closed, because the tables registered below stay in the library's
    // memory. RTLD_NOW makes an unresolved symbol fail here rather than at the first call into the
    // plug-in.
    void* lib = dlopen(path.c_str(), RTLD_NOW);
    if (!lib) {
        // dlerror clears its state once read, so it is called once and its result kept.
        const char* why = dlerror();
        throw std::runtime_error("\"" + path + "\" failed to load: " + (why ? why : "unknown error"));
    }
    const auto* m = static_cast<const PLUGIN_IMETH*>(dlsym(lib, "plugin_imeth_list"));
    const auto* mc = static_cast<const int*>(dlsym(lib, "plugin_imeth_count"));
    // A list counts only together with its count, so a library may export methods, functions, both
    // or neither.
    if (m && mc)
        model::iml.add(m, *mc);
    const auto* f = static_cast<const PLUGIN_FUNC*>(dlsym(lib, "plugin_func_list"));
    const auto* fc = static_cast<const int*>(dlsym(lib, "plugin_func_count"));
    if (f && fc)
        model::bfunc_add(f, *fc);
}

void print_number(double v)
{
    // printf may write a NaN with a sign, so one spelling is fixed here to keep the output
    // comparable.
    if (std::isnan(v))
        std::printf("nan");
    else
        std::printf("%.9g", v);
}

}  // namespace

int parse_int(const std::string& s, const char* what)
{
    int v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // The end pointer must reach the end of the text: "12x" stops after 12 and is refused, as are
    // a leading space, a plus sign and a value too large for int. "-5" passes.
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size())
        throw usage_error{std::string(what) + " takes a whole number"};
    return v;
}

// The decimal point is a period whatever --locale says, since from_chars ignores locales.
double parse_double(const std::string& s)
{
    double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size())
        throw usage_error{"bad number " + s};
    return v;
}

bool parse_doc_option(const std::vector<std::string>& args, size_t& i, doc_options& o, const char* command)
{
    // The reference stays on the option's own text after value() advances i, so later messages
    // still name the option.
    const std::string& a = args[i];
    auto value = [&]() -> std::string {
        if (i + 1 >= args.size())
            throw usage_error{a + " needs a value"};
        return args[++i];
    };
    if (a == "--retry") {
        for (const std::string& w : split(value(), ',')) {
            if (w != "yes" && w != "no")
                throw usage_error{"--retry takes yes and no"};
            o.retry.push_back(w == "yes");
        }
    } else if (a == "--stop-after") {
        o.stopAfter = parse_int(value(), "--stop-after");
    } else if (a == "--interpreted" || a == "--fast") {
        // Nonzero after either option, so repeating the same one is refused too.
        if (o.execution)
            throw usage_error{"--interpreted and --fast exclude each other"};
        o.execution = a == "--interpreted" ? 1 : 2;
    } else if (a == "--vars") {
        // Set even when the list turns out empty, which keeps an empty --vars distinct from none.
        o.hasVars = true;
        for (const std::string& n : split(value(), ','))
            if (!n.empty())
                o.vars.push_back(n);
    } else if (a == "--dataset") {
        o.datasets.push_back(parse_dataset(value()));
    } else if (a == "--plugin") {
        o.plugins.push_back(value());
    } else if (a == "--locale") {
        const auto chars = parse_locale(value());
        o.hasLocale = true;
        o.loc = {chars.first, chars.second};
    } else if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
        // i has not moved, so the caller can still try the argument as an option of its own.
        return false;
    } else if (o.file.empty()) {
        o.file = a;
    } else {
        throw usage_error{std::string("doc ") + command + " takes one FILE"};
    }
    return true;
}

void print_run(const Run& r)
{
    std::printf("run %d", r.number);
    if (!r.label.empty())
        std::printf(" %s", r.label.c_str());
    std::printf("\n");
    bool first = true;
    for (const auto& res : r.results) {
        // The header has one field per element: results of 1 and 3 elements give four names. An
        // array symbol names each element separately.
        for (int e = 0; e < res->elements; ++e) {
            std::string name;
            const SymID* s = res->var ? res->var->asSymID() : nullptr;
            if (s && s->sym && s->sym->is_array())
                s->formatName(name, e);
            else if (res->var)
                res->var->name(name);
            // The format itself carries the tab, so every name but the first is preceded by one.
            std::printf(first ? "%s" : "\t%s", name.c_str());
            first = false;
        }
    }
    std::printf("\n");
    for (int row = 0; row < r.output.rows; ++row) {
        for (int c = 0; c < r.output.columns; ++c) {
            if (c)
                std::printf("\t");
            print_number(r.output.row(row)[c]);
        }
        std::printf("\n");
    }
    std::printf("steps %d flags %d result %d\n", r.steps, r.error, r.ok ? 1 : 0);
}

// The window

run_printer::run_printer(GraphWindow& w, bool announce) : window(w), announce(announce)
{
    // What the page already shows is remembered as clones, so print_added reports only variables
    // that join later.
    window.SetView(this);
    if (const COutputView* page = window.Page(0))
        for (const YVarID& y : page->YVariables())
            if (y.get())
                shown.emplace_back(y.get()->clone());
}

run_printer::~run_printer() { window.SetView(nullptr); }

void run_printer::print_added()
{
    const COutputView* page = window.Page(0);
    if (!announce || !page)
        return;
    for (const YVarID& y : page->YVariables()) {
        if (!y.get())
            continue;
        bool known = false;
        for (const std::unique_ptr<VarID>& s : shown)
            known = known || s->matches(*y.get());
        if (known)
            continue;
        std::printf("show %s\n", y.get()->displayName().c_str());
        // Once listed, a variable is not announced again, even if it leaves the page and returns.
        shown.emplace_back(y.get()->clone());
    }
    std::fflush(stdout);
}

void run_printer::RunsChanged()
{
    print_added();
    const std::vector<RCPtr<Run>>& runs = window.Runs();
    // An unchanged count with a different last run means a replacement, so that run prints again.
    // With printed at 3, a fourth run takes the loop and prints index 3 alone; a shrunken list
    // prints nothing and only lowers printed.
    if (runs.size() == printed && !runs.empty() && runs.back().get() != lastPrinted) {
        print_run(*runs.back());
    } else {
        for (size_t i = printed; i < runs.size(); ++i)
            print_run(*runs[i]);
    }
    printed = runs.size();
    // Kept for comparison only and never dereferenced, as the run may be gone by then.
    lastPrinted = runs.empty() ? nullptr : runs.back().get();
    std::fflush(stdout);
}

// Progress

void session_progress::show(RunDocument* d, bool solverMode)
{
    // The copy precedes the base call, so it holds the counters as they stood when the null
    // document arrived.
    if (!d)
        keep();
    RunProgress::show(d, solverMode);
}

void session_progress::keep()
{
    // The first call wins; later ones must not overwrite the kept values.
    if (kept)
        return;
    kept = true;
    evaluations = counter;
    statusId = status;
    best = value;
    valueSet = valueChanged;
}

// The session

doc_session::doc_session(const doc_options& o, CDocHost* host, bool solver)
    : options(o), worker(&AppQueue(), [] {}), doc(host)
{
    // The session stores a reference to o and its callbacks read it later, so o must outlive the
    // session.
    RunContext& ctx = AppRunContext();
    try {
        for (const std::string& lib : o.plugins)
            load_plugin(lib);
        // Sorted once the last plug-in has added its functions, and before the document is opened
        // and compiled.
        bftable.sort();
        if (o.hasLocale)
            SetAppLocale(o.loc);
        SetMessageBoxHandler([this](const std::string& text, unsigned type) {
            std::printf("message: %s\n", text.c_str());
            std::fflush(stdout);
            switch (type & MB_TYPEMASK) {
            case MB_YESNO:
            case MB_YESNOCANCEL: {
                // With --retry yes,no the first question gets yes, the second no, and the third no
                // because the list has run out. Cancel is never answered.
                const bool yes = nextAnswer < options.retry.size() && options.retry[nextAnswer];
                ++nextAnswer;
                return int(yes ? IDYES : IDNO);
            }
            default: return int(IDOK);
            }
        });
        ctx.worker = &worker;
        ctx.dialog = &progress;
        if (o.stopAfter > 0) {
            if (solver)
                RunSingle::stopProbe = [this] {
                    // The counter may already be past N when the probe looks, hence >=; the abort
                    // flag keeps a stop under way from being requested again.
                    if (progress.counter >= options.stopAfter && !worker.abortFlag())
                        worker.stop();
                };
            else
                RunSingle::stopProbe = [this] {
                    // Equality makes this fire once per session: with N = 3 the third request
                    // stops and the fourth does not. The count is not reset between runs.
                    if (++asked == options.stopAfter)
                        worker.stop();
                };
        }
        doc.SetWindows(new CHeadlessWindows(doc));
        std::string error;
        if (!doc.OnOpenDocument(o.file, AppSettings::DefaultFontSpec(), error))
            throw std::runtime_error(error);
        doc.SetFastExecution(o.execution != 1);
        for (const auto& d : o.datasets) {
            // "#data" and "data" name the same dataset.
            const std::string name = d.first[0] == '#' ? d.first.substr(1) : d.first;
            if (doc.ImportVectorDataset(d.second, name) < 0)
                throw std::runtime_error("cannot import " + d.second);
        }
        // Compiled after the imports, so that the equations can refer to the datasets.
        compiled = doc.EnsureCompiled(false) && doc.GetModel();
        if (!compiled) {
            // Window and printer stay null on this path, so callers must test compiled before
            // using them.
            settle();
            return;
        }
        window = doc.NewGraphWindow(TagRect{}, true, nullptr);
        if (!window)
            throw std::runtime_error("no graph window");
        window->SetOverlay(true);
        std::vector<YVarID> ys;
        for (const std::string& v : o.vars)
            ys.emplace_back(new SymID(find_symbol(v)));
        window->Page(0)->SetYVariables(ys);
        // Created after the --vars are set, so those count as already shown and print no "show"
        // line.
        printer.reset(new run_printer(*window, solver));
    } catch (...) {
        // A constructor that throws gets no destructor call, so the global pointers and callbacks
        // into this object are withdrawn here. The printer goes first, while its window still
        // exists.
        printer.reset();
        RunSingle::stopProbe = nullptr;
        ctx.worker = nullptr;
        ctx.dialog = nullptr;
        SetMessageBoxHandler(nullptr);
        throw;
    }
}

doc_session::~doc_session()
{
    doc.DeleteContents();
    printer.reset();
    RunSingle::stopProbe = nullptr;
    RunNewton::startProbe = nullptr;
    RunSimplex::pointProbe = nullptr;
    RunContext& ctx = AppRunContext();
    ctx.worker = nullptr;
    ctx.dialog = nullptr;
    SetMessageBoxHandler(nullptr);
}

void doc_session::settle()
{
    for (;;) {
        RunDocument::OnIdle();
        // The worker is tested before the queue, so messages it posted before going idle are still
        // seen.
        if (worker.isIdle() && AppQueue().Count() == 0)
            return;
        // Waits only with nothing queued; otherwise the next idle pass follows at once.
        if (AppQueue().Count() == 0)
            worker.waitIdle(20);
    }
}

symbol* doc_session::find_symbol(const std::string& name)
{
    model* m = doc.GetModel();
    // Without a model the lookup fails like an unknown name.
    const int i = m ? m->find(name) : -1;
    if (i < 0)
        throw std::runtime_error(name + ": symbol not found");
    // Points into the model's own symbols, so it must not be kept across a recompile.
    return &m->symbols[static_cast<size_t>(i)];
}

const ParamDefault* doc_session::find_param(const std::string& name)
{
    // Asks the document rather than the model, so no compiled model is tested for here.
    const ParamDefault* p = doc.FindParameterDefault(name);
    if (!p)
        throw std::runtime_error(name + " is not a parameter");
    return p;
}

}  // namespace vrun
