// Guarded run-time functions of generated code: failures are recorded, never thrown through it.
#include "glue.h"

#include <cstdlib>
#include <limits>

#include "arrays.h"
#include "compile.h"
#include "engine/model.h"
#include "pnode.h"
#include "roots.h"
#include "groups.h"

namespace {

// Result of the lookups and plug-in calls that fail, so the generated code can go on computing
// until its caller raises the recorded failure.
const double nan_value = std::numeric_limits<double>::quiet_NaN();

// One element at position 0, every part that element; keeps the old block when not even
// that can be had.
void single_element_layout(array_header* h, int32_t parts, int32_t dims) noexcept
{
    // Two zeroed doubles: the element itself and, behind it, its trial value. The old block is
    // freed only once the new one is there.
    if (void* block = std::calloc(1, 16)) {
        std::free(h->values);
        h->values = static_cast<double*>(block);
    }
    // Without any block both pointers are null and the size is 0; otherwise the size covers the
    // one 8-byte element.
    h->trial = h->values ? h->values + 1 : nullptr;
    h->size = h->values ? 8 : 0;
    h->base = 0;
    array_dim* dim = array_dims(h);
    for (int d = 0; d < dims; ++d)
        dim[d] = {1, 0};
    for (int p = 0; p < parts; ++p) {
        part_head* ph = array_part(h, dims, p);
        *ph = {0, 1};
        part_dim* pd = part_dims(ph);
        for (int d = 0; d < dims; ++d)
            pd[d] = {0, 0, 0, 0};
    }
}

// The array symbol whose slot holds the data-block offset, or null.
symbol* array_at(model* m, int32_t offset)
{
    // The offset may point inside a slot, as the count word of a part does, so it is tested
    // against the whole range: a slot at 100 of 40 bytes matches 100 to 139.
    for (symbol& s : m->symbols)
        if (s.is_array() && offset >= s.offset && offset < s.offset + slot_size(s))
            return &s;
    return nullptr;
}

}  // namespace

// Records while the exception is still being handled, then lays out the fallback. Nothing may
// escape, since leaving a noexcept function by an exception ends the process.
void glue_init_array_header(array_header* h, int32_t parts, int32_t dims) noexcept
{
    try {
        init_array_header(h, parts, dims);
    } catch (...) {
        record_callback_failure();
        single_element_layout(h, parts, dims);
    }
}

void glue_prepare(fpanode* node, int32_t count, int32_t count_offset) noexcept
{
    try {
        node->prepare(count);
        return;
    } catch (...) {
        record_callback_failure();
    }
    // The array is cut to one element before the node is prepared for one, so loops over the array
    // match the state the node has. A scalar (offset -1) or a node without a model skips the
    // array. A second failure is dropped because the first is already recorded.
    try {
        if (count_offset >= 0 && node->m)
            if (symbol* s = array_at(node->m, count_offset))
                single_element_layout(reinterpret_cast<array_header*>(s->slot()), part_count(*s), s->dimensions);
        node->prepare(1);
    } catch (...) {
    }
}

void glue_graph_reset(gnode* node) noexcept
{
    try {
        node->prepare(0);
    } catch (...) {
        record_callback_failure();
    }
}

// Passes the value through and turns an exception into NaN; the dataset lookups below follow the
// same pattern.
double glue_graph_lookup(gnode* node, double x) noexcept
{
    try {
        return node->interp(x);
    } catch (...) {
        record_callback_failure();
        return nan_value;
    }
}

void glue_dataset_prepare(fpnode* node) noexcept
{
    // There is no fallback step here: a failure is recorded and the run continues with what the
    // node holds.
    try {
        node->prepare(0);
    } catch (...) {
        record_callback_failure();
    }
}

double glue_dataset_lookup(dnode* node, double x) noexcept
{
    try {
        return node->interp(x);
    } catch (...) {
        record_callback_failure();
        return nan_value;
    }
}

double glue_dataset2_lookup(d2node* node, double x, double y) noexcept
{
    try {
        return node->interp(x, y);
    } catch (...) {
        record_callback_failure();
        return nan_value;
    }
}

// Catching here keeps an exception from the foreign function out of the generated frames, which
// cannot be unwound.
double glue_plugin_call(double (*fn)(const double*), const double* slots) noexcept
{
    try {
        return fn(slots);
    } catch (...) {
        record_callback_failure();
        return nan_value;
    }
}

bool glue_solve_roots(int32_t n, double* x, double (*bounds)[2], double tol, residual_fn f, void* context) noexcept
{
    try {
        return solve_roots(n, x, bounds, tol, f, context);
    } catch (...) {
        // False tells the group code that no root was found; x may hold values from the
        // interrupted search.
        record_callback_failure();
        return false;
    }
}

// Generated group code calls it in the place of the solver.
[[maybe_unused]] static const root_solver solver_form = glue_solve_roots;
