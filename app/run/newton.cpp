// Newton's method with a forward-difference Jacobian and random restarts.
#include <cmath>
#include <exception>
#include <limits>

#include "app/run/processes.h"
#include "app/run/rundoc.h"
#include "app/run/runprogress.h"
#include "app/run/solvers.h"

// When set, called with each random starting point before the attempt from it.
std::function<void(const std::vector<double>&)> RunNewton::startProbe;

NewtonRandom::NewtonRandom(uint32_t s) : j(0), k(147)
{
    // Setting the lowest bit makes each word odd. Products of odd words modulo 2^32 stay odd, so
    // the generator cannot sink to zero; s itself runs on without that bit.
    for (uint32_t& w : table) {
        s = s * 1664525u + 1013904223u;
        w = s | 1u;
    }
}

double NewtonRandom::uniform()
{
    // A lagged product: j and k wrap together and so keep their distance of 147. As r is odd, the
    // result lies strictly between 0 and 1.
    table[j] = table[k] * table[j];
    const uint32_t r = table[j];
    j = j == 249 ? 0 : j + 1;
    k = k == 249 ? 0 : k + 1;
    return r * (1.0 / 4294967296.0);
}

RunNewton::RunNewton(RunDocument* d, const std::vector<OptParm>& u, double tol, Evaluator::RootEval* e, QMsg* s)
    : doc(d), m(d->GetModel()), unknowns(u), tolerance(tol), eval(e), success(s)
{
    const size_t n = unknowns.size();
    x.assign(n, 0);
    f.assign(n, 0);
    g.assign(n, 0);
    best.assign(n, 0);
    lu.alloc(static_cast<int>(n));
}

RunNewton::~RunNewton() = default;

bool RunNewton::AbortRequested()
{
    if (RunSingle::stopProbe)
        RunSingle::stopProbe();
    return thread && thread->abortFlag();
}

bool RunNewton::stop() { return AbortRequested(); }

// False means a math error at this point, which costs only the current attempt. Other exceptions
// pass through to run and end the search.
bool RunNewton::Evaluate(std::vector<double>& out)
{
    if (RunProgress* p = AppRunContext().dialog)
        p->nextRun();
    // A run without steps never asks whether to stop: ask before each one.
    if (AbortRequested())
        throw Evaluator::ExFail();
    try {
        eval->evaluate(out);
    } catch (const Evaluator::ExMath&) {
        return false;
    }
    return true;
}

// One descent from the point in x. False sends run to a new random start; true means an exact
// solution or a step within the tolerance.
bool RunNewton::Attempt()
{
    const size_t n = unknowns.size();
    double previous = std::numeric_limits<double>::infinity();
    for (;;) {
        for (size_t i = 0; i < n; ++i)
            doc->SetParam(unknowns[i].sym, x[i], true);
        std::vector<double> residuals;
        if (!Evaluate(residuals) || residuals.size() != n)
            return false;
        f = residuals;
        double s = 0;
        for (double r : f)
            s += r * r;
        // The sum of squares must fall with each step, so an attempt cannot circle for ever.
        // Overflow and NaN end it here too.
        if (!std::isfinite(s) || s >= previous)
            return false;
        // The best point is kept across attempts, since run writes it to the document even when
        // the search is stopped.
        if (s < bestSquares) {
            best = x;
            bestSquares = s;
            if (RunProgress* p = AppRunContext().dialog)
                p->setValue(std::sqrt(s));
        }
        if (s == 0)
            return true;
        for (size_t i = 0; i < n; ++i) {
            double& value = unknowns[i].sym->param();
            // The displacement is a millionth of the value, 2e-6 for 2, or 1e-6 where that product
            // is zero.
            const double h = x[i] * 1e-6 != 0 ? x[i] * 1e-6 : 1e-6;
            value = x[i] + h;
            std::vector<double> displaced;
            const bool ok = Evaluate(displaced);
            // The displaced value is read back because x + h is rounded; the quotient below
            // divides by the step really taken. The parameter is reset before the outcome is
            // tested, so the next column starts from x.
            const double stepped = value;
            value = x[i];
            if (!ok || displaced.size() != n)
                return false;
            for (size_t r = 0; r < n; ++r)
                lu.table[r][i] = (displaced[r] - f[r]) / (stepped - x[i]);
        }
        const int size = static_cast<int>(n);
        // The solver puts the Newton step in place of the residuals in f, and from here on f is
        // subtracted from x.
        imc_lu_decomp(lu.table, g.data(), size);
        imc_lu_solve(lu.table, f.data(), size);
        bool converged = true;
        for (size_t i = 0; i < n; ++i) {
            double r = f[i];
            if (!std::isfinite(r))
                return false;
            // The step is judged relative to the unknown, or as it is when the unknown is 0: a
            // step of 0.002 at 4 counts as 0.0005.
            if (x[i] != 0)
                r /= x[i];
            if (std::fabs(r) > tolerance) {
                converged = false;
                break;
            }
        }
        if (converged)
            return true;
        for (size_t i = 0; i < n; ++i) {
            x[i] -= f[i];
            // A point outside the range ends the attempt; it is not moved back to the limit.
            if (x[i] < unknowns[i].minimum || x[i] > unknowns[i].maximum)
                return false;
        }
        previous = s;
    }
}

void RunNewton::run()
{
    m->notifier = this;
    const size_t n = unknowns.size();
    // If no attempt ever gives a finite result, these values go back and the parameters end as
    // they began.
    for (size_t i = 0; i < n; ++i)
        best[i] = unknowns[i].sym->param();
    bestSquares = std::numeric_limits<double>::infinity();
    NewtonRandom random(0);
    bool converged = false;
    try {
        // There is no limit on restarts: the loop ends by convergence, the abort flag or an
        // exception. The fixed seed makes the starting points the same in each search.
        for (;;) {
            for (size_t i = 0; i < n; ++i)
                x[i] = unknowns[i].minimum + random.uniform() * (unknowns[i].maximum - unknowns[i].minimum);
            if (startProbe)
                startProbe(x);
            converged = Attempt();
            if (converged || (thread && thread->abortFlag()))
                break;
        }
    } catch (const Evaluator::Exception& e) {
        converged = false;
        // An exception without text ends the search with no message.
        const std::string text = e.text();
        if (!text.empty())
            doc->QueueErrorMessage(text);
    } catch (const std::exception& e) {
        converged = false;
        doc->QueueErrorMessage(e.what());
    }
    // Attempts leave their last trial values in the parameters, so the best point is set on each
    // way out of the loop.
    for (size_t i = 0; i < n; ++i)
        doc->SetParam(unknowns[i].sym, best[i], true);
    m->notifier = nullptr;
    // The success message is handed to the queue only after convergence; otherwise it stays with
    // this object.
    if (converged && success)
        AppQueue().QueueMessage(success.release());
}
