// Statement parser: the surface forms of each kind, loop-index scope, DISPLAY lists and errors.
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "node_probe.h"
#include "engine/parser.h"
#include "symref.h"
#include "engine/tokenizer.h"
#include "engine/xerr.h"

namespace {

// Parses short source texts and checks what each statement became: its kind, name, place, index
// ranges and right side. statements() runs the tokenizer and parser to the end of the text and
// moves each result into a parsed record, so the trees outlive the parser. one() narrows that to a
// single statement, value() evaluates a constant right side, and statement_error() turns a placed
// parse error into a comparable value. The last test feeds random word sequences through the same
// path.
struct parsed {
    int kind;
    std::string name;
    int start;
    int length;
    size_t ranges;
    eholder expr;
    std::vector<index_range> range_list;
};

// Every statement of src, in order.
std::vector<parsed> statements(const std::string& src)
{
    std::istringstream in(src);
    tokenizer tz(in, 0, nullptr);
    parser p(&tz);
    std::vector<parsed> out;
    statement st;
    // tz[0] only looks at the next token. Each parse_statement call adds one record, so "DISPLAY
    // a, b, c" takes three passes; an empty text adds none.
    while (tz[0].kind != TK_EOF) {
        // st is reused after its tree and ranges were moved out, so it is cleared before the next
        // parse.
        st.clear();
        p.parse_statement(st);
        // The count must be back at zero after each statement, or an i in the next one could be
        // taken for a loop index.
        EXPECT_EQ(p.loop_index_count, 0);
        // A braced list is evaluated left to right, so the number of ranges is read before the
        // ranges themselves are moved away.
        out.push_back({st.kind, st.lhs.name, st.lhs.start, st.lhs.length, st.lhs.ranges.size(), std::move(st.expr),
                       std::move(st.lhs.ranges)});
    }
    return out;
}

// A wrong count is reported together with src. With no statement at all, an ST_NONE record is
// returned so that all[0] is not read from an empty vector; with several, the first is returned.
parsed one(const std::string& src)
{
    std::vector<parsed> all = statements(src);
    EXPECT_EQ(all.size(), 1u) << src;
    if (all.empty())
        return {ST_NONE, "", 0, 0, 0, eholder(), {}};
    return std::move(all[0]);
}

// Only placed errors are caught here; another exception reaches the test and fails it. A text that
// parses gives "no error" at -1, which matches no row of the error table.
place_error statement_error(const std::string& src)
{
    try {
        statements(src);
    } catch (const xerr_parse& e) {
        return {e.what(), e.start, e.length};
    }
    return {"no error", -1, -1};
}

// The constant value of a tree that reads nothing.
double value(const eholder& e)
{
    // The tree is resolved before it is evaluated. No model is passed, so this suits only
    // expressions without symbol references.
    e->resolve(nullptr, nullptr, nullptr, nullptr);
    return e->eval();
}

struct form_case {
    const char* text;
    int kind;
    const char* name;
    double value;  // of the expression
};

// The value shows which part of the right side was kept: "x(t) = x(t - dt) + (9) * dt" must give
// 9, the bracketed rate alone. The row with X on the left and x on the right shows that names
// match regardless of case while the spelling on the left is kept.
TEST(StatementParser, SurfaceFormsOfEachKind)
{
    const form_case cases[] = {
        {"x = 1 + 2", ST_PLAIN, "x", 3},
        {"INIT x = 4", ST_INIT, "x", 4},
        {"init(x) = 5", ST_INIT, "x", 5},
        {"x(STARTTIME) = 6", ST_INIT, "x", 6},
        {"x(StartTime) = 6", ST_INIT, "x", 6},
        {"FLOW x = 7", ST_RATE, "x", 7},
        {"d/dt(x) = 8", ST_RATE, "x", 8},
        {"D/DT ( x ) = 8", ST_RATE, "x", 8},
        {"x(t) = x(t - dt) + (9) * dt", ST_RATE, "x", 9},
        {"X(T) = x(T - DT) + (9 - 1) * Dt", ST_RATE, "X", 8},
        {"x = x + dt * (10)", ST_RATE, "x", 10},
        {"NEXT x = 11", ST_NEXT, "x", 11},
        {"x(t + dt) = 12", ST_NEXT, "x", 12},
        {"x(T+DT) = 12", ST_NEXT, "x", 12},
        {"GUESS x = 13", ST_GUESS, "x", 13},
        {"ROOTI x = 14", ST_ROOTI, "x", 14},
        {"ROOTS x = 15", ST_ROOTS, "x", 15},
        {"LIMIT x >= 16", ST_LIMIT_GE, "x", 16},
        {"LIMIT x <= 17", ST_LIMIT_LE, "x", 17},
    };
    for (const form_case& k : cases) {
        parsed s = one(k.text);
        EXPECT_EQ(s.kind, k.kind) << k.text;
        EXPECT_EQ(s.name, k.name) << k.text;
        // Stops here on an empty tree, because value() would dereference it.
        ASSERT_TRUE(s.expr) << k.text;
        EXPECT_EQ(value(s.expr), k.value) << k.text;
    }
}

TEST(StatementParser, NamesKeepTheirPlaces)
{
    // Two blanks, FLOW and one blank put Tank at offset 7. Its length of 4 leaves out the index
    // brackets.
    parsed s = one("  FLOW Tank[1..3] = 0");
    EXPECT_EQ(s.name, "Tank");
    EXPECT_EQ(s.start, 7);
    EXPECT_EQ(s.length, 4);
    parsed l = one("LIMIT  v <= 1");
    EXPECT_EQ(l.start, 7);
    EXPECT_EQ(l.length, 1);
}

TEST(StatementParser, NameOnlyStatements)
{
    parsed m = one("METHOD RK4");
    EXPECT_EQ(m.kind, ST_METHOD);
    EXPECT_EQ(m.name, "RK4");
    // METHOD has no right side, so the expression holder stays empty.
    EXPECT_FALSE(m.expr);

    parsed r = one("RENAME TIME = T");
    EXPECT_EQ(r.kind, ST_RENAME);
    EXPECT_EQ(r.name, "TIME");
    // The new name of a RENAME travels in the expression as a plain reference node, which also
    // carries its place.
    isnode* n = dynamic_cast<isnode*>(r.expr.get());
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->name, "T");
    EXPECT_EQ(n->start, 14);
    EXPECT_EQ(n->length, 1);
}

