// What a model run reports back and how it asks its driver to stop (model::run_info, model::notify).
#pragma once

// Filled by model::run.
struct model_run_info {
    int steps;     // integration steps; 0 at a fresh start, continued on resume
    int fp_flags;  // raised during the run: RUN_FP_INVALID | RUN_FP_OVERFLOW | RUN_FP_ZERODIVIDE
};

enum {
    RUN_FP_INVALID = 1,
    RUN_FP_OVERFLOW = 2,
    RUN_FP_ZERODIVIDE = 4,
};

// Asked by model::run before every step; true stops the run.
class model_notify {
public:
    virtual bool stop() = 0;

protected:
    ~model_notify() = default;
};

static_assert(sizeof(model_run_info) == 8, "model_run_info is two 32-bit words");
