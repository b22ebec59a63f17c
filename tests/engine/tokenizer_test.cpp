// Tokenizer: kinds, places, comments, numbers, locales, lenient mode and errors.
#include <clocale>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/tokenizer.h"
#include "engine/xerr.h"
#include "compile_support.h"
#include "node_probe.h"
#include "symref.h"

namespace {

// Splits texts into tokens and checks kinds, places, texts and values, in strict and lenient mode
// and with a comma locale. Both halves have a lex() that reads tz[0], records it and consumes it
// until the end token, and a lex_error() that catches the placed error instead. The first half
// mostly checks single fields, while the namespace lexing compares whole token lists through its
// own operator==. Keyword lookup, name comparison and the error builders are tested directly,
// without a token stream.
struct lexed {
    int kind;
    int start;
    int length;
    std::string text;
    double value;
};

// The end token is recorded too, so a list is one longer than the number of real tokens: "x''' =
// 1" gives four.
std::vector<lexed> lex(const std::string& src, int flags = 0, const tokenizer::locale* loc = nullptr)
{
    std::istringstream in(src);
    tokenizer tz(in, flags, loc);
    std::vector<lexed> out;
    for (;;) {
        const token& t = tz[0];
        out.push_back({t.kind, t.start, t.length, t.text, t.value});
        tz.consume(1);
        if (t.kind == TK_EOF)
            return out;
    }
}

std::vector<int> kinds(const std::string& src, int flags = 0, const tokenizer::locale* loc = nullptr)
{
    std::vector<int> k;
    for (const lexed& t : lex(src, flags, loc))
        k.push_back(t.kind);
    return k;
}

// Returns a copy of the error so that the caller can check text and place. If nothing is thrown,
// the test is marked as failed and the place -2 cannot match an expected one.
xerr_parse lex_error(const std::string& src, int flags = 0)
{
    try {
        lex(src, flags);
    } catch (const xerr_parse& e) {
        return e;
    }
    ADD_FAILURE() << "no error for «" << src << "»";
    return xerr_parse("", -2, -2);
}

TEST(Tokenizer, OperatorsAndKeywordsHaveTheirKinds)
{
    // The kinds are written as numbers, so renumbering the token constants makes this test fail.
    // "^" and "**" share kind 8, and the closing 22 is the end of input.
    EXPECT_EQ(kinds("+ - * / ^ ** = <> < <= > >= ( ) [ ] .. ,"),
              (std::vector<int>{4, 5, 6, 7, 8, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 22}));
    EXPECT_EQ(kinds("if then else and or not graph display limit method rename init flow next guess rooti roots"),
              (std::vector<int>{23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 22}));
    // A prime makes the word an ordinary identifier, so If' has kind 1 and not 23.
    EXPECT_EQ(kinds("IF If if If'"), (std::vector<int>{23, 23, 23, 1, 22}));
}

TEST(Tokenizer, IdentifiersKeepPrimesAndSpelling)
{
    auto t = lex("x''' = 1");
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0].kind, TK_IDENT);
    EXPECT_EQ(t[0].text, "x'''");
    EXPECT_EQ(t[0].length, 4);
    EXPECT_EQ(t[1].kind, TK_EQ);
    EXPECT_EQ(t[2].value, 1.0);
    EXPECT_EQ(lex("Abc_9")[0].text, "Abc_9");
    EXPECT_EQ(lex("#set_1")[0].text, "#set_1");
    EXPECT_EQ(lex("#set_1")[0].kind, TK_DATASET);
}

TEST(Tokenizer, Numbers)
{
    // In "1..3" the first dot is not taken as a decimal point, because a second one follows. An
    // exponent mark without digits is swallowed: "2e" is the single number 2, with no name e after
    // it. Values out of range become infinity or 0 rather than errors.
    struct {
        const char* src;
        std::vector<int> kinds;
        double first;
    } cases[] = {
        {"1..3", {3, 19, 3, 22}, 1},
        {"1.5", {3, 22}, 1.5},
        {".5", {3, 22}, 0.5},
        {"1.", {3, 22}, 1},
        {"2e", {3, 22}, 2},
        {"2e+", {3, 22}, 2},
        {"2.5E-3", {3, 22}, 2.5e-3},
        {"1e400", {3, 22}, INFINITY},
        {"1e-400", {3, 22}, 0},
        {"inf", {3, 22}, INFINITY},
        {"-inf", {5, 3, 22}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.src);
        auto t = lex(c.src);
        EXPECT_EQ(kinds(c.src), c.kinds);
        // The row "-inf" starts with a minus token, so its value column is not used; the number
        // behind the minus is checked after the loop.
        if (c.kinds[0] == TK_NUMBER) {
            EXPECT_EQ(t[0].value, c.first);
        }
    }
    EXPECT_EQ(lex("-inf")[1].value, INFINITY);
    // With F_NO_EXPONENT the number stops before the e, which leaves 2, the name e3 and the end
    // token.
    auto no_exp = lex("2e3", tokenizer::F_NO_EXPONENT);
    ASSERT_EQ(no_exp.size(), 3u);
    EXPECT_EQ(no_exp[0].value, 2);
    EXPECT_EQ(no_exp[1].text, "e3");
}

