// Statement parser: every surface form of an equation, reduced to one of the twelve statement kinds.
#include <utility>

#include "parser.h"
#include "symref.h"
#include "tokenizer.h"
#include "xerr.h"

void statement::clear()
{
    kind = ST_NONE;
    lhs = lhs_name();
    expr.reset();
}

namespace {

bool is_word(const token& t, const char* word) { return t.kind == TK_IDENT && cstring::cmp(t.text, word) == 0; }

[[noreturn]] void expect(const token& t, const char* what) { throw xerr_parse::expect(t, what); }

// One parse_statement call.
class statement_reader {
public:
    statement_reader(parser& p, statement& st) : p(p), tz(*p.tz), st(st) {}
    void read();

private:
    void display_item();
    void left_side(lhs_name& n);
    // A top-level expression with the loop indices of the left side; the count is 0 again after.
    enode* expression(int loop_indices);
    void right_side();
    void need(int kind, const char* what);
    void identifier_statement();
    void integrator_form();

    parser& p;
    tokenizer& tz;
    statement& st;
};

void statement_reader::need(int kind, const char* what)
{
    if (tz[0].kind != kind)
        expect(tz[0], what);
    tz.consume(1);
}

enode* statement_reader::expression(int loop_indices)
{
    struct reset {
        parser& p;
        ~reset() { p.loop_index_count = 0; }
    } guard{p};
    p.loop_index_count = loop_indices;
    return p.parse_expr();
}

void statement_reader::right_side()
{
    need(TK_EQ, "=");
    st.expr.reset(expression(static_cast<int>(st.lhs.ranges.size())));
}

void statement_reader::left_side(lhs_name& n)
{
    const token& id = tz[0];
    if (id.kind != TK_IDENT)
        expect(id, "identifier");
    n.name = id.text;
    n.start = id.start;
    n.length = id.length;
    tz.consume(1);
    if (tz[0].kind != TK_LBRACKET)
        return;
    do {
        tz.consume(1);   // "[" or the list separator
        index_range r;
        r.lower.reset(expression(0));
        if (tz[0].kind == TK_RANGE) {
            tz.consume(1);
            r.upper.reset(expression(0));
        }
        n.ranges.push_back(std::move(r));
    } while (tz[0].kind == TK_LISTSEP);
    need(TK_RBRACKET, "]");
}

void statement_reader::display_item()
{
    const token& id = tz[0];
    if (id.kind != TK_IDENT)
        expect(id, "identifier");
    st.kind = ST_DISPLAY;
    st.lhs.name = id.text;
    st.lhs.start = id.start;
    st.lhs.length = id.length;
    if (tz[1].kind == TK_LISTSEP) {
        tz.consume(2);
    } else {
        tz.consume(1);
        p.in_display = 0;
    }
}

void statement_reader::read()
{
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
    case TK_LIMIT: {
        if (tz[1].kind != TK_IDENT)
            expect(tz[1], "identifier");
        const int rel = tz[2].kind;
        if (rel != TK_GTEQ && rel != TK_LTEQ)
            expect(tz[2], ">= or <=");
        st.kind = rel == TK_GTEQ ? ST_LIMIT_GE : ST_LIMIT_LE;
        const token& id = tz[1];
        st.lhs.name = id.text;
        st.lhs.start = id.start;
        st.lhs.length = id.length;
        tz.consume(3);
        st.expr.reset(expression(0));
        return;
    }
    case TK_METHOD: {
        const token& id = tz[1];
        if (id.kind != TK_IDENT)
            expect(id, "identifier");
        st.kind = ST_METHOD;
        st.lhs.name = id.text;
        st.lhs.start = id.start;
        st.lhs.length = id.length;
        tz.consume(2);
        return;
    }
    case TK_RENAME: {
        if (tz[1].kind != TK_IDENT)
            expect(tz[1], "identifier");
        if (tz[2].kind != TK_EQ)
            expect(tz[2], "=");
        if (tz[3].kind != TK_IDENT)
            expect(tz[3], "identifier");
        st.kind = ST_RENAME;
        const token& id = tz[1];
        st.lhs.name = id.text;
        st.lhs.start = id.start;
        st.lhs.length = id.length;
        st.expr.reset(new isnode(tz[3]));
        tz.consume(4);
        return;
    }
    case TK_INIT:
        st.kind = ST_INIT;
        if (tz[1].kind == TK_LPAREN) {
            tz.consume(2);
            left_side(st.lhs);
            need(TK_RPAREN, ")");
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
        // ORDER STMT: the keywords in the order of their statement kinds.
        const int k = tz[0].kind;
        st.kind = k == TK_FLOW ? ST_RATE : k == TK_NEXT ? ST_NEXT : k == TK_GUESS ? ST_GUESS : k == TK_ROOTI ? ST_ROOTI : ST_ROOTS;
        tz.consume(1);
        left_side(st.lhs);
        right_side();
        return;
    }
    case TK_IDENT:
        identifier_statement();
        return;
    default:
        expect(tz[0], "identifier");
    }
}

