// Queues: items in arrival order, the queue step and the qpop and qpops removals.
#include "bstate.h"

#include <cmath>
#include <limits>

#include "engine/fpmath.h"

namespace {

// Takes whole items from the front while they fit under m; with partial set, also the part
// of the first item that does not fit.
double remove(queue_state* st, double n, double m, bool partial)
{
    if (!st->items)
        return 0.0;
    std::deque<double>& q = *st->items;
    int32_t k = static_cast<int32_t>(q.size());
    if (n < k)
        k = round_int(n);
    double total = 0.0;
    for (int32_t c = 0; c < k; ++c) {
        double f = q.front();
        if (total + f > m) {
            // Only a positive part: a negative maximum would make the item larger.
            double part = m - total;
            if (partial && part > 0.0) {
                q.front() = f - part;
                st->net -= part;
                total = m;
            }
            break;
        }
        q.pop_front();
        st->net -= f;
        total += f;
    }
    return total;
}

} // namespace

void queue_init(void* state, double dt) noexcept
{
    queue_state* st = static_cast<queue_state*>(state);
    if (st->items)
        st->items->clear();
    st->dt = dt;
    st->net = 0.0;
    st->value = 0.0;
}

void queue_step(void* state, int count, const double* inputs) noexcept
{
    queue_state* st = static_cast<queue_state*>(state);
    st->value += st->dt * st->net;
    st->net = 0.0;
    try {
        for (int a = 0; a < count; ++a) {
            double u = inputs[a];
            if (u == 0.0 || std::isnan(u))
                continue;
            if (!st->items)
                st->items = new std::deque<double>;
            st->items->push_back(u);
            st->net += u;
        }
    } catch (...) {
        record_callback_failure();
        st->value = std::numeric_limits<double>::quiet_NaN();
    }
}

void queue_free(void* state) noexcept
{
    queue_state* st = static_cast<queue_state*>(state);
    delete st->items;
    st->items = nullptr;
}

double queue_pop(void* state, double n, double m) noexcept
{
    return remove(static_cast<queue_state*>(state), n, m, false);
}

double queue_pops(void* state, double n, double m) noexcept
{
    return remove(static_cast<queue_state*>(state), n, m, true);
}
