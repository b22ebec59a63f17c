// Lexer of the equation language.
#include "engine/tokenizer.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

#include "engine/xerr.h"

// Filled by static initialisation in globals.cpp, sorted in the order of cstring::cmp.
extern const tokenizer::kwe keyword_table[];
extern const int keyword_count;

namespace {
// Classification of unsigned bytes: ASCII only.
bool is_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// End of input is held as -1, which matches none of these tests, so the scanning loops below stop
// there without a check of their own.
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_name_char(int c) { return is_letter(c) || is_digit(c) || c == '_'; }

// Text to double in the classic locale, whatever the process locale is.
double read_double(const std::string& s)
{
    // Created on the first call and kept for the life of the process, so later numbers reuse it.
    static locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return strtod_l(s.c_str(), nullptr, c_locale);
}
}

tokenizer::tokenizer(std::istream& in, int flags, const locale* loc)
    : in(in),
      decimal_point(loc ? loc->decimal_point : '.'),
      list_separator(loc ? loc->list_separator : ','),
      strict((flags & F_LENIENT) == 0),
      exponent((flags & F_NO_EXPONENT) == 0),
      eol_flag(flags & F_EOL)
{
    skip_set = " \t\v\f";
    if (!(flags & F_EOL))
        skip_set += "\r\n";
    if (!(flags & F_NO_COMMENTS)) {
        skip_set += "{";
        // A ';' that serves as decimal point or list separator cannot also open a line comment, or
        // the rest of the line would be lost.
        if (decimal_point != ';' && list_separator != ';')
            skip_set += ";";
    }
    position = 0;
    ch = in.get();
    if (ch == std::char_traits<char>::eof())
        ch = -1;
}

tokenizer::~tokenizer() = default;

void tokenizer::next_char()
{
    // At the end neither position nor ch moves, so position stays at the input length: 2 for "ab".
    if (ch < 0)
        return;
    ++position;
    ch = in.get();
    if (ch == std::char_traits<char>::eof())
        ch = -1;
}

// Look-ahead: n counts from the first unconsumed token, and tokens are read only as far as needed.
// n must stay below RING, or read_token() throws on the full ring. The reference points into the
// ring, so its content changes once the token is consumed and its slot reused.
const token& tokenizer::operator[](int n)
{
    while (n >= ring_count)
        read_token();
    return ring[(ring_start + n) % RING];
}

// Drops tokens already read through operator[]; k must not exceed ring_count.
void tokenizer::consume(int k)
{
    ring_start = (ring_start + k) % RING;
    ring_count -= k;
}

const tokenizer::kwe* tokenizer::iskeyword(const std::string& word)
{
    // Finds the first entry not less than word, then tests it for equality; this relies on the
    // table being sorted by the same cstring::cmp.
    int lo = 0, hi = keyword_count;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (cstring::cmp(keyword_table[mid].name, word) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo < keyword_count && cstring::cmp(keyword_table[lo].name, word) == 0)
        return &keyword_table[lo];
    return nullptr;
}

void tokenizer::skip()
{
    while (ch >= 0 && skip_set.find(static_cast<char>(ch)) != std::string::npos) {
        if (ch == '{') {
            const int open = position;
            // Brace comments nest: in "{a{b}c}" the depth runs 1, 2, 1, 0, and only the last brace
            // ends the comment.
            int depth = 1;
            next_char();
            while (depth > 0 && ch >= 0) {
                if (ch == '{')
                    ++depth;
                else if (ch == '}')
                    --depth;
                next_char();
            }
            if (depth > 0) {
                if (strict)
                    throw xerr_parse("unterminated comment", open, position - open);
                return;
            }
        } else if (ch == ';') {
            // The line break itself stays unread, so with F_EOL a commented line still yields its
            // TK_EOL.
            while (ch >= 0 && ch != '\r' && ch != '\n')
                next_char();
        } else {
            next_char();
        }
    }
}

