// State records and callbacks of the stateful built-ins, and the run-time functions of the stateless ones.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <vector>

#include "engine/gencall.h"

// Every callback here is called by the interpreter and by generated code (cdecl, 8-byte double
// arguments). The first double of each record is the node's value. Records start zero-filled:
// a zeroed record is a valid, empty one, so freeing a record that was never initialised is
// safe, and initialising a record again reuses what it holds.
//
// Generated code cannot pass an exception, so no callback throws: a failure (out of memory)
// sets the value to NaN and is recorded; whoever called into the model rethrows it after the
// call returns.
void record_callback_failure() noexcept;   // inside a catch block; the first failure is kept
bool callback_failed() noexcept;
void rethrow_callback_failure();           // throws the recorded failure, if any, and forgets it
// Set while this thread has a failure recorded: a plain thread variable, cheap enough to test
// after every call of a generated function.
extern __thread bool callback_failure_pending __attribute__((tls_model("initial-exec")));
inline void rethrow_if_callback_failed()
{
    if (callback_failure_pending)
        rethrow_callback_failure();
}

// ---- init(x): the argument's value at initialisation

VELMORA_GENERATED_CALLEE void init_store(void* state, double x) noexcept;   // init callback

// ---- Random generators

constexpr int rng_words = 250;

// The common beginning of every generator record (its first member).
struct rng_state {
    double value;
    int32_t i;                   // word to replace next
    int32_t j;                   // its lagged partner
    uint32_t words[rng_words];   // all odd
};

struct normal_state {
    rng_state rng;
    bool have_saved;
    double saved;
};

struct binomial_state {
    rng_state rng;
    bool cached;
    int32_t cn;   // cached n
    double cp;    // cached reduced probability
    double sq;
    double lgn;   // gammaln(n + 1)
    double lp;    // ln p
    double lq;    // ln(1 - p)
};

struct poisson_state {
    rng_state rng;
    double sq;
    double lm;    // ln m
    double g;
    double cm;    // cached mean
};

// Shared by the four functions; every counter seeding takes the next value.
extern std::atomic<uint32_t> random_seed_counter;

// Fills the words from a seed word; i and j start at 0 and 147.
void rng_seed(rng_state* g, uint32_t s) noexcept;
// One raw draw (odd), and its scalings into (0, 1) and (-1, 1).
uint32_t rng_draw(rng_state* g) noexcept;
double rng_uniform(rng_state* g) noexcept;
double rng_signed(rng_state* g) noexcept;

// Init callbacks: from the seed counter (no argument) or from a seed argument.
VELMORA_GENERATED_CALLEE void random_seed(void* state) noexcept;
VELMORA_GENERATED_CALLEE void random_seed_arg(void* state, double seed) noexcept;
VELMORA_GENERATED_CALLEE void normal_seed(void* state) noexcept;
VELMORA_GENERATED_CALLEE void normal_seed_arg(void* state, double seed) noexcept;
VELMORA_GENERATED_CALLEE void binomial_seed(void* state) noexcept;
VELMORA_GENERATED_CALLEE void binomial_seed_arg(void* state, double seed) noexcept;
VELMORA_GENERATED_CALLEE void poisson_seed(void* state) noexcept;
VELMORA_GENERATED_CALLEE void poisson_seed_arg(void* state, double seed) noexcept;
// Step callbacks: one new deviate into the value.
VELMORA_GENERATED_CALLEE void random_step(void* state, double a, double b) noexcept;
VELMORA_GENERATED_CALLEE void normal_step(void* state, double m, double s) noexcept;
VELMORA_GENERATED_CALLEE void binomial_step(void* state, double p, double n) noexcept;
VELMORA_GENERATED_CALLEE void poisson_step(void* state, double m) noexcept;

// ---- delay(x, d [, i])

struct delay_point {
    double due;
    double value;
};

struct delay_state {
    double value;
    std::deque<delay_point>* history;   // rising due times; null until initialised
    int32_t count;                      // points in the history
    double d;
};

VELMORA_GENERATED_CALLEE void delay_init(void* state, double d, double w, double t0) noexcept;
VELMORA_GENERATED_CALLEE void delay_step(void* state, double x, double t) noexcept;
void delay_free(void* state) noexcept;

