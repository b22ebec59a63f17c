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
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/doc/velmoradoc.h"
#include "app/graph/graphwindow.h"
#include "app/graph/outputview.h"
#include "app/run/series.h"
#include "doc_session.h"
#include "engine/model.h"
#include "vrun.h"

namespace vrun {

namespace {

// One --plot with the options that follow it. ParseRunArgs appends an element per --plot and fills
// the last one; doc_run turns each element into one parametric sweep.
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
    doc_options doc;
};

SeriesSpec ParseSeries(const std::string& s)
{
    const std::vector<std::string> p = split(s, ',');
    if (p.size() != 4 || (p[0] != "a" && p[0] != "g"))
        throw usage_error{"--series takes KIND,N,FIRST,LAST with KIND a or g"};
    SeriesSpec spec;
    spec.kind = p[0] == "g" ? SERIES_GEOMETRIC : SERIES_ARITHMETIC;
    spec.runs = parse_int(p[1], "--series");
    spec.initial = parse_double(p[2]);
    spec.final = parse_double(p[3]);
    if (spec.runs < 2 || spec.runs > 1000)
        throw usage_error{"--series takes 2 to 1000 runs"};
    return spec;
}

// Builds a bit mask in which bit k stands for MeasureWord(k). Words at indexes 2 and 3 give 4 | 8
// = 12. A word named twice sets the same bit again and changes nothing. doc_run walks the mask in
// the same index order.
unsigned ParseKinds(const std::string& s)
{
    unsigned bits = 0;
    for (const std::string& w : split(s, '+')) {
        int k = 0;
        while (k < MEASURE_COUNT && w != MeasureWord(k))
            ++k;
        // The search ran off the end of the word list, so no bit exists for this word.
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
            o.batch = parse_int(value(), "--batch");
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
        } else if (!parse_doc_option(args, i, o.doc, "run")) {
            throw usage_error{"unknown option " + a};
        }
    }
    if (o.doc.file.empty())
        throw usage_error{"doc run takes one FILE"};
    if (o.batch >= 0 && !o.hasBatchSeries)
        throw usage_error{"--batch needs --series"};
    for (const plot_spec& p : o.plots)
        if (!p.hasSeries || p.measures.empty())
            throw usage_error{"--plot needs --series and --measure"};
    return o;
}

}  // namespace

int doc_run(const std::vector<std::string>& args)
{
    const run_options o = ParseRunArgs(args);
    CDocHost host;
    doc_session session(o.doc, &host, false);
    if (!session.compiled)
        return 1;
    CVelmoraDoc& doc = session.doc;
    GraphWindow& window = *session.window;
    int rc = 0;
    COutputView& page = *window.Page(0);
    bool any = false;
    if (o.batch >= 0) {
        any = true;
        doc.SetSeries(o.batchParam.empty() ? nullptr : session.find_param(o.batchParam)->sym, o.batchSeries, true);
        doc.SetBatchMode(o.batch);
        if (!doc.StartBatchRuns())
            rc = 1;
        session.settle();
    }
    for (const plot_spec& p : o.plots) {
        any = true;
        const ParamDefault* key = session.find_param(p.param);
        const std::vector<YVarID> saved = page.YVariables();
        window.SetParameter(key);
        std::vector<YVarID> ys;
        for (const auto& m : p.measures)
            for (int k = 0; k < MEASURE_COUNT; ++k)
                if (m.second & (1u << k))
                    ys.emplace_back(new SymID(session.find_symbol(m.first), k));
        page.SetYVariables(ys);
        doc.SetSeries(key->sym, p.series, false);
        if (!doc.StartParametricRuns(key))
            rc = 1;
        session.settle();
        window.SetParameter(nullptr);
        page.SetYVariables(saved);
    }
    if (!any) {
        if (!doc.StartSingleRun())
            rc = 1;
        session.settle();
    }
    if (o.cont) {
        if (!doc.CanContinue() || !doc.ContinueRun())
            rc = 1;
        session.settle();
    }
    return rc;
}

}  // namespace vrun
