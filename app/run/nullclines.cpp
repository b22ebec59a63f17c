// Nullclines of a phase plane over grids of growing size.
#include "app/run/nullclines.h"

#include <cstdio>
#include <exception>
#include <sstream>

#include "app/run/rundoc.h"
#include "engine/model.h"

namespace {

// The program's log: standard output, a line each.
void Log(const char* text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}

// The crossings of one cell's edges in the order top, left, bottom, right: 2 add a segment,
// 4 make the cell ambiguous (true), other counts add nothing.
bool Cell(const NullclinePoint& topLeft, const NullclinePoint& topRight, const NullclinePoint& bottomLeft,
          const NullclinePoint& bottomRight, std::vector<NullclineSegment>& out)
{
    NullclinePoint found[4];
    int k = 0;
    auto edge = [&](const NullclinePoint& a, const NullclinePoint& b) {
        // The product test includes zero, so a corner that is exactly zero can count on both edges
        // that meet there and give a segment of no length. An edge that is zero at both ends is
        // refused by EdgeZeroCrossing and adds no crossing.
        if (a.f * b.f <= 0 && EdgeZeroCrossing(a, b, found[k]))
            ++k;
    };
    edge(topLeft, topRight);
    edge(bottomLeft, topLeft);
    edge(bottomLeft, bottomRight);
    edge(bottomRight, topRight);
    if (k == 2)
        out.push_back(NullclineSegment{found[0], found[1]});
    // With four crossings the ends could be paired in two ways, so no segment is guessed and the
    // caller gives up this grid.
    return k == 4;
}

RCPtr<DSNC> FirstCrossings(const std::vector<NullclineSegment>& segments)
{
    // One point per segment, its first end; the second ends are dropped.
    std::vector<double> xs, ys;
    xs.reserve(segments.size());
    ys.reserve(segments.size());
    for (const NullclineSegment& s : segments) {
        xs.push_back(s.first.x);
        ys.push_back(s.first.y);
    }
    return RCPtr<DSNC>(new DSNC(std::move(xs), std::move(ys)));
}

}  // namespace

bool EdgeZeroCrossing(const NullclinePoint& a, const NullclinePoint& b, NullclinePoint& crossing)
{
    // False for equal values and for NaN, so the division below never has a zero divisor. That the
    // signs differ is for the caller to check, as Cell does.
    if (!(a.f < b.f || a.f > b.f))
        return false;
    // Linear interpolation between the ends: f of -1 at a and 3 at b gives t = 0.25, a quarter of
    // the way from a to b.
    const double t = -a.f / (b.f - a.f);
    crossing.x = a.x + (b.x - a.x) * t;
    crossing.y = a.y + (b.y - a.y) * t;
    crossing.f = 0;
    return true;
}

DSNC::DSNC(std::vector<double> x, std::vector<double> y) : xs(std::move(x)), ys(std::move(y)) {}
DSNC::~DSNC() = default;

// A null model gives indices of -1, which ComputeNullclines refuses before it uses m.
NullclineCalc::NullclineCalc(model* m, const std::string& xName, const std::string& yName, double xmin, double xmax,
                             double ymin, double ymax)
    : xIndex(m ? m->find(xName) : -1), yIndex(m ? m->find(yName) : -1), m(m)
{
    lower.x = xmin;
    lower.y = ymin;
    upper.x = xmax;
    upper.y = ymax;
}

RCPtr<DSNC> NullclineCalc::xNullcline() const { return FirstCrossings(xSegments); }
RCPtr<DSNC> NullclineCalc::yNullcline() const { return FirstCrossings(ySegments); }

