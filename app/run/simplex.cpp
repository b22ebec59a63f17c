// The bounded Nelder-Mead simplex.
#include <cmath>
#include <exception>
#include <limits>

#include "app/run/processes.h"
#include "app/run/rundoc.h"
#include "app/run/runprogress.h"
#include "app/run/solvers.h"
#include "platform/core/strings.h"

// Searches for the lowest value of eval->evaluate() over n bounded parameters with a simplex of n
// + 1 vertices. run() builds and ranks the vertices, then has tryPoint() move the worst one; if
// even a contraction fails, the other vertices shrink toward the best. Each trial is first set in
// the model's parameters, so they hold the latest trial until run() puts the best vertex back.
// Stops and failed evaluations travel as exceptions and end the search, except that an ExMath
// inside tryPoint() only rejects that one trial.
std::function<void(const std::vector<double>&)> RunSimplex::pointProbe;

namespace {

void Status(int id)
{
    if (RunProgress* p = AppRunContext().dialog)
        p->setStatus(id);
}

}  // namespace

RunSimplex::RunSimplex(RunDocument* d, const std::vector<OptParm>& p, double tol, Evaluator::MinEval* e, QMsg* s,
                       bool pauseWhenDone)
    : doc(d), m(d->GetModel()), params(p), tolerance(tol), eval(e), success(s), pause(pauseWhenDone)
{
}

RunSimplex::~RunSimplex() = default;

bool RunSimplex::AbortRequested()
{
    if (RunSingle::stopProbe)
        RunSingle::stopProbe();
    // Without a thread the answer is false, though the probe above has still been called.
    return thread && thread->abortFlag();
}

bool RunSimplex::stop() { return AbortRequested(); }

void RunSimplex::SetPoint(const std::vector<double>& p)
{
    for (size_t j = 0; j < params.size(); ++j)
        doc->SetParam(params[j].sym, p[j], true);
}

double RunSimplex::Evaluate()
{
    if (RunProgress* p = AppRunContext().dialog)
        p->nextRun();
    // A run without steps never asks whether to stop: ask before each one.
    if (AbortRequested())
        throw Evaluator::ExFail();
    if (pointProbe) {
        std::vector<double> point;
        for (const OptParm& o : params)
            point.push_back(o.sym->param());
        pointProbe(point);
    }
    const double v = eval->evaluate();
    // A NaN would never be beaten, and a simplex of NaN vertices converges on nothing.
    if (std::isnan(v))
        throw Evaluator::ExMath(1);
    if (std::isinf(v))
        throw Evaluator::ExMath(2);
    return v;
}

// Moves vertex v along the line through the centroid of the others, to a times its distance from
// it. As s also sums v itself, k takes that share out again: for n = 2 and a = -1, b is 1 and k is
// -2, so a vertex at 4 with the others at 1 and 3 goes to -8 + 8 = 0, mirrored about 2. On false
// the vertex is unchanged, but the parameters may hold part or all of the trial.
bool RunSimplex::tryPoint(int v, double a)
{
    const size_t n = params.size();
    const double b = (1 - a) / static_cast<double>(n);
    const double k = a - b;
    Vertex& vertex = vertices[static_cast<size_t>(v)];
    for (size_t j = 0; j < n; ++j) {
        double s = 0;
        for (const Vertex& w : vertices)
            s += w.x[j];
        const double p = k * vertex.x[j] + b * s;
        // A point out of range is refused, not clamped, before anything is evaluated.
        if (p < params[j].minimum || p > params[j].maximum)
            return false;
        doc->SetParam(params[j].sym, p, true);
    }
    double value;
    try {
        value = Evaluate();
    } catch (const Evaluator::ExMath&) {
        return false;
    }
    if (!(value < vertex.value))
        return false;
    // Stores what the symbols hold, which is the point the value belongs to.
    for (size_t j = 0; j < n; ++j)
        vertex.x[j] = params[j].sym->param();
    vertex.value = value;
    return true;
}

