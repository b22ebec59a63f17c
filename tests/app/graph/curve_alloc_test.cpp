// Drawing curves allocates nothing: operator new counts while a flag is up.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "app/graph/curvedrawer.h"
#include "app/graph/plot.h"
#include "graph_support.h"

namespace {

// The global allocation operators are replaced by ones that go through Allocate, which counts
// requests while the counting flag is up. The test builds three curves and lets layout and scales
// settle with the flag down, then raises it around DrawCurves alone. The drawing context records
// nothing but two counters, which show that lines and symbols really were drawn.
std::atomic<bool> counting{false};
std::atomic<int> allocations{0};

// A request for 0 bytes asks malloc for 1, because malloc(0) may return null and that would be
// taken for a failure.
void* Allocate(std::size_t n)
{
    if (counting.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}

// Draws nothing and allocates nothing.
class NullDrawContext : public DrawContext {
public:
    int DpiX() const override { return 96; }
    int DpiY() const override { return 96; }
    void LineTo(int x, int y) override { state.position = DrawPoint{x, y}; }
    // Counts calls that carry at least one point, not the points themselves.
    void PolylineTo(const DrawPoint* p, int n) override { polylines += n > 0; }
    void Polyline(const DrawPoint*, int) override {}
    void Ellipse(const DrawRect&) override { ++ellipses; }
    void Rectangle(const DrawRect&) override {}
    void FillRect(const DrawRect&, Colour) override {}
    void TextOut(int, int, const std::string&, const DrawRect*) override {}
    TextMetrics GetTextMetrics() override { return TextMetrics{13, 10, 3, 2, 0, 5, 12}; }
    DrawSize GetTextExtent(const std::string& s) override { return DrawSize{5 * int(s.size()), 13}; }
    int polylines = 0;
    int ellipses = 0;
};

}

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
// Memory comes from std::malloc in Allocate, so each form of delete has to hand it to std::free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

TEST(CurveAllocationTest, DrawingCurvesAllocatesNothing)
{
    std::vector<double> xs, ys;
    for (int i = 0; i < 20000; ++i) {
        xs.push_back(i * 0.001);
        // A NaN at every 97th sample breaks the line, so drawing has to lift the pen and start
        // again many times.
        ys.push_back(i % 97 == 0 ? std::nan("") : std::sin(i * 0.01) * 2);
    }
    Plot plot;
    plot.style = PS_Colours | PS_Lines | PS_Points | PS_Dashes;
    for (int k = 0; k < 3; ++k) {
        Plot::Curve c;
        c.data = RCPtr<XYDataset>(new VectorDataset(xs, ys));
        c.ranges.AddDataset(*c.data);
        c.colour = Plot::Colours[k];
        c.dash = k;
        c.rightAxis = k == 2;
        plot.AddCurve(std::move(c));
    }
    plot.Axis(1).SetScale(AxisScale{4, -1, 1});   // clipped on the left axis
    NullDrawContext dc;
    plot.Layout(&dc, DrawRect{0, 0, 640, 480});
    // Asking for the scales now leaves them computed before counting starts.
    plot.Axis(0).GetScale();
    plot.Axis(2).GetScale();

    allocations = 0;
    counting = true;
    plot.DrawCurves(&dc, 0);
    // Lowered before the checks, which may allocate themselves.
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_GT(dc.polylines, 3);
    EXPECT_GT(dc.ellipses, 3);

    // The counter does count.
    counting = true;
    auto* p = new int(3);
    counting = false;
    delete p;
    EXPECT_EQ(allocations.load(), 1);
}
