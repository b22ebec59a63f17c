// vrun's document runs: a document without a display and a graph window of its own that keeps
// every run, on the real worker, queue and run processes.
//
//   vrun doc run [--continue] [--batch MODE [--param NAME] --series KIND,N,FIRST,LAST]
//                [--plot NAME --series KIND,N,FIRST,LAST --measure VAR=KINDS...]...
//                [--retry yes|no,...] [--stop-after N]
//                [--interpreted|--fast] [--vars a,b,...] [--dataset NAME=FILE]... [--plugin LIB]...
//                [--locale DL] FILE
//
// Without --batch or --plot the model runs once (Run). Each committed run prints "run N" (and
// a blank and its label), its table as vrun run prints it, and "steps N flags F result R";
// a run that Continue replaced prints again. Each message box prints "message: TEXT"; a
// Yes/No question takes the next word of --retry (no when none is left). --stop-after N asks
// Stop once the processes have asked for a stop N times. KIND is a (arithmetic) or g
// (geometric); KINDS are the measure words (init, final, min, max, mean, std, freq, ampl)
// joined by "+". Exit 1 when an action did not start.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <dlfcn.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/core/applocale.h"
#include "app/core/appsettings.h"
#include "app/doc/headlesswindows.h"
#include "app/doc/velmoradoc.h"
#include "app/core/msgqueue.h"
#include "app/graph/graphwindow.h"
#include "app/graph/outputview.h"
#include "app/run/processes.h"
#include "app/run/runprogress.h"
#include "app/run/series.h"
#include "app/core/thread.h"
#include "engine/builtin.h"
#include "engine/model.h"
#include "engine/plugin.h"
#include "platform/core/msgbox.h"
#include "vrun.h"

namespace vrun {

namespace {

struct plot_spec {
    std::string param;
    SeriesSpec series;
    bool hasSeries = false;
    std::vector<std::pair<std::string, unsigned>> measures;   // variable, kind bits
};

struct run_options {
    bool cont = false;
    int batch = -1;
    std::string batchParam;
    SeriesSpec batchSeries;
    bool hasBatchSeries = false;
    std::vector<plot_spec> plots;
    std::vector<bool> retry;
    int stopAfter = 0;
    int execution = 0;
    bool hasVars = false;
    std::vector<std::string> vars;
    std::vector<std::pair<std::string, std::string>> datasets;
    std::vector<std::string> plugins;
    bool hasLocale = false;
    tokenizer::locale loc{'.', ','};
    std::string file;
};

int ParseInt(const std::string& s, const char* what)
{
    int v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size())
        throw usage_error{std::string(what) + " takes a whole number"};
    return v;
}

double ParseDouble(const std::string& s)
{
    double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size())
        throw usage_error{"bad number " + s};
    return v;
}

SeriesSpec ParseSeries(const std::string& s)
{
    const std::vector<std::string> p = split(s, ',');
    if (p.size() != 4 || (p[0] != "a" && p[0] != "g"))
        throw usage_error{"--series takes KIND,N,FIRST,LAST with KIND a or g"};
    SeriesSpec spec;
    spec.kind = p[0] == "g" ? SERIES_GEOMETRIC : SERIES_ARITHMETIC;
    spec.runs = ParseInt(p[1], "--series");
    spec.initial = ParseDouble(p[2]);
    spec.final = ParseDouble(p[3]);
    if (spec.runs < 2 || spec.runs > 1000)
        throw usage_error{"--series takes 2 to 1000 runs"};
    return spec;
}

unsigned ParseKinds(const std::string& s)
{
    unsigned bits = 0;
    for (const std::string& w : split(s, '+')) {
        int k = 0;
        while (k < MEASURE_COUNT && w != MeasureWord(k))
            ++k;
        if (k == MEASURE_COUNT)
            throw usage_error{"unknown measure " + w};
        bits |= 1u << k;
    }
    return bits;
}

