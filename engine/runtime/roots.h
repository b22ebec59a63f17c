// Root finder of root-finder groups: Newton iterations with random restarts inside the bounds.
#pragma once

#include <cstdint>

#include "engine/fpmath.h"
#include "engine/model.h"
#include "groups.h"

// Newton iterations on n unknowns from x, restarted at random points inside bounds when an
// iteration stops improving. True with x holding a root; false after 1000 attempts, with x
// at the last random start. The residual writes n residuals. Called from generated code (cdecl).
extern "C" bool solve_roots(int32_t n, double* x, double (*bounds)[2], double tol, residual_fn f, void* context);

// The random source of one solve: 250 odd 32-bit words multiplied pairwise.
class root_random {
public:
    explicit root_random(uint32_t seed);
    // The next word.
    uint32_t draw();
    // The next word scaled to [0, 1).
    double unit();

private:
    uint32_t words[250];
    int first;
    int second;
};

// Saves the floating-point environment (x87 and SSE) and puts it back when it goes, so that
// the status raised in between does not survive.
class fp_env_guard {
public:
    fp_env_guard();
    ~fp_env_guard();
    fp_env_guard(const fp_env_guard&) = delete;
    fp_env_guard& operator=(const fp_env_guard&) = delete;

private:
    char x87[fpu_env_size];
    uint32_t mxcsr;
};
