// vrun's document analyses, each on doc run's document without a display (doc_session.h):
//
//   vrun doc sensitivity --params P,... [OPTIONS] FILE
//   vrun doc checkdt [OPTIONS] FILE
//   vrun doc bvp --cond VAR=VALUE@X... --param NAME[=MIN,MAX]... [--tol T] [--trace] [OPTIONS] FILE
//   vrun doc fit --param NAME[=MIN,MAX,G1,G2]... --fit VAR=#SET[,WEIGHT]... [--multiple] [--tol T]
//                [--trace] [OPTIONS] FILE
//   vrun doc optimize --param NAME[=MIN,MAX,G1,G2]... --minimize EXPR [--tol T] [--trace] [OPTIONS] FILE
//   vrun doc nullclines --x X --y Y [--range X0,X1,Y0,Y1] [OPTIONS] FILE
//
// OPTIONS are doc run's --retry, --stop-after, --interpreted|--fast, --vars, --dataset, --plugin
// and --locale. The committed runs print as in doc run, the solvers' final run included; the
// document's messages print "message: TEXT". Check DT prints its report's caption and, per
// symbol, its name and the six texts, tab-separated. The solvers then print "status TEXT" (the
// last status shown), "best V" (the best value shown), "param NAME V" per parameter and
// "evaluations N" (%.17g); with --trace (%.9g), Newton prints "start V..." per start and the simplex
// "point V..." per point evaluated. For the solvers --stop-after N presses Stop at the N-th run
// counted. fit defines the settings as the Java side does (a --param without values takes the
// Curve Fit dialog's defaults), then fits. nullclines runs the model for the plane of X and Y
// unless --range gives it, then prints "grid N" per grid tried, "found 0|1", and a line "x X Y"
// per point of X's nullcline and "y X Y" per point of Y's (%.9g). Exit 1 when nothing started.
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/data/optparm.h"
#include "app/doc/velmoradoc.h"
#include "app/run/analysisruns.h"
#include "app/run/nullclines.h"
#include "app/run/solvers.h"
#include "doc_session.h"
#include "engine/model.h"
#include "platform/core/strings.h"
#include "vrun.h"

namespace vrun {

namespace {

// The dialogs' answers, and the report printed.
class analysis_host : public CDocHost {
public:
    bool BoundaryValueDialog(CVelmoraDoc& d) override { return bvp && bvp(d); }
    bool OptimizeDialog(CVelmoraDoc& d) override { return optimize && optimize(d); }
    bool SensitivityDialog(CVelmoraDoc& d) override { return sensitivity && sensitivity(d); }
    bool CheckDTReport(CVelmoraDoc&, const CheckDTReportTexts& report) override
    {
        std::printf("%s\n", report.caption.c_str());
        for (const CheckDTReportTexts::Item& item : report.items) {
            std::printf("%s", item.name.c_str());
            for (const std::string& t : item.texts)
                std::printf("\t%s", t.c_str());
            std::printf("\n");
        }
        std::fflush(stdout);
        return true;
    }
    std::function<bool(CVelmoraDoc&)> bvp, optimize, sensitivity;
};

struct analysis_options {
    std::vector<std::string> params;   // NAME or NAME=VALUES
    std::vector<std::string> conds;
    std::vector<std::string> fits;
    bool multiple = false;
    std::string minimize;
    bool hasMinimize = false;
    double tolerance = 0.001;
    bool trace = false;
    std::string x, y;
    bool hasRange = false;
    double range[4] = {0, 0, 0, 0};
    doc_options doc;
};

// The subcommand's own options are those named in allowed.
analysis_options parse_args(const char* command, const std::vector<std::string>& allowed,
                            const std::vector<std::string>& args)
{
    analysis_options o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size())
                throw usage_error{a + " needs a value"};
            return args[++i];
        };
        bool own = false;
        for (const std::string& name : allowed)
            own = own || a == name;
        if (!own) {
            if (!parse_doc_option(args, i, o.doc, command))
                throw usage_error{"unknown option " + a};
            continue;
        }
        if (a == "--params") {
            for (const std::string& n : split(value(), ','))
                if (!n.empty())
                    o.params.push_back(n);
        } else if (a == "--param") {
            o.params.push_back(value());
        } else if (a == "--cond") {
            o.conds.push_back(value());
        } else if (a == "--fit") {
            o.fits.push_back(value());
        } else if (a == "--multiple") {
            o.multiple = true;
        } else if (a == "--minimize") {
            o.minimize = value();
            o.hasMinimize = true;
        } else if (a == "--tol") {
            o.tolerance = parse_double(value());
        } else if (a == "--trace") {
            o.trace = true;
        } else if (a == "--x") {
            o.x = value();
        } else if (a == "--y") {
            o.y = value();
        } else if (a == "--range") {
            const std::vector<std::string> p = split(value(), ',');
            if (p.size() != 4)
                throw usage_error{"--range takes X0,X1,Y0,Y1"};
            for (int k = 0; k < 4; ++k)
                o.range[k] = parse_double(p[static_cast<size_t>(k)]);
            o.hasRange = true;
        }
    }
    if (o.doc.file.empty())
        throw usage_error{std::string("doc ") + command + " takes one FILE"};
    return o;
}

