// Further cases for the lexer, the name order, loop-index nodes and the compiler's symbol rules.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compile_support.h"
#include "node_probe.h"
#include "symref.h"
#include "engine/tokenizer.h"
#include "engine/xerr.h"

using namespace compile_support;

namespace {

// A copied token that can be compared after the tokenizer is gone. Only the payload belonging to
// the kind is filled: text stays "" and value stays 0 for the other kinds, so the expected lists
// below spell out those defaults.
struct tok {
    int kind;
    int start;
    int length;
    std::string text;  // identifiers and dataset names
    double value;      // numbers
};

// Kind and place must match for each token, but text or value is compared only where the kind
// carries one. Numbers are compared exactly, so infinity equals infinity, while a NaN would never
// match.
bool operator==(const tok& a, const tok& b)
{
    if (a.kind != b.kind || a.start != b.start || a.length != b.length)
        return false;
    if (a.kind == TK_IDENT || a.kind == TK_DATASET)
        return a.text == b.text;
    if (a.kind == TK_NUMBER)
        return a.value == b.value;
    return true;
}

// GoogleTest prints tokens through this operator when a comparison fails. It is found by
// argument-dependent lookup, so it has to stay in the same namespace as tok.
std::ostream& operator<<(std::ostream& o, const tok& t)
{
    return o << "{" << t.kind << " " << t.start << " " << t.length << " " << t.text << " " << t.value << "}";
}

// Reads tokens one at a time from the front until the end token, which is included, so a result is
// never empty. A strict-mode error leaves as the tokenizer's exception; lex_error turns it into a
// value.
std::vector<tok> lex(const std::string& src, int flags = 0, const tokenizer::locale* loc = nullptr)
{
    std::istringstream in(src);
    tokenizer tz(in, flags, loc);
    std::vector<tok> out;
    for (;;) {
        // Everything needed is copied out of this reference before consume moves the tokenizer on.
        const token& t = tz[0];
        tok r{t.kind, t.start, t.length, "", 0};
        if (t.kind == TK_IDENT || t.kind == TK_DATASET)
            r.text = t.text;
        if (t.kind == TK_NUMBER)
            r.value = t.value;
        out.push_back(r);
        // The end token is consumed as well, before the test that leaves the loop; that test
        // therefore looks at the copy r and not at t.
        tz.consume(1);
        if (r.kind == TK_EOF)
            return out;
    }
}

// Runs lex only for its exception and returns message and place as one comparable value.
place_error lex_error(const std::string& src, int flags = 0, const tokenizer::locale* loc = nullptr)
{
    try {
        lex(src, flags, loc);
    } catch (const xerr_parse& e) {
        return {e.what(), e.start, e.length};
    }
    // No real error has a negative place, so a text that lexes without complaint fails its
    // comparison and shows "no error" in the report.
    return {"no error", -1, -1};
}

// Decimal character first, list separator second. The cases pass its address, and a null locale
// pointer selects the default behaviour.
const tokenizer::locale comma{',', ';'};

TEST(TokenizerEdges, TokensWithTheirPlaces)
{
    const double inf = INFINITY;
    struct lex_case {
        const char* src;
        int flags;
        const tokenizer::locale* loc;
        std::vector<tok> tokens;
    };
    // Places count characters of the source, comments included: in "x{c}y" the y starts at 4, and
    // the end token starts at the length of the text. A number ends where it can no longer
    // continue: "1e+2x" gives 100 with length 4 and then the identifier x at 9. Keywords ignore
    // case, but "Inf'" is an identifier because the prime belongs to the name.
    const lex_case cases[] = {
        {"INF Inf'", 0, nullptr, {{TK_NUMBER, 0, 3, "", inf}, {TK_IDENT, 4, 4, "Inf'", 0}, {TK_EOF, 8, 0, "", 0}}},
        {"1.e3 1e+2x", 0, nullptr,
         {{TK_NUMBER, 0, 4, "", 1000}, {TK_NUMBER, 5, 4, "", 100}, {TK_IDENT, 9, 1, "x", 0}, {TK_EOF, 10, 0, "", 0}}},
        {"x{c}y", 0, nullptr, {{TK_IDENT, 0, 1, "x", 0}, {TK_IDENT, 4, 1, "y", 0}, {TK_EOF, 5, 0, "", 0}}},
        {"_a1 #2b", 0, nullptr, {{TK_IDENT, 0, 3, "_a1", 0}, {TK_DATASET, 4, 3, "#2b", 0}, {TK_EOF, 7, 0, "", 0}}},
        // A line comment may end the text.
        {"x ;c", 0, nullptr, {{TK_IDENT, 0, 1, "x", 0}, {TK_EOF, 4, 0, "", 0}}},
        // With end-of-line tokens a lone CR and an LF before a CR are one line end each.
        {"\r\n\r", tokenizer::F_EOL, nullptr, {{TK_EOL, 0, 2, "", 0}, {TK_EOL, 2, 1, "", 0}, {TK_EOF, 3, 0, "", 0}}},
        {"\n\r", tokenizer::F_EOL, nullptr, {{TK_EOL, 0, 1, "", 0}, {TK_EOL, 1, 1, "", 0}, {TK_EOF, 2, 0, "", 0}}},
        // The comma locale: the decimal comma may start a number; ";" separates and "," alone is no token.
        {",5;1,25", 0, &comma,
         {{TK_NUMBER, 0, 2, "", 0.5}, {TK_LISTSEP, 2, 1, "", 0}, {TK_NUMBER, 3, 4, "", 1.25}, {TK_EOF, 7, 0, "", 0}}},
        {"1..3", 0, &comma,
         {{TK_NUMBER, 0, 1, "", 1}, {TK_RANGE, 1, 2, "", 0}, {TK_NUMBER, 3, 1, "", 3}, {TK_EOF, 4, 0, "", 0}}},
        {", .", tokenizer::F_LENIENT, &comma,
         {{TK_INVALID, 0, 1, "", 0}, {TK_INVALID, 2, 1, "", 0}, {TK_EOF, 3, 0, "", 0}}},
        // Without comments, braces and ";" are characters like any other.
        {"{x}", tokenizer::F_NO_COMMENTS | tokenizer::F_LENIENT, nullptr,
         {{TK_INVALID, 0, 1, "", 0}, {TK_IDENT, 1, 1, "x", 0}, {TK_INVALID, 2, 1, "", 0}, {TK_EOF, 3, 0, "", 0}}},
        // An unterminated comment in lenient mode ends the input where it opens.
        {"a {b", tokenizer::F_LENIENT, nullptr, {{TK_IDENT, 0, 1, "a", 0}, {TK_EOF, 4, 0, "", 0}}},
    };
    // Vectors compare by length as well as by element, so a surplus or missing token fails too.
    for (const lex_case& k : cases)
        EXPECT_EQ(lex(k.src, k.flags, k.loc), k.tokens) << k.src;
}

TEST(TokenizerEdges, StrictErrors)
{
    struct error_case {
        std::string src;
        int flags;
        const tokenizer::locale* loc;
        place_error error;
    };
    // The place is that of the first offending byte. In "1.5" under the comma locale the 1 is
    // already a number, so the point at 1 is refused. A lone "#" is reported just behind itself
    // with length 0, where the name should begin. Comments nest: in "a {{b} c" the inner brace
    // closes only the inner comment, so the outer one runs from 2 to the end at 8, which is length
    // 6.
    const error_case cases[] = {
        {"a }", 0, nullptr, {"invalid character", 2, 1}},
        {"1.5", 0, &comma, {"invalid character", 1, 1}},
        {"x ,", 0, &comma, {"invalid character", 2, 1}},
        {"{x}", tokenizer::F_NO_COMMENTS, nullptr, {"invalid character", 0, 1}},
        {"x ;", tokenizer::F_NO_COMMENTS, nullptr, {"invalid character", 2, 1}},
        {"ab\xff", 0, nullptr, {"invalid character", 2, 1}},
        {"\xe9t\xe9", 0, nullptr, {"invalid character", 0, 1}},
        {"x'\x80", 0, nullptr, {"invalid character", 2, 1}},
        {"#", 0, nullptr, {"missing dataset name", 1, 0}},
        {"a {{b} c", 0, nullptr, {"unterminated comment", 2, 6}},
    };
    for (const error_case& k : cases)
        EXPECT_EQ(lex_error(k.src, k.flags, k.loc), k.error) << k.src;
}

TEST(TokenizerEdges, LenientModeReadsPastTheEnd)
{
    std::istringstream in("x");
    tokenizer tz(in, tokenizer::F_LENIENT, nullptr);
    // Index 1 looks one token beyond x without consuming anything.
    EXPECT_EQ(tz[1].kind, TK_EOF);
    // Takes x and the end token together. Reading on must still give an end token, at the length
    // of the text, and not fail or wait for input.
    tz.consume(2);
    EXPECT_EQ(tz[0].kind, TK_EOF);
    EXPECT_EQ(tz[0].start, 1);
}

TEST(TokenizerEdges, KeywordTable)
{
    // The kinds are written as plain numbers, so renumbering the token constants fails here. The
    // eighteen rows use 23 to 40 with no gap and no repeat.
    const struct {
        const char* word;
        int kind;
    } keywords[] = {
        {"and", 26}, {"display", 30}, {"else", 25}, {"flow", 35},   {"graph", 29},  {"guess", 37},
        {"if", 23},  {"inf", 40},     {"init", 34}, {"limit", 31},  {"method", 32}, {"next", 36},
        {"not", 28}, {"or", 27},      {"rename", 33}, {"rooti", 38}, {"roots", 39}, {"then", 24},
    };
    for (const auto& k : keywords) {
        const tokenizer::kwe* e = tokenizer::iskeyword(k.word);
        // Has to be an ASSERT, because the next lines dereference the entry.
        ASSERT_NE(e, nullptr) << k.word;
        EXPECT_EQ(e->kind, k.kind) << k.word;
        EXPECT_STREQ(e->name, k.word);
    }
    // Near misses: beginnings of keywords, keywords with something appended, and names of system
    // symbols, which the lexer must leave as ordinary identifiers.
    for (const char* word : {"a", "an", "andx", "ds", "t", "dt", "d", "starttime", "rootx", "zz"})
        EXPECT_EQ(tokenizer::iskeyword(word), nullptr) << word;
}

TEST(NameOrderEdges, ResultsAndSignedBytes)
{
    // The result must be exactly -1, 0 or 1. Letters are folded to lower case, which decides the
    // order against the characters between the two alphabets: "Z" compares as 0x7A and so sorts
    // after "[" (0x5B), although its own code 0x5A is lower. Bytes above ASCII are not folded, so
    // 0xC9 (-55) stays below 0xE9 (-23). A prefix sorts first even if the next byte is negative:
    // "x" comes before "x\x80".
    const struct {
        std::string a, b;
        int result;
    } cases[] = {
        {"", "", 0},          {"", "a", -1},        {"a", "", 1},         {"Time", "TIME", 0},
        {"dt", "DTMAX", -1},  {"DTMAX", "dt", 1},   {"b", "A", 1},        {"A", "b", -1},
        {"abc", "abd", -1},   {"ABD", "abc", 1},    {"[", "a", -1},       {"Z", "[", 1},
        // Characters compare as signed bytes: 0x80 and above sort before ASCII.
        {"\xe9", "a", -1},    {"a", "\xe9", 1},     {"\xc9", "\xe9", -1}, {"x\x80", "x", 1},
    };
    for (const auto& k : cases)
        EXPECT_EQ(cstring::cmp(k.a, k.b), k.result) << "«" << k.a << "» «" << k.b << "»";
}

TEST(LoopIndexEdges, UnresolvedIndexIsAPositionedError)
{
    // The index parses without an enclosing loop; only evaluating it fails. The error then carries
    // the place of the name, offset 2 and length 1.
    eholder t = parse_text("  j", 2);
    ASSERT_NE(dynamic_cast<fnode_index*>(t.get()), nullptr);
    try {
        t->eval();
        ADD_FAILURE();
    } catch (const xerr_parse& e) {
        EXPECT_STREQ(e.what(), "index not resolved");
        EXPECT_EQ(e.start, 2);
        EXPECT_EQ(e.length, 1);
    }
    // This node is built directly, not by the parser, so it has no source place and must throw the
    // plain error type.
    fnode_index hidden(0);
    try {
        hidden.eval();
        // Reached only if eval returned normally, which would otherwise let the test pass
        // unnoticed.
        ADD_FAILURE();
    } catch (const xerr_parse&) {
        // This handler stands first so that an error with a place counts as a failure and is not
        // accepted by the xerr handler below.
        ADD_FAILURE() << "placed";
    } catch (const xerr& e) {
        EXPECT_STREQ(e.what(), "index not resolved");
    }
}

TEST(CompileEdges, KindsOfFurtherSymbols)
{
    // One stateful call anywhere in an expression is enough, even beside constants: b = a +
    // RANDOM(0, 1) is variable although a is 1. SK_RESOLVED is left out of the table because the
    // check below adds it to each row.
    const struct {
        const char* text;
        const char* name;
        uint32_t kind;
    } cases[] = {
        // Stateful: neither constant nor a parameter.
        {"a = RANDOM(0, 1)", "a", SK_CONVERTER | SK_VARIABLE},
        {"a = 2 + random(0, 1, 7)", "a", SK_CONVERTER | SK_VARIABLE},
        {"a = 1 b = a + RANDOM(0, 1)", "b", SK_CONVERTER | SK_VARIABLE},
        // What reads a stateful symbol is not constant either.
        {"a = RANDOM(0, 1) b = a * 2", "b", SK_CONVERTER | SK_VARIABLE},
        // A plain equation and a DISPLAY for the same symbol.
        {"DISPLAY q q = 3", "q", SK_CONVERTER | SK_CONSTANT | SK_PARAMETER | SK_LISTED},
    };
    for (const auto& c : cases) {
        // Adds the model text to any failure reported in this pass of the loop, also to one from
        // inside a helper.
        SCOPED_TRACE(c.text);
        auto m = compile(c.text);
        // An exact comparison, not a test for single bits, so an unexpected SK_CONSTANT or
        // SK_PARAMETER on a random symbol fails. SK_LISTED and SK_PLACED are masked out of the
        // actual kind first; SK_LISTED is tested separately below for the rows that name it.
        EXPECT_EQ(sym(*m, c.name).kind & ~(SK_LISTED | SK_PLACED), (c.kind & ~SK_LISTED) | SK_RESOLVED);
        if (c.kind & SK_LISTED) {
            EXPECT_TRUE(sym(*m, c.name).has(SK_LISTED));
        }
    }
    // A stateful symbol has no fixed value to hand out, so asking for its parameter value must
    // throw.
    EXPECT_THROW(sym(*compile("a = RANDOM(0, 1)"), "a").param(), xerr);
}

TEST(CompileEdges, FurtherSymbolAndRenameErrors)
{
    // The place points at the part that breaks the rule, not at the start of the statement. A
    // system parameter refuses even a reference to a constant: with stoptime renamed to tend,
    // "tend = k" fails at k (offset 30) although k is 1. For DTMIN the place spans the whole GRAPH
    // with its points, 20 characters from offset 8. After the second RENAME the name T is gone, so
    // its use at 37 is unknown. "Init = 1" reads Init as the keyword and then misses a name at the
    // equals sign.
    const compile_support::parse_error_case cases[] = {
        // Names are unique whatever their case: the new name is the symbol itself.
        {"RENAME TIME = time", "Name already used", 14, 4},
        {"RENAME DT = Dt", "Name already used", 12, 2},
        // The old name is looked up case-insensitively, and a renamed symbol may be renamed again.
        {"RENAME stoptime = tend tend = k k = 1", "System parameter must be defined with a constant expression", 30, 1},
        {"RENAME TIME = T RENAME T = TIME2 x = T", "T: symbol not found", 37, 1},
        {"GRAPH = 1", "expect 'identifier'", 0, 5},
        {"Init = 1", "expect 'identifier'", 5, 1},
        {"pi = 3", "pi is a built-in function, so it cannot be used as a symbol name", 0, 2},
        {"INIT Delay = 1", "Delay is a built-in function, so it cannot be used as a symbol name", 5, 5},
        {"DISPLAY a, MAX", "MAX is a built-in function, so it cannot be used as a symbol name", 11, 3},
        {"x = 1 RENAME DT = Queue", "Built-in function names cannot be used as symbol names", 18, 5},
        {"METHOD rk4 METHOD RK45", "RK45 is not a valid integration method name", 18, 4},
        {"LIMIT STARTTIME >= 0", "STARTTIME cannot appear in a limit equation", 6, 9},
        {"NEXT TIME = 1", "TIME cannot be redefined", 5, 4},
        {"GUESS TIME = 1", "TIME cannot be redefined", 6, 4},
        {"ROOTS DT = 1 GUESS DT = 1", "DT cannot be defined as a reservoir or root finder", 6, 2},
        {"STOPTIME = RANDOM(0, 1)", "System parameter must be defined with a constant expression", 11, 12},
        {"DTMIN = GRAPH(1) (0,0) (1,1)", "System parameter must be defined with a constant expression", 8, 20},
    };
    for (const auto& c : cases)
        expect_parse_error(c.text, c.message, c.start, c.length);
}

}

