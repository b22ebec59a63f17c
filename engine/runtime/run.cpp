// Model run: setting checks, output rows, the fixed-step, variable-step and custom-DT loops; flows.
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/fpmath.h"
#include "interp.h"
#include "engine/model.h"
#include "modelfn.h"
#include "engine/plugin.h"
#include "engine/xerr.h"

namespace {

// Carries a model from its start or resume point to STOPTIME and collects output rows in a float
// matrix. runner::run checks the settings, plans the rows when the step is constant, initialises
// or resumes the model, then enters one of three loops. Each loop lets the integration method fill
// an IntegrationRecord, hands its slope to model_step and appends rows when due. A stopped loop
// leaves the model's values and last_row_time for a later resume to continue from. calc_flows
// works without a runner and evaluates derivatives at given reservoir values.
const unsigned fp_stop_mask = fp_status_invalid | fp_status_zero_divide | fp_status_overflow;

double& value_of(model& m, int index) { return *m.symbols[static_cast<size_t>(index)].values(); }
double param_of(model& m, int index) { return m.symbols[static_cast<size_t>(index)].param(); }

// One run of a model into a results matrix.
class runner {
public:
    runner(model& m, matrix<float>& results, model::run_info& info) : m(m), results(results), info(info) {}

    bool run(bool resume);

private:
    void check_settings(bool resume);
    void plan_rows(bool resume);
    void build_columns();
    void reserve_rows(int n);
    void append_row();
    bool stop_requested();
    bool fixed_loop();
    bool variable_loop();
    bool custom_dt_loop();
    bool row_after(double remaining, double& remaining_at_row);

