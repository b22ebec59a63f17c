// Plug-in functions: model::bfunc_add appends builtin_plugin entries to the global table.
#include <gtest/gtest.h>

#include "bfentry.h"
#include "compile_support.h"
#include "engine/gencall.h"
#include "modelgen.h"
#include "run_support.h"
#include "engine/builtin.h"
#include "engine/model.h"
#include "engine/plugin.h"

namespace {

double first_slot(const double* slots) { return slots[0]; }
double no_slots(const double*) { return 7; }

}

TEST(BfuncAdd, AppendsOneEntryPerRecordWithItsCountFunctionAndMask)
{
    static const PLUGIN_FUNC records[] = {
        {"bfuncTestFirst", first_slot, 2, 2},
        {"bfunctestnone", no_slots, 0, 0},
    };
    const size_t before = bftable.entries.size();
    model::bfunc_add(records, 2);
    EXPECT_EQ(bftable.entries.size(), before + 2);
    // The flag is read before the first find below, as a lookup may sort the table again.
    EXPECT_FALSE(bftable.sorted);

    // The record spells the name bfuncTestFirst, so this lookup succeeds only if names compare
    // without regard to case.
    const auto* a = dynamic_cast<const builtin_plugin*>(bftable.find("BFUNCTESTFIRST"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->name, "bfuncTestFirst");  // copied, spelling kept
    // The comparison is between addresses, not texts: the entry must hold its own copy of the name
    // rather than point into the record.
    EXPECT_EQ(a->name.c_str() == records[0].name, false);
    EXPECT_EQ(a->min_args, 2);
    EXPECT_EQ(a->max_args, 2);
    EXPECT_EQ(a->fn, first_slot);
    EXPECT_EQ(a->mask, 2u);
    const auto* b = dynamic_cast<const builtin_plugin*>(bftable.find("bfunctestnone"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->min_args, 0);
    EXPECT_EQ(b->max_args, 0);
    // The built-ins are still found after the new sort.
    EXPECT_NE(bftable.find("sqrt"), nullptr);
    EXPECT_NE(bftable.find("ostate"), nullptr);
}

TEST(BfuncAdd, NoCountOrBrokenRecordsAddNothing)
{
    static const PLUGIN_FUNC records[] = {
        {nullptr, first_slot, 1, 0},
        {"bfunctestnofunction", nullptr, 1, 0},
    };
    bftable.sort();
    const size_t before = bftable.entries.size();
    // Four ways to add nothing: a zero count, a negative count, a null array with a positive
    // count, and two records that lack a name or a function. The last call is the one that has to
    // look into the records and skip both.
    model::bfunc_add(records, 0);
    model::bfunc_add(records, -3);
    model::bfunc_add(nullptr, 4);
    model::bfunc_add(records, 2);
    EXPECT_EQ(bftable.entries.size(), before);
    EXPECT_EQ(bftable.find("bfunctestnofunction"), nullptr);
}

TEST(BfuncAdd, NamesAreNotCheckedAgainstExistingEntries)
{
    // A name that is already in the table (not a built-in's: the table is shared by every test).
    static const PLUGIN_FUNC records[] = {{"bfuncTestTwice", first_slot, 1, 0}, {"BFUNCTESTTWICE", no_slots, 1, 0}};
    const size_t before = bftable.entries.size();
    model::bfunc_add(records, 2);
    ASSERT_EQ(bftable.entries.size(), before + 2);
    int found = 0;
    // The entries are walked directly because find returns a single entry and could not show that
    // both spellings were appended.
    for (const builtin* e : bftable.entries)
        if (cstring::cmp(e->name, "bfunctesttwice") == 0)
            ++found;
    EXPECT_EQ(found, 2);
    EXPECT_NE(bftable.find("bfunctesttwice"), nullptr);
}

// ---- calls from generated code and from the interpreter

namespace {

// The pointer and the count fill the 8 bytes of one double slot, which holds where pointers take 4
// bytes. The scalar after an array argument is therefore simply the next slot.
struct array_slot {
    const double* values;
    int32_t count;
};
static_assert(sizeof(array_slot) == 8, "an array argument fills one slot");

// The plug-ins below leave here what their latest call received. The count starts at -1, which no
// real array gives, so a call that was not made cannot pass for an empty array.
const double* seen_values = nullptr;
int32_t seen_count = -1;
const double* seen_empty = nullptr;

// bfgensum(a[*], f): the sum of a's elements times f.
VELMORA_GENERATED_CALLEE double plug_sum(const double* slots)
{
    const array_slot* a = reinterpret_cast<const array_slot*>(slots);
    seen_values = a->values;
    seen_count = a->count;
    double s = 0;
    for (int32_t i = 0; i < a->count; ++i)
        s += a->values[i];
    return s * slots[1];
}

VELMORA_GENERATED_CALLEE double plug_seven(const double* slots)
{
    seen_empty = slots;
    return 7;
}

void add_plug_functions()
{
    // The mask 1 of bfgensum goes with its array in the first argument; bfgenseven takes no
    // arguments and has mask 0.
    static const PLUGIN_FUNC records[] = {{"bfgensum", plug_sum, 2, 1}, {"bfgenseven", plug_seven, 0, 0}};
    static bool added = false;
    // Two tests need these functions and either may run alone or first. Since bfunc_add appends
    // duplicates without complaint, the flag keeps the pair from being added twice.
    if (!added)
        model::bfunc_add(records, 2);
    added = true;
}

}  // namespace

TEST(BfuncAdd, GeneratedAndInterpretedCallsAgree)
{
    // The functions must be in the table before the text is compiled, because the equations call
    // them by name.
    add_plug_functions();
    const std::string text = "METHOD rk4\nINIT r[1..3] = i\nr'[1..3] = -r[i]*bfgensum(r[*], 0.1)\n"
                             "s = bfgensum(r[*], 2) + bfgenseven\nSTOPTIME = 1\nDT = 0.1\n";
    run_support::run_both(text, {"r", "s"});
}

TEST(BfuncAdd, ArrayArgumentsPointAtTheTrialValuesInATrialStep)
{
    add_plug_functions();
    auto m = compile_support::compile("INIT r[1..3] = i\nr'[1..3] = bfgensum(r[*], 1)\nk = bfgenseven\n");
    ASSERT_TRUE(m->fast_execution);
    ASSERT_EQ(call_init_code(*m), 4);
    const array_header& r = *reinterpret_cast<array_header*>(compile_support::sym(*m, "r").slot());
    EXPECT_EQ(seen_values, r.values);
    EXPECT_EQ(seen_count, 3);
    EXPECT_NE(seen_empty, nullptr);  // no arguments: still the address of the (empty) slot array
    EXPECT_EQ(*compile_support::sym(*m, "k").values(), 7);

    const double k[4] = {1, 1, 1, 1};
    double out[4];
    // With r = 1, 2, 3, a step of 1 and rates of 1, the trial values are 2, 3, 4, so the sum is 9.
    // The plug-in must be handed the trial array while r.values still holds 1, 2, 3.
    call_trial_code(*m, 1, k, out);
    EXPECT_EQ(seen_values, r.trial);
    EXPECT_EQ(out[1], 2 + 3 + 4);
    double k_out[4];
    // The full step moves r itself to 2, 3, 4. The sum is 9 again, but now read from r.values,
    // which the pointer check tells apart from the trial call.
    call_step_code(*m, 1, k, k_out);
    EXPECT_EQ(seen_values, r.values);
    EXPECT_EQ(k_out[3], 2 + 3 + 4);
}