// Works through n by n points row by row and appends the segments of both nullclines as it goes.
// It stops at the first ambiguous cell or failed row, so the lists may then cover only part of the
// plane.
NullclineCalc::GridEnd NullclineCalc::ComputeGrid(int n)
{
    // n points make n - 1 cells a side: a range of 0 to 10 with 501 points has steps of 0.02.
    const double dx = (upper.x - lower.x) / (n - 1);
    const double dy = (upper.y - lower.y) / (n - 1);
    symbol* reservoirs[2] = {&m->symbols[static_cast<size_t>(xIndex)], &m->symbols[static_cast<size_t>(yIndex)]};
    const size_t count = static_cast<size_t>(n);
    std::vector<double> vx(count), vy(count);
    // Two rows at a time for each nullcline: f is the x reservoir's derivative in xs, the y
    // reservoir's in ys.
    std::vector<NullclinePoint> xsPrevious(count), xsRow(count), ysPrevious(count), ysRow(count);
    auto row = [&](int j) {
        const double y = lower.y + j * dy;
        for (size_t i = 0; i < count; ++i) {
            vx[i] = lower.x + static_cast<double>(i) * dx;
            vy[i] = y;
        }
        // The arrays go in as reservoir values and come back as derivatives. That is why they are
        // filled again for each row and why x is computed anew below.
        double* v[2] = {vx.data(), vy.data()};
        if (!m->calc_flows(2, reservoirs, n, v))
            return false;
        for (size_t i = 0; i < count; ++i) {
            const double x = lower.x + static_cast<double>(i) * dx;
            xsRow[i] = NullclinePoint{x, y, vx[i]};
            ysRow[i] = NullclinePoint{x, y, vy[i]};
        }
        return true;
    };
    if (!row(0))
        return GRID_FAILED;
    for (int j = 1; j < n; ++j) {
        // The row just done becomes the previous one and its old buffer is overwritten by row(j).
        // As y grows with j, the new row is the top edge of the cells and the previous row the
        // bottom.
        xsPrevious.swap(xsRow);
        ysPrevious.swap(ysRow);
        if (!row(j))
            return GRID_FAILED;
        for (size_t i = 1; i < count; ++i) {
            if (Cell(xsRow[i - 1], xsRow[i], xsPrevious[i - 1], xsPrevious[i], xSegments) ||
                Cell(ysRow[i - 1], ysRow[i], ysPrevious[i - 1], ysPrevious[i], ySegments))
                return GRID_AMBIGUOUS;
        }
    }
    return GRID_DONE;
}

bool NullclineCalc::ComputeNullclines()
{
    if (xIndex < 0 || yIndex < 0) {
        Log("unknown x or y symbol");
        return false;
    }
    if (xIndex == yIndex) {
        Log("x and y are the same symbol");
        return false;
    }
    const symbol& xs = m->symbols[static_cast<size_t>(xIndex)];
    const symbol& ys = m->symbols[static_cast<size_t>(yIndex)];
    if (!xs.has(SK_RESERVOIR) || xs.dimensions != 0) {
        Log("x is not a scalar reservoir");
        return false;
    }
    if (!ys.has(SK_RESERVOIR) || ys.dimensions != 0) {
        Log("y is not a scalar reservoir");
        return false;
    }
    try {
        // Ten sizes at most: 501, 1001 and so on to 5001. The search ends at the first grid
        // completed without an ambiguous cell while either list holds a segment; otherwise a finer
        // grid is tried.
        for (int n = 501; n <= 5001; n += 500) {
            grids.push_back(n);
            const GridEnd end = ComputeGrid(n);
            // A failed flow calculation is final, with no attempt on a finer grid.
            if (end == GRID_FAILED) {
                Log("floating-point exception calculating flows");
                return false;
            }
            if (end == GRID_DONE && (!xSegments.empty() || !ySegments.empty())) {
                found = true;
                break;
            }
        }
    } catch (const std::exception& e) {
        // A dataset the model cannot have, for one: the plane gets no nullclines.
        Log(e.what());
        return false;
    }
    return found;
}

NullclineModel::NullclineModel(RunDocument* d, ModelClient* c, std::string t, const tokenizer::locale& l)
    : doc(d), client(c), text(std::move(t)), loc(l)
{
}

NullclineModel::~NullclineModel() { delete copy; }

// From here on Get returns null. Pointers it returned earlier are dangling, as the copy is
// deleted; clearing the pointer keeps the destructor from deleting it twice.
void NullclineModel::Detach()
{
    doc = nullptr;
    delete copy;
    copy = nullptr;
}

// Builds the private copy from the text at the first call and returns the same one afterwards. It
// remains owned by this object; callers must not delete it.
model* NullclineModel::Get()
{
    if (!doc)
        return nullptr;
    // The failed flag keeps a text that cannot be built from being tried and logged again at each
    // call.
    if (!copy && !failed) {
        try {
            std::istringstream in(text);
            copy = new model(in, *client, &loc);
        } catch (const std::exception& e) {
            failed = true;
            Log(e.what());
        }
    }
    if (!copy)
        return nullptr;
    // Parameter values are copied at each call, so the copy follows changes in the document.
    // Symbols are paired by index, and an equal symbol count is the only check that they
    // correspond; with different counts the copy keeps the values it has.
    const model* source = doc->GetModel();
    if (source && source->symbols.size() == copy->symbols.size())
        for (size_t i = 0; i < copy->symbols.size(); ++i)
            if (copy->symbols[i].has(SK_PARAMETER) && source->symbols[i].has(SK_PARAMETER))
                copy->symbols[i].param() = source->symbols[i].param();
    return copy;
}