TEST(StatementParser, DisplayListsGiveOneStatementPerName)
{
    std::vector<parsed> all = statements("DISPLAY a, b, c x = 1");
    ASSERT_EQ(all.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(all[i].kind, ST_DISPLAY);
        // Builds "a", "b" and "c" from the loop counter.
        EXPECT_EQ(all[i].name, std::string(1, static_cast<char>('a' + i)));
    }
    EXPECT_EQ(all[1].start, 11);
    EXPECT_EQ(all[3].kind, ST_PLAIN);

    // Without a separator the list ends: b begins the next statement.
    std::vector<parsed> two = statements("DISPLAY a b = 2");
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].kind, ST_DISPLAY);
    EXPECT_EQ(two[1].kind, ST_PLAIN);
    EXPECT_EQ(two[1].name, "b");
}

TEST(StatementParser, StatementsNeedNoSeparator)
{
    // A statement ends where the next token cannot continue its expression, as y after 1. The line
    // break plays no part, since the tokenizer runs without F_EOL.
    std::vector<parsed> all = statements("x = 1 y = 2\nINIT z = x z' = -z");
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].name, "x");
    EXPECT_EQ(all[1].name, "y");
    EXPECT_EQ(all[2].kind, ST_INIT);
    // The prime belongs to the name, so z and z' are different names.
    EXPECT_EQ(all[3].name, "z'");
    EXPECT_EQ(value(all[1].expr), 2);
}

TEST(StatementParser, IntegratorFormsKeepOnlyTheRate)
{
    parsed s = one("x(t) = x(t - dt) + (in - out) * dt");
    EXPECT_EQ(s.kind, ST_RATE);
    // The root of the tree is the subtraction in - out: both the old value x(t - dt) and the
    // factor dt are gone.
    fnode_sub* rate = dynamic_cast<fnode_sub*>(s.expr.get());
    ASSERT_NE(rate, nullptr);
    EXPECT_EQ(dynamic_cast<isnode*>(rate->a.get())->name, "in");

    parsed inc = one("x = x + dt * (a)");
    EXPECT_EQ(inc.kind, ST_RATE);
    EXPECT_EQ(dynamic_cast<isnode*>(inc.expr.get())->name, "a");

    // Not the increment form: an ordinary equation that reads x.
    parsed plain = one("x = x + dt * a");
    EXPECT_EQ(plain.kind, ST_PLAIN);
    EXPECT_NE(dynamic_cast<fnode_add*>(plain.expr.get()), nullptr);
    // The brackets around the rate are not enough: the name after "=" must also be the one being
    // defined.
    EXPECT_EQ(one("x = y + dt * (a)").kind, ST_PLAIN);
}