    model& m;
    matrix<float>& results;
    model::run_info& info;
    const PLUGIN_IMETH* method = nullptr;
    bool variable = false;
    int per_row = 1;          // steps per output row (fixed step)
    int intervals = 0;        // output rows still to come (fixed step)
    int first_steps = 0;      // steps of the first of them
};

void runner::check_settings(bool resume)
{
    method = model::iml.get(m.method);
    if (!method)
        throw xerr("invalid integration method name");
    // A method counts as variable-step exactly when its fixed_step pointer is null, so the fixed
    // and custom-DT loops can call fixed_step without testing it.
    variable = !method->fixed_step;

    // NaN settings fail where an ordered test is needed and pass where an unordered one fails.
    if (!resume && param_of(m, model::SS_STARTTIME) > param_of(m, model::SS_STOPTIME))
        throw xerr("STOPTIME must be greater than or equal to STARTTIME");
    const double dtout = param_of(m, model::SS_DTOUT);
    if (!(dtout >= 0))
        throw xerr("DTOUT must be greater than or equal to zero");
    if (m.group_count > 0 && !(param_of(m, model::SS_ROOTTOL) > 0))
        throw xerr("ROOTTOL must be greater than zero");
    if (m.custom_dt) {
        if (variable)
            throw xerr("Cannot use variable stepsize integration method with custom DT");
        if (!(param_of(m, model::SS_DTMAX) > 0))
            throw xerr("DTMAX must be greater than zero");
    } else if (variable) {
        const double dtmin = param_of(m, model::SS_DTMIN);
        if (!(dtmin > 0))
            throw xerr("DTMIN must be greater than zero");
        if (!(param_of(m, model::SS_DTMAX) >= dtmin))
            throw xerr("DTMAX must be greater than or equal to DTMIN");
        if (!(param_of(m, model::SS_TOLERANCE) > 0))
            throw xerr("TOLERANCE must be greater than zero");
    } else {
        const double dt = param_of(m, model::SS_DT);
        if (!(dt > 0))
            throw xerr("DT must be greater than zero");
        // Steps per row, rounded to a whole number: DTOUT 1 with DT 0.25 gives 4. The range test
        // must precede the cast, because converting an oversized double to int is undefined.
        const double k = _rint(dtout / dt);
        if (k > 2147483647.0)
            throw xerr("DTOUT too large relative to DT");
        per_row = static_cast<int>(k);
        // DTOUT of 0, or one that rounds to no steps, means a row after every step.
        if (per_row == 0)
            per_row = 1;
    }
}

void runner::plan_rows(bool resume)
{
    const double dt = param_of(m, model::SS_DT);
    double limit;
    if (resume) {
        // Counts the steps already taken since the last row, so that the interrupted interval is
        // completed and not restarted. With DT 0.25, a last row at 2 and TIME 2.5, 2 steps are
        // done; if per_row is 4, first_steps becomes 2.
        const int done = round_int((value_of(m, model::SS_TIME) - m.last_row_time) / dt);
        first_steps = per_row - done;
        // Keeps results.rows + intervals within an int for the later reservation. A new run allows
        // one row less because it also stores the starting row.
        limit = 2147483647.0 - results.rows;
    } else {
        m.last_row_time = param_of(m, model::SS_STARTTIME);
        first_steps = per_row;
        limit = 2147483646.0;
    }
    // The span is counted from the last row and rounded: from 0 to 10 with 4 steps of 0.25 per row
    // gives 10 rows.
    const double n = _rint((param_of(m, model::SS_STOPTIME) - m.last_row_time) / (per_row * dt));
    if (n > limit)
        throw xerr("too many time steps required");
    // A negative or NaN count fails the test and becomes 0, so the loop then takes no step.
    intervals = n > 0 ? static_cast<int>(n) : 0;
}

// The output columns: every symbol with the output flag, in table order.
void runner::build_columns()
{
    // The old list is dropped and the members reset before the new allocation, so a throwing new
    // leaves no dangling pointer behind.
    delete[] m.out_columns;
    m.out_columns = nullptr;
    m.out_symbols = 0;
    m.out_column_count = 0;
    int count = 0;
    for (const symbol& s : m.symbols)
        if (s.has(SK_OUTPUT))
            ++count;
    m.out_columns = new model::output_column[count > 0 ? count : 1];
    for (const symbol& s : m.symbols) {
        if (!s.has(SK_OUTPUT))
            continue;
        model::output_column& c = m.out_columns[m.out_symbols++];
        // Points at the symbol's own storage, so append_row picks up the values current at that
        // moment.
        c.values = s.values();
        c.count = s.element_count();
        m.out_column_count += c.count;
    }
}

void runner::reserve_rows(int n)
{
    if (!results.realloc(n))
        throw xerr("matrix::reserve out of memory");
}

void runner::append_row()
{
    // Growth on demand serves the loops whose row count is unknown; fixed-step runs have reserved
    // their rows beforehand.
    if (results.rows == results.allocated)
        results.expand();
    float* row = results.row(results.rows);
    for (int32_t c = 0; c < m.out_symbols; ++c) {
        const model::output_column& col = m.out_columns[c];
        // An array symbol takes one matrix column per element, which is why out_column_count can
        // exceed out_symbols.
        for (int32_t e = 0; e < col.count; ++e)
            *row++ = static_cast<float>(col.values[e]);
    }
    ++results.rows;
    // plan_rows and the other two loops measure the current output interval from this time, also
    // after a resume.
    m.last_row_time = value_of(m, model::SS_TIME);
}

// Invalid operation, division by zero or overflow raised on the x87 or SSE unit (the bits
// that _statusfp reports as fp_stop_mask), read from the status words themselves.
inline bool stop_exception_raised()
{
    uint16_t x87;
    uint32_t sse;
    // The memory clobber keeps the compiler from moving this read across the loads and stores
    // around it.
    __asm__ volatile("fnstsw %0" : "=a"(x87) : : "memory");
    __asm__ volatile("stmxcsr %0" : "=m"(sse) : : "memory");
    // Bit 0 invalid, bit 2 division by zero, bit 3 overflow in both words.
    return ((x87 | sse) & 0x0D) != 0;
}

// The loops ask this before a step and never inside one, so a stopped run rests on a step
// boundary.
inline bool runner::stop_requested()
{
    if (m.stop_on_exception && stop_exception_raised())
        return true;
    return m.notifier && m.notifier->stop();
}

bool runner::fixed_loop()
{
    IntegrationRecord rec(&m, method);
    rec.h = param_of(m, model::SS_DT);
    for (int i = 0; i < intervals; ++i) {
        // Only the first interval can be shorter than per_row, when a resumed run finishes an
        // interrupted one.
        const int steps = i == 0 ? first_steps : per_row;
        for (int s = 0; s < steps; ++s) {
            if (stop_requested())
                return false;
            method->fixed_step(&rec);
            model_step(m, rec.h, rec.slope, rec.k1);
            ++info.steps;
        }
        append_row();
    }
    return true;
}

// After a step of the variable-step or custom-DT loop: a row when the run is done (then
// true) or when DTOUT has passed since the last row.
bool runner::row_after(double remaining, double& remaining_at_row)
{
    // The negated test also ends the loop when remaining is NaN, which would otherwise never reach
    // zero.
    if (!(remaining > 0)) {
        append_row();
        return true;
    }
    // Rows fall on the first step that completes DTOUT, not on exact multiples. With DTOUT 1, a
    // row at 6 remaining and a step reaching 4.9, the difference of 1.1 writes a row, and the next
    // interval counts from 4.9. DTOUT 0 writes one after every step.
    if (remaining_at_row - remaining >= param_of(m, model::SS_DTOUT)) {
        append_row();
        remaining_at_row = remaining;
    }
    return false;
}

bool runner::variable_loop()
{
    const double stop = param_of(m, model::SS_STOPTIME);
    double remaining = stop - value_of(m, model::SS_TIME);
    // Nothing is left to integrate, as when a finished run is resumed, so no further row is added.
    if (!(remaining > 0))
        return true;
    // Measured from the last row and not from TIME, so a resumed run keeps the part of the
    // interval already covered.
    double remaining_at_row = stop - m.last_row_time;
    IntegrationRecord rec(&m, method);
    rec.h = param_of(m, model::SS_DTMIN);
    rec.dtmin = param_of(m, model::SS_DTMIN);
    rec.dtmax = param_of(m, model::SS_DTMAX);
    rec.tolerance = param_of(m, model::SS_TOLERANCE);
    for (;;) {
        if (stop_requested())
            return false;
        // The last step is cut to end at STOPTIME, even if that makes it smaller than DTMIN: with
        // 0.3 remaining, a trial of 0.5 becomes 0.3.
        if (rec.h > remaining)
            rec.h = remaining;
        // rec.h goes in as the trial size and is used again as the next trial, while the returned
        // size is the one applied and subtracted.
        const double taken = method->variable_step(&rec, &rec.h);
        model_step(m, taken, rec.slope, rec.k1);
        ++info.steps;
        remaining -= taken;
        if (row_after(remaining, remaining_at_row))
            return true;
    }
}

bool runner::custom_dt_loop()
{
    const double stop = param_of(m, model::SS_STOPTIME);
    double remaining = stop - value_of(m, model::SS_TIME);
    if (!(remaining > 0))
        return true;
    double remaining_at_row = stop - m.last_row_time;
    // A reference to the model's own DT, so a change made during model_step is seen on the next
    // pass and the clipping below is visible to the model.
    double& dt = value_of(m, model::SS_DT);
    IntegrationRecord rec(&m, method);
    for (;;) {
        // A NaN DT slips past this comparison and is caught by the check inside the retry loop.
        if (dt > remaining)
            dt = remaining;
        // A rejected step has set DT to the retry value; it is not clipped again.
        bool accepted = false;
        while (!accepted) {
            if (stop_requested())
                return false;
            rec.h = dt;
            // A step of zero, a negative or a NaN one would never reach STOPTIME.
            if (!(rec.h > 0))
                throw xerr("DT must be greater than zero");
            method->fixed_step(&rec);
            // A rejected step goes round again with the new DT; neither remaining nor info.steps
            // changes until one is accepted.
            accepted = model_step(m, rec.h, rec.slope, rec.k1);
        }
        // Subtracts the size actually used, not dt, which model_step may have changed by now. A
        // step clipped to remaining leaves exactly 0 and ends the loop.
        remaining -= rec.h;
        ++info.steps;
        if (row_after(remaining, remaining_at_row))
            return true;
    }
}

// Returns true when the run reached its end and false when it was stopped; unusable settings throw
// xerr. check_settings must come first, because it sets variable and per_row, which the row
// planning reads. A resume needs the matrix of the earlier run, since rows are appended to it.
bool runner::run(bool resume)
{
    check_settings(resume);
    // The number of rows can be foretold only when every step has the same size.
    const bool rows_planned = !variable && !m.custom_dt;
    if (rows_planned)
        plan_rows(resume);

    m.data->nominal = rows_planned ? param_of(m, model::SS_DT) : param_of(m, model::SS_DTMAX);

    const double start = param_of(m, model::SS_STARTTIME);
    const double stop = param_of(m, model::SS_STOPTIME);
    // An empty or NaN time span would make the scale meaningless, so progress is set to read 1 for
    // any finite TIME.
    if (stop <= start || std::isnan(start) || std::isnan(stop)) {
        m.progress_scale = 0;
        m.progress_offset = 1.0;
    } else {
        m.progress_scale = 1 / (stop - start);
        // Lets progress() use one multiplication and one addition: for 2 to 10 the scale is 0.125
        // and the offset -0.25, so TIME 6 reads 0.5.
        m.progress_offset = -start * m.progress_scale;
    }

    m.ops = model_ops_for(m);
    // Exception flags are sticky, so old ones must go first; otherwise they could stop the run at
    // once or show up in info.fp_flags.
    _clearfp();
    if (!resume) {
        m.state_size = m.ops->init(&m);
        build_columns();
        results.resize(0, m.out_column_count);
        info.steps = 0;
        // One row more than the intervals, for the starting values appended just below.
        if (rows_planned)
            reserve_rows(intervals + 1);
        append_row();
    } else {
        build_columns();
        // The output flags may have changed since the earlier run, and rows of another width
        // cannot join the same matrix.
        if (m.out_column_count != results.columns)
            throw xerr("matrix dimension mismatch");
        if (rows_planned)
            reserve_rows(results.rows + intervals);
        for (symbol& s : m.symbols)
            if ((s.kind & (SK_PARAMETER | SK_CONVERTER)) == (SK_PARAMETER | SK_CONVERTER))
                *s.values() = s.param();
        // The last run's derivative vector is gone with its integration record.
        m.data->deriv = nullptr;
        // The converters that the rates read follow the parameters before the first
        // derivatives are taken from them.
        interp_converters(m);
    }

    bool done;
    try {
        done = m.custom_dt ? custom_dt_loop() : variable ? variable_loop() : fixed_loop();
    } catch (...) {
        // Unwinding has already destroyed the loop's record, so the pointer is cleared on this
        // path as well.
        m.data->deriv = nullptr;
        throw;
    }
    m.data->deriv = nullptr;

    // Gives back the rows that were allocated but not filled, after growth on demand or an early
    // stop.
    if (results.allocated > results.rows)
        results.realloc(results.rows);
    const unsigned status = _statusfp();
    info.fp_flags = ((status & fp_status_invalid) ? RUN_FP_INVALID : 0) |
                    ((status & fp_status_overflow) ? RUN_FP_OVERFLOW : 0) |
                    ((status & fp_status_zero_divide) ? RUN_FP_ZERODIVIDE : 0);
    return done;
}

}

