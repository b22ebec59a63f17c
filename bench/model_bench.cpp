// Run-time benchmarks: generated code, the interpreter and the same model written by hand in C++.
//
// Three models: the Lorenz system with RK4 (10^6 steps), a chain of 1000 coupled reservoirs
// written as an array (RK4), and a conveyor fed and drained through GRAPH lookups (Euler).
// After the runs the program prints each model's times as ratios to the hand-written one.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <queue>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/fpu.h"
#include "engine/matrix.h"
#include "engine/model.h"
#include "engine/xydataset.h"

namespace {

// The model texts here use no datasets, so a request for one is an error; engine_run catches it
// and reports the benchmark as failed.
class no_datasets : public ModelClient {
public:
    RCPtr<XYDataset> getXYDataset(const std::string& name) override { throw xerr(name + ": no dataset"); }
    RCPtr<XYZDataset> getXYZDataset(const std::string& name) override { throw xerr(name + ": no dataset"); }
};

no_datasets host;

// 10000 / 0.01 gives 10^6 steps, and DTOUT = 1 a row every 100 steps; the loops in hand_lorenz
// repeat these numbers and must change with them.
const char* const lorenz_text =
    "METHOD RK4\n"
    "STOPTIME = 10000\n"
    "DT = 0.01\n"
    "DTOUT = 1\n"
    "sigma = 10\n"
    "rho = 28\n"
    "beta = 8/3\n"
    "INIT x = 1\n"
    "INIT y = 1\n"
    "INIT z = 1\n"
    "d/dt(x) = sigma*(y - x)\n"
    "d/dt(y) = x*(rho - z) - y\n"
    "d/dt(z) = x*y - beta*z\n";

// 100 / 0.01 gives 10,000 steps, each with four derivative evaluations over 1000 elements. Indices
// start at 1 here and at 0 in the hand-written chain.
const char* const chain_text =
    "METHOD RK4\n"
    "STOPTIME = 100\n"
    "DT = 0.01\n"
    "DTOUT = 1\n"
    "n = 1000\n"
    "k = 0.5\n"
    "INIT r[1..n] = IF i = 1 THEN 100 ELSE 0\n"
    "d/dt(r[1]) = -k*r[1]\n"
    "d/dt(r[2..n]) = k*(r[i-1] - r[i])\n";

// 1000 / 0.01 gives 100,000 steps. With a transit time of 3 the belt holds about 300 entries at
// once, one for each step.
const char* const conveyor_text =
    "METHOD Euler\n"
    "STOPTIME = 1000\n"
    "DT = 0.01\n"
    "DTOUT = 1\n"
    "feed = GRAPH(TIME) (0,1) (250,5) (500,2) (750,4) (1000,1)\n"
    "belt = CONVEYOR(feed, 3)\n"
    "drain = GRAPH(belt) (0,0) (10,0.5) (100,2)\n"
    "INIT store = 0\n"
    "d/dt(store) = outflow(belt) - drain\n";

// One run of a model text; returns the sum of the last row so that nothing is optimised away.
double run_model(model& m)
{
    matrix<float> rows;
    model::run_info info{0, 0};
    // The exception reaches engine_run, which turns it into a skipped benchmark instead of timing
    // an incomplete run.
    if (!m.run(rows, info, false))
        throw std::runtime_error("run stopped");
    double sum = 0;
    for (int c = 0; c < rows.columns; ++c)
        sum += rows.row(rows.rows - 1)[c];
    return sum;
}

// Builds a model and marks the time and the named symbols as outputs, so that its rows hold the
// same columns as those of the hand-written version. Each name must be a symbol of the text.
std::unique_ptr<model> compiled(const char* text, const std::vector<std::string>& outputs)
{
    std::istringstream in(text);
    std::unique_ptr<model> m(new model(in, host, nullptr));
    m->clear_results();
    m->symbols[model::SS_TIME].kind |= SK_OUTPUT;
    for (const std::string& name : outputs)
        m->symbols[static_cast<size_t>(m->find(name))].kind |= SK_OUTPUT;
    return m;
}

// The model is built once, ahead of the timed loop, so compilation is not measured; every
// iteration runs the same model object again.
void engine_run(benchmark::State& state, const char* text, const std::vector<std::string>& outputs, bool fast)
{
    // The hand-written benchmarks make the same call, so that all of them compute under the same
    // floating-point settings.
    fpu::set_control_word();
    try {
        std::unique_ptr<model> m = compiled(text, outputs);
        m->fast_execution = fast;
        for (auto _ : state)
            benchmark::DoNotOptimize(run_model(*m));
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

// ---- by hand: the engine's RK4 step (three trial steps, then y += h x slope and new derivatives)

template <class F> struct rk4 {
    explicit rk4(int n) : n(n), k1(n), w0(n), w1(n), w2(n), t(n), slope(n) {}

    // Evaluates the derivatives at y + h * k into out. The trial point goes to t, so y stays
    // intact for the later trials of the step.
    void trial(F& f, const double* y, double h, const double* k, double* out)
    {
        for (int i = n - 1; i >= 0; --i)
            t[i] = y[i] + h * k[i];
        f.deriv(t.data(), out);
    }
    // On entry k1 must hold the derivatives at y; on return it does so again for the new y, which
    // leaves four evaluations per step. For dy/dt = -y with y = 1 and h = 0.1, k1 is -1 and the
    // trials give -0.95, -0.9525 and -0.90475; the slope is -0.951625 and y becomes 0.9048375.
    void step(F& f, double* y, double h)
    {
        trial(f, y, h / 2, k1.data(), w0.data());
        trial(f, y, h / 2, w0.data(), w1.data());
        trial(f, y, h, w1.data(), w2.data());
        // The classic RK4 weights 1, 2, 2, 1 over 6, with the division done as a multiplication by
        // 1/6.
        for (int i = 0; i < n; ++i)
            slope[i] = (2 * (w1[i] + w0[i]) + k1[i] + w2[i]) * 0.16666666666666666;
        for (int i = n - 1; i >= 0; --i)
            y[i] = y[i] + h * slope[i];
        f.deriv(y, k1.data());
    }

    int n;
    // k1 is filled from outside before the first step; the others are scratch space, overwritten
    // in each step.
    std::vector<double> k1, w0, w1, w2, t, slope;
};

// Rows of floats as model::run appends them.
struct row_store {
    explicit row_store(int columns) : columns(columns) {}
    // Adds one row of n + 1 floats, so n + 1 must equal columns or last_sum would start in the
    // middle of a row.
    void append(double time, const double* v, int n)
    {
        rows.push_back(static_cast<float>(time));
        for (int i = 0; i < n; ++i)
            rows.push_back(static_cast<float>(v[i]));
    }
    // Needs at least one row. With 4 columns and 8 stored floats it adds those at 4 to 7, the time
    // included.
    double last_sum() const
    {
        double s = 0;
        for (size_t i = rows.size() - columns; i < rows.size(); ++i)
            s += rows[i];
        return s;
    }
    size_t columns;
    std::vector<float> rows;
};

struct lorenz {
    double sigma = 10, rho = 28, beta = 8.0 / 3;
    // d must not overlap y: d[0] is written before y[0] is read for the other two. The stepper
    // passes separate vectors.
    void deriv(const double* y, double* d) const
    {
        d[0] = sigma * (y[1] - y[0]);
        d[1] = y[0] * (rho - y[2]) - y[1];
        d[2] = y[0] * y[1] - beta * y[2];
    }
};

void hand_lorenz(benchmark::State& state)
{
    fpu::set_control_word();
    // State, work vectors and rows are created anew in each iteration, so every run starts from
    // the initial values and its allocations are timed too.
    for (auto _ : state) {
        lorenz f;
        rk4<lorenz> m(3);
        double y[3] = {1, 1, 1};
        row_store rows(4);
        const double h = 0.01;
        double time = 0;
        // The first step reads k1, so the derivatives at the initial values have to be there
        // already.
        f.deriv(y, m.k1.data());
        rows.append(time, y, 3);
        // 10000 rows of 100 steps. Counting steps instead of comparing times keeps their number
        // exact although the rounding errors of time += h add up.
        for (int r = 0; r < 10000; ++r) {
            for (int s = 0; s < 100; ++s) {
                m.step(f, y, h);
                time += h;
            }
            rows.append(time, y, 3);
        }
        benchmark::DoNotOptimize(rows.last_sum());
    }
}

struct chain {
    explicit chain(int n) : n(n) {}
    // Reads the previous element of r, so d must be another array. At the start, with 100 in the
    // first reservoir, d[0] is -50, d[1] is 50 and the rest are 0.
    void deriv(const double* r, double* d) const
    {
        d[0] = -k * r[0];
        for (int i = 1; i < n; ++i)
            d[i] = k * (r[i - 1] - r[i]);
    }
    int n;
    double k = 0.5;
};

void hand_chain(benchmark::State& state)
{
    fpu::set_control_word();
    const int n = 1000;
    for (auto _ : state) {
        chain f(n);
        rk4<chain> m(n);
        std::vector<double> y(n, 0.0);
        y[0] = 100;
        // One column for the time and one for each reservoir.
        row_store rows(n + 1);
        const double h = 0.01;
        double time = 0;
        f.deriv(y.data(), m.k1.data());
        rows.append(time, y.data(), n);
        for (int r = 0; r < 100; ++r) {
            for (int s = 0; s < 100; ++s) {
                m.step(f, y.data(), h);
                time += h;
            }
            rows.append(time, y.data(), n);
        }
        benchmark::DoNotOptimize(rows.last_sum());
    }
}

// Piecewise-linear lookup, constant outside the points.
double lookup(const std::vector<std::pair<double, double>>& p, double x)
{
    // The points must be in ascending order of x. For the feed at 125, i stays 1, f is 125 / 250 =
    // 0.5 and the result is 1 + 0.5 * 4 = 3.
    if (x <= p.front().first)
        return p.front().second;
    if (x >= p.back().first)
        return p.back().second;
    // The loop needs no bounds check: x is below the last point here, so the search stops there at
    // the latest.
    size_t i = 1;
    while (p[i].first < x)
        ++i;
    const double f = (x - p[i - 1].first) / (p[i].first - p[i - 1].first);
    return p[i - 1].second + f * (p[i].second - p[i - 1].second);
}

void hand_conveyor(benchmark::State& state)
{
    fpu::set_control_word();
    const std::vector<std::pair<double, double>> feed_points = {{0, 1}, {250, 5}, {500, 2}, {750, 4}, {1000, 1}};
    const std::vector<std::pair<double, double>> drain_points = {{0, 0}, {10, 0.5}, {100, 2}};
    for (auto _ : state) {
        typedef std::pair<double, double> entry;  // due time, amount
        // std::greater puts the earliest due time on top; the default order would put the latest
        // there.
        std::priority_queue<entry, std::vector<entry>, std::greater<entry>> due;
        const double dt = 0.01;
        double belt = 0, store = 0, time = 0, rate = 0, processed = -INFINITY, out = 0;
        // Collects what is due at t, once per new time; a second call with the same t leaves out
        // as it is. The half step absorbs rounding: an entry due at 3 leaves at the step whose
        // accumulated time is 3 give or take a tiny error, not one step later.
        auto release = [&](double t) {
            if (!(t > processed))
                return;
            out = 0;
            processed = t;
            while (!due.empty() && due.top().first <= t + dt / 2) {
                out += due.top().second;
                due.pop();
            }
        };
        row_store rows(3);
        double v[2] = {belt, store};
        // Initialisation: the conveyor's first step, then the reservoirs' rates.
        double feed = lookup(feed_points, time);
        release(time);
        rate = feed - out;
        // The amount is a rate, not yet multiplied by dt; belt and store apply dt when they
        // integrate.
        due.push({time + 3, feed});
        rows.append(time, v, 2);
        for (int r = 0; r < 1000; ++r) {
            for (int s = 0; s < 100; ++s) {
                // This time was already processed when the previous step ended, so the call
                // changes nothing and out keeps its value.
                release(time);
                // Taken before belt changes, since an Euler step computes every rate from the old
                // state.
                const double dstore = out - lookup(drain_points, belt);
                belt += dt * rate;
                store += dt * dstore;
                time += dt;
                // From here on the values belong to the new time: the inflow and what falls due
                // now make the belt's rate for the next step.
                feed = lookup(feed_points, time);
                release(time);
                rate = feed - out;
                due.push({time + 3, feed});
            }
            v[0] = belt;
            v[1] = store;
            rows.append(time, v, 2);
        }
        benchmark::DoNotOptimize(rows.last_sum());
    }
}

// Real time per iteration of every benchmark, by name: the median when repetitions give one.
class ratio_reporter : public benchmark::ConsoleReporter {
public:
    // Prints as usual, then notes the times for the table in main. A median replaces single runs
    // and is not overwritten by them; without one, the last repetition counts.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            // A failed run leaves no entry, which main shows as nan.
            if (r.error_occurred)
                continue;
            const std::string name = r.run_name.str();
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
                times[name] = r.GetAdjustedRealTime();
                medians[name] = true;
            } else if (r.run_type == Run::RT_Iteration && !medians[name]) {
                times[name] = r.GetAdjustedRealTime();
            }
        }
    }
    std::map<std::string, double> times;
    std::map<std::string, bool> medians;
};

}