// NAME and its numbers after "=", as many as count (none when there is no "=").
std::vector<double> split_values(const std::string& spec, std::string& name, size_t count, const char* form)
{
    const size_t eq = spec.find('=');
    name = spec.substr(0, eq);
    if (name.empty())
        throw usage_error{std::string("--param takes ") + form};
    std::vector<double> values;
    if (eq == std::string::npos)
        return values;
    for (const std::string& v : split(spec.substr(eq + 1), ','))
        values.push_back(parse_double(v));
    if (values.size() != count)
        throw usage_error{std::string("--param takes ") + form};
    return values;
}

symbol* parameter(doc_session& s, const std::string& name) { return s.find_param(name)->sym; }

// A parameter of the simplex: given values (minimum, maximum, guesses) or the Add defaults.
OptParm fit_parameter(doc_session& s, const std::string& spec)
{
    std::string name;
    const std::vector<double> v = split_values(spec, name, 4, "NAME[=MIN,MAX,G1,G2]");
    symbol* sym = parameter(s, name);
    if (v.empty())
        return DefaultFitParameter(sym, sym->param());
    OptParm p(sym);
    try {
        p.set(v[0], v[1], v[2], v[3]);
    } catch (const OptParm::Exception& e) {
        throw std::runtime_error(name + ": " + e.text());
    }
    return p;
}

symbol* fit_variable(doc_session& s, const std::string& name)
{
    symbol* v = s.doc.FindFitVariable(name);
    if (!v)
        throw std::runtime_error(name + " is not a listed scalar variable");
    return v;
}

void print_values(const char* what, const std::vector<double>& v)
{
    std::printf("%s", what);
    for (double x : v)
        std::printf(" %.9g", x);
    std::printf("\n");
    std::fflush(stdout);
}

// After a solver: its status, best value, parameters and evaluations.
void print_solver(doc_session& s, const std::vector<OptParm>& params)
{
    s.progress.keep();
    if (s.progress.statusId)
        std::printf("status %s\n", LoadAppString(s.progress.statusId));
    if (s.progress.valueSet)
        std::printf("best %.17g\n", s.progress.best);
    for (const OptParm& p : params)
        std::printf("param %s %.17g\n", p.sym->name.c_str(), p.sym->param());
    std::printf("evaluations %d\n", s.progress.evaluations);
}

int sensitivity(const std::vector<std::string>& args)
{
    const analysis_options o = parse_args("sensitivity", {"--params"}, args);
    if (o.params.empty())
        throw usage_error{"doc sensitivity takes --params P,..."};
    analysis_host host;
    doc_session s(o.doc, &host, false);
    if (!s.compiled)
        return 1;
    std::vector<symbol*> list;
    for (const std::string& n : o.params)
        list.push_back(parameter(s, n));
    host.sensitivity = [list](CVelmoraDoc& d) {
        d.SetSensitivity(list);
        return true;
    };
    const bool started = s.doc.OnSensitivity();
    s.settle();
    return started ? 0 : 1;
}

