// Random generators: lagged multiplicative words, seeding, uniform, normal, binomial and Poisson deviates.
#include "bstate.h"

#include <cfenv>
#include <cmath>
#include <limits>

#include "engine/fpmath.h"

// Produces random deviates for model nodes from a multiplicative generator kept at the start of
// each node's record. A seed callback must run first: it fills the words and drops what the record
// had cached. Each step callback then draws scaled words, turns them into a deviate and leaves it
// in the record's value. The normal, binomial and Poisson steps also keep work between calls: a
// spare deviate, or terms that depend on the parameters alone. Besides the counter below, the
// generators share no state between records.
std::atomic<uint32_t> random_seed_counter{0};

using fpmath::x87_exp;
using fpmath::x87_ln;

namespace {

const int rng_lag = 147;
const double two_m32 = 2.3283064365386963e-10;   // 2^-32
const double two_m31 = 4.656612873077393e-10;    // 2^-31

// The rejection methods never end for these: the deviate is a NaN with invalid operation raised.
void refuse(rng_state* g)
{
    g->value = std::numeric_limits<double>::quiet_NaN();
    std::feraiseexcept(FE_INVALID);
}

uint32_t counter_seed(rng_state* g)
{
    // The counter separates runs and nodes, the record's address the elements of one array.
    uint32_t c = random_seed_counter.fetch_add(1, std::memory_order_relaxed) + 1;
    return c ^ static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&g->i));
}

// Seeds that round_int maps to the same integer start the same sequence.
uint32_t arg_seed(double seed) { return static_cast<uint32_t>(round_int(seed)); }

// Without this a reseeded record would first hand out the deviate saved from its old sequence.
void clear_normal(void* state) { static_cast<normal_state*>(state)->have_saved = false; }
void clear_binomial(void* state) { static_cast<binomial_state*>(state)->cached = false; }
// Minus infinity equals no finite mean, so the next step computes its terms. A zero-filled record
// would otherwise match a mean of 0 with g at 0 instead of exp(0) = 1.
void clear_poisson(void* state) { static_cast<poisson_state*>(state)->cm = -std::numeric_limits<double>::infinity(); }

} // namespace

void rng_seed(rng_state* g, uint32_t s) noexcept
{
    // Spreads small seeds into the high half: 1 becomes 65537.
    s ^= s << 16;
    for (int k = 0; k < rng_words; ++k) {
        s = s * 1664525u + 1013904223u;
        // The stored copy is made odd, while the recurrence goes on from the unchanged s.
        g->words[k] = s | 1u;
    }
    g->i = 0;
    g->j = rng_lag;
}

uint32_t rng_draw(rng_state* g) noexcept
{
    // Odd times odd stays odd modulo 2^32, so no draw is 0. With j 147 places ahead of i in a ring
    // of 250, the factor is, after the first 103 draws, the word written 103 draws earlier.
    uint32_t r = g->words[g->i] *= g->words[g->j];
    if (++g->i == rng_words)
        g->i = 0;
    if (++g->j == rng_words)
        g->j = 0;
    return r;
}

double rng_uniform(rng_state* g) noexcept { return rng_draw(g) * two_m32; }
// An odd draw never equals 2^31, so 0 is out of reach too.
double rng_signed(rng_state* g) noexcept { return rng_draw(g) * two_m31 - 1.0; }

// ---- seeding

void random_seed(void* state) noexcept
{
    rng_state* g = static_cast<rng_state*>(state);
    rng_seed(g, counter_seed(g));
}

void random_seed_arg(void* state, double seed) noexcept { rng_seed(static_cast<rng_state*>(state), arg_seed(seed)); }

void normal_seed(void* state) noexcept
{
    random_seed(state);
    clear_normal(state);
}

void normal_seed_arg(void* state, double seed) noexcept
{
    random_seed_arg(state, seed);
    clear_normal(state);
}

void binomial_seed(void* state) noexcept
{
    random_seed(state);
    clear_binomial(state);
}

void binomial_seed_arg(void* state, double seed) noexcept
{
    random_seed_arg(state, seed);
    clear_binomial(state);
}

void poisson_seed(void* state) noexcept
{
    random_seed(state);
    clear_poisson(state);
}

void poisson_seed_arg(void* state, double seed) noexcept
{
    random_seed_arg(state, seed);
    clear_poisson(state);
}

// ---- deviates

void random_step(void* state, double a, double b) noexcept
{
    rng_state* g = static_cast<rng_state*>(state);
    // With a = 2 and b = 6 a draw of 0.25 gives 3.
    g->value = (b - a) * rng_uniform(g) + a;
}

// Polar method; the second deviate of each accepted pair is kept for the next step.
void normal_step(void* state, double m, double s) noexcept
{
    normal_state* st = static_cast<normal_state*>(state);
    rng_state* g = &st->rng;
    // The spare is kept unscaled, so it takes the m and s of this call, not those of the call that
    // made it.
    if (st->have_saved) {
        st->have_saved = false;
        g->value = st->saved * s + m;
        return;
    }
    double u1, u2, q;
    do {
        u1 = rng_signed(g);
        u2 = rng_signed(g);
        q = u1 * u1 + u2 * u2;
    } while (!(q < 1.0 && q != 0.0));
    // A q above 1 would put a negative number under the root, hence the loop's test. For u1 = u2 =
    // 0.5, q is 0.5 and f about 1.665, so both deviates are about 0.833.
    double f = std::sqrt(-2.0 * x87_ln(q) / q);
    st->saved = u2 * f;
    st->have_saved = true;
    g->value = u1 * f * s + m;
}