namespace {

TEST(CompileEdges, PrimeRuleComesAfterTheEquationIsAttached)
{
    // In the first two rows the second statement breaks both rules at the same place, so only the
    // message reveals which check ran first. Exchanging the two checks would change these texts
    // and nothing else.
    const compile_support::parse_error_case cases[] = {
        // The equation's own conflict is found first.
        {"x' = 1 NEXT x' = 2", "x' is already defined as a converter", 12, 2},
        {"INIT v' = 1 GUESS v' = 2", "v' is already defined as a reservoir or difference equation", 18, 2},
        // Otherwise the prime rule refuses every kind but plain equations and INIT.
        {"x' = 1 LIMIT x' >= 0", "x' is not a valid definition: prime notation can only be used in regular equations", 13,
         2},
        {"x' = -x INIT x = 1 DISPLAY x'",
         "x' is not a valid definition: prime notation can only be used in regular equations", 27, 2},
        {"GUESS x' = 1", "x' is not a valid definition: prime notation can only be used in regular equations", 6, 2},
        {"ROOTS x'' = 1", "x'' is not a valid definition: prime notation can only be used in regular equations", 6, 3},
    };
    for (const auto& c : cases)
        expect_parse_error(c.text, c.message, c.start, c.length);
    // INIT of a primed name is no expansion: the primed symbol just gets its initial value.
    auto m = compile("x'' = -x INIT x' = 2 INIT x = 1");
    // Reads the 2 given to x' and not the 1 given to x, so the two initial values cannot have been
    // mixed up.
    EXPECT_EQ(sym(*m, "x'").param(), 2);
}

}
