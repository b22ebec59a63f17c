// Expression parser: precedence, places, IF and GRAPH, calls, references, loop indices, errors, depth.
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "node_probe.h"
#include "engine/parser.h"
#include "pnode.h"
#include "symref.h"
#include "engine/tokenizer.h"
#include "engine/xerr.h"

namespace {

// Drives the expression parser with literal texts and checks the values, node types, places and
// errors that come out. Parsing, resolving without a model and evaluating are separate steps here,
// so the errors of each stage can be checked alone. The helpers parse_text, eval_text, parse_error
// and resolve_error do the work, except where a test needs the tokenizer or must see which
// exception type escapes. Table-driven tests attach the text to the failure message, so a failing
// row names itself. The last tests feed over-deep and random input.
struct value_case {
    const char* text;
    double value;
};

TEST(ExpressionParser, PrecedenceAndAssociativity)
{
    // Unary minus binds tighter than the power, so -2^2 is (-2)^2 = 4, and powers group from the
    // right: 2^3^2 is 2^9 = 512. Comparisons yield 1 or 0 and group from the left: 3 > 2 > 1
    // becomes 1 > 1, which is 0. ELSE takes the whole rest, so IF 1 THEN 1 ELSE 2 + 3 is 1 and not
    // 4.
    const value_case cases[] = {
        {"2^3^2", 512},         {"-2^2", 4},           {"2^-1", 0.5},         {"1-2-3", -4},
        {"2**3", 8},            {"2*3+4", 10},         {"2+3*4", 14},         {"12/2/3", 2},
        {"-2*3", -6},           {"+5", 5},             {"1 < 2 < 3", 1},      {"3 > 2 > 1", 0},
        {"1 + 1 = 2", 1},       {"1 = 1 AND 2 = 2", 1}, {"1 OR 0 AND 0", 1},   {"0 AND 1 OR 1", 1},
        {"NOT 0 + 1", 2},       {"(1 + 2) * 3", 9},    {"2^(1+1)", 4},        {"1.5e1 - .5", 14.5},
        {"IF 0 THEN 1 ELSE 2 + 3", 5}, {"IF 1 THEN 1 ELSE 2 + 3", 1}, {"1 + (IF 0 THEN 1 ELSE 2)", 3},
        {"IF 1 THEN IF 0 THEN 1 ELSE 2 ELSE 3", 2}, {"switch(2, 1)", 1}, {"SWITCH(1, 1)", 0},
        {"Switch(0, 1)", 0},    {"inf > 1e308", 1},
    };
    for (const value_case& k : cases)
        EXPECT_EQ(eval_text(k.text), k.value) << k.text;
}

TEST(ExpressionParser, NotBindsToThePrimaryOnly)
{
    eholder t = parse_text("NOT a = b");
    // The text groups as (NOT a) = b. If NOT were looser than the comparison, it would be the root
    // and this cast would give null.
    fnode_eq* eq = dynamic_cast<fnode_eq*>(t.get());
    ASSERT_NE(eq, nullptr);
    EXPECT_NE(dynamic_cast<fnode_not*>(eq->a.get()), nullptr);
    EXPECT_NE(dynamic_cast<isnode*>(eq->b.get()), nullptr);
}

struct place_case {
    const char* text;
    int start;
    int length;
};

TEST(ExpressionParser, NodesArePlacedFromTheirFirstToTheirLastCharacter)
{
    // Starts count from 0 and lengths run to the node's last character: in the second row a stands
    // at 2 and bb ends at 9, which gives 8. Unary plus leaves no node, so + x has the place of x
    // alone. The brackets of an index or a call belong to the node, but grouping parentheses do
    // not, so NOT (x) ends at the x.
    const place_case cases[] = {
        {"12", 0, 2},
        {"  a  +  bb ", 2, 8},
        {"( 1 + 2 ) * 3", 2, 11},  // parentheses do not widen the operand
        {"(1 + 2)", 1, 5},
        {"- x", 0, 3},
        {"+ x", 2, 1},
        {"NOT (x)", 0, 6},
        {"IF a THEN b ELSE c + d", 0, 22},
        {"x[1, 2]", 0, 7},
        {"x [ * ] ", 0, 7},
        {"#data(1)", 0, 8},
        {"#data(1, 2)", 0, 11},
        {"switch ( 1 , 2 )", 0, 16},
        {"GRAPH(x) (0,0) (1,1)", 0, 20},
        {"a ^ b ^ c", 0, 9},
    };
    for (const place_case& k : cases) {
        eholder t = parse_text(k.text);
        EXPECT_EQ(t->start, k.start) << k.text;
        EXPECT_EQ(t->length, k.length) << k.text;
    }
    eholder pow = parse_text("a ^ b ^ c");
    const f2node* top = dynamic_cast<const f2node*>(pow.get());
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->b->start, 4);
    EXPECT_EQ(top->b->length, 5);
}

