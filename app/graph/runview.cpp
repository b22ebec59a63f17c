// The runs of a graph window as its pages read them, and run-list texts.
#include "app/graph/runview.h"

#include <cstdio>

#include "app/core/format.h"
#include "app/graph/plot.h"
#include "app/run/run.h"
#include "platform/core/strings.h"

// Presents the results of a run through the GraphResult interface that graph pages read.
// FindResult looks up the run's result and wraps it in an adapter, created on first use and cached
// by result pointer, and the adapter forwards each call. The free functions at the end format run
// numbers and statistics through resource strings.
class RunView::Result : public GraphResult {
public:
    explicit Result(Run::Result* r) : r(r) {}
    int Elements() const override { return r->elements; }
    bool IsArray() const override { return !r->dims.empty(); }
    RCPtr<XYDataset> Dataset(const GraphResult* x, int element) override
    {
        // The cast is unchecked: x must be null or another adapter of this class. Null is passed
        // on as no x result.
        const Result* xr = static_cast<const Result*>(x);
        return r->dataset(xr ? xr->r : nullptr, element);
    }
    RCPtr<XYDataset> ArrayDataset() override { return r->arrayDataset(); }
    void Range(ValueRange& y) override { y.Merge(r->range()); }
    RCPtr<XYDataset> Fft(int element) override { return RCPtr<XYDataset>(r->fft(element)); }
    void FftRanges(ValueRange& x, ValueRange& y) override
    {
        // The run fills temporaries and Merge widens the caller's ranges, so several results can
        // be accumulated.
        ValueRange rx, ry;
        r->fftRanges(rx, ry);
        x.Merge(rx);
        y.Merge(ry);
    }

    Run::Result* r;
};

RunView::RunView(Run* run) : run(run) {}
RunView::~RunView() = default;

// The view owns the adapter; callers get a plain pointer that later lookups leave valid.
GraphResult* RunView::FindResult(const VarID& v)
{
    Run::Result* r = run->findResult(v);
    if (!r)
        return nullptr;
    std::unique_ptr<Result>& slot = results[r];
    if (!slot)
        slot.reset(new Result(r));
    return slot.get();
}

std::string RunView::CurveSuffix() const { return run->curveSuffix(); }

// A bad index leaves the outputs untouched, whereas an inverted range is written and still
// reported as false.
bool RunView::ParamRange(int i, double& lowest, double& highest) const
{
    if (i < 0 || static_cast<size_t>(i) >= run->paramRanges.size())
        return false;
    lowest = run->paramRanges[static_cast<size_t>(i)].first;
    highest = run->paramRanges[static_cast<size_t>(i)].second;
    return lowest <= highest;
}

// Null runs are skipped, and an empty keep accepts the rest.
std::string RunListText(const std::vector<RCPtr<Run>>& all, const std::function<bool(const Run*)>& keep)
{
    std::vector<int> numbers;
    for (const RCPtr<Run>& r : all)
        if (r && (!keep || keep(r.get())))
            numbers.push_back(r->number);
    char buf[96];
    if (numbers.empty())
        return std::string();
    if (numbers.size() == 1) {
        std::snprintf(buf, sizeof buf, LoadAppString(261), numbers[0]);
        return buf;
    }
    bool consecutive = true;
    for (size_t i = 1; i < numbers.size(); ++i)
        if (numbers[i] != numbers[i - 1] + 1)
            consecutive = false;
    // Only the ends are printed: 3, 4, 5 join 3 and 5 with a dash, 3 and 7 get a comma, and 3, 5,
    // 9 show 3 and 9 with two dots.
    const char* sep = consecutive ? "-" : numbers.size() == 2 ? "," : "..";
    std::snprintf(buf, sizeof buf, LoadAppString(262), numbers.front(), sep, numbers.back());
    return buf;
}

std::string RunStatisticsText(const Run* last)
{
    if (!last)
        return LoadAppString(272);
    char buf[160];
    // The resource string is the format, so its conversions must match these arguments in type and
    // order.
    std::snprintf(buf, sizeof buf, LoadAppString(271), last->number, last->steps,
                  FormatNumber(last->seconds, 3, false).c_str());
    return buf;
}