int checkdt(const std::vector<std::string>& args)
{
    const analysis_options o = parse_args("checkdt", {}, args);
    analysis_host host;
    doc_session s(o.doc, &host, false);
    if (!s.compiled)
        return 1;
    const bool started = s.doc.OnCheckDT();
    s.settle();
    return started ? 0 : 1;
}

int bvp(const std::vector<std::string>& args)
{
    const analysis_options o = parse_args("bvp", {"--cond", "--param", "--tol", "--trace"}, args);
    if (o.conds.empty() || o.params.empty())
        throw usage_error{"doc bvp takes --cond VAR=VALUE@X and --param NAME[=MIN,MAX]"};
    analysis_host host;
    doc_session s(o.doc, &host, true);
    if (!s.compiled)
        return 1;
    BVPInfo info;
    for (const std::string& c : o.conds) {
        const size_t eq = c.find('='), at = c.find('@');
        if (eq == std::string::npos || at == std::string::npos || at < eq)
            throw usage_error{"--cond takes VAR=VALUE@X"};
        info.conditions.push_back(BVPInfo::Cond{fit_variable(s, c.substr(0, eq)), parse_double(c.substr(eq + 1, at - eq - 1)),
                                                parse_double(c.substr(at + 1))});
    }
    for (const std::string& spec : o.params) {
        std::string name;
        const std::vector<double> v = split_values(spec, name, 2, "NAME[=MIN,MAX]");
        symbol* sym = parameter(s, name);
        OptParm p = DefaultUnknown(sym, sym->param());
        try {
            if (!v.empty())
                p.setRange(v[0], v[1]);
        } catch (const OptParm::Exception& e) {
            throw std::runtime_error(name + ": " + e.text());
        }
        info.unknowns.push_back(p);
    }
    info.tolerance = o.tolerance;
    host.bvp = [info](CVelmoraDoc& d) {
        d.SetBVP(info);
        return true;
    };
    if (o.trace)
        RunNewton::startProbe = [](const std::vector<double>& x) { print_values("start", x); };
    const bool started = s.doc.OnBoundaryValue();
    s.settle();
    if (started)
        print_solver(s, info.unknowns);
    return started ? 0 : 1;
}

int fit(const std::vector<std::string>& args)
{
    const analysis_options o = parse_args("fit", {"--param", "--fit", "--multiple", "--tol", "--trace"}, args);
    if (o.params.empty() || o.fits.empty())
        throw usage_error{"doc fit takes --param NAME[=MIN,MAX,G1,G2] and --fit VAR=#SET[,WEIGHT]"};
    if (!o.multiple && o.fits.size() > 1)
        throw usage_error{"doc fit takes one --fit without --multiple"};
    analysis_host host;
    doc_session s(o.doc, &host, true);
    if (!s.compiled)
        return 1;
    CVelmoraDoc& d = s.doc;
    d.DefineCurveFitInfo(o.tolerance);
    for (const std::string& f : o.fits) {
        const size_t eq = f.find('=');
        if (eq == std::string::npos || eq == 0)
            throw usage_error{"--fit takes VAR=#SET[,WEIGHT]"};
        const std::vector<std::string> p = split(f.substr(eq + 1), ',');
        if (p.size() > 2 || p[0].empty())
            throw usage_error{"--fit takes VAR=#SET[,WEIGHT]"};
        const float weight = p.size() == 2 ? static_cast<float>(parse_double(p[1])) : 1.0f;
        if (o.multiple)
            d.AddMultipleFit(f.substr(0, eq), p[0], weight);
        else
            d.AddSingleFit(f.substr(0, eq), p[0]);
    }
    for (const std::string& spec : o.params) {
        std::string name;
        const std::vector<double> v = split_values(spec, name, 4, "NAME[=MIN,MAX,G1,G2]");
        if (v.empty()) {
            CurveFitInfo info = *d.GetCurveFit();
            info.params.push_back(fit_parameter(s, name));
            d.SetCurveFit(info);
            continue;
        }
        try {
            d.AddFitParameter(name, static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]),
                              static_cast<float>(v[3]));
        } catch (const OptParm::Exception& e) {
            throw std::runtime_error(name + ": " + e.text());
        }
    }
    const std::vector<OptParm> params = d.GetCurveFit()->params;
    if (o.trace)
        RunSimplex::pointProbe = [](const std::vector<double>& p) { print_values("point", p); };
    const bool started = d.DoCurveFit();
    s.settle();
    if (started)
        print_solver(s, params);
    return started ? 0 : 1;
}