TEST(ExpressionParser, IfAndGraphOnlyWhereAWholeExpressionStands)
{
    // After an operator or a sign the parser wants an operand and reports the keyword as the wrong
    // token. The argument of GRAPH may be an IF, but another GRAPH needs parentheses around it.
    const char* refused[] = {
        "1 + IF 1 THEN 1 ELSE 2", "-IF 1 THEN 1 ELSE 2", "NOT IF 1 THEN 1 ELSE 2", "2 * GRAPH(x) (0,0) (1,1)",
        "GRAPH(GRAPH(x) (0,0) (1,1)) (0,0) (1,1)", "(1) OR IF 1 THEN 1 ELSE 0",
    };
    for (const char* text : refused)
        EXPECT_EQ(parse_error(text).message, "expect 'identifier'") << text;
    EXPECT_EQ(parse_error("1 + IF 1 THEN 1 ELSE 2"), (place_error{"expect 'identifier'", 4, 2}));

    // Parentheses, arguments, indices and the branches of an IF each start a whole expression
    // again, so the keywords are accepted there.
    const char* accepted[] = {
        "(IF 1 THEN 2 ELSE 3)", "switch(IF 1 THEN 2 ELSE 0, 1)", "x[IF a THEN 1 ELSE 2]",
        "GRAPH(IF a THEN 1 ELSE 2) (0,0) (1,1)", "IF a THEN GRAPH(x) (0,0) (1,1) ELSE GRAPH(y) (0,1) (1,0)",
        "#d(IF a THEN 1 ELSE 2, GRAPH(x) (0,0) (1,1))", "(GRAPH(x) (0,0) (1,1)) * 2",
    };
    for (const char* text : accepted)
        EXPECT_EQ(parse_error(text).message, "no error") << text;
}

