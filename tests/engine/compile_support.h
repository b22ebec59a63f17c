// Compiling model texts in tests: a host without datasets and error checks with place.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "model.h"
#include "xydataset.h"

namespace compile_support {

class no_datasets : public ModelClient {
public:
    RCPtr<XYDataset> getXYDataset(const std::string& name) override { throw xerr(name + ": no dataset"); }
    RCPtr<XYZDataset> getXYZDataset(const std::string& name) override { throw xerr(name + ": no dataset"); }
};

inline no_datasets& host()
{
    static no_datasets h;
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

}
