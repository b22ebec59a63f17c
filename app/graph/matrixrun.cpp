// Results of a run held as its output matrix.
#include "app/graph/matrixrun.h"

#include "app/data/dsfft.h"
#include "app/graph/plot.h"
#include "app/data/varid.h"
#include "engine/model.h"

namespace {

// Two columns of the output.
class ColumnDataset : public XYDataset {
public:
    ColumnDataset(const RCPtr<MatrixRun::Output>& out, int x, int y) : out(out), xc(x), yc(y) {}
    int32_t count() const override { return out->values.rows; }
    // A negative column number means there is no x column, and the row index serves as x.
    double x(int32_t i) const override { return xc < 0 ? static_cast<double>(i) : out->values.row(i)[xc]; }
    double y(int32_t i) const override { return out->values.row(i)[yc]; }

private:
    RCPtr<MatrixRun::Output> out;
    int xc, yc;
};

// An array's elements at the last row against their index.
class LastRowDataset : public XYDataset {
public:
    LastRowDataset(const RCPtr<MatrixRun::Output>& out, int first, int n, int low)
        : out(out), first(first), n(n), low(low)
    {
    }
    // A matrix without rows reports no points, which keeps y() from being asked for row -1.
    int32_t count() const override { return out->values.rows > 0 ? n : 0; }
    double x(int32_t i) const override { return low + i; }
    double y(int32_t i) const override { return out->values.row(out->values.rows - 1)[first + i]; }

private:
    RCPtr<MatrixRun::Output> out;
    int first, n, low;
};

}

// One symbol's columns in the run's matrix. The datasets it hands out hold their own reference to
// the matrix, so they stay usable after the run has deleted its results.
class MatrixRun::Result : public GraphResult {
public:
    Result(const RCPtr<Output>& out, const Column& c) : out(out), column(c), id(c.sym) {}
    int Elements() const override { return column.elements; }
    bool IsArray() const override { return column.array; }
    RCPtr<XYDataset> Dataset(const GraphResult* x, int element) override
    {
        // The x result must come from the same run: only its column number is taken, and that is
        // looked up in this result's matrix. Without an x result, column 0 supplies the x values.
        const int xc = x ? static_cast<const Result*>(x)->column.first : 0;
        return RCPtr<XYDataset>(new ColumnDataset(out, xc, column.first + element));
    }
    RCPtr<XYDataset> ArrayDataset() override
    {
        const int low = column.array ? column.sym->get_idx(0) : 0;
        return RCPtr<XYDataset>(new LastRowDataset(out, column.first, column.elements, low));
    }
    void Range(ValueRange& y) override
    {
        for (int r = 0; r < out->values.rows; ++r)
            for (int e = 0; e < column.elements; ++e)
                y.Add(out->values.row(r)[column.first + e]);
    }
    RCPtr<XYDataset> Fft(int element) override
    {
        if (static_cast<int>(spectra.size()) != column.elements)
            spectra.resize(static_cast<size_t>(column.elements));
        // An element's spectrum is made at the first request and then kept. If making it throws,
        // the slot stays empty and the next call tries again.
        RCPtr<XYDataset>& s = spectra[static_cast<size_t>(element)];
        if (!s)
            s = RCPtr<XYDataset>(new DSFFT(Dataset(nullptr, element)));
        return s;
    }
    void FftRanges(ValueRange& x, ValueRange& y) override
    {
        for (int e = 0; e < column.elements; ++e) {
            XYRange r;
            r.AddDataset(*Fft(e));
            x.Merge(r.x);
            y.Merge(r.y);
        }
    }

    RCPtr<Output> out;
    Column column;
    SymID id;
    std::vector<RCPtr<XYDataset>> spectra;
};

MatrixRun::MatrixRun(model& m, const matrix<float>& values, int number, const std::string& label)
    : number(number), label(label), output(new Output)
{
    output->values = values;
    int at = 0;
    for (symbol& s : m.symbols) {
        if (!s.has(SK_OUTPUT))
            continue;
        const int n = s.is_array() ? s.element_count() : 1;
        // Columns are dealt out in symbol order, one per element. With 5 columns and output
        // symbols of 1, 3 and 2 elements, the first gets column 0, the second columns 1 to 3, and
        // the third would need 4 and 5, so the loop stops. Going on to a smaller symbol would give
        // it a column that belongs to another.
        if (at + n > values.columns)
            break;
        // The result keeps a pointer into m.symbols, so that vector must not be reallocated while
        // the results are in use.
        results.push_back(new Result(output, Column{&s, at, n, s.is_array()}));
        at += n;
    }
}

MatrixRun::~MatrixRun()
{
    for (Result* r : results)
        delete r;
}

// The run keeps ownership of the result. Null also covers an output symbol for which the matrix
// had no columns left.
GraphResult* MatrixRun::FindResult(const VarID& v)
{
    for (Result* r : results)
        if (r->id.matches(v))
            return r;
    return nullptr;
}

std::string MatrixRun::CurveSuffix() const
{
    // Run 3 with the label fast gives ":3(fast)"; without a label it gives ":3".
    std::string s = ":" + std::to_string(number);
    if (!label.empty())
        s += "(" + label + ")";
    return s;
}

bool MatrixRun::ParamRange(int i, double& lowest, double& highest) const
{
    if (i < 0 || i >= static_cast<int>(paramRanges.size()))
        return false;
    lowest = paramRanges[static_cast<size_t>(i)].first;
    highest = paramRanges[static_cast<size_t>(i)].second;
    return true;
}