run_options ParseRunArgs(const std::vector<std::string>& args)
{
    run_options o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size())
                throw usage_error{a + " needs a value"};
            return args[++i];
        };
        if (a == "--continue") {
            o.cont = true;
        } else if (a == "--batch") {
            o.batch = ParseInt(value(), "--batch");
        } else if (a == "--param") {
            if (o.batch < 0)
                throw usage_error{"--param belongs to --batch"};
            o.batchParam = value();
        } else if (a == "--plot") {
            o.plots.emplace_back();
            o.plots.back().param = value();
        } else if (a == "--series") {
            const SeriesSpec s = ParseSeries(value());
            if (!o.plots.empty()) {
                o.plots.back().series = s;
                o.plots.back().hasSeries = true;
            } else if (o.batch >= 0) {
                o.batchSeries = s;
                o.hasBatchSeries = true;
            } else {
                throw usage_error{"--series belongs to --batch or --plot"};
            }
        } else if (a == "--measure") {
            if (o.plots.empty())
                throw usage_error{"--measure belongs to --plot"};
            const std::string v = value();
            const size_t eq = v.find('=');
            if (eq == std::string::npos || eq == 0)
                throw usage_error{"--measure takes VAR=KINDS"};
            o.plots.back().measures.emplace_back(v.substr(0, eq), ParseKinds(v.substr(eq + 1)));
        } else if (a == "--retry") {
            for (const std::string& w : split(value(), ',')) {
                if (w != "yes" && w != "no")
                    throw usage_error{"--retry takes yes and no"};
                o.retry.push_back(w == "yes");
            }
        } else if (a == "--stop-after") {
            o.stopAfter = ParseInt(value(), "--stop-after");
        } else if (a == "--interpreted" || a == "--fast") {
            if (o.execution)
                throw usage_error{"--interpreted and --fast exclude each other"};
            o.execution = a == "--interpreted" ? 1 : 2;
        } else if (a == "--vars") {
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
            throw usage_error{"unknown option " + a};
        } else if (o.file.empty()) {
            o.file = a;
        } else {
            throw usage_error{"doc run takes one FILE"};
        }
    }
    if (o.file.empty())
        throw usage_error{"doc run takes one FILE"};
    if (o.batch >= 0 && !o.hasBatchSeries)
        throw usage_error{"--batch needs --series"};
    for (const plot_spec& p : o.plots)
        if (!p.hasSeries || p.measures.empty())
            throw usage_error{"--plot needs --series and --measure"};
    return o;
}

// Registers a plug-in library's methods, then its functions, as start-up does.
void LoadPlugin(const std::string& path)
{
    void* lib = dlopen(path.c_str(), RTLD_NOW);
    if (!lib) {
        const char* why = dlerror();
        throw std::runtime_error("\"" + path + "\" failed to load: " + (why ? why : "unknown error"));
    }
    const auto* m = static_cast<const PLUGIN_IMETH*>(dlsym(lib, "plugin_imeth_list"));
    const auto* mc = static_cast<const int*>(dlsym(lib, "plugin_imeth_count"));
    if (m && mc)
        model::iml.add(m, *mc);
    const auto* f = static_cast<const PLUGIN_FUNC*>(dlsym(lib, "plugin_func_list"));
    const auto* fc = static_cast<const int*>(dlsym(lib, "plugin_func_count"));
    if (f && fc)
        model::bfunc_add(f, *fc);
}

void PrintNumber(double v)
{
    if (std::isnan(v))
        std::printf("nan");
    else
        std::printf("%.9g", v);
}

void PrintRun(const Run& r)
{
    std::printf("run %d", r.number);
    if (!r.label.empty())
        std::printf(" %s", r.label.c_str());
    std::printf("\n");
    bool first = true;
    for (const auto& res : r.results) {
        for (int e = 0; e < res->elements; ++e) {
            std::string name;
            const SymID* s = res->var ? res->var->asSymID() : nullptr;
            if (s && s->sym && s->sym->is_array())
                s->formatName(name, e);
            else if (res->var)
                res->var->name(name);
            std::printf(first ? "%s" : "\t%s", name.c_str());
            first = false;
        }
    }
    std::printf("\n");
    for (int row = 0; row < r.output.rows; ++row) {
        for (int c = 0; c < r.output.columns; ++c) {
            if (c)
                std::printf("\t");
            PrintNumber(r.output.row(row)[c]);
        }
        std::printf("\n");
    }
    std::printf("steps %d flags %d result %d\n", r.steps, r.error, r.ok ? 1 : 0);
}

// Shows a graph window by printing every run it takes when it arrives (again when Continue
// replaced it).
class RunPrinter : public GraphWindowView {
public:
    explicit RunPrinter(GraphWindow& w) : window(w) { window.SetView(this); }
    ~RunPrinter() { window.SetView(nullptr); }

    void RunsChanged() override
    {
        const std::vector<RCPtr<Run>>& runs = window.Runs();
        if (runs.size() == printed && !runs.empty() && runs.back().get() != lastPrinted) {
            PrintRun(*runs.back());
        } else {
            for (size_t i = printed; i < runs.size(); ++i)
                PrintRun(*runs[i]);
        }
        printed = runs.size();
        lastPrinted = runs.empty() ? nullptr : runs.back().get();
        std::fflush(stdout);
    }
    void PageAdded(int) override {}
    void PageRemoved(int) override {}
    void PageSelected(int) override {}
    void StateChanged() override {}
    void TitleChanged() override {}
    void AxesChanged() override {}
    void RepaintReadout() override {}
    TagRect PlacementRect() const override { return TagRect{}; }
    bool IsShown() const override { return true; }
    void ShowWindow() override {}

private:
    GraphWindow& window;
    size_t printed = 0;
    const Run* lastPrinted = nullptr;
};