bool model::run(matrix<float>& results, run_info& info, bool resume)
{
    return runner(*this, results, info).run(resume);
}

double model::progress() const
{
    return *symbols[SS_TIME].values() * progress_scale + progress_offset;
}

void model::clear_results()
{
    // Only the output flags are cleared. Stored rows stay, and so does the column list until the
    // next run rebuilds it.
    for (symbol& s : symbols)
        s.kind &= ~SK_OUTPUT;
}

// v is both input and output: v[j][p] brings the value of reservoir j at point p and leaves with
// its derivative there. The reservoirs keep the values of the last point afterwards.
bool model::calc_flows(int n, symbol** reservoirs, int points, double** v)
{
    for (int j = 0; j < n; ++j) {
        const symbol& s = *reservoirs[j];
        // All reservoirs are checked before any value is written, so a refused call leaves model
        // and v untouched.
        if (!s.has(SK_RESERVOIR) || s.dimensions != 0)
            throw xerr("'" + s.name + "' is not a scalar reservoir");
    }
    _clearfp();
    interp_init(*this);
    std::vector<double> flows(static_cast<size_t>(state_size > 0 ? state_size : 0));
    for (int p = 0; p < points; ++p) {
        for (int j = 0; j < n; ++j)
            *reservoirs[j]->values() = v[j][p];
        // Converters are brought up to date before the derivatives at each point, after every
        // reservoir has its new value.
        interp_converters(*this);
        interp_derivs(*this, flows.data());
        for (int j = 0; j < n; ++j) {
            const auto* slot = reinterpret_cast<const scalar_slot*>(reservoirs[j]->slot());
            // deriv_offset counts bytes and a double takes 8, so offset 24 selects flows[3].
            v[j][p] = flows[static_cast<size_t>(slot->deriv_offset / 8)];
        }
    }
    // The flags gather over all points, so one bad point makes the whole call return false
    // although v is filled.
    return !(_statusfp() & fp_stop_mask);
}
