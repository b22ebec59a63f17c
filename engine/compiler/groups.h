// Root-finder groups: the record that resolution builds and the code generator and the
// interpreter solve.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/model.h"

// Residual function of a root-finder group: writes one residual per unknown.
typedef void (*residual_fn)(const double* x, double* out, void* context);
// The solver of a group (cdecl): true with x holding a root.
typedef bool (*root_solver)(int32_t n, double* x, double (*bounds)[2], double tol, residual_fn f, void* context);

// Root-finder group record, owned by the group's head.
struct root_group {
    explicit root_group(model* owner, const std::vector<symbol*>& unknowns, const std::vector<symbol*>& dependents);
    ~root_group();
    root_group(const root_group&) = delete;
    root_group& operator=(const root_group&) = delete;

    model* owner;
    int32_t count;                     // unknowns
    std::vector<symbol*> unknowns;     // the root finders: head first, then members in member order
    std::vector<symbol*> dependents;   // the other members
    double* x;                         // count doubles
    double (*bounds)[2];               // count (lower, upper) pairs
    root_solver solver;
    code_ref residual[2];              // 0: trial mode, 1: the other functions
};