TEST(ExpressionParser, SyntaxErrorsAndTheirPlaces)
{
    // The second character separates the two numbers of a point, so the error asks for ':' instead
    // of ','.
    const tokenizer::locale colon{',', ':'};
    struct error_case {
        const char* text;
        place_error error;
        const tokenizer::locale* loc;
    };
    // A token missing at the end of the text gives length 0 behind the last character. A wrong
    // argument count covers the whole call, as with sin(1, 2) at 0 and length 9. The x values of a
    // graph must rise strictly, so a second point with x = 0 is refused. In x[* no ] follows the
    // star, so the star is read as the start of an expression and refused there.
    const error_case cases[] = {
        {"", {"expect 'identifier'", 0, 0}, nullptr},
        {"1 +", {"expect 'identifier'", 3, 0}, nullptr},
        {"(1 + 2", {"expect ')'", 6, 0}, nullptr},
        {"(1 + 2 3", {"expect ')'", 7, 1}, nullptr},
        {"- - 1", {"expect 'identifier'", 2, 1}, nullptr},
        {"+ -1", {"expect 'identifier'", 2, 1}, nullptr},
        {"NOT NOT 1", {"expect 'identifier'", 4, 3}, nullptr},
        {"1 * / 2", {"expect 'identifier'", 4, 1}, nullptr},
        {"IF 1 2", {"expect 'then'", 5, 1}, nullptr},
        {"IF 1 THEN 2 3", {"expect 'else'", 12, 1}, nullptr},
        {"IF 1 THEN 2", {"expect 'else'", 11, 0}, nullptr},
        {"#d 1", {"expect '('", 3, 1}, nullptr},
        {"#d(1, 2, 3)", {"expect ')'", 7, 1}, nullptr},
        {"#d(1 2)", {"expect ')'", 5, 1}, nullptr},
        {"x[1", {"expect ']'", 3, 0}, nullptr},
        {"x[1 2]", {"expect ']'", 4, 1}, nullptr},
        {"x[*", {"expect 'identifier'", 2, 1}, nullptr},
        {"switch(1 2)", {"expect ')'", 9, 1}, nullptr},
        {"switch(1,)", {"expect 'identifier'", 9, 1}, nullptr},
        {"GRAPH 1", {"expect '('", 6, 1}, nullptr},
        {"GRAPH(1 2", {"expect ')'", 8, 1}, nullptr},
        {"GRAPH(x) (0 0)", {"expect ','", 12, 1}, nullptr},
        {"GRAPH(x) (0 0)", {"expect ':'", 12, 1}, &colon},
        {"GRAPH(x) (0,a)", {"expect 'constant'", 12, 1}, nullptr},
        {"GRAPH(x) (-a,0)", {"expect 'constant'", 11, 1}, nullptr},
        {"GRAPH(x) (*,0)", {"expect 'constant'", 10, 1}, nullptr},
        {"GRAPH(x) (0,0 (1,1)", {"expect ')'", 14, 1}, nullptr},
        {"GRAPH(x) (0,0), 1", {"expect '('", 16, 1}, nullptr},
        {"GRAPH(x) (0,0) (0,1)", {"point out of order", 15, 5}, nullptr},
        {"GRAPH(x) (0,0) (1,1) (0.5 , 2)", {"point out of order", 21, 9}, nullptr},
        {"GRAPH(x) (1,2)", {"graph has less than two points", 0, 14}, nullptr},
        {"GRAPH(x)", {"graph has less than two points", 0, 8}, nullptr},
        {"GRAPH(x) 5", {"graph has less than two points", 0, 8}, nullptr},
        {"foo(1)", {"builtin does not exist", 0, 3}, nullptr},
        {"sin", {"invalid # of arguments", 0, 3}, nullptr},
        {"sin(1, 2)", {"invalid # of arguments", 0, 9}, nullptr},
        {"SWITCH(1)", {"invalid # of arguments", 0, 9}, nullptr},
        {"pi(1)", {"invalid # of arguments", 0, 5}, nullptr},
        {"PI()", {"expect 'identifier'", 3, 1}, nullptr},
        {"stepsize(1)", {"invalid # of arguments", 0, 11}, nullptr},
        {"init", {"invalid # of arguments", 0, 4}, nullptr},
        {"INIT(1, 2)", {"invalid # of arguments", 0, 10}, nullptr},
        {"random(1)", {"invalid # of arguments", 0, 9}, nullptr},
        {"oven(1, 2, 3, 4, 5)", {"invalid # of arguments", 0, 19}, nullptr},
        {"1 + then", {"expect 'identifier'", 4, 4}, nullptr},
    };
    for (const error_case& k : cases)
        EXPECT_EQ(parse_error(k.text, 0, k.loc), k.error) << k.text;
}