void RunSimplex::run()
{
    const size_t n = params.size();
    if (n < 1)
        return;
    // The notifier points at this object, so both ways out below clear it.
    m->notifier = this;
    Status(IDS_STATUS_INITIALIZING);
    int lowest = -1;   // of the last ranking; forgotten while a collapse goes on
    try {
        vertices.assign(n + 1, Vertex());
        for (size_t i = 0; i <= n; ++i) {
            Vertex& v = vertices[i];
            // With two parameters the vertices are (guess2, guess1), (guess1, guess2) and (guess1,
            // guess1); equal guesses would leave the simplex flat in that direction.
            for (size_t j = 0; j < n; ++j)
                v.x.push_back(i == j ? params[j].guess2 : params[j].guess1);
            SetPoint(v.x);
            v.value = Evaluate();
        }
        double best = std::numeric_limits<double>::infinity();
        for (;;) {
            // One pass finds the lowest l, the highest h and the next highest nh; with a single
            // parameter nh stays equal to l.
            int l = vertices[1].value <= vertices[0].value ? 1 : 0;
            int h = 1 - l;
            int nh = l;
            for (int i = 2; i <= static_cast<int>(n); ++i) {
                const double value = vertices[static_cast<size_t>(i)].value;
                if (value > vertices[static_cast<size_t>(h)].value) {
                    nh = h;
                    h = i;
                } else if (value > vertices[static_cast<size_t>(nh)].value) {
                    nh = i;
                } else if (value < vertices[static_cast<size_t>(l)].value) {
                    l = i;
                }
            }
            lowest = l;
            Vertex& low = vertices[static_cast<size_t>(l)];
            if (low.value < best) {
                best = low.value;
                if (RunProgress* p = AppRunContext().dialog)
                    p->setValue(best);
            }
            bool converged = true;
            for (size_t j = 0; j < n && converged; ++j) {
                double lo = vertices[0].x[j], hi = lo;
                for (const Vertex& v : vertices) {
                    lo = std::min(lo, v.x[j]);
                    hi = std::max(hi, v.x[j]);
                }
                // The spread may be at most tolerance times the mean size of the two ends: at
                // tolerance 0.01, 99.6 to 100.4 passes (0.8 against 1) and 99 to 101 does not. The
                // <= lets a coordinate that is 0 in all vertices pass.
                converged = hi - lo <= (std::fabs(lo) + std::fabs(hi)) * tolerance * 0.5;
            }
            if (converged) {
                Status(IDS_STATUS_FINISHED);
                if (pause)
                    if (RunProgress* p = AppRunContext().dialog)
                        p->done();
                SetPoint(low.x);
                m->notifier = nullptr;
                if (success)
                    AppQueue().QueueMessage(success.release());
                return;
            }
            Status(IDS_STATUS_REFLECTING);
            const bool reflected = tryPoint(h, -1);
            // A reflection that leaves h no better than nh would only make it the worst again. If
            // it succeeded, the contraction starts from the reflected point.
            if (!reflected || vertices[static_cast<size_t>(nh)].value <= vertices[static_cast<size_t>(h)].value) {
                Status(IDS_STATUS_CONTRACTING);
                if (!tryPoint(h, 0.5)) {
                    Status(IDS_STATUS_COLLAPSING);
                    // From here vertices move before they are evaluated, so an exception must not
                    // lead to a point being set back; the next ranking sets lowest again.
                    lowest = -1;
                    const std::vector<double> toward = vertices[static_cast<size_t>(l)].x;
                    for (size_t i = 0; i <= n; ++i) {
                        if (static_cast<int>(i) == l)
                            continue;
                        Vertex& v = vertices[i];
                        for (size_t j = 0; j < n; ++j)
                            v.x[j] = (v.x[j] + toward[j]) * 0.5;
                        SetPoint(v.x);
                        v.value = Evaluate();
                    }
                }
            } else if (vertices[static_cast<size_t>(h)].value < vertices[static_cast<size_t>(l)].value) {
                Status(IDS_STATUS_EXPANDING);
                // The reflected point is already in h, so 2 carries it further the same way: with
                // the centroid at 2, from 0 to -2. If that is no better, the reflection stands.
                tryPoint(h, 2);
            }
        }
    } catch (const Evaluator::Exception& e) {
        const std::string text = e.text();
        if (!text.empty())
            doc->QueueErrorMessage(text);
    } catch (const std::exception& e) {
        doc->QueueErrorMessage(e.what());
    }
    // Only an exception leads here, as convergence returns from inside the loop.
    if (lowest >= 0)
        SetPoint(vertices[static_cast<size_t>(lowest)].x);
    m->notifier = nullptr;
}