TEST(Tokenizer, NumbersIgnoreTheProcessLocale)
{
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // The text returned by setlocale may be overwritten by the next call, so it is copied before
    // the locale changes.
    std::string saved = old ? old : "C";
    // The second locale is tried only if the first is not installed. When both calls fail the
    // locale is unchanged, so skipping here leaves nothing to restore.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no comma locale installed";
    // A conversion that followed the process locale would stop at the dot and give 1.
    EXPECT_EQ(lex("1.25")[0].value, 1.25);
    // The locale belongs to the whole process, so it is put back for the tests that run later.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(Tokenizer, CommaLocale)
{
    // The first character is the decimal sign, the second the list separator. With ";" as
    // separator it no longer opens a line comment, so x is still read.
    tokenizer::locale loc{',', ';'};
    auto t = lex("1,5;2 ; x", 0, &loc);
    ASSERT_EQ(t.size(), 6u);
    EXPECT_EQ(t[0].value, 1.5);
    EXPECT_EQ(t[1].kind, TK_LISTSEP);
    EXPECT_EQ(t[2].value, 2);
    EXPECT_EQ(t[3].kind, TK_LISTSEP);
    EXPECT_EQ(t[4].text, "x");
}

TEST(Tokenizer, Comments)
{
    // The inner "}" closes only the inner comment. The outer one ends at offset 12, which puts x
    // at 13.
    auto nested = lex("{ a { b } c }x");
    EXPECT_EQ(nested[0].text, "x");
    EXPECT_EQ(nested[0].start, 13);
    EXPECT_EQ(nested[0].length, 1);

    auto line = lex("; note\r\nx");
    ASSERT_EQ(line.size(), 2u);
    EXPECT_EQ(line[0].text, "x");
    // The comment stops before the line end, and CR LF counts as one token of length 2 at offset
    // 6.
    auto eol = lex("; note\r\nx", tokenizer::F_EOL);
    ASSERT_EQ(eol.size(), 3u);
    EXPECT_EQ(eol[0].kind, TK_EOL);
    EXPECT_EQ(eol[0].start, 6);
    EXPECT_EQ(eol[0].length, 2);
    EXPECT_EQ(eol[1].text, "x");

    // Without comments the braces and ";" are invalid characters. Lenient mode is added so that
    // they arrive as tokens of kind 0 instead of an exception.
    EXPECT_EQ(kinds("{a} ;b", tokenizer::F_NO_COMMENTS | tokenizer::F_LENIENT),
              (std::vector<int>{0, 1, 0, 0, 1, 22}));
}

// An unterminated comment is marked from its outermost open brace to the end of the text: in "x {
// {} " that is offset 2 and length 5. A missing dataset name is an empty place just behind the
// "#".
TEST(Tokenizer, StrictErrorsCarryTheirPlace)
{
    struct {
        const char* src;
        const char* message;
        int start, length;
    } cases[] = {
        {"{ a", "unterminated comment", 0, 3},
        {"x { {} ", "unterminated comment", 2, 5},
        {"a $", "invalid character", 2, 1},
        {"a . b", "invalid character", 2, 1},
        {"# x", "missing dataset name", 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.src);
        xerr_parse e = lex_error(c.src);
        EXPECT_STREQ(e.what(), c.message);
        EXPECT_EQ(e.start, c.start);
        EXPECT_EQ(e.length, c.length);
    }
    // The explicit length keeps the zero byte in the string; without it the text would end after
    // a.
    xerr_parse nul = lex_error(std::string("a\0b", 3));
    EXPECT_STREQ(nul.what(), "invalid character");
    EXPECT_EQ(nul.start, 1);
    xerr_parse high = lex_error("a \x80");
    EXPECT_STREQ(high.what(), "invalid character");
    EXPECT_EQ(high.start, 2);
}

TEST(Tokenizer, LenientModeTurnsErrorsIntoTokens)
{
    // The lone "#" becomes a dataset token without a name, and the open comment simply runs into
    // the end token.
    auto t = lex("$ # {", tokenizer::F_LENIENT);
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].kind, TK_INVALID);
    EXPECT_EQ(t[1].kind, TK_DATASET);
    EXPECT_EQ(t[1].text, "#");
    EXPECT_EQ(t[2].kind, TK_EOF);
}

