// Benchmarks of the nullcline calculation: a plane whose nullclines the first grid (501 nodes a
// side) finds, and a plane without any, which goes through all ten grids (501 to 5001 nodes a
// side, 9.6e7 nodes), against model::calc_flows alone over the same nodes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/run/nullclines.h"
#include "engine/fpu.h"
#include "engine/model.h"

namespace {

// Times the nullcline calculation and the bare flow evaluation on small two-variable models, then
// prints how much the first costs relative to the second. Each benchmark compiles its model from
// text once, outside the timed loop, with a client that refuses every dataset request. While the
// benchmarks run, the reporter collects their times under the registered names. After the run,
// main looks up two of those names and divides.
class NoDatasets : public ModelClient {
public:
    RCPtr<XYDataset> getXYDataset(const std::string& name) override { throw xerr(name + ": no dataset"); }
    RCPtr<XYZDataset> getXYZDataset(const std::string& name) override { throw xerr(name + ": no dataset"); }
};

NoDatasets client;

std::unique_ptr<model> Compile(const char* text)
{
    std::istringstream in(text);
    return std::unique_ptr<model>(new model(in, client, nullptr));
}

// x' is zero along y = 0 and y' along x = 0, so both nullclines cross the plane from -1 to 1.
const char* const Centre = "x' = y\ny' = -x\nINIT x = 0\nINIT y = 0\n";
// Both derivatives are 1 everywhere, so neither changes sign. The zero terms still make each
// equation read the other variable.
const char* const Drift = "x' = 1 + 0*y\ny' = 1 + 0*x\nINIT x = 0\nINIT y = 0\n";

// The nodes of the ten grids.
double AllNodes()
{
    double n = 0;
    // Both ends count: 501, 1001, up to 5001 gives ten sides, and their squares add up to
    // 96305010.
    for (int side = 501; side <= 5001; side += 500)
        n += static_cast<double>(side) * side;
    return n;
}

void Grid501(benchmark::State& state)
{
    auto m = Compile(Centre);
    for (auto _ : state) {
        NullclineCalc calc(m.get(), "x", "y", -1, 1, -1, 1);
        if (!calc.ComputeNullclines() || calc.grids.size() != 1)
            throw std::runtime_error("the first grid should find the nullclines");
        benchmark::DoNotOptimize(calc.xSegments.data());
    }
    // The rate flag scales the node count by the iterations and divides by time; the invert flag
    // turns that into time per node. An iteration of 1 ms over 251001 nodes gives about 4 ns.
    state.counters["ns/node"] = benchmark::Counter(501.0 * 501, benchmark::Counter::kIsIterationInvariantRate |
                                                                    benchmark::Counter::kInvert);
}

void PlaneWithoutNullclines(benchmark::State& state)
{
    auto m = Compile(Drift);
    for (auto _ : state) {
        NullclineCalc calc(m.get(), "x", "y", -1, 1, -1, 1);
        if (calc.ComputeNullclines() || calc.grids.size() != 10)
            throw std::runtime_error("a plane without nullclines takes all ten grids");
    }
    state.counters["ns/node"] =
        benchmark::Counter(AllNodes(), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The same rows of nodes through calc_flows, nothing else.
void CalcFlowsAlone(benchmark::State& state)
{
    auto m = Compile(Drift);
    symbol* s[2] = {&m->symbols[static_cast<size_t>(m->find("x"))], &m->symbols[static_cast<size_t>(m->find("y"))]};
    for (auto _ : state) {
        for (int side = 501; side <= 5001; side += 500) {
            std::vector<double> vx(static_cast<size_t>(side)), vy(static_cast<size_t>(side));
            // A side of n nodes has n - 1 intervals: 501 nodes over a width of 2 are 0.004 apart,
            // and i = 500 lands on 1.
            const double d = 2.0 / (side - 1);
            for (int j = 0; j < side; ++j) {
                for (int i = 0; i < side; ++i) {
                    // Both arrays are refilled for every row, because calc_flows gets writable
                    // pointers to them. The filling is part of the measured time.
                    vx[static_cast<size_t>(i)] = -1 + i * d;
                    vy[static_cast<size_t>(i)] = -1 + j * d;
                }
                double* v[2] = {vx.data(), vy.data()};
                m->calc_flows(2, s, side, v);
            }
            benchmark::DoNotOptimize(vx.data());
        }
    }
    state.counters["ns/node"] =
        benchmark::Counter(AllNodes(), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Real time per iteration of every benchmark, by name.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Aggregates such as the mean of repetitions are skipped; a repeated benchmark keeps its last
    // time.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration)
                times[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    std::map<std::string, double> times;
};

}  // namespace

BENCHMARK(Grid501)->Unit(benchmark::kMillisecond)->Name("nullclines/grid501");
BENCHMARK(PlaneWithoutNullclines)->Unit(benchmark::kMillisecond)->Name("nullclines/none");
BENCHMARK(CalcFlowsAlone)->Unit(benchmark::kMillisecond)->Name("nullclines/calc_flows");

int main(int argc, char** argv)
{
    fpu::set_control_word();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The keys must match the registered names, and both benchmarks must use the same time unit
    // for the ratio to hold: 300 ms against 200 ms prints 1.50.
    const double none = reporter.times["nullclines/none"], alone = reporter.times["nullclines/calc_flows"];
    std::printf("\nplane without nullclines / calc_flows alone over the same nodes: %.2f\n", none / alone);
    benchmark::Shutdown();
    return 0;
}
