// Statement parser: every surface form of an equation reduced to one of the twelve kinds.
#include "engine/parser.h"

#include "symref.h"
#include "engine/tokenizer.h"
#include "engine/xerr.h"

// Drops the index ranges along with the name, because left_side appends to whatever ranges are
// there.
void statement::clear()
{
    kind = ST_NONE;
    lhs = lhs_name();
    expr.reset();
}

namespace {

// Words such as d, dt, t and starttime are plain identifiers to the tokenizer and get their
// meaning only from their position.
bool is_word(const token& t, const char* word) { return t.kind == TK_IDENT && cstring::cmp(t.text, word) == 0; }

// One parse_statement call over the parser's tokenizer.
class stmt_reader {
public:
    stmt_reader(parser& p, statement& st) : p(p), tz(*p.tz), st(st) {}

    void read();

private:
    // Sets the loop-index count for one right side and resets it whatever happens.
    class loop_scope {
    public:
        loop_scope(parser& p, size_t count) : p(p) { p.loop_index_count = static_cast<int>(count); }
        ~loop_scope() { p.loop_index_count = 0; }

    private:
        parser& p;
    };

    void display_item();
    void limit();
    void identifier_form();
    void integrator_form();
    void left_side(lhs_name& lhs);
    void right_side();
    eholder rate_expression();

    // Looks n tokens ahead without consuming, so the error names the offending token.
    void expect_at(int n, int kind, const char* what)
    {
        if (tz[n].kind != kind)
            throw xerr_parse::expect(tz[n], what);
    }
    void expect_word_at(int n, const char* word)
    {
        if (!is_word(tz[n], word))
            throw xerr_parse::expect(tz[n], word);
    }
    void take_name(const token& t)
    {
        st.lhs.name = t.text;
        st.lhs.start = t.start;
        st.lhs.length = t.length;
    }

