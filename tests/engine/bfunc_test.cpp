// Plug-in functions: model::bfunc_add appends builtin_plugin entries to the global table.
#include <gtest/gtest.h>

#include "bfentry.h"
#include "builtin.h"
#include "model.h"
#include "plugin.h"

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
    EXPECT_FALSE(bftable.sorted);

    const auto* a = dynamic_cast<const builtin_plugin*>(bftable.find("BFUNCTESTFIRST"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->name, "bfuncTestFirst");  // copied, spelling kept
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
    for (const builtin* e : bftable.entries)
        if (cstring::cmp(e->name, "bfunctesttwice") == 0)
            ++found;
    EXPECT_EQ(found, 2);
    EXPECT_NE(bftable.find("bfunctesttwice"), nullptr);
}