TEST(ExpressionParser, ArgumentCountsWithinTheLimitsReachTheEntry)
{
    // A count within the limits gets past the parser's checks: the call either builds its
    // node or fails in its entry with a plain xerr, never with a syntax error.
    const char* calls[] = {
        "pi", "PI", "stepsize", "min(1)", "max(1, 2, 3)", "sum(1)", "queue(1, 2, 3, 4, 5, 6)", "init(1)",
        "INIT(1)", "random(1, 2)", "random(1, 2, 3)", "poisson(1)", "oven(1, 2, 3, 4)", "sin(1)", "Sin (1)",
    };
    for (const char* text : calls) {
        // The handler for xerr_parse has to come first, because the one for xerr would catch it
        // too and hide a syntax error.
        try {
            std::istringstream in(text);
            tokenizer tz(in, 0, nullptr);
            parser p(&tz);
            eholder tree(p.parse_expr());
            // Without this check, a tree built from only the beginning of the text would pass.
            EXPECT_EQ(tz[0].kind, TK_EOF) << text;
        } catch (const xerr_parse& e) {
            ADD_FAILURE() << text << ": " << e.what();
        } catch (const xerr&) {
        }
    }
}

TEST(ExpressionParser, NamesBecomeReferences)
{
    eholder s = parse_text("velocity");
    isnode* sn = dynamic_cast<isnode*>(s.get());
    ASSERT_NE(sn, nullptr);
    EXPECT_EQ(sn->name, "velocity");
    EXPECT_EQ(sn->sym, nullptr);

    eholder x = parse_text("Y[1, 2, 3]");
    // The brackets choose the node type: none gives isnode, a list of expressions gives ixnode
    // with one entry per index, and a lone star gives ivnode.
    ixnode* xn = dynamic_cast<ixnode*>(x.get());
    ASSERT_NE(xn, nullptr);
    EXPECT_EQ(xn->name, "Y");
    EXPECT_EQ(xn->index.size(), 3u);

    eholder v = parse_text("y[*]");
    ivnode* vn = dynamic_cast<ivnode*>(v.get());
    ASSERT_NE(vn, nullptr);
    EXPECT_EQ(vn->name, "y");

    // Names that are not built-ins never become calls, and built-ins always do.
    EXPECT_NE(dynamic_cast<isnode*>(parse_text("sine").get()), nullptr);
    // switch(a, b) becomes the node for a > b, which is why switch(2, 1) evaluates to 1 and
    // switch(1, 1) to 0.
    EXPECT_NE(dynamic_cast<fnode_gt*>(parse_text("switch(1, 2)").get()), nullptr);
}

TEST(ExpressionParser, LoopIndicesExistOnlyForTheDimensionsOfTheLeftSide)
{
    struct loop_case {
        const char* text;
        int count;
        int dimension;  // -1: an ordinary symbol
    };
    // The count opens the names in the order i, j, k: with 1 only i is a loop index, j needs 2 and
    // k needs 3. Case is ignored, and dimension counts from 0, so K with 3 gives 2.
    const loop_case cases[] = {
        {"i", 0, -1}, {"i", 1, 0}, {"I", 1, 0}, {"j", 1, -1}, {"j", 2, 1}, {"k", 2, -1},
        {"K", 3, 2}, {"i", 3, 0}, {"ii", 3, -1},
    };
    for (const loop_case& k : cases) {
        eholder t = parse_text(k.text, k.count);
        fnode_index* ix = dynamic_cast<fnode_index*>(t.get());
        if (k.dimension < 0) {
            EXPECT_NE(dynamic_cast<isnode*>(t.get()), nullptr) << k.text << " with " << k.count;
        } else {
            ASSERT_NE(ix, nullptr) << k.text << " with " << k.count;
            EXPECT_EQ(ix->dimension, k.dimension);
            EXPECT_EQ(ix->start, 0);
            EXPECT_EQ(ix->length, 1);
        }
    }
    eholder t = parse_text("y[i - 1] * 2", 1);
    fnode_mul* mul = dynamic_cast<fnode_mul*>(t.get());
    ASSERT_NE(mul, nullptr);
    ixnode* y = dynamic_cast<ixnode*>(mul->a.get());
    ASSERT_NE(y, nullptr);
    fnode_sub* sub = dynamic_cast<fnode_sub*>(y->index[0].get());
    ASSERT_NE(sub, nullptr);
    EXPECT_NE(dynamic_cast<fnode_index*>(sub->a.get()), nullptr);
    // An indexed i is an array reference, not the loop index.
    EXPECT_NE(dynamic_cast<ixnode*>(parse_text("i[2]", 1).get()), nullptr);
    // Parsing accepts the index, and only resolving it without a surrounding loop fails. The
    // leading blank puts the place at 1.
    EXPECT_EQ(resolve_error(" i", 1), (place_error{"internal error: index not in scope", 1, 1}));
}