    parser& p;
    tokenizer& tz;
    statement& st;
};

// Chooses the form by the first token. Forms with a fixed head are checked by lookahead and then
// consumed in one go; the rest is left to left_side and right_side.
void stmt_reader::read()
{
    // in_display lives in the parser and survives between calls, so DISPLAY a, b comes out as two
    // ST_DISPLAY statements, the second one without the keyword.
    if (p.in_display) {
        display_item();
        return;
    }
    switch (tz[0].kind) {
    case TK_DISPLAY:
        tz.consume(1);
        p.in_display = 1;
        display_item();
        return;
    case TK_LIMIT:
        limit();
        return;
    case TK_METHOD:
        expect_at(1, TK_IDENT, "identifier");
        st.kind = ST_METHOD;
        take_name(tz[1]);
        tz.consume(2);
        return;
    case TK_RENAME: {
        expect_at(1, TK_IDENT, "identifier");
        expect_at(2, TK_EQ, "=");
        expect_at(3, TK_IDENT, "identifier");
        st.kind = ST_RENAME;
        take_name(tz[1]);
        // The new name travels as a reference node in expr, while lhs holds the old one.
        st.expr.reset(new isnode(tz[3]));
        tz.consume(4);
        return;
    }
    case TK_INIT:
        st.kind = ST_INIT;
        // Both INIT x = e and INIT(x) = e are accepted.
        if (tz[1].kind == TK_LPAREN) {
            tz.consume(2);
            left_side(st.lhs);
            expect_at(0, TK_RPAREN, ")");
            tz.consume(1);
        } else {
            tz.consume(1);
            left_side(st.lhs);
        }
        right_side();
        return;
    case TK_FLOW:
    case TK_NEXT:
    case TK_GUESS:
    case TK_ROOTI:
    case TK_ROOTS: {
        // Indexed by distance from TK_FLOW, so the five tokens must stay consecutive and in this
        // order: TK_NEXT gives 1 and thus ST_NEXT.
        static const int kinds[] = {ST_RATE, ST_NEXT, ST_GUESS, ST_ROOTI, ST_ROOTS};
        st.kind = kinds[tz[0].kind - TK_FLOW];
        tz.consume(1);
        left_side(st.lhs);
        right_side();
        return;
    }
    case TK_IDENT:
        identifier_form();
        return;
    default:
        throw xerr_parse::expect(tz[0], "identifier");
    }
}

// One name of a DISPLAY list; a list separator after it keeps the list open.
void stmt_reader::display_item()
{
    expect_at(0, TK_IDENT, "identifier");
    st.kind = ST_DISPLAY;
    take_name(tz[0]);
    if (tz[1].kind == TK_LISTSEP) {
        // Takes the name and the separator and leaves in_display set, so the next call reads
        // another name.
        tz.consume(2);
    } else {
        tz.consume(1);
        p.in_display = 0;
    }
}

// LIMIT x >= e, LIMIT x <= e.
void stmt_reader::limit()
{
    expect_at(1, TK_IDENT, "identifier");
    const int op = tz[2].kind;
    if (op != TK_GTEQ && op != TK_LTEQ)
        throw xerr_parse::expect(tz[2], ">= or <=");
    st.kind = op == TK_GTEQ ? ST_LIMIT_GE : ST_LIMIT_LE;
    take_name(tz[1]);
    tz.consume(3);
    // Parsed outside any loop_scope, so the loop-index count is 0 here.
    st.expr.reset(p.parse_expr());
}

// d/dt(x) = e, x(STARTTIME) = e, x(t + dt) = e, x(t) = x(t - dt) + (e) * dt,
// x = x + dt * (e), and the plain x = e.
void stmt_reader::identifier_form()
{
    // Tested before the name is read, since d could also be a symbol: d = 5 fails the slash test
    // and goes on as a plain equation.
    if (is_word(tz[0], "d") && tz[1].kind == TK_SLASH && is_word(tz[2], "dt")) {
        expect_at(3, TK_LPAREN, "(");
        tz.consume(4);
        left_side(st.lhs);
        expect_at(0, TK_RPAREN, ")");
        tz.consume(1);
        st.kind = ST_RATE;
        right_side();
        return;
    }

    left_side(st.lhs);
    // A parenthesis after the left side can only start one of the time forms, so any word but t or
    // starttime is an error.
    if (tz[0].kind == TK_LPAREN && tz[1].kind == TK_IDENT) {
        const token& word = tz[1];
        if (is_word(word, "starttime")) {
            expect_at(2, TK_RPAREN, ")");
            tz.consume(3);
            st.kind = ST_INIT;
            right_side();
            return;
        }
        if (!is_word(word, "t"))
            throw xerr_parse::expect(word, "t, t+dt, or starttime");
        if (tz[2].kind == TK_PLUS) {
            expect_word_at(3, "dt");
            expect_at(4, TK_RPAREN, ")");
            tz.consume(5);
            st.kind = ST_NEXT;
            right_side();
            return;
        }
        expect_at(2, TK_RPAREN, ")");
        expect_at(3, TK_EQ, "=");
        tz.consume(4);
        integrator_form();
        return;
    }

    // The whole head must match before anything is consumed. x = x + dt * (y) becomes a rate with
    // expression y, while x = x + y stays plain and is later refused as circular.
    if (tz[0].kind == TK_EQ && tz[1].kind == TK_IDENT && cstring::cmp(tz[1].text, st.lhs.name) == 0 &&
        tz[2].kind == TK_PLUS && is_word(tz[3], "dt") && tz[4].kind == TK_STAR && tz[5].kind == TK_LPAREN) {
        tz.consume(6);
        st.kind = ST_RATE;
        st.expr = rate_expression();
        expect_at(0, TK_RPAREN, ")");
        tz.consume(1);
        return;
    }

    st.kind = ST_PLAIN;
    right_side();
}

// After x(t) =: x(t - dt) + (e) * dt, with the same name as the left side.
void stmt_reader::integrator_form()
{
    lhs_name again;
    // Moves past the repeated name, so that the lookahead below counts from its parenthesis.
    left_side(again);
    const bool ok = cstring::cmp(again.name, st.lhs.name) == 0 && tz[0].kind == TK_LPAREN && is_word(tz[1], "t") &&
                    tz[2].kind == TK_MINUS && is_word(tz[3], "dt") && tz[4].kind == TK_RPAREN &&
                    tz[5].kind == TK_PLUS && tz[6].kind == TK_LPAREN;
    // The error covers the text from the left side's name up to the current position.
    if (!ok)
        throw xerr_parse("invalid integrator syntax", st.lhs.start, tz.position - st.lhs.start);
    tz.consume(7);
    st.kind = ST_RATE;
    st.expr = rate_expression();
    // The expression may have any length, so the closing part is checked token by token after it.
    expect_at(0, TK_RPAREN, ")");
    tz.consume(1);
    expect_at(0, TK_STAR, "*");
    tz.consume(1);
    expect_word_at(0, "dt");
    tz.consume(1);
}

// NAME, or NAME[r1, r2, ...] with each r an expression or two joined by "..".
void stmt_reader::left_side(lhs_name& lhs)
{
    expect_at(0, TK_IDENT, "identifier");
    lhs.name = tz[0].text;
    lhs.start = tz[0].start;
    lhs.length = tz[0].length;
    tz.consume(1);
    if (tz[0].kind != TK_LBRACKET)
        return;
    do {
        tz.consume(1);  // "[" or the list separator
        // upper stays empty for a single index: x[1..3, 2] gives one range with both ends and one
        // with only lower.
        index_range r;
        r.lower.reset(p.parse_expr());
        if (tz[0].kind == TK_RANGE) {
            tz.consume(1);
            r.upper.reset(p.parse_expr());
        }
        lhs.ranges.push_back(std::move(r));
    } while (tz[0].kind == TK_LISTSEP);
    expect_at(0, TK_RBRACKET, "]");
    tz.consume(1);
}

// "=" and the right side, where i, j and k are the loop indices of the left side.
void stmt_reader::right_side()
{
    expect_at(0, TK_EQ, "=");
    tz.consume(1);
    st.expr = rate_expression();
}

// Must follow left_side, because the number of ranges read there decides how many loop indices the
// expression may use: 2 for x[1..3, 1..4], 0 for a scalar.
eholder stmt_reader::rate_expression()
{
    loop_scope scope(p, st.lhs.ranges.size());
    return eholder(p.parse_expr());
}

}

// st has to arrive cleared, since a form sets only the fields it uses; a DISPLAY item, for one,
// leaves expr and ranges as they were.
void parser::parse_statement(statement& st)
{
    stmt_reader r(*this, st);
    r.read();
}
