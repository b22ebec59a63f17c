// The solver processes: Newton's method with random starts for boundary-value problems, and a
// bounded Nelder-Mead simplex for curve fits and optimisation. Each evaluation is one model run.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/core/msgqueue.h"
#include "app/core/thread.h"
#include "app/data/optparm.h"
#include "app/run/evaluators.h"
#include "engine/model.h"
#include "engine/plugin.h"

class RunDocument;

// The restarts' random numbers: a multiplicative lagged Fibonacci generator, lags 250 and 103.
class NewtonRandom {
public:
    explicit NewtonRandom(uint32_t seed = 0);
    // Uniform in [0, 1).
    double uniform();

private:
    uint32_t table[250];
    int j, k;
};

class RunNewton : public Process, public model::notify {
public:
    // Owns the evaluator and the message, which is queued when an attempt converges.
    RunNewton(RunDocument* doc, const std::vector<OptParm>& unknowns, double tolerance, Evaluator::RootEval* eval,
              QMsg* success);
    ~RunNewton() override;
    void run() override;
    bool stop() override;

    // Called on the worker with the point of every start (tests and vrun trace them).
    static std::function<void(const std::vector<double>&)> startProbe;

private:
    // One attempt from x: true when it converged.
    bool Attempt();
    // Counts a run, stops when asked, and evaluates into out; false for a floating-point failure.
    bool Evaluate(std::vector<double>& out);
    bool AbortRequested();

    RunDocument* doc;
    model* m;
    std::vector<OptParm> unknowns;
    double tolerance;
    std::unique_ptr<Evaluator::RootEval> eval;
    std::unique_ptr<QMsg> success;
    std::vector<double> x, f, g, best;
    LUMatrix lu;
    double bestSquares = 0;
};

class RunSimplex : public Process, public model::notify {
public:
    // Owns the evaluator and the message (or none), which is queued at convergence; with pause
    // the worker first waits for Done.
    RunSimplex(RunDocument* doc, const std::vector<OptParm>& params, double tolerance, Evaluator::MinEval* eval,
               QMsg* success, bool pause);
    ~RunSimplex() override;
    void run() override;
    bool stop() override;
    // Moves vertex v to the centroid of the others plus a times its offset from it, when that
    // point lies in the ranges and its value is lower.
    bool tryPoint(int v, double a);

    // Called on the worker with every point evaluated (tests and vrun trace them).
    static std::function<void(const std::vector<double>&)> pointProbe;

private:
    struct Vertex {
        std::vector<double> x;
        double value = 0;
    };
    void SetPoint(const std::vector<double>& p);
    // Counts a run, stops when asked, evaluates; a value that is not finite is an ExMath.
    double Evaluate();
    bool AbortRequested();

    RunDocument* doc;
    model* m;
    std::vector<OptParm> params;
    double tolerance;
    std::unique_ptr<Evaluator::MinEval> eval;
    std::unique_ptr<QMsg> success;
    bool pause;
    std::vector<Vertex> vertices;
};
