// The interpreted model functions (initialisation, derivatives, trial step, step), groups and net flow.
#pragma once

#include <vector>

#include "engine/model.h"
#include "groups.h"

// Initialises every symbol in evaluation order, solves the root-finder groups, prepares the
// rate equations' stateful nodes and gives the reservoirs their derivative offsets. Stores
// the state size in the model and returns it.
int interp_init(model& m);

// Derivatives of every reservoir, in table order, into out (state size doubles).
void interp_derivs(model& m, double* out);

// Derivatives at the trial state y + h * k into out; the committed state stays. k must not
// be out (imc_trial_step sees to that).
void interp_trial_step(model& m, double h, const double* k, double* out);

// Commits y += h * slope and the other symbols of the step order; new derivatives into
// k_out. False for a custom-DT step that is rejected (then only DT has changed).
bool interp_step(model& m, double h, const double* slope, double* k_out);

// Solves a root-finder group and stores it, into the trial slots in trial mode.
void interp_solve_group(model& m, root_group& g);

// Re-evaluates the converters of the trial order from the committed values.
void interp_converters(model& m);