TEST(Tokenizer, RingLimitAndEndOfInput)
{
    std::istringstream in("a b c d e f g h i j");
    tokenizer tz(in);
    // Eight tokens, 0 to 7, can be looked at ahead; index 8 is refused until some are consumed.
    EXPECT_EQ(tz[7].text, "h");
    // The clause for xerr_parse comes first because the one for xerr would catch it as well. This
    // error is about the caller's use of the buffer and not about the text, so it must have no
    // place.
    try {
        tz[8];
        FAIL();
    } catch (const xerr_parse&) {
        FAIL() << "ring overflow has no place";
    } catch (const xerr& e) {
        EXPECT_STREQ(e.what(), "tokenizer buffer overflow");
    }
    tz.consume(3);
    EXPECT_EQ(tz[0].text, "d");
    // Consuming a, b and c makes room to read on to j, seven tokens from d.
    EXPECT_EQ(tz[6].text, "j");

    std::istringstream end_in("x");
    tokenizer end(end_in);
    EXPECT_EQ(end[1].kind, TK_EOF);
    EXPECT_EQ(end[1].start, 1);
    EXPECT_EQ(end[1].length, 0);
    try {
        // In strict mode the end token can be read once; looking past it is an error.
        end[2];
        FAIL();
    } catch (const xerr& e) {
        EXPECT_STREQ(e.what(), "tokenizer already at EOF");
    }
}

TEST(Tokenizer, AnyBytesGiveATokenOrAPositionedError)
{
    // A fixed seed repeats the same 2000 texts on each run. Unsigned arithmetic wraps around by
    // definition, so the overflow in the generator is harmless.
    unsigned seed = 12345;
    for (int round = 0; round < 2000; ++round) {
        std::string s;
        for (int i = 0; i < 24; ++i) {
            seed = seed * 1103515245u + 12345u;
            // Takes bits 16 to 23, because the lowest bits of such a generator repeat after a
            // short cycle. Zero bytes and bytes above 127 can occur.
            s += static_cast<char>(seed >> 16);
        }
        try {
            lex(s);
        } catch (const xerr_parse& e) {
            EXPECT_GE(e.start, 0);
            // The marked place may touch the end of the text but must not reach beyond it.
            EXPECT_LE(e.start + e.length, static_cast<int>(s.size()));
        }
        // Nothing is caught here: in lenient mode an exception of any kind fails the test.
        lex(s, tokenizer::F_LENIENT);
    }
}

TEST(Keywords, LookupIsCaseInsensitive)
{
    ASSERT_NE(tokenizer::iskeyword("ROOTS"), nullptr);
    EXPECT_EQ(tokenizer::iskeyword("ROOTS")->kind, TK_ROOTS);
    EXPECT_EQ(tokenizer::iskeyword("Then")->kind, TK_THEN);
    EXPECT_EQ(tokenizer::iskeyword("and")->kind, TK_AND);
    EXPECT_EQ(tokenizer::iskeyword("x"), nullptr);
    EXPECT_EQ(tokenizer::iskeyword("zzz"), nullptr);
    EXPECT_EQ(tokenizer::iskeyword(""), nullptr);
}

TEST(NameOrder, CaseInsensitiveCompare)
{
    EXPECT_EQ(cstring::cmp("Time", "TIME"), 0);
    EXPECT_LT(cstring::cmp("dt", "DTMAX"), 0);
    EXPECT_GT(cstring::cmp("b", "A"), 0);
    EXPECT_GT(cstring::cmp("abc", "ab"), 0);
    // The underscore sorts below a but above A in ASCII, so this result shows that letters are
    // compared in lower case.
    EXPECT_LT(cstring::cmp("_", "a"), 0);
}