TEST(StatementParser, IndexRangesAndLoopIndices)
{
    parsed s = one("d/dt(y[1..3]) = -y[i]");
    EXPECT_EQ(s.kind, ST_RATE);
    ASSERT_EQ(s.ranges, 1u);
    EXPECT_EQ(value(s.range_list[0].lower), 1);
    EXPECT_EQ(value(s.range_list[0].upper), 3);
    fnode_neg* neg = dynamic_cast<fnode_neg*>(s.expr.get());
    ASSERT_NE(neg, nullptr);
    ixnode* y = dynamic_cast<ixnode*>(neg->a.get());
    ASSERT_NE(y, nullptr);
    // The left side has one index range, so i on the right is a loop index and not a reference to
    // a symbol called i.
    EXPECT_NE(dynamic_cast<fnode_index*>(y->index[0].get()), nullptr);

    parsed m = one("m[1..2, 5, k0..k1] = i + j + k");
    ASSERT_EQ(m.ranges, 3u);
    // A single index such as 5 fills only the lower bound; an empty upper bound tells it from a
    // range.
    EXPECT_FALSE(m.range_list[1].upper);
    // All three indices exist: the sum holds no symbol reference.
    std::vector<inode*> refs;
    m.expr->collect_refs(refs);
    EXPECT_TRUE(refs.empty());

    struct scope_case {
        const char* text;
        size_t refs;  // ordinary symbol references on the right side
    };
    // The number of index positions on the left decides which names are loop indices. y[1..3]
    // provides only i, so j stays a reference, while y[1, 2] provides i and j although both
    // positions are fixed.
    const scope_case scopes[] = {
        {"y[1..3] = i * 2", 0}, {"y = i * 2", 1},   {"y[1..3] = j", 1},         {"y[1, 2] = j", 0},
        {"INIT y[1] = i", 0},   {"LIMIT y >= i", 1}, {"y[1..3](t) = y(t - dt) + (i) * dt", 0},
        {"y[1..3] = y + dt * (i)", 0},
    };
    for (const scope_case& k : scopes) {
        parsed p = one(k.text);
        std::vector<inode*> r;
        p.expr->collect_refs(r);
        EXPECT_EQ(r.size(), k.refs) << k.text;
    }
    // Index expressions on the left side are read before any loop index exists.
    parsed left = one("y[i] = 1");
    EXPECT_NE(dynamic_cast<isnode*>(left.range_list[0].lower.get()), nullptr);
}

