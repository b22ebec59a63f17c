// Integration-method list: built-ins, lookup by name, appending plug-in records and refusals.
#include <string>

#include <gtest/gtest.h>

#include "engine/imethods.h"
#include "methods.h"

namespace {

// A method is picked by its position in the list, so this pins the order as well as the contents.
// Moving a built-in would make its index constant name another method.
TEST(IMethList, BuiltInsInTheirOrder)
{
    // `fixed` stands for two checks below: true wants fixed_step set and variable_step null, false
    // the reverse, so a built-in has exactly one step function.
    struct row { const char* name; const char* title; bool fixed; int work; int lus; int flags; };
    const row cases[] = {
        {"euler", "Euler's Method", true, 0, 0, 0},
        {"rk2", "Runge-Kutta 2", true, 0, 0, 0},
        {"rk4", "Runge-Kutta 4", true, 3, 0, 0},
        {"auto", "Auto-stepsize", false, 4, 0, 1},
        {"stiff", "Rosenbrock (stiff)", false, 4, 2, 1},
    };
    for (int i = 0; i < 5; ++i) {
        const PLUGIN_IMETH* m = model_iml.get(i);
        // An assertion that stops the test, because the lines after it dereference m.
        ASSERT_NE(m, nullptr) << i;
        EXPECT_STREQ(m->name, cases[i].name);
        EXPECT_STREQ(m->title, cases[i].title);
        EXPECT_EQ(m->fixed_step != nullptr, cases[i].fixed) << i;
        EXPECT_EQ(m->variable_step != nullptr, !cases[i].fixed) << i;
        EXPECT_EQ(m->work_vectors, cases[i].work) << i;
        EXPECT_EQ(m->lu_matrices, cases[i].lus) << i;
        EXPECT_EQ(m->flags, cases[i].flags) << i;
    }
    // Ties the index constants to the functions themselves; the loop only tells which pointer is
    // null.
    EXPECT_EQ(model_iml.get(IMETH_RK4)->fixed_step, rk4_step);
    EXPECT_EQ(model_iml.get(IMETH_STIFF)->variable_step, rosenbrock_step);
}

TEST(IMethList, FindIgnoresCase)
{
    EXPECT_EQ(model_iml.find("RK4"), 2);
    EXPECT_EQ(model_iml.find("Euler"), 0);
    EXPECT_EQ(model_iml.find("sTiFf"), 4);
    EXPECT_EQ(model_iml.find("foo"), -1);
    EXPECT_EQ(model_iml.find(""), -1);
    // The whole name has to match: a prefix shared by rk2 and rk4 finds neither.
    EXPECT_EQ(model_iml.find("rk"), -1);
}

TEST(IMethList, GetOutsideTheListIsNull)
{
    model_IMethList empty(nullptr, 0);
    EXPECT_EQ(empty.get(0), nullptr);
    EXPECT_EQ(model_iml.get(-1), nullptr);
    // Built from the address of the first built-in and a count, so the five records must lie next
    // to each other in memory.
    model_IMethList five(model_iml.get(0), 5);
    EXPECT_EQ(five.get(5), nullptr);
    EXPECT_NE(five.get(4), nullptr);
}

// No test here runs a step. These two only give records a non-null function pointer of either
// kind.
void dummy_fixed(IntegrationRecord*) {}
double dummy_variable(IntegrationRecord* r, double*) { return r->h; }

TEST(IMethList, AddAppendsBorrowedRecordsAfterTheBuiltIns)
{
    model_IMethList list(model_iml.get(0), 5);
    // Static because the list stores the addresses of these records, not copies, as the get checks
    // show; they must outlive the list.
    static const PLUGIN_IMETH plugin[] = {
        {"ieuler", "Inverse Euler", dummy_fixed, nullptr, 1, 1, 1},
        {"RK4", "Another RK4", dummy_fixed, nullptr, 0, 0, 0},
        {"ieuler", "Twice", nullptr, dummy_variable, 8, 4, 0},
    };
    // An empty result means that no record was refused. Repeated names are accepted, and find
    // settles them by returning the lowest index.
    EXPECT_EQ(list.add(plugin, 3), "");
    EXPECT_EQ(list.count, 8);
    EXPECT_EQ(list.get(5), &plugin[0]);
    EXPECT_EQ(list.get(7), &plugin[2]);
    EXPECT_EQ(list.find("IEULER"), 5);  // the first of the two
    EXPECT_EQ(list.find("rk4"), 2);     // the built-in shadows the plug-in
    EXPECT_EQ(list.add(plugin, 0), "");
    // With a count of zero or less there is nothing to read, so the null pointer is no error; with
    // a count of 2 it is.
    EXPECT_EQ(list.add(nullptr, -1), "");
    EXPECT_EQ(list.count, 8);
}

TEST(IMethList, GrowsFromEmptyByDoubling)
{
    model_IMethList list(nullptr, 0);
    static const PLUGIN_IMETH one = {"one", "One", dummy_fixed, nullptr, 0, 0, 0};
    // Room after each add. It doubles only when the list is full: the third add finds 2 of 2 used
    // and goes to 4, the fourth fits, the fifth goes to 8 and the ninth to 16.
    const int rooms[] = {1, 2, 4, 4, 8, 8, 8, 8, 16};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(list.add(&one, 1), "");
        EXPECT_EQ(list.room, rooms[i]) << i;
    }
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(list.get(i), &one);
}

