// Compiling model texts in tests: a host without datasets and error checks with place.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/model.h"
#include "engine/xydataset.h"
#include "test_host.h"

namespace compile_support {

// A host without datasets: every request fails with "NAME: no dataset".
inline test_host::host& host()
{
    static test_host::host h = [] {
        test_host::host made;
        made.fail_vector = made.fail_matrix = [](const std::string& name) { throw xerr(name + ": no dataset"); };
        return made;
    }();
    return h;
}

inline std::unique_ptr<model> compile(const std::string& text)
{
    std::istringstream in(text);
    return std::unique_ptr<model>(new model(in, host(), nullptr));
}

// A model text and the xerr_parse its compile must fail with.
struct parse_error_case {
    const char* text;
    const char* message;
    int start;
    int length;
};

// The compile must fail with an xerr_parse of this text and place.
inline void expect_parse_error(const std::string& text, const std::string& message, int start, int length)
{
    SCOPED_TRACE(text);
    try {
        compile(text);
        ADD_FAILURE() << "compiled without error";
    } catch (const xerr_parse& e) {
        EXPECT_EQ(e.message, message);
        EXPECT_EQ(e.start, start);
        EXPECT_EQ(e.length, length);
    } catch (const std::exception& e) {
        ADD_FAILURE() << "not an xerr_parse: " << e.what();
    }
}

inline symbol& sym(model& m, const std::string& name)
{
    const int i = m.find(name);
    if (i < 0)
        throw std::runtime_error("no symbol " + name);
    return m.symbols[static_cast<size_t>(i)];
}

// Names of an order, blank-separated.
inline std::string names(const std::vector<symbol*>& order)
{
    std::string out;
    for (const symbol* s : order)
        out += (out.empty() ? "" : " ") + s->name;
    return out;
}

// Walks the elements of part p of an array as the element loops do: single indices set once,
// ranged dimensions outermost first from start by step until end, the destination moved by the
// strides; sets the loop indices and the element counter and calls visit with each element's
// position (in doubles).
inline void walk_part(model& m, symbol& s, int p, const std::function<void(int)>& visit)
{
    part_head* ph = array_part(reinterpret_cast<array_header*>(s.slot()), s.dimensions, p);
    part_dim* pd = part_dims(ph);
    const int dims = s.dimensions;
    int32_t pos = ph->first;
    for (int d = 0; d < dims; ++d)
        if (pd[d].step == 0)
            m.data->index[d] = pd[d].start;
    std::function<void(int)> level = [&](int d) {
        while (d < dims && pd[d].step == 0)
            ++d;
        if (d == dims) {
            visit(pos / 8);
            ++m.data->element;
            return;
        }
        int32_t v = pd[d].start;
        do {
            m.data->index[d] = v;
            level(d + 1);
            // 32-bit wrap-around, as in the generated loops.
            v = static_cast<int32_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(pd[d].step));
            pos += pd[d].stride;
        } while (v != pd[d].end);
    };
    m.data->element = 0;
    level(0);
    m.data->element = 0;
}

}
