// Benchmarks of graph drawing: a curve of a million points through the plot and curve drawer.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "app/graph/plot.h"
#include "engine/fpu.h"
#include "platform/draw/draw_qt.h"

namespace {

// Times the drawing of one curve of a million points, once on a device that draws nothing and once
// into an image. MakePlot builds the same plot for both, and the argument 0 or 1 chooses whether
// an axis gets a fixed, narrower scale. Layout is done before the timed loops, so they measure
// drawing alone. main prepares Qt and the floating point state before the benchmarks run.
constexpr int Points = 1000000;

// Computes its values on demand: no memory for the points, but the sines are part of the measured
// time.
class SineDataset : public XYDataset {
public:
    explicit SineDataset(int n) : n(n) {}
    int32_t count() const override { return n; }
    double x(int32_t i) const override { return i * 1e-3; }
    // A slow wave with a ripple of about 17 points per period; the values stay within 1.1 of zero.
    double y(int32_t i) const override { return std::sin(i * 1e-3) + 0.1 * std::sin(i * 0.37); }

private:
    int n;
};

// Draws nothing: the cost of the plot and the curve drawer alone.
class NullDrawContext : public DrawContext {
public:
    int DpiX() const override { return 96; }
    int DpiY() const override { return 96; }
    void LineTo(int, int) override {}
    void PolylineTo(const DrawPoint* p, int n) override { points += n; }
    void Polyline(const DrawPoint*, int) override {}
    void Ellipse(const DrawRect&) override {}
    void Rectangle(const DrawRect&) override {}
    void FillRect(const DrawRect&, Colour) override {}
    void TextOut(int, int, const std::string&, const DrawRect*) override {}
    // Fixed text sizes keep the layout independent of installed fonts.
    TextMetrics GetTextMetrics() override { return TextMetrics{13, 10, 3, 2, 0, 5, 12}; }
    DrawSize GetTextExtent(const std::string& s) override { return DrawSize{5 * int(s.size()), 13}; }
    long long points = 0;
};

void MakePlot(Plot& plot, bool clipped)
{
    Plot::Curve c;
    c.data = RCPtr<XYDataset>(new SineDataset(Points));
    c.ranges.AddDataset(*c.data);
    c.colour = Plot::Colours[1];
    plot.AddCurve(std::move(c));
    if (clipped)
        plot.Axis(1).SetScale(AxisScale{4, -0.5, 0.5});
}

void BM_CurveNullDevice(benchmark::State& state)
{
    Plot plot;
    MakePlot(plot, state.range(0) != 0);
    NullDrawContext dc;
    plot.Layout(&dc, DrawRect{0, 0, 640, 480});
    for (auto _ : state)
        plot.DrawCurves(&dc, 0);
    state.SetItemsProcessed(state.iterations() * Points);
    // The count grows over all iterations, so the division gives the points handed to PolylineTo
    // per drawing.
    state.counters["polyline_points"] = double(dc.points) / state.iterations();
}
BENCHMARK(BM_CurveNullDevice)->Arg(0)->Arg(1)->ArgName("clipped")->Unit(benchmark::kMillisecond);

void BM_CurveImage(benchmark::State& state)
{
    Plot plot;
    MakePlot(plot, state.range(0) != 0);
    ImageDrawContext dc(640, 480);
    plot.Layout(&dc, DrawRect{0, 0, 640, 480});
    for (auto _ : state)
        plot.Draw(&dc);
    state.SetItemsProcessed(state.iterations() * Points);
}
BENCHMARK(BM_CurveImage)->Arg(0)->Arg(1)->ArgName("clipped")->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    // Qt reads this when the application object is built, so it must be set before; a value chosen
    // by the user is kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    fpu::set_control_word();
    QGuiApplication app(argc, argv);
    // Repeated so that the benchmarks run with this setting whatever Qt's start-up did to it.
    fpu::set_control_word();
    // Comes after the application object, which has removed Qt's own options from argv.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