// ---- CONVEYOR(input, transit time [, capacity]); amounts are rates (amount / DT)

struct conveyor_entry {
    double due;
    double amount;
};

struct conveyor_state {
    double rate;                          // input - outflow of the latest step
    std::vector<conveyor_entry>* due;     // min-heap by due time; null until initialised
    double dt;
    double room;                          // (capacity - contents) / DT
    double outflow;                       // released at the latest processed time
    double processed;                     // time of the latest release
};

VELMORA_GENERATED_CALLEE void conveyor_init(void* state, double capacity, double dt) noexcept;
VELMORA_GENERATED_CALLEE void conveyor_step(void* state, double u, double transit, double t) noexcept;
void conveyor_free(void* state) noexcept;
// Queries at time t.
VELMORA_GENERATED_CALLEE double conveyor_outflow(void* state, double t) noexcept;
VELMORA_GENERATED_CALLEE double conveyor_maxinflow(void* state, double t) noexcept;

// ---- OVEN(input, cook time, fill time [, capacity])

enum {
    oven_idle = 0,
    oven_filling = 1,
    oven_cooking = 2,
    oven_emptying = 3,
};

struct oven_state {
    double rate;
    double dt;
    double contents;    // amount / DT
    double limit;       // capacity / DT
    double due;         // end of the filling or of the cooking
    double outflow;     // nonzero only in the emptying step
    double processed;
    int32_t state;      // oven_idle .. oven_emptying
    bool start;         // filling starts, or the cook end is set, at the next step
};

VELMORA_GENERATED_CALLEE void oven_init(void* state, double capacity, double dt) noexcept;
VELMORA_GENERATED_CALLEE void oven_step(void* state, double u, double cook, double fill, double t) noexcept;
// Queries at time t.
VELMORA_GENERATED_CALLEE double oven_outflow(void* state, double t) noexcept;
VELMORA_GENERATED_CALLEE double oven_maxinflow(void* state, double t) noexcept;
VELMORA_GENERATED_CALLEE double oven_ostate(void* state, double t) noexcept;

// ---- QUEUE(input1, ..., inputN)

struct queue_state {
    double value;                // amount held
    std::deque<double>* items;   // front first; null until initialised
    double dt;
    double net;                  // added minus removed since the latest queue step
};

VELMORA_GENERATED_CALLEE void queue_init(void* state, double dt) noexcept;
VELMORA_GENERATED_CALLEE void queue_step(void* state, int count, const double* inputs) noexcept;   // variadic
void queue_free(void* state) noexcept;
// qpop and qpops: at most n items, at most the amount m.
VELMORA_GENERATED_CALLEE double queue_pop(void* state, double n, double m) noexcept;
VELMORA_GENERATED_CALLEE double queue_pops(void* state, double n, double m) noexcept;

// ---- Time patterns; T is TIME, h the nominal step

VELMORA_GENERATED_CALLEE double tp_step(double T, double t, double h);             // h when T >= t, else 0
VELMORA_GENERATED_CALLEE double tp_squarepulse(double T, double t, double d);      // 1 when t <= T < t + d, else 0
VELMORA_GENERATED_CALLEE double tp_pulse(double r, double tf, double h);           // w / (h*h) or 0, tf = T - f
double tp_pulse_value(double v, double r, double tf, double h);   // the interpreter's v*w / (h*h) or v*0

// ---- Arrays and reductions

// Plug-in calling form: slot 0 holds the array's element pointer (low word) and count (high word).
VELMORA_GENERATED_CALLEE double arraysum(const double* slots);
VELMORA_GENERATED_CALLEE double arraymean(const double* slots);
VELMORA_GENERATED_CALLEE double arraystddev(const double* slots);
// One step of min and max over arguments, the running value on the left.
double fold_min(double running, double x);   // a NaN argument replaces the running value
double fold_max(double running, double x);   // a NaN argument never does
double min_of(int count, const double* v);
double max_of(int count, const double* v);
double bf_round(double x);                   // to nearest, ties to even
double bf_mod(double a, double b);           // fmod: the sign of a
double bf_int(double x);                     // floor