TEST(IMethList, UnusableRecordsAreRefusedAndTheOthersAdded)
{
    model_IMethList list(model_iml.get(0), 5);
    // Both limits are inclusive: 8 work vectors and 4 LU matrices pass in the last record, while 9
    // or 5 are refused.
    static const PLUGIN_IMETH plugin[] = {
        {"good", "Good", dummy_fixed, nullptr, 1, 1, 1},
        {"nofunc", "No function", nullptr, nullptr, 0, 0, 0},
        {nullptr, "Nameless", dummy_fixed, nullptr, 0, 0, 0},
        {"", "Empty name", dummy_fixed, nullptr, 0, 0, 0},
        {"notitle", nullptr, dummy_fixed, nullptr, 0, 0, 0},
        {"negwork", "W", dummy_fixed, nullptr, -1, 0, 0},
        {"neglu", "L", nullptr, dummy_variable, 0, -2, 0},
        {"manywork", "W", dummy_fixed, nullptr, 9, 0, 0},
        {"manylu", "L", nullptr, dummy_variable, 8, 5, 1},
        {"alsogood", "Also good", nullptr, dummy_variable, 8, 4, 1},
    };
    // One line for each refused record, with no newline after the last. The number is the index in
    // the array passed in, counted from 0, not a position in the list.
    EXPECT_EQ(list.add(plugin, 10),
              "integration method nofunc (record 1) has neither a fixed-step nor a variable-step function\n"
              "integration method (record 2) has no name\n"
              "integration method (record 3) has no name\n"
              "integration method notitle (record 4) has no title\n"
              "integration method negwork (record 5) has a negative number of work vectors\n"
              "integration method neglu (record 6) has a negative number of LU matrices\n"
              "integration method manywork (record 7) asks for more than 8 work vectors\n"
              "integration method manylu (record 8) asks for more than 4 LU matrices");
    // Five built-ins and two accepted records. Refused ones leave no hole, so record 9 lands at
    // index 6, right after record 0 at index 5.
    EXPECT_EQ(list.count, 7);
    EXPECT_EQ(list.get(5), &plugin[0]);
    EXPECT_EQ(list.get(6), &plugin[9]);
    EXPECT_EQ(list.find("nofunc"), -1);
    EXPECT_EQ(list.add(nullptr, 2), "integration method records missing");
    EXPECT_EQ(list.count, 7);
}

}  // namespace