void statement_reader::identifier_statement()
{
    // d/dt(x) = e
    if (is_word(tz[0], "d") && tz[1].kind == TK_SLASH && is_word(tz[2], "dt")) {
        if (tz[3].kind != TK_LPAREN)
            expect(tz[3], "(");
        tz.consume(4);
        left_side(st.lhs);
        need(TK_RPAREN, ")");
        st.kind = ST_RATE;
        right_side();
        return;
    }

    left_side(st.lhs);
    if (tz[0].kind == TK_LPAREN && tz[1].kind == TK_IDENT) {
        if (is_word(tz[1], "starttime")) {
            // x(STARTTIME) = e
            if (tz[2].kind != TK_RPAREN)
                expect(tz[2], ")");
            tz.consume(3);
            st.kind = ST_INIT;
            right_side();
            return;
        }
        if (!is_word(tz[1], "t"))
            expect(tz[1], "t, t+dt, or starttime");
        if (tz[2].kind == TK_PLUS) {
            // x(t + dt) = e
            if (!is_word(tz[3], "dt"))
                expect(tz[3], "dt");
            if (tz[4].kind != TK_RPAREN)
                expect(tz[4], ")");
            tz.consume(5);
            st.kind = ST_NEXT;
            right_side();
            return;
        }
        if (tz[2].kind != TK_RPAREN)
            expect(tz[2], ")");
        if (tz[3].kind != TK_EQ)
            expect(tz[3], "=");
        tz.consume(4);
        integrator_form();
        return;
    }

    // x = x + dt * (e)
    if (tz[0].kind == TK_EQ && tz[1].kind == TK_IDENT && cstring::cmp(tz[1].text, st.lhs.name) == 0 &&
        tz[2].kind == TK_PLUS && is_word(tz[3], "dt") && tz[4].kind == TK_STAR && tz[5].kind == TK_LPAREN) {
        tz.consume(6);
        st.expr.reset(expression(static_cast<int>(st.lhs.ranges.size())));
        need(TK_RPAREN, ")");
        st.kind = ST_RATE;
        return;
    }

    st.kind = ST_PLAIN;
    right_side();
}

// x(t) = x(t - dt) + (e) * dt, after "x(t) =".
void statement_reader::integrator_form()
{
    lhs_name again;
    left_side(again);
    const bool ok = cstring::cmp(again.name, st.lhs.name) == 0 && tz[0].kind == TK_LPAREN && is_word(tz[1], "t") &&
                    tz[2].kind == TK_MINUS && is_word(tz[3], "dt") && tz[4].kind == TK_RPAREN &&
                    tz[5].kind == TK_PLUS && tz[6].kind == TK_LPAREN;
    if (!ok)
        throw xerr_parse("invalid integrator syntax", st.lhs.start, tz.position - st.lhs.start);
    tz.consume(7);
    st.expr.reset(expression(static_cast<int>(st.lhs.ranges.size())));
    need(TK_RPAREN, ")");
    need(TK_STAR, "*");
    if (!is_word(tz[0], "dt"))
        expect(tz[0], "dt");
    tz.consume(1);
    st.kind = ST_RATE;
}

}

void parser::parse_statement(statement& st) { statement_reader(*this, st).read(); }