TEST(StatementParser, ErrorsAndTheirPlaces)
{
    struct error_case {
        const char* text;
        place_error error;
    };
    // Places are offset and length. A broken integrator form is marked from the start of the
    // statement: with "in" at 19 and 20 the length is 21. Something missing at the end of the text
    // has length 0. In "x[1..3 = 1" the "=" is read as a comparison inside the index, so the
    // bracket is missed only at offset 10.
    const error_case cases[] = {
        {"x(t) = z(t - dt) + (in) * dt", {"invalid integrator syntax", 0, 9}},
        {"x(t) = x(t + dt) + (in) * dt", {"invalid integrator syntax", 0, 12}},
        {"x(t) = x(t - dt) + in * dt", {"invalid integrator syntax", 0, 21}},
        {"x(t) = x(t - dt) + (in) / dt", {"expect '*'", 24, 1}},
        {"x(t) = x(t - dt) + (in) * t", {"expect 'dt'", 26, 1}},
        {"x(t) = x(t - dt) + (in * dt", {"expect ')'", 27, 0}},
        {"x(t) = 1", {"expect 'identifier'", 7, 1}},
        {"x(1) = 2", {"expect '='", 1, 1}},
        {"x(t) + 1", {"expect '='", 5, 1}},
        {"x(t * dt) = 1", {"expect ')'", 4, 1}},
        {"x(t + 1) = 1", {"expect 'dt'", 6, 1}},
        {"x(t + dt = 1", {"expect ')'", 9, 1}},
        {"x(time) = 1", {"expect 't, t+dt, or starttime'", 2, 4}},
        {"x(starttime = 1", {"expect ')'", 12, 1}},
        {"d/dt x = 1", {"expect '('", 5, 1}},
        {"d/dt(x = 1", {"expect ')'", 7, 1}},
        {"LIMIT x > 0", {"expect '>= or <='", 8, 1}},
        {"LIMIT 3 >= 0", {"expect 'identifier'", 6, 1}},
        {"METHOD 4", {"expect 'identifier'", 7, 1}},
        {"RENAME 1 = a", {"expect 'identifier'", 7, 1}},
        {"RENAME a b", {"expect '='", 9, 1}},
        {"RENAME a = 2", {"expect 'identifier'", 11, 1}},
        {"DISPLAY 1", {"expect 'identifier'", 8, 1}},
        {"DISPLAY a, 1", {"expect 'identifier'", 11, 1}},
        {"INIT (x = 1", {"expect ')'", 8, 1}},
        {"INIT 2 = 1", {"expect 'identifier'", 5, 1}},
        {"FLOW x 1", {"expect '='", 7, 1}},
        {"x[1..3 = 1", {"expect ']'", 10, 0}},
        {"x[1..3 1", {"expect ']'", 7, 1}},
        {"x = ", {"expect 'identifier'", 4, 0}},
        {"x", {"expect '='", 1, 0}},
        {"= 1", {"expect 'identifier'", 0, 1}},
        {"IF a THEN b ELSE c", {"expect 'identifier'", 0, 2}},
        {"12", {"expect 'identifier'", 0, 2}},
        {"x = 1 + IF a THEN 1 ELSE 2", {"expect 'identifier'", 8, 2}},
    };
    for (const error_case& k : cases)
        EXPECT_EQ(statement_error(k.text), k.error) << k.text;
}

TEST(StatementParser, NamesThatAreNotKeywordsStayUsable)
{
    std::vector<parsed> all = statements("d = 1 dt2 = d t = 2 starttime0 = t");
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].name, "d");
    EXPECT_EQ(all[1].name, "dt2");
    EXPECT_EQ(all[2].name, "t");
    EXPECT_EQ(one("d = 1 / dt").kind, ST_PLAIN);
    // dt2 is a name of its own, so this is not the rate form. d becomes the name being defined and
    // the slash after it is the error.
    EXPECT_EQ(statement_error("d/dt2(x) = 1"), (place_error{"expect '='", 1, 1}));
}

TEST(StatementFuzz, RandomStatementsGiveOnlyEngineErrors)
{
    const char* vocabulary[] = {
        "x", "y", "t", "dt", "d", "starttime", "=", "(", ")", "[", "]", "..", ",", "+", "-", "*", "/", "1",
        "i", "INIT", "FLOW", "NEXT", "GUESS", "ROOTI", "ROOTS", "LIMIT", ">=", "<=", "DISPLAY", "METHOD",
        "RENAME", "IF", "THEN", "ELSE", "GRAPH", "(0,0)", "#d", "sin", "{", "}",
    };
    const int words = sizeof(vocabulary) / sizeof(vocabulary[0]);
    // A fixed seed, and a plain remainder instead of a library distribution, give the same texts
    // on each run and platform.
    std::mt19937 rng(777);
    for (int n = 0; n < 20000; ++n) {
        std::string text;
        const int count = 1 + static_cast<int>(rng() % 14);
        for (int w = 0; w < count; ++w) {
            text += vocabulary[rng() % words];
            // The blank keeps the pieces apart; without it x and 1 would join into the name x1.
            text += ' ';
        }
        // Both a clean parse and an xerr are accepted; another standard exception is reported with
        // the text that caused it. The loop index check in statements() runs here too.
        try {
            statements(text);
        } catch (const xerr&) {
        } catch (const std::exception& e) {
            ADD_FAILURE() << "«" << text << "»: " << e.what();
        }
    }
}

}