TEST(ExpressionParser, DatasetLookups)
{
    eholder v = parse_text("#data(x)");
    // One argument gives a dnode and two give a d2node; the name keeps its # and its case.
    dnode* d = dynamic_cast<dnode*>(v.get());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->name, "#data");
    eholder m = parse_text("#Data_2(x, IF a THEN 1 ELSE 2)");
    d2node* d2 = dynamic_cast<d2node*>(m.get());
    ASSERT_NE(d2, nullptr);
    EXPECT_EQ(d2->name, "#Data_2");
    EXPECT_EQ(d2->length, 30);
    EXPECT_EQ(parse_error("#data(x, y, z)"), (place_error{"expect ')'", 10, 1}));
}

TEST(ExpressionParser, GraphLiterals)
{
    eholder t = parse_text("GRAPH(x) (0,0) (1,1), (2,4)");
    gnode* g = dynamic_cast<gnode*>(t.get());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->length, 27);

    // Signed constants, and a lookup that needs no model once per-run state may be kept.
    eholder s = parse_text("GRAPH(0) (-1,+2) (1,-3) (inf, 7)");
    std::vector<fpnode*> pers;
    s->resolve(nullptr, nullptr, &pers, nullptr);
    ASSERT_EQ(pers.size(), 1u);
    // The list holds a plain pointer into the tree, so s has to outlive any use of it.
    EXPECT_EQ(pers[0], static_cast<fpnode*>(dynamic_cast<gnode*>(s.get())));
    // x = 0 lies halfway between -1 and 1, so the result is halfway between 2 and -3.
    EXPECT_EQ(s->eval(), -0.5);

    // Between points the lookup interpolates: 0.5 is midway from 0 to 1, which gives 5. Beyond the
    // ends it holds the end value, 20 for x = 5 and 0 for x = -1.
    const value_case lookups[] = {
        {"GRAPH(0.5) (0,0) (1,10) (2,20)", 5}, {"GRAPH(2) (0,0) (1,10) (2,20)", 20},
        {"GRAPH(5) (0,0) (1,10) (2,20)", 20},  {"GRAPH(-1) (0,0) (1,10) (2,20)", 0},
    };
    for (const value_case& k : lookups) {
        eholder e = parse_text(k.text);
        std::vector<fpnode*> list;
        e->resolve(nullptr, nullptr, &list, nullptr);
        EXPECT_EQ(e->eval(), k.value) << k.text;
    }
}

TEST(ExpressionResolution, WithoutAModel)
{
    struct resolve_case {
        const char* text;
        place_error error;
    };
    // The argument of a graph is resolved before the graph itself is refused, so GRAPH(k) reports
    // k at 6 while GRAPH(1) reports the whole literal.
    const resolve_case cases[] = {
        {"1 + k", {"k: symbol cannot be used in this context", 4, 1}},
        {"y[1] * 2", {"y: symbol cannot be used in this context", 0, 4}},
        {"x[*]", {"x: array expression not permitted", 0, 4}},
        {"GRAPH(1) (0,0) (1,1)", {"builtin cannot be used in this context", 0, 20}},
        {"GRAPH(k) (0,0) (1,1)", {"k: symbol cannot be used in this context", 6, 1}},
        {"2 * #data(1)", {"builtin cannot be used in this context", 4, 8}},
        {"#data(1, 2)", {"builtin cannot be used in this context", 0, 11}},
        {"1 + 2", {"no error", -1, -1}},
    };
    for (const resolve_case& k : cases)
        EXPECT_EQ(resolve_error(k.text), k.error) << k.text;

    // A dataset lookup needs a model even where per-run state may be kept.
    eholder d = parse_text("#data(1)");
    // With this list a graph would resolve, so the refusal has to come from the missing model.
    std::vector<fpnode*> pers;
    try {
        d->resolve(nullptr, nullptr, &pers, nullptr);
        ADD_FAILURE();
    } catch (const xerr_parse& e) {
        EXPECT_STREQ(e.what(), "builtin cannot be used in this context");
    }
}

