// Tokenizer: kinds, places, comments, numbers, locales, lenient mode and errors.
#include <clocale>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/tokenizer.h"
#include "engine/xerr.h"

namespace {

struct lexed {
    int kind;
    int start;
    int length;
    std::string text;
    double value;
};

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
    EXPECT_EQ(kinds("+ - * / ^ ** = <> < <= > >= ( ) [ ] .. ,"),
              (std::vector<int>{4, 5, 6, 7, 8, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 22}));
    EXPECT_EQ(kinds("if then else and or not graph display limit method rename init flow next guess rooti roots"),
              (std::vector<int>{23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 22}));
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
        if (c.kinds[0] == TK_NUMBER) {
            EXPECT_EQ(t[0].value, c.first);
        }
    }
    EXPECT_EQ(lex("-inf")[1].value, INFINITY);
    auto no_exp = lex("2e3", tokenizer::F_NO_EXPONENT);
    ASSERT_EQ(no_exp.size(), 3u);
    EXPECT_EQ(no_exp[0].value, 2);
    EXPECT_EQ(no_exp[1].text, "e3");
}

TEST(Tokenizer, NumbersIgnoreTheProcessLocale)
{
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = old ? old : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no comma locale installed";
    EXPECT_EQ(lex("1.25")[0].value, 1.25);
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(Tokenizer, CommaLocale)
{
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
    auto nested = lex("{ a { b } c }x");
    EXPECT_EQ(nested[0].text, "x");
    EXPECT_EQ(nested[0].start, 13);
    EXPECT_EQ(nested[0].length, 1);

    auto line = lex("; note\r\nx");
    ASSERT_EQ(line.size(), 2u);
    EXPECT_EQ(line[0].text, "x");
    auto eol = lex("; note\r\nx", tokenizer::F_EOL);
    ASSERT_EQ(eol.size(), 3u);
    EXPECT_EQ(eol[0].kind, TK_EOL);
    EXPECT_EQ(eol[0].start, 6);
    EXPECT_EQ(eol[0].length, 2);
    EXPECT_EQ(eol[1].text, "x");

    EXPECT_EQ(kinds("{a} ;b", tokenizer::F_NO_COMMENTS | tokenizer::F_LENIENT),
              (std::vector<int>{0, 1, 0, 0, 1, 22}));
}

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
    xerr_parse nul = lex_error(std::string("a\0b", 3));
    EXPECT_STREQ(nul.what(), "invalid character");
    EXPECT_EQ(nul.start, 1);
    xerr_parse high = lex_error("a \x80");
    EXPECT_STREQ(high.what(), "invalid character");
    EXPECT_EQ(high.start, 2);
}

TEST(Tokenizer, LenientModeTurnsErrorsIntoTokens)
{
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
    EXPECT_EQ(tz[7].text, "h");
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
    EXPECT_EQ(tz[6].text, "j");

    std::istringstream end_in("x");
    tokenizer end(end_in);
    EXPECT_EQ(end[1].kind, TK_EOF);
    EXPECT_EQ(end[1].start, 1);
    EXPECT_EQ(end[1].length, 0);
    try {
        end[2];
        FAIL();
    } catch (const xerr& e) {
        EXPECT_STREQ(e.what(), "tokenizer already at EOF");
    }
}

TEST(Tokenizer, AnyBytesGiveATokenOrAPositionedError)
{
    unsigned seed = 12345;
    for (int round = 0; round < 2000; ++round) {
        std::string s;
        for (int i = 0; i < 24; ++i) {
            seed = seed * 1103515245u + 12345u;
            s += static_cast<char>(seed >> 16);
        }
        try {
            lex(s);
        } catch (const xerr_parse& e) {
            EXPECT_GE(e.start, 0);
            EXPECT_LE(e.start + e.length, static_cast<int>(s.size()));
        }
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
    EXPECT_LT(cstring::cmp("_", "a"), 0);
}

TEST(Errors, BuildersFormTheirTexts)
{
    named_place x{"x", 4, 1};
    xerr_parse a = xerr_parse::at(x, "is already defined as a reservoir");
    EXPECT_STREQ(a.what(), "x is already defined as a reservoir");
    EXPECT_EQ(a.start, 4);
    token t;
    t.start = 9;
    t.length = 0;
    xerr_parse b = xerr_parse::expect(t, ")");
    EXPECT_STREQ(b.what(), "expect ')'");
    EXPECT_EQ(b.start, 9);
    xerr_parse c = b;
    EXPECT_STREQ(c.what(), "expect ')'");
    EXPECT_EQ(c.start, 9);
}

}
