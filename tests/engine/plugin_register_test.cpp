// Plug-in registration: which exports of a library reach the method list and the built-in table.
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "bfentry.h"
#include "engine/builtin.h"
#include "engine/imethods.h"
#include "engine/plugin.h"

namespace {

// Registers made-up libraries and checks what arrives in the global tables bftable and model_iml.
// A fake_library stands in for a loaded library: its lookup answers each export name from a map
// and notes the request, so the order of the questions can be checked too. Functions are searched
// only after finish_registration, which puts bftable in order. The tables outlive each test, so
// what one test adds is still there for the next.
double twice(const double* slots) { return slots[0] * 2; }

// A library as a table of its data exports.
struct fake_library {
    std::map<std::string, const void*> exports;
    std::vector<std::string> asked;
    plugin::lookup lookup()
    {
        // The function captures this, so the fake_library must outlive it, and later changes to
        // exports show through it.
        return [this](const char* name) -> const void* {
            // Noted before the search, so requests for absent exports count as well.
            asked.push_back(name);
            auto it = exports.find(name);
            return it == exports.end() ? nullptr : it->second;
        };
    }
};

const PLUGIN_IMETH no_methods[1] = {{"regtestnever", "Never", nullptr, nullptr, 0, 0, 0}};
const int zero = 0;

}  // namespace

TEST(PluginRegister, AddsFunctionsOnlyWhenBothOfTheirExportsExist)
{
    static const PLUGIN_FUNC funcs[] = {{"regtestboth", twice, 1, 0}, {"regtestarray", twice, 2, 3}};
    static const PLUGIN_FUNC alone[] = {{"regtestalone", twice, 1, 0}};
    static const int two = 2;

    // A list without its count is passed over without an error text.
    fake_library half;
    half.exports = {{plugin::func_list_export, alone}};
    EXPECT_EQ(plugin::register_library(half.lookup()), "");
    plugin::finish_registration();
    EXPECT_EQ(bftable.find("regtestalone"), nullptr);

    fake_library both;
    both.exports = {{plugin::func_list_export, funcs}, {plugin::func_count_export, &two}};
    EXPECT_EQ(plugin::register_library(both.lookup()), "");
    EXPECT_FALSE(bftable.sorted);  // ordered once, after the last library
    plugin::finish_registration();
    EXPECT_TRUE(bftable.sorted);
    // The name was registered in lower case, so this also shows that the search ignores case. A
    // failed search gives null, which the cast passes on to the assertion.
    const auto* f = dynamic_cast<const builtin_plugin*>(bftable.find("REGTESTARRAY"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->fn, twice);
    EXPECT_EQ(f->min_args, 2);
    EXPECT_EQ(f->mask, 3u);
    EXPECT_NE(bftable.find("regtestboth"), nullptr);
    EXPECT_NE(bftable.find("sqrt"), nullptr);
}

TEST(PluginRegister, AsksForTheMethodsFirstAndLeavesAHalfPairAlone)
{
    fake_library lib;
    lib.exports = {{plugin::imeth_list_export, no_methods}};
    // The table is global and may already hold methods, so only the difference counts.
    const int before = model_iml.count;
    EXPECT_EQ(plugin::register_library(lib.lookup()), "");
    EXPECT_EQ(model_iml.count, before);
    ASSERT_EQ(lib.asked.size(), 4u);
    EXPECT_EQ(lib.asked[0], "plugin_imeth_list");
    EXPECT_EQ(lib.asked[1], "plugin_imeth_count");
    EXPECT_EQ(lib.asked[2], "plugin_func_list");
    EXPECT_EQ(lib.asked[3], "plugin_func_count");

    // Both exports with a count of 0: nothing added, nothing refused.
    lib.exports[plugin::imeth_count_export] = &zero;
    EXPECT_EQ(plugin::register_library(lib.lookup()), "");
    EXPECT_EQ(model_iml.count, before);
    EXPECT_EQ(model_iml.find("regtestnever"), -1);

    // The method list's refusal comes back to the caller.
    static const int one = 1;
    lib.exports[plugin::imeth_count_export] = &one;
    EXPECT_EQ(plugin::register_library(lib.lookup()),
              "integration method regtestnever (record 0) has neither a fixed-step nor a variable-step function");
    EXPECT_EQ(model_iml.count, before);
}