void tokenizer::read_token()
{
    if (ring_count == RING)
        throw xerr("tokenizer buffer overflow");
    // Slots are reused without being cleared: text is set only for names and datasets, value only
    // for numbers. For other kinds they hold leftovers.
    token& t = ring[(ring_start + ring_count) % RING];
    skip();
    text.clear();
    t.start = position;

    if (ch < 0) {
        // The first read at the end gives TK_EOF. In strict mode a second one throws, so callers
        // must not look beyond that token; in lenient mode TK_EOF repeats.
        if (strict && at_end)
            throw xerr("tokenizer already at EOF");
        at_end = true;
        t.kind = TK_EOF;
    } else if (ch == '\r' || ch == '\n') {
        const bool cr = ch == '\r';
        next_char();
        // CR LF counts as one line end, giving a single token of length 2.
        if (cr && ch == '\n')
            next_char();
        t.kind = TK_EOL;
    } else if (is_letter(ch) || ch == '_') {
        while (is_name_char(ch)) {
            text += static_cast<char>(ch);
            next_char();
        }
        bool primed = false;
        // Trailing primes belong to the name and bar the keyword lookup, so a keyword followed by
        // a prime is an ordinary identifier.
        while (ch == '\'') {
            text += '\'';
            next_char();
            primed = true;
        }
        const kwe* kw = primed ? nullptr : iskeyword(text);
        if (kw && kw->kind == TK_INF) {
            t.kind = TK_NUMBER;
            t.value = std::numeric_limits<double>::infinity();
        } else if (kw) {
            t.kind = kw->kind;
        } else {
            t.kind = TK_IDENT;
            t.text = text;
        }
    } else if (ch == '#') {
        text += '#';
        next_char();
        while (is_name_char(ch)) {
            text += static_cast<char>(ch);
            next_char();
        }
        if (text.size() == 1 && strict)
            throw xerr_parse("missing dataset name", t.start + 1, 0);
        t.kind = TK_DATASET;
        t.text = text;
    } else if (is_digit(ch) || (ch == decimal_point && is_digit(in.peek()))) {
        while (is_digit(ch)) {
            text += static_cast<char>(ch);
            next_char();
        }
        // A point followed by another point is left for the range operator: "1..3" reads as 1,
        // TK_RANGE, 3.
        if (ch == decimal_point && !(ch == '.' && in.peek() == '.')) {
            // Stored as '.' whatever the input uses, because read_double() parses in the C locale:
            // with a decimal comma, "2,5" becomes "2.5".
            text += '.';
            next_char();
            while (is_digit(ch)) {
                text += static_cast<char>(ch);
                next_char();
            }
        }
        // With F_NO_EXPONENT the number ends before the letter, so "2e3" gives the number 2 and
        // then the name e3.
        if (exponent && (ch == 'E' || ch == 'e')) {
            text += static_cast<char>(ch);
            next_char();
            if (ch == '+' || ch == '-') {
                text += static_cast<char>(ch);
                next_char();
            }
            while (is_digit(ch)) {
                text += static_cast<char>(ch);
                next_char();
            }
        }
        t.kind = TK_NUMBER;
        t.value = read_double(text);
    } else {
        const int c = ch;
        // The character behind c; a two-character operator is recognised by it and takes a second
        // next_char().
        const int after = in.peek();
        next_char();
        switch (c) {
        case '(': t.kind = TK_LPAREN; break;
        case ')': t.kind = TK_RPAREN; break;
        case '[': t.kind = TK_LBRACKET; break;
        case ']': t.kind = TK_RBRACKET; break;
        case '+': t.kind = TK_PLUS; break;
        case '-': t.kind = TK_MINUS; break;
        case '/': t.kind = TK_SLASH; break;
        case '^': t.kind = TK_POW; break;
        case '=': t.kind = TK_EQ; break;
        case '*':
            t.kind = TK_STAR;
            if (after == '*') {
                t.kind = TK_POW;
                next_char();
            }
            break;
        case '<':
            t.kind = TK_LT;
            if (after == '=') {
                t.kind = TK_LTEQ;
                next_char();
            } else if (after == '>') {
                t.kind = TK_NEQ;
                next_char();
            }
            break;
        case '>':
            t.kind = TK_GT;
            if (after == '=') {
                t.kind = TK_GTEQ;
                next_char();
            }
            break;
        default:
            // The list separator is chosen at run time, so it cannot be a case label and is
            // compared here.
            if (c == '.' && after == '.') {
                t.kind = TK_RANGE;
                next_char();
            } else if (c == list_separator) {
                t.kind = TK_LISTSEP;
            } else if (strict) {
                throw xerr_parse("invalid character", t.start, 1);
            } else {
                t.kind = TK_INVALID;
            }
        }
    }
    t.length = position - t.start;
    // The token is counted only once complete; an exception thrown above leaves the ring's
    // contents as they were.
    ++ring_count;
}