TEST(ExpressionResolution, ReferenceErrorsCarryTheName)
{
    eholder v = parse_text("x[*]");
    try {
        // x[*] has the right form for an array, so the failure comes from the missing model. The
        // plain name further down is refused for its form instead.
        v->resolve_array(nullptr, nullptr);
        ADD_FAILURE();
    } catch (const xerr_parse& e) {
        EXPECT_STREQ(e.what(), "x: symbol cannot be used in this context");
    }
    try {
        v->eval();
        ADD_FAILURE();
    } catch (const xerr_parse& e) {
        EXPECT_STREQ(e.what(), "x: can't evaluate ivnode");
        EXPECT_EQ(e.start, 0);
    }
    eholder s = parse_text(" abc");
    try {
        s->resolve_array(nullptr, nullptr);
        ADD_FAILURE();
    } catch (const xerr_parse& e) {
        EXPECT_STREQ(e.what(), "abc: array expression required");
        EXPECT_EQ(e.start, 1);
        EXPECT_EQ(e.length, 3);
    }
    try {
        s->eval();
        ADD_FAILURE();
    } catch (const xerr_parse& e) {
        EXPECT_STREQ(e.what(), "abc: symbol not resolved");
    }
    // References that the compiler makes on its own have no place: plain errors.
    isnode hidden("TIME");
    // Built from a name alone, the node has no start or length to report, so a plain xerr is the
    // right outcome.
    try {
        hidden.eval();
        ADD_FAILURE();
    } catch (const xerr_parse&) {
        ADD_FAILURE() << "positioned error for a node without a place";
    } catch (const xerr& e) {
        EXPECT_STREQ(e.what(), "TIME: symbol not resolved");
    }
}

TEST(ExpressionResolution, ReferencesGatheredForTheProgram)
{
    // TIME, dt, Tolerance and starttime are not gathered, and neither is the dataset name. The
    // others come in text order, and a and A stay separate entries.
    eholder t = parse_text("a + TIME * b[dt, k] + A + x[*] + #d(Tolerance, c) + switch(e, starttime)");
    std::vector<inode*> refs;
    t->collect_refs(refs);
    std::vector<std::string> names;
    for (inode* r : refs)
        names.push_back(r->name);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "k", "A", "x", "c", "e"}));
    isnode by_index(0);
    refs.clear();
    by_index.collect_refs(refs);
    EXPECT_TRUE(refs.empty());
}

// Joins n copies of s. n must not be negative: s.size() * n is unsigned, so -1 would ask for a
// huge reservation.
std::string repeat(const std::string& s, int n)
{
    std::string r;
    r.reserve(s.size() * n);
    for (int i = 0; i < n; ++i)
        r += s;
    return r;
}

TEST(ExpressionDepth, DeepTreesAreRefusedAtTheNodeThatExceedsTheLimit)
{
    // A sum of n terms is a tree of depth n.
    EXPECT_EQ(eval_text("1" + repeat("+1", 999)), 1000);
    // One addition more than the accepted sum. The text has 1 + 2 * 1000 = 2001 characters, and
    // the refused node spans all of them.
    EXPECT_EQ(parse_error("1" + repeat("+1", 1000)), (place_error{"expression too complex", 0, 2001}));
    // A far longer sum must fail at the same node, which shows that the parser stops at the first
    // node over the limit.
    const place_error sum = parse_error("1" + repeat("+1", 99999));
    EXPECT_EQ(sum, (place_error{"expression too complex", 0, 2001}));

    // Powers group from the right, so this tree deepens on the other side than a sum. The failing
    // node is left open; only a valid start is required.
    const place_error power = parse_error("2" + repeat("^1", 99999));
    EXPECT_EQ(power.message, "expression too complex");
    EXPECT_GE(power.start, 0);

    const place_error prod = parse_error("x" + repeat(" * (x", 100000) + repeat(")", 100000));
    EXPECT_EQ(prod.message, "expression too complex");
}

