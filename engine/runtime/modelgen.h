// Generation of a model's four machine-code functions and its root-finder residual functions.
#pragma once

#include <cstdint>

#include "bstate.h"
#include "codegen.h"
#include "engine/model.h"

// The generated functions as the run-time calls them (cdecl).
typedef int32_t (*init_code_fn)(data_header* data);
typedef void (*deriv_code_fn)(data_header* data, double* out);
typedef void (*trial_code_fn)(data_header* data, double h, const double* k, double* out);
typedef uint8_t (*step_code_fn)(data_header* data, double h, const double* slope, double* k_out);

// Generates initialisation, derivatives, trial step and step, in this order, into the model's
// four function slots; residual functions of the groups are made on the way.
void generate_model_functions(model& m);

// Calls of the generated functions. Each rethrows what a run-time function called by the code
// recorded (generated code cannot pass an exception).
inline int32_t call_init_code(model& m)
{
    const int32_t n = m.init_fn.code->function<init_code_fn>()(m.data);
    rethrow_if_callback_failed();
    return n;
}
inline void call_deriv_code(model& m, double* out)
{
    m.deriv_fn.code->function<deriv_code_fn>()(m.data, out);
    rethrow_if_callback_failed();
}
inline void call_trial_code(model& m, double h, const double* k, double* out)
{
    m.trial_fn.code->function<trial_code_fn>()(m.data, h, k, out);
    rethrow_if_callback_failed();
}
inline bool call_step_code(model& m, double h, const double* slope, double* k_out)
{
    const uint8_t accepted = m.step_fn.code->function<step_code_fn>()(m.data, h, slope, k_out);
    rethrow_if_callback_failed();
    return accepted != 0;
}
