// Conveyors and ovens: element state, steps and the maxinflow, outflow and ostate queries.
#include "bstate.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const double minus_inf = -std::numeric_limits<double>::infinity();

// Heap order: the earliest due time on top. A NaN due time is never due, so it sinks to the
// bottom instead of blocking the entries behind it. A type, not a function, so that the heap
// operations inline it.
struct later {
    bool operator()(const conveyor_entry& a, const conveyor_entry& b) const
    {
        // An ordered a > b has neither a NaN; otherwise only a NaN a before a number b.
        return a.due > b.due || (std::isnan(a.due) && !std::isnan(b.due));
    }
};

// Sums what is due at t into the outflow, once per new time.
void release(conveyor_state* st, double t)
{
    if (!(t > st->processed))
        return;
    st->outflow = 0.0;
    st->processed = t;
    if (!st->due)
        return;
    std::vector<conveyor_entry>& q = *st->due;
    const double until = t + st->dt / 2;
    while (!q.empty() && q.front().due <= until) {
        st->outflow += q.front().amount;
        std::pop_heap(q.begin(), q.end(), later());
        q.pop_back();
    }
}

// Moves the oven through its states, once per new time.
void advance(oven_state* st, double t)
{
    if (!(t > st->processed))
        return;
    st->processed = t;
    switch (st->state) {
    case oven_cooking:
        if (t >= st->due) {
            st->state = oven_emptying;
            st->outflow = st->contents;
        }
        return;
    case oven_emptying:
        st->outflow = 0.0;
        st->state = oven_idle;
        [[fallthrough]];
    case oven_idle:
        if (!st->start)
            return;
        st->start = false;
        st->state = oven_filling;
        [[fallthrough]];
    case oven_filling:
        if (t >= st->due || st->contents >= st->limit) {
            st->state = oven_cooking;
            st->start = true;
        }
        return;
    default:
        return;
    }
}

} // namespace

// ---- conveyor

void conveyor_init(void* state, double capacity, double dt) noexcept
{
    conveyor_state* st = static_cast<conveyor_state*>(state);
    st->rate = 0.0;
    if (st->due)
        st->due->clear();
    st->dt = dt;
    st->room = capacity / dt;
    st->outflow = 0.0;
    st->processed = minus_inf;
}

void conveyor_step(void* state, double u, double transit, double t) noexcept
{
    conveyor_state* st = static_cast<conveyor_state*>(state);
    release(st, t);
    st->rate = u - st->outflow;
    st->room -= st->rate;
    try {
        if (!st->due)
            st->due = new std::vector<conveyor_entry>;
        st->due->push_back({t + transit, u});
        std::push_heap(st->due->begin(), st->due->end(), later());
    } catch (...) {
        record_callback_failure();
        st->rate = std::numeric_limits<double>::quiet_NaN();
    }
}

void conveyor_free(void* state) noexcept
{
    conveyor_state* st = static_cast<conveyor_state*>(state);
    delete st->due;
    st->due = nullptr;
}

double conveyor_outflow(void* state, double t) noexcept
{
    conveyor_state* st = static_cast<conveyor_state*>(state);
    release(st, t);
    return st->outflow;
}

double conveyor_maxinflow(void* state, double t) noexcept
{
    conveyor_state* st = static_cast<conveyor_state*>(state);
    release(st, t);
    // The room that this step's release frees counts.
    return st->outflow + st->room;
}

// ---- oven

void oven_init(void* state, double capacity, double dt) noexcept
{
    oven_state* st = static_cast<oven_state*>(state);
    st->rate = 0.0;
    st->dt = dt;
    st->contents = 0.0;
    st->limit = capacity / dt;
    st->due = 0.0;
    st->outflow = 0.0;
    st->processed = minus_inf;
    st->state = oven_idle;
    st->start = false;
}

void oven_step(void* state, double u, double cook, double fill, double t) noexcept
{
    oven_state* st = static_cast<oven_state*>(state);
    advance(st, t);
    st->rate = -st->outflow;
    switch (st->state) {
    case oven_idle:
    case oven_emptying:
        if (u != 0.0) {
            st->start = true;
            st->due = t + fill - st->dt / 2;
        }
        st->rate = u - st->outflow;
        break;
    case oven_filling:
        st->rate = u - st->outflow;
        break;
    case oven_cooking:
        // Inflow is refused while cooking.
        if (st->start) {
            st->start = false;
            st->due = t + cook - st->dt / 2;
        }
        break;
    default:
        break;
    }
    st->contents += st->rate;
}

double oven_outflow(void* state, double t) noexcept
{
    oven_state* st = static_cast<oven_state*>(state);
    advance(st, t);
    return st->outflow;
}

double oven_maxinflow(void* state, double t) noexcept
{
    oven_state* st = static_cast<oven_state*>(state);
    advance(st, t);
    return st->state == oven_cooking ? 0.0 : st->limit - st->contents + st->outflow;
}

double oven_ostate(void* state, double t) noexcept
{
    oven_state* st = static_cast<oven_state*>(state);
    advance(st, t);
    return st->state;
}
