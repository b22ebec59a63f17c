// Test plug-in with a complete method pair but a function list without its count.
#include "engine/plugin.h"

#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Explicit Euler: the slope is the derivative at the current state.
void half_euler(IntegrationRecord* r)
{
    for (int i = 0; i < r->n; ++i)
        r->slope[i] = r->k1[i];
}

double half_only(const double* slots) { return slots[0] * 2; }

}  // namespace

PLUGIN_EXPORT const int plugin_imeth_count = 1;
PLUGIN_EXPORT const PLUGIN_IMETH plugin_imeth_list[1] = {
    {"halfeuler", "Half Euler", half_euler, nullptr, 0, 0, 0},
};

// No plugin_func_count: the loader must leave this list alone.
PLUGIN_EXPORT const PLUGIN_FUNC plugin_func_list[1] = {
    {"halfonly", half_only, 1, 0},
};
