// delay(x, d [, i]): a history of due points, interpolated linearly between the steps taken.
#include "bstate.h"

#include <limits>
#include <new>

namespace {

void fail(delay_state* st)
{
    record_callback_failure();
    st->value = std::numeric_limits<double>::quiet_NaN();
}

} // namespace

void delay_init(void* state, double d, double w, double t0) noexcept
{
    delay_state* st = static_cast<delay_state*>(state);
    try {
        if (st->history)
            st->history->clear();
        else
            st->history = new std::deque<delay_point>;
        st->history->push_back({t0, w});
        st->history->push_back({t0 + 0.999 * d, w});
        st->count = 2;
        st->d = d;
    } catch (...) {
        st->count = st->history ? static_cast<int32_t>(st->history->size()) : 0;
        st->d = 0.0;   // steps pass the input through instead of reading a short history
        fail(st);
    }
}

void delay_step(void* state, double x, double t) noexcept
{
    delay_state* st = static_cast<delay_state*>(state);
    if (!(st->d > 0.0) || !st->history) {
        st->value = x;
        return;
    }
    std::deque<delay_point>& h = *st->history;
    try {
        h.push_back({t + st->d, x});
    } catch (...) {
        fail(st);
        return;
    }
    // The newest point stays second at least, so there are always two.
    while (h.size() > 2 && !(h[1].due > t))
        h.pop_front();
    st->count = static_cast<int32_t>(h.size());
    const delay_point& p1 = h[0];
    const delay_point& p2 = h[1];
    double span = p2.due - p1.due;
    // A delay lost in the rounding of TIME puts both points at t: the newer one holds.
    if (span == 0.0)
        st->value = p2.value;
    else
        st->value = (p2.value - p1.value) * ((t - p1.due) / span) + p1.value;
}

void delay_free(void* state) noexcept
{
    delay_state* st = static_cast<delay_state*>(state);
    delete st->history;
    st->history = nullptr;
    st->count = 0;
}