TEST(Errors, BuildersFormTheirTexts)
{
    named_place x{"x", 4, 1};
    // The builder puts the name in front of the message and takes the place from the same record.
    xerr_parse a = xerr_parse::at(x, "is already defined as a reservoir");
    EXPECT_STREQ(a.what(), "x is already defined as a reservoir");
    EXPECT_EQ(a.start, 4);
    token t;
    t.start = 9;
    t.length = 0;
    xerr_parse b = xerr_parse::expect(t, ")");
    EXPECT_STREQ(b.what(), "expect ')'");
    EXPECT_EQ(b.start, 9);
    // Copies must keep both text and place, as lex_error() hands its error back by value.
    xerr_parse c = b;
    EXPECT_STREQ(c.what(), "expect ')'");
    EXPECT_EQ(c.start, 9);
}

}

// ---- Tokens with their places, strict and lenient errors, the keyword table, the name order
namespace lexing {

using namespace compile_support;

namespace {

struct tok {
    int kind;
    int start;
    int length;
    std::string text;  // identifiers and dataset names
    double value;      // numbers
};

// Text counts only for names and datasets, and value only for numbers, so the expected lists can
// leave the other field at "" or 0.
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

// GoogleTest prints tokens with this when two lists differ.
std::ostream& operator<<(std::ostream& o, const tok& t)
{
    return o << "{" << t.kind << " " << t.start << " " << t.length << " " << t.text << " " << t.value << "}";
}

std::vector<tok> lex(const std::string& src, int flags = 0, const tokenizer::locale* loc = nullptr)
{
    std::istringstream in(src);
    tokenizer tz(in, flags, loc);
    std::vector<tok> out;
    for (;;) {
        const token& t = tz[0];
        // Text and value are filled in only for the kinds that use them, so a printed token shows
        // nothing irrelevant. The copy is made before consume(1), and the loop tests the copy for
        // the end.
        tok r{t.kind, t.start, t.length, "", 0};
        if (t.kind == TK_IDENT || t.kind == TK_DATASET)
            r.text = t.text;
        if (t.kind == TK_NUMBER)
            r.value = t.value;
        out.push_back(r);
        tz.consume(1);
        if (r.kind == TK_EOF)
            return out;
    }
}

// A text without an error gives "no error" at -1, which then shows up as an ordinary mismatch in
// the table test.
place_error lex_error(const std::string& src, int flags = 0, const tokenizer::locale* loc = nullptr)
{
    try {
        lex(src, flags, loc);
    } catch (const xerr_parse& e) {
        return {e.what(), e.start, e.length};
    }
    return {"no error", -1, -1};
}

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
    // Each row lists all tokens up to the end token, whose start is the length of the text and
    // whose length is 0. In "1e+2x" the exponent ends at the first character that is not a digit,
    // so x follows as a name at offset 9.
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
    // The tokens before the fault are read normally: under the comma locale "1.5" gives the number
    // 1 and then fails on the dot at offset 1. A byte above 127 neither starts nor continues a
    // name.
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
    EXPECT_EQ(tz[1].kind, TK_EOF);
    // Consumes the end token as well. Lenient mode then keeps giving an end token at offset 1,
    // where strict mode throws.
    tz.consume(2);
    EXPECT_EQ(tz[0].kind, TK_EOF);
    EXPECT_EQ(tz[0].start, 1);
}

TEST(TokenizerEdges, KeywordTable)
{
    // The table gives inf a kind of its own, 40, although lex() delivers the word as a number with
    // the value infinity.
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
        ASSERT_NE(e, nullptr) << k.word;
        EXPECT_EQ(e->kind, k.kind) << k.word;
        EXPECT_STREQ(e->name, k.word);
    }
    // Near misses on both sides of real keywords: "an" is too short and "andx" too long. t, dt, d
    // and starttime are no keywords either, which lets the parser accept them as ordinary names.
    for (const char* word : {"a", "an", "andx", "ds", "t", "dt", "d", "starttime", "rootx", "zz"})
        EXPECT_EQ(tokenizer::iskeyword(word), nullptr) << word;
}

TEST(NameOrderEdges, ResultsAndSignedBytes)
{
    // Results are exactly -1, 0 or 1. "Z" sorts after "[" because it is compared as z (0x7a
    // against 0x5b); in upper case it would come before.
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

}  // namespace
}  // namespace lexing
