// Running model texts in tests: compile, flag outputs, run, read rows and values.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "compile_support.h"
#include "engine/model.h"

namespace run_support {

// Stops the run at the stop test after `allowed` steps (never when negative).
class stop_after : public model::notify {
public:
    explicit stop_after(int allowed) : allowed(allowed) {}
    bool stop() override { return allowed >= 0 && ++calls > allowed; }

    int allowed;
    int calls = 0;
};

// One compiled model with TIME and the named symbols flagged, and the results of its runs.
class run_case {
public:
    run_case(const std::string& text, const std::vector<std::string>& outputs, bool fast = false)
        : m(compile_support::compile(text))
    {
        m->fast_execution = fast;
        m->clear_results();
        m->symbols[model::SS_TIME].kind |= SK_OUTPUT;
        for (const std::string& name : outputs)
            sym(name).kind |= SK_OUTPUT;
    }

    bool run(bool resume = false) { return ok = m->run(rows, info, resume); }

    symbol& sym(const std::string& name) { return compile_support::sym(*m, name); }
    double value(const std::string& name) { return *sym(name).values(); }
    double element(const std::string& name, int i) { return sym(name).values()[i]; }
    void set_param(const std::string& name, double v) { sym(name).param() = v; }

    float at(int row, int column) const { return rows.row(row)[column]; }
    float last(int column) const { return at(rows.rows - 1, column); }
    std::vector<float> column(int c) const
    {
        std::vector<float> out;
        for (int r = 0; r < rows.rows; ++r)
            out.push_back(at(r, c));
        return out;
    }

    std::unique_ptr<model> m;
    matrix<float> rows;
    model::run_info info{-1, -1};
    bool ok = false;
};

// Equal, or both NaN.
inline bool same(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Runs the text with the generated functions and with the interpreter; both must give the
// same rows, step count and flags. Returns the interpreted run.
inline std::unique_ptr<run_case> run_both(const std::string& text, const std::vector<std::string>& outputs)
{
    std::unique_ptr<run_case> fast(new run_case(text, outputs, true));
    std::unique_ptr<run_case> interpreted(new run_case(text, outputs, false));
    fast->run();
    interpreted->run();
    EXPECT_EQ(fast->ok, interpreted->ok);
    EXPECT_EQ(fast->info.steps, interpreted->info.steps);
    EXPECT_EQ(fast->info.fp_flags, interpreted->info.fp_flags);
    EXPECT_EQ(fast->rows.rows, interpreted->rows.rows);
    EXPECT_EQ(fast->rows.columns, interpreted->rows.columns);
    if (fast->rows.rows != interpreted->rows.rows || fast->rows.columns != interpreted->rows.columns)
        return interpreted;
    for (int r = 0; r < fast->rows.rows; ++r) {
        for (int c = 0; c < fast->rows.columns; ++c) {
            EXPECT_TRUE(same(fast->at(r, c), interpreted->at(r, c)))
                << "row " << r << " column " << c << ": " << fast->at(r, c) << " " << interpreted->at(r, c);
        }
    }
    return interpreted;
}

// The run must throw an xerr with this message.
inline void expect_run_error(run_case& rc, const std::string& message, bool resume = false)
{
    try {
        rc.run(resume);
        ADD_FAILURE() << "ran without error, expected " << message;
    } catch (const xerr& e) {
        EXPECT_EQ(e.message, message);
    }
}

// The first output column of a symbol's elements.
inline int column_of(const run_case& rc, const std::string& name)
{
    int c = 0;
    for (const symbol& s : rc.m->symbols) {
        if (!s.has(SK_OUTPUT))
            continue;
        if (cstring::cmp(s.name, name) == 0)
            return c;
        c += s.element_count();
    }
    throw std::runtime_error("no output " + name);
}

// The column of a symbol's element (0 for a scalar), over all rows.
inline std::vector<double> rows_of(const run_case& rc, const std::string& name, int element = 0)
{
    const int c = column_of(rc, name) + element;
    std::vector<double> out;
    for (int r = 0; r < rc.rows.rows; ++r)
        out.push_back(rc.at(r, c));
    return out;
}

// Leading rows equal to the wanted ones as the floats that a run stores (NaN matches NaN).
inline void expect_rows(const std::vector<double>& got, const std::vector<double>& want, const std::string& what)
{
    ASSERT_GE(got.size(), want.size()) << what;
    for (size_t r = 0; r < want.size(); ++r) {
        const float w = static_cast<float>(want[r]);
        if (std::isnan(w))
            EXPECT_TRUE(std::isnan(got[r])) << what << " row " << r << ": " << got[r];
        else
            EXPECT_EQ(static_cast<float>(got[r]), w) << what << " row " << r;
    }
}

}  // namespace run_support
