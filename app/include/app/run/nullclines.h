// Nullclines of a phase plane: the curves where the derivative of one of two scalar reservoirs
// is zero, found over a grid of the plane (marching squares on the derivatives at the nodes).
#pragma once

#include <string>
#include <vector>

#include "engine/rcobj.h"
#include "engine/tokenizer.h"
#include "engine/xydataset.h"

class ModelClient;
class RunDocument;
class model;

// A position in the plane and a flow value there (0 at a computed crossing).
struct NullclinePoint {
    double x = 0;
    double y = 0;
    double f = 0;
};

// Where a nullcline enters and leaves one grid cell.
struct NullclineSegment {
    NullclinePoint first;
    NullclinePoint second;
};

// The zero of f between a and b by linear interpolation; false when the two f values are
// equal or either is a NaN.
bool EdgeZeroCrossing(const NullclinePoint& a, const NullclinePoint& b, NullclinePoint& crossing);

// A nullcline as points; x(i) and y(i) are 0.0 without points.
class DSNC : public XYDataset {
public:
    DSNC(std::vector<double> xs, std::vector<double> ys);
    ~DSNC() override;
    int32_t count() const override { return static_cast<int32_t>(xs.size()); }
    double x(int32_t i) const override { return xs.empty() ? 0.0 : xs[static_cast<size_t>(i)]; }
    double y(int32_t i) const override { return ys.empty() ? 0.0 : ys[static_cast<size_t>(i)]; }

private:
    std::vector<double> xs, ys;
};

// One calculation over the plane [xmin, xmax] x [ymin, ymax]. The model's data block is
// overwritten: give it a model no run uses.
class NullclineCalc {
public:
    NullclineCalc(model* m, const std::string& xName, const std::string& yName, double xmin, double xmax,
                  double ymin, double ymax);

    // Grids of 501, 1001, ... 5001 nodes a side until one has segments and no ambiguous cell.
    // Failures are written to standard output and give false, keeping the segments found.
    bool ComputeNullclines();
    // One point per segment, its first crossing, in segment order.
    RCPtr<DSNC> xNullcline() const;
    RCPtr<DSNC> yNullcline() const;

    bool found = false;
    int xIndex;
    int yIndex;
    std::vector<NullclineSegment> xSegments;   // the x reservoir's derivative is zero
    std::vector<NullclineSegment> ySegments;
    NullclinePoint lower;
    NullclinePoint upper;
    model* m;
    std::vector<int> grids;   // the side of every grid tried, in order

private:
    enum GridEnd { GRID_DONE, GRID_AMBIGUOUS, GRID_FAILED };
    GridEnd ComputeGrid(int n);
};

// The model the nullclines of a document's runs are computed on: a private copy compiled from
// the text of the document's model at the first request, so that no model a run uses is
// touched; at every request its parameters take the present values of the document's model.
// Runs hold it counted; the document detaches it when it compiles anew and when it goes.
class NullclineModel : public RCObj {
public:
    NullclineModel(RunDocument* doc, ModelClient* client, std::string text, const tokenizer::locale& loc);
    ~NullclineModel() override;
    // Null once detached or when the text does not compile (written to standard output once).
    model* Get();
    void Detach();

private:
    RunDocument* doc;
    ModelClient* client;
    std::string text;
    tokenizer::locale loc;
    model* copy = nullptr;
    bool failed = false;
};