TEST(ExpressionDepth, DeepNestingIsRefusedBeforeTheStackRunsOut)
{
    struct nest_case {
        std::string open, close;
    };
    // Each pair is another way to nest one expression inside another, and each has to meet the
    // limit. GRAPH carries an extra parenthesis because a GRAPH directly inside another is a
    // syntax error.
    const nest_case cases[] = {
        {"(", ")"}, {"-(", ")"}, {"switch(1, ", ")"}, {"x[", "]"}, {"IF 1 THEN ", " ELSE 0"},
        {"#d(", ")"}, {"GRAPH((", ")) (0,0) (1,1)"}, {"NOT (", ")"}, {"2^(", ")"},
    };
    for (const nest_case& k : cases) {
        const std::string text = repeat(k.open, 100000) + "1" + repeat(k.close, 100000);
        const place_error e = parse_error(text);
        EXPECT_EQ(e.message, "expression too complex") << k.open;
        EXPECT_GE(e.start, 0) << k.open;
    }
    // Parentheses alone add no depth to the tree.
    EXPECT_EQ(eval_text(repeat("(", 998) + "7" + repeat(")", 998)), 7);
}

// Random input reaches the parser's error paths and must end in an engine error, never in
// another exception or a crash.
void parse_anything(const std::string& text, int loop_indices)
{
    try {
        std::istringstream in(text);
        tokenizer tz(in, 0, nullptr);
        parser p(&tz, false, loop_indices);
        eholder tree(p.parse_expr());
        // Asking for the next token makes the tokenizer read on behind the expression, so its
        // errors are exercised too.
        tz[0];
        // Without this list each graph would be refused at resolution and never be evaluated.
        std::vector<fpnode*> pers;
        tree->resolve(nullptr, nullptr, &pers, nullptr);
        tree->eval();
    } catch (const xerr&) {
    } catch (const std::exception& e) {
        ADD_FAILURE() << "«" << text << "»: " << e.what();
    }
}

TEST(ExpressionFuzz, RandomBytes)
{
    // The fixed seed gives the same texts in each run, so a failure can be repeated.
    std::mt19937 rng(12345);
    for (int n = 0; n < 3000; ++n) {
        std::string text(rng() % 40, ' ');
        for (char& ch : text)
            ch = static_cast<char>(rng() % 256);
        parse_anything(text, static_cast<int>(rng() % 4));
    }
}

TEST(ExpressionFuzz, RandomTokens)
{
    // Whole words reach deeper into the grammar than random bytes do. Complete points such as
    // (0,0) are single entries, since a graph would seldom come together from loose pieces.
    const char* vocabulary[] = {
        "1", "2.5", "inf", "x", "i", "j", "k", "#d", "sin", "switch", "pi", "init", "min", "foo", "y",
        "+", "-", "*", "/", "^", "**", "=", "<>", "<", "<=", ">", ">=", "(", ")", "[", "]", "..", ",",
        "*", "IF", "THEN", "ELSE", "AND", "OR", "NOT", "GRAPH", "(0,0)", "(1,1)", "{c}", ";", "\n",
    };
    const int words = sizeof(vocabulary) / sizeof(vocabulary[0]);
    std::mt19937 rng(54321);
    for (int n = 0; n < 20000; ++n) {
        std::string text;
        const int count = 1 + static_cast<int>(rng() % 16);
        for (int w = 0; w < count; ++w) {
            text += vocabulary[rng() % words];
            // The blank keeps neighbours apart; without it < and > would join into <>.
            text += ' ';
        }
        parse_anything(text, static_cast<int>(rng() % 4));
    }
}

}