int optimize(const std::vector<std::string>& args)
{
    const analysis_options o = parse_args("optimize", {"--param", "--minimize", "--tol", "--trace"}, args);
    if (o.params.empty() || !o.hasMinimize)
        throw usage_error{"doc optimize takes --param NAME[=MIN,MAX,G1,G2] and --minimize EXPR"};
    analysis_host host;
    doc_session s(o.doc, &host, true);
    if (!s.compiled)
        return 1;
    OptimizeInfo info;
    for (const std::string& spec : o.params)
        info.params.push_back(fit_parameter(s, spec));
    info.expression = o.minimize;
    info.tolerance = o.tolerance;
    host.optimize = [info](CVelmoraDoc& d) {
        d.SetOptimize(info);
        return true;
    };
    if (o.trace)
        RunSimplex::pointProbe = [](const std::vector<double>& p) { print_values("point", p); };
    const bool started = s.doc.OnOptimize();
    s.settle();
    if (started)
        print_solver(s, info.params);
    return started ? 0 : 1;
}

int nullclines(const std::vector<std::string>& args)
{
    analysis_options o = parse_args("nullclines", {"--x", "--y", "--range"}, args);
    if (o.x.empty() || o.y.empty())
        throw usage_error{"doc nullclines takes --x X and --y Y"};
    analysis_host host;
    doc_session s(o.doc, &host, false);
    if (!s.compiled)
        return 1;
    if (!o.hasRange) {
        // The plane the run covers.
        if (!s.doc.StartSingleRun())
            return 1;
        s.settle();
        Run* run = s.window->LastRun();
        Run::Result* xr = run ? run->findResult(SymID(s.find_symbol(o.x))) : nullptr;
        Run::Result* yr = run ? run->findResult(SymID(s.find_symbol(o.y))) : nullptr;
        if (!xr || !yr)
            throw std::runtime_error("the run has no results for " + o.x + " and " + o.y);
        const ValueRange& rx = xr->range();
        const ValueRange& ry = yr->range();
        o.range[0] = rx.min;
        o.range[1] = rx.max;
        o.range[2] = ry.min;
        o.range[3] = ry.max;
    }
    NullclineModel* source = s.doc.NullclineSource();
    model* m = source ? source->Get() : nullptr;
    NullclineCalc calc(m, o.x, o.y, o.range[0], o.range[1], o.range[2], o.range[3]);
    calc.ComputeNullclines();
    for (int n : calc.grids)
        std::printf("grid %d\n", n);
    std::printf("found %d\n", calc.found ? 1 : 0);
    RCPtr<DSNC> nx = calc.xNullcline(), ny = calc.yNullcline();
    for (int32_t i = 0; i < nx->count(); ++i)
        std::printf("x %.9g %.9g\n", nx->x(i), nx->y(i));
    for (int32_t i = 0; i < ny->count(); ++i)
        std::printf("y %.9g %.9g\n", ny->x(i), ny->y(i));
    return 0;
}

}  // namespace

int doc_sensitivity(const std::vector<std::string>& args) { return sensitivity(args); }
int doc_checkdt(const std::vector<std::string>& args) { return checkdt(args); }
int doc_bvp(const std::vector<std::string>& args) { return bvp(args); }
int doc_fit(const std::vector<std::string>& args) { return fit(args); }
int doc_optimize(const std::vector<std::string>& args) { return optimize(args); }
int doc_nullclines(const std::vector<std::string>& args) { return nullclines(args); }

}  // namespace vrun