// Idle passes until the worker has no job and the queue is empty.
void Settle(Thread& worker)
{
    for (;;) {
        RunDocument::OnIdle();
        if (worker.isIdle() && AppQueue().Count() == 0)
            return;
        if (AppQueue().Count() == 0)
            worker.waitIdle(20);
    }
}

symbol* FindSymbol(CVelmoraDoc& doc, const std::string& name)
{
    model* m = doc.GetModel();
    const int i = m->find(name);
    if (i < 0)
        throw std::runtime_error(name + ": symbol not found");
    return &m->symbols[static_cast<size_t>(i)];
}

const ParamDefault* FindParam(CVelmoraDoc& doc, const std::string& name)
{
    const ParamDefault* p = doc.FindParameterDefault(name);
    if (!p)
        throw std::runtime_error(name + " is not a parameter");
    return p;
}

}  // namespace

int doc_run(const std::vector<std::string>& args)
{
    const run_options o = ParseRunArgs(args);
    for (const std::string& lib : o.plugins)
        LoadPlugin(lib);
    bftable.sort();
    if (o.hasLocale)
        SetAppLocale(o.loc);

    size_t nextAnswer = 0;
    SetMessageBoxHandler([&](const std::string& text, unsigned type) {
        std::printf("message: %s\n", text.c_str());
        std::fflush(stdout);
        switch (type & MB_TYPEMASK) {
        case MB_YESNO:
        case MB_YESNOCANCEL: {
            const bool yes = nextAnswer < o.retry.size() && o.retry[nextAnswer];
            ++nextAnswer;
            return int(yes ? IDYES : IDNO);
        }
        case MB_OKCANCEL: return int(IDOK);
        default: return int(IDOK);
        }
    });

    Thread worker(&AppQueue(), [] {});
    RunProgress progress;
    RunContext& ctx = AppRunContext();
    ctx.worker = &worker;
    ctx.dialog = &progress;
    int asked = 0;
    if (o.stopAfter > 0)
        RunSingle::stopProbe = [&asked, &worker, &o] {
            if (++asked == o.stopAfter)
                worker.stop();
        };

    int rc = 0;
    {
        CVelmoraDoc doc;
        doc.SetWindows(new CHeadlessWindows(doc));
        std::string error;
        if (!doc.OnOpenDocument(o.file, AppSettings::DefaultFontSpec(), error))
            throw std::runtime_error(error);
        doc.fastExecution = o.execution != 1;
        for (const auto& d : o.datasets) {
            const std::string name = d.first[0] == '#' ? d.first.substr(1) : d.first;
            if (doc.ImportVectorDataset(d.second, name) < 0)
                throw std::runtime_error("cannot import " + d.second);
        }
        if (!doc.EnsureCompiled(false) || !doc.GetModel()) {
            Settle(worker);
            return 1;
        }
        GraphWindow* made = doc.NewGraphWindow(TagRect{}, true, nullptr);
        if (!made)
            throw std::runtime_error("no graph window");
        GraphWindow& window = *made;
        window.SetOverlay(true);
        RunPrinter printer(window);
        COutputView& page = *window.Page(0);
        {
            std::vector<YVarID> ys;
            for (const std::string& v : o.vars)
                ys.emplace_back(new SymID(FindSymbol(doc, v)));
            page.SetYVariables(ys);
        }
        {
            bool any = false;
            if (o.batch >= 0) {
                any = true;
                doc.SetSeries(o.batchParam.empty() ? nullptr : FindParam(doc, o.batchParam)->sym, o.batchSeries, true);
                doc.SetBatchMode(o.batch);
                if (!doc.StartBatchRuns())
                    rc = 1;
                Settle(worker);
            }
            for (const plot_spec& p : o.plots) {
                any = true;
                const ParamDefault* key = FindParam(doc, p.param);
                const std::vector<YVarID> saved = page.YVariables();
                window.SetParameter(key);
                std::vector<YVarID> ys;
                for (const auto& m : p.measures)
                    for (int k = 0; k < MEASURE_COUNT; ++k)
                        if (m.second & (1u << k))
                            ys.emplace_back(new SymID(FindSymbol(doc, m.first), k));
                page.SetYVariables(ys);
                doc.SetSeries(key->sym, p.series, false);
                if (!doc.StartParametricRuns(key))
                    rc = 1;
                Settle(worker);
                window.SetParameter(nullptr);
                page.SetYVariables(saved);
            }
            if (!any) {
                if (!doc.StartSingleRun())
                    rc = 1;
                Settle(worker);
            }
            if (o.cont) {
                if (!doc.CanContinue() || !doc.ContinueRun())
                    rc = 1;
                Settle(worker);
            }
        }
        doc.DeleteContents();
    }
    RunSingle::stopProbe = nullptr;
    ctx.worker = nullptr;
    ctx.dialog = nullptr;
    return rc;
}

}  // namespace vrun