void binomial_step(void* state, double p, double n_arg) noexcept
{
    binomial_state* st = static_cast<binomial_state*>(state);
    rng_state* g = &st->rng;
    if (!std::isfinite(p) || !std::isfinite(n_arg)) {
        refuse(g);
        return;
    }
    int32_t n = round_int(n_arg);
    // Above one half the failures are counted instead and subtracted at the end: p = 0.8 with n =
    // 10 draws k at 0.2, and k = 3 gives 7.
    bool flip = p > 0.5;
    double pp = flip ? 1.0 - p : p;
    int32_t k = 0;
    if (n < 25) {
        for (int32_t d = 0; d < n; ++d)
            if (rng_uniform(g) < pp)
                ++k;
    } else {
        double am = n * pp;
        if (am < 1.0) {
            // For a small mean k is drawn as a Poisson count, the number of uniforms multiplied
            // before the product falls below exp(-am). With am = 0.5 the limit is about 0.607;
            // draws 0.9 and 0.5 give 0.9, then 0.45, so k = 1.
            double lim = x87_exp(-am);
            double t = 1.0;
            for (int32_t j = 0;; ++j) {
                t *= rng_uniform(g);
                if (t < lim) {
                    k = j;
                    break;
                }
                // A Poisson count has no upper bound, a binomial one cannot pass n.
                if (j + 1 == n) {
                    k = n;
                    break;
                }
            }
        } else {
            // The terms are split by what they depend on, so a change of p alone skips the gammaln
            // call for n.
            bool new_n = !st->cached || n != st->cn;
            bool new_p = !st->cached || pp != st->cp;
            st->cached = true;
            if (new_n || new_p)
                st->sq = std::sqrt(2.0 * am * (1.0 - pp));
            if (new_n) {
                st->lgn = fpmath::gammaln(n + 1.0);
                st->cn = n;
            }
            if (new_p) {
                st->lp = x87_ln(pp);
                st->lq = x87_ln(1.0 - pp);
                st->cp = pp;
            }
            const double pi = fpmath::pi();
            double y, e, t;
            do {
                do {
                    // The tangent gives a Cauchy deviate, scaled by sq and centred on the mean.
                    // The range test keeps floor(e) within 0 to n, so both gammaln arguments below
                    // are at least 1.
                    y = std::tan(pi * rng_uniform(g));
                    e = st->sq * y + am;
                } while (!(e >= 0.0 && e < n + 1.0));
                e = std::floor(e);
                // Ratio of the binomial probability of e to the Cauchy curve, built from
                // logarithms because the factorials alone would overflow for large n.
                t = 1.2 * st->sq * (1.0 + y * y) *
                    x87_exp(st->lgn - fpmath::gammaln(e + 1.0) - fpmath::gammaln(n - e + 1.0) + e * st->lp +
                            (n - e) * st->lq);
            } while (!(rng_uniform(g) <= t));
            k = static_cast<int32_t>(e);
        }
    }
    g->value = flip ? static_cast<double>(n - k) : static_cast<double>(k);
}

// Tries of the rejection method before giving up: each accepts with a probability above one
// half, unless rounding at a huge mean has made the acceptance test fail for good.
const int poisson_max_tries = 10000;

void poisson_step(void* state, double m) noexcept
{
    poisson_state* st = static_cast<poisson_state*>(state);
    rng_state* g = &st->rng;
    if (!std::isfinite(m)) {
        refuse(g);
        return;
    }
    if (m < 25.0) {
        // g means exp(-m) here and a log term for means from 25 up. One cached mean serves both,
        // since a given m takes the same branch each time.
        if (m != st->cm) {
            st->cm = m;
            st->g = x87_exp(-m);
        }
        // With m = 1 the limit is about 0.368; draws 0.8, 0.6 and 0.5 give products 0.8, 0.48 and
        // 0.24, so k = 2. A negative m has a limit above 1 and gives 0.
        double k = 0.0, t = 1.0;
        for (;;) {
            t *= rng_uniform(g);
            if (t <= st->g)
                break;
            k += 1.0;
        }
        g->value = k;
        return;
    }
    if (m != st->cm) {
        st->cm = m;
        st->sq = std::sqrt(2.0 * m);
        st->lm = x87_ln(m);
        st->g = m * st->lm - fpmath::gammaln(m + 1.0);
    }
    // Near the top of the double range m ln m overflows and no deviate is ever accepted.
    if (!std::isfinite(st->g)) {
        refuse(g);
        return;
    }
    const double pi = fpmath::pi();
    double y, e, t;
    int tries = 0;
    do {
        if (++tries > poisson_max_tries) {
            refuse(g);
            return;
        }
        do {
            y = std::tan(pi * rng_uniform(g));
            e = st->sq * y + m;
        } while (!(e >= 0.0));
        e = std::floor(e);
        // Subtracting g makes the exponential the probability of e relative to that at the mean,
        // so t is 0.9 for e = m and y = 0.
        t = 0.9 * (1.0 + y * y) * x87_exp(e * st->lm - fpmath::gammaln(e + 1.0) - st->g);
    } while (!(rng_uniform(g) <= t));
    g->value = e;
}