// The names given here and below have the form model/kind, by which main finds the times. All use
// the same unit, as the ratios need.
BENCHMARK_CAPTURE(engine_run, lorenz_fast, lorenz_text, std::vector<std::string>{"x", "y", "z"}, true)
    ->Unit(benchmark::kMillisecond)->Name("lorenz/fast");
BENCHMARK_CAPTURE(engine_run, lorenz_interpreted, lorenz_text, std::vector<std::string>{"x", "y", "z"}, false)
    ->Unit(benchmark::kMillisecond)->Name("lorenz/interpreted");
BENCHMARK(hand_lorenz)->Unit(benchmark::kMillisecond)->Name("lorenz/hand");
BENCHMARK_CAPTURE(engine_run, chain_fast, chain_text, std::vector<std::string>{"r"}, true)
    ->Unit(benchmark::kMillisecond)->Name("chain/fast");
BENCHMARK_CAPTURE(engine_run, chain_interpreted, chain_text, std::vector<std::string>{"r"}, false)
    ->Unit(benchmark::kMillisecond)->Name("chain/interpreted");
BENCHMARK(hand_chain)->Unit(benchmark::kMillisecond)->Name("chain/hand");
BENCHMARK_CAPTURE(engine_run, conveyor_fast, conveyor_text, std::vector<std::string>{"belt", "store"}, true)
    ->Unit(benchmark::kMillisecond)->Name("conveyor/fast");
BENCHMARK_CAPTURE(engine_run, conveyor_interpreted, conveyor_text, std::vector<std::string>{"belt", "store"}, false)
    ->Unit(benchmark::kMillisecond)->Name("conveyor/interpreted");
BENCHMARK(hand_conveyor)->Unit(benchmark::kMillisecond)->Name("conveyor/hand");

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows, so anything left is a mistyped or unsupported
    // argument.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-10s %12s %12s %12s\n", "model", "fast/hand", "interp/hand", "interp/fast");
    for (const char* name : {"lorenz", "chain", "conveyor"}) {
        const std::string base = name;
        // A benchmark that failed or was filtered out gives NaN, which carries through the
        // divisions. With 20 ms for fast and 10 ms for hand the first ratio is 2.00, meaning twice
        // as slow.
        auto t = [&](const char* kind) {
            auto it = reporter.times.find(base + "/" + kind);
            return it == reporter.times.end() ? NAN : it->second;
        };
        std::printf("%-10s %12.2f %12.2f %12.2f\n", name, t("fast") / t("hand"), t("interpreted") / t("hand"),
                    t("interpreted") / t("fast"));
    }
    benchmark::Shutdown();
    return 0;
}
