// Expression parser: operator levels, IF and GRAPH, calls, references and dataset lookups.
#include "engine/parser.h"

#include <algorithm>
#include <new>
#include <utility>

#include "engine/builtin.h"
#include "pnode.h"
#include "symref.h"
#include "engine/tokenizer.h"
#include "engine/xerr.h"

namespace {

// Deepest tree, and deepest nesting of sub-expressions, that the parser builds: every later
// walk of a tree recurses through it.
const int max_depth = 1000;
const char* const too_complex = "expression too complex";

// A parsed sub-expression with the depth of its tree (a leaf has depth 1).
struct sub {
    eholder e;
    int depth;
};

// Binding levels of the left-associative binary operators; -1 for other tokens.
int level_of(int kind)
{
    switch (kind) {
    case TK_OR: return 0;
    case TK_AND: return 1;
    case TK_EQ: case TK_NEQ: case TK_LT: case TK_LTEQ: case TK_GT: case TK_GTEQ: return 2;
    case TK_PLUS: case TK_MINUS: return 3;
    case TK_STAR: case TK_SLASH: return 4;
    default: return -1;
    }
}

enode* binary_node(int kind, eholder a, eholder b, int start, int length)
{
    switch (kind) {
    case TK_OR: return new fnode_or(std::move(a), std::move(b), start, length);
    case TK_AND: return new fnode_and(std::move(a), std::move(b), start, length);
    case TK_EQ: return new fnode_eq(std::move(a), std::move(b), start, length);
    case TK_NEQ: return new fnode_neq(std::move(a), std::move(b), start, length);
    case TK_LT: return new fnode_lt(std::move(a), std::move(b), start, length);
    case TK_LTEQ: return new fnode_lteq(std::move(a), std::move(b), start, length);
    case TK_GT: return new fnode_gt(std::move(a), std::move(b), start, length);
    case TK_GTEQ: return new fnode_gteq(std::move(a), std::move(b), start, length);
    case TK_PLUS: return new fnode_add(std::move(a), std::move(b), start, length);
    case TK_MINUS: return new fnode_sub(std::move(a), std::move(b), start, length);
    case TK_STAR: return new fnode_mul(std::move(a), std::move(b), start, length);
    case TK_SLASH: return new fnode_div(std::move(a), std::move(b), start, length);
    default: return new fnode_pow(std::move(a), std::move(b), start, length);
    }
}

int end_of(const token& t) { return t.start + t.length; }

// One parse_expr call: the grammar's levels over the parser's tokenizer.
class reader {
public:
    explicit reader(parser& p) : p(p), tz(*p.tz), nesting(0) {}

    sub top();

private:
    // Counts one level of nested sub-expressions for as long as it lives.
    class nest {
    public:
        explicit nest(reader& r) : r(r)
        {
            if (r.nesting >= max_depth)
                throw xerr_parse(too_complex, r.tz[0].start, r.tz[0].length);
            ++r.nesting;
        }
        ~nest() { --r.nesting; }

    private:
        reader& r;
    };

    // Every nested sub-expression passes through top, cond, binary, power, unary and
    // primary: the less common forms live out of line to keep that path's frames small.
    [[gnu::noinline]] sub graph();
    sub cond();
    [[gnu::noinline]] sub conditional();
    sub binary(int min_level);
    sub power();
    [[gnu::noinline]] sub power_chain(sub first);
    sub unary();
    [[gnu::noinline]] sub prefixed(int kind);
    sub primary();
    [[gnu::noinline]] sub number();
    [[gnu::noinline]] sub dataset();
    [[gnu::noinline]] sub name();
    [[gnu::noinline]] sub element();
    [[gnu::noinline]] sub call(const builtin* b);
    double signed_constant();

    void expect(int kind, const char* what)
    {
        if (tz[0].kind != kind)
            throw xerr_parse::expect(tz[0], what);
    }
    // Takes the node and fails when its tree is too deep, at the node's place.
    static sub checked(enode* n, int depth)
    {
        if (!n)
            throw std::bad_alloc();
        eholder h(n);
        if (depth > max_depth)
            throw xerr_parse(too_complex, n->start, n->length);
        return sub{std::move(h), depth};
    }
    [[gnu::noinline]] static sub combine(int kind, sub a, sub b)
    {
        const int start = a.e->start;
        const int length = b.e->end() - start;
        const int depth = std::max(a.depth, b.depth) + 1;
        return checked(binary_node(kind, std::move(a.e), std::move(b.e), start, length), depth);
    }

    parser& p;
    tokenizer& tz;
    int nesting;
};

sub reader::top()
{
    nest level(*this);
    if (tz[0].kind == TK_GRAPH)
        return graph();
    return cond();
}

// GRAPH(x) (x0, y0) (x1, y1) ..., optionally with list separators between the points.
sub reader::graph()
{
    const int start = tz[0].start;
    tz.consume(1);
    expect(TK_LPAREN, "(");
    tz.consume(1);
    sub x = cond();
    expect(TK_RPAREN, ")");
    int last_end = end_of(tz[0]);
    tz.consume(1);

    std::vector<std::pair<double, double>> points;
    while (tz[0].kind == TK_LPAREN) {
        const int point_start = tz[0].start;
        tz.consume(1);
        const double px = signed_constant();
        if (tz[0].kind != TK_LISTSEP)
            throw xerr_parse::expect(tz[0], std::string(1, tz.list_separator));
        tz.consume(1);
        const double py = signed_constant();
        expect(TK_RPAREN, ")");
        last_end = end_of(tz[0]);
        tz.consume(1);
        if (tz[0].kind == TK_LISTSEP) {
            if (tz[1].kind != TK_LPAREN)
                throw xerr_parse::expect(tz[1], "(");
            tz.consume(1);
        }
        if (!points.empty() && !(px > points.back().first))
            throw xerr_parse("point out of order", point_start, last_end - point_start);
        points.emplace_back(px, py);
    }
    if (points.size() < 2)
        throw xerr_parse("graph has less than two points", start, last_end - start);
    return checked(new gnode(std::move(x.e), std::move(points), start, last_end - start), x.depth + 1);
}

double reader::signed_constant()
{
    const int kind = tz[0].kind;
    if (kind == TK_NUMBER) {
        const double v = tz[0].value;
        tz.consume(1);
        return v;
    }
    if (kind == TK_PLUS || kind == TK_MINUS) {
        if (tz[1].kind != TK_NUMBER)
            throw xerr_parse::expect(tz[1], "constant");
        const double v = tz[1].value;
        tz.consume(2);
        return kind == TK_MINUS ? -v : v;
    }
    throw xerr_parse::expect(tz[0], "constant");
}

sub reader::cond()
{
    if (tz[0].kind != TK_IF)
        return binary(0);
    return conditional();
}

sub reader::conditional()
{
    const int start = tz[0].start;
    tz.consume(1);
    sub c = top();
    expect(TK_THEN, "then");
    tz.consume(1);
    sub a = top();
    expect(TK_ELSE, "else");
    tz.consume(1);
    sub b = top();
    const int length = b.e->end() - start;
    const int depth = std::max({c.depth, a.depth, b.depth}) + 1;
    return checked(new fnode_cond(std::move(c.e), std::move(a.e), std::move(b.e), start, length), depth);
}

// Left-associative levels from OR to multiplication, by precedence climbing: the right
// operand takes only operators that bind tighter, so the loop builds the chain leftwards.
sub reader::binary(int min_level)
{
    sub left = power();
    for (;;) {
        const int kind = tz[0].kind;
        const int level = level_of(kind);
        if (level < min_level)
            return left;
        tz.consume(1);
        sub right = binary(level + 1);
        left = combine(kind, std::move(left), std::move(right));
    }
}

// Unary levels joined by "^", right-associative: a^b^c is a^(b^c).
sub reader::power()
{
    sub first = unary();
    if (tz[0].kind != TK_POW)
        return first;
    return power_chain(std::move(first));
}

sub reader::power_chain(sub first)
{
    std::vector<sub> operands;
    operands.push_back(std::move(first));
    while (tz[0].kind == TK_POW) {
        tz.consume(1);
        operands.push_back(unary());
    }
    sub right = std::move(operands.back());
    operands.pop_back();
    while (!operands.empty()) {
        right = combine(TK_POW, std::move(operands.back()), std::move(right));
        operands.pop_back();
    }
    return right;
}

// At most one prefix "+", "-" or NOT before a primary.
sub reader::unary()
{
    const int kind = tz[0].kind;
    if (kind == TK_PLUS) {
        tz.consume(1);
        return primary();
    }
    if (kind != TK_MINUS && kind != TK_NOT)
        return primary();
    return prefixed(kind);
}

sub reader::prefixed(int kind)
{
    const int start = tz[0].start;
    tz.consume(1);
    sub x = primary();
    const int length = x.e->end() - start;
    const int depth = x.depth + 1;
    if (kind == TK_MINUS)
        return checked(new fnode_neg(std::move(x.e), start, length), depth);
    return checked(new fnode_not(std::move(x.e), start, length), depth);
}

sub reader::primary()
{
    switch (tz[0].kind) {
    case TK_NUMBER:
        return number();
    case TK_LPAREN: {
        tz.consume(1);
        sub s = top();
        expect(TK_RPAREN, ")");
        tz.consume(1);
        return s;
    }
    case TK_DATASET:
        return dataset();
    case TK_IDENT:
    case TK_INIT:
        return name();
    default:
        throw xerr_parse::expect(tz[0], "identifier");
    }
}

sub reader::number()
{
    const token& t = tz[0];
    sub s = checked(new cnode(t.value, t.start, t.length), 1);
    tz.consume(1);
    return s;
}

// #name(x) or #name(x, y).
sub reader::dataset()
{
    const std::string dname = tz[0].text;
    const int start = tz[0].start;
    if (tz[1].kind != TK_LPAREN)
        throw xerr_parse::expect(tz[1], "(");
    tz.consume(2);
    sub x = top();
    if (tz[0].kind != TK_LISTSEP) {
        expect(TK_RPAREN, ")");
        const int length = end_of(tz[0]) - start;
        tz.consume(1);
        return checked(new dnode(std::move(x.e), dname, start, length), x.depth + 1);
    }
    tz.consume(1);
    sub y = top();
    expect(TK_RPAREN, ")");
    const int length = end_of(tz[0]) - start;
    tz.consume(1);
    const int depth = std::max(x.depth, y.depth) + 1;
    return checked(new d2node(std::move(x.e), std::move(y.e), dname, start, length), depth);
}

// A call of a built-in, a whole array, an element, a loop index or a symbol.
sub reader::name()
{
    static const std::string init_name = "init";
    const token& id = tz[0];
    if (const builtin* b = bftable.find(id.kind == TK_INIT ? init_name : id.text))
        return call(b);
    const int next = tz[1].kind;
    if (next == TK_LPAREN)
        throw xerr_parse("builtin does not exist", id.start, id.length);
    if (next == TK_LBRACKET)
        return element();

    // i, j and k are the loop indices of the dimensions that the left side has.
    static const char* const loop_names[] = {"i", "j", "k"};
    for (int d = 0; d < 3 && d < p.loop_index_count; ++d) {
        if (cstring::cmp(id.text, loop_names[d]) == 0) {
            sub s = checked(new fnode_index(d, id.start, id.length), 1);
            tz.consume(1);
            return s;
        }
    }
    sub s = checked(new isnode(id), 1);
    tz.consume(1);
    return s;
}

// x[*] or x[e1, e2, ...].
sub reader::element()
{
    const token id = tz[0];
    if (tz[2].kind == TK_STAR && tz[3].kind == TK_RBRACKET) {
        sub s = checked(new ivnode(id, tz[3]), 1);
        tz.consume(4);
        return s;
    }
    tz.consume(2);
    std::vector<eholder> index;
    int depth = 0;
    for (;;) {
        sub e = top();
        depth = std::max(depth, e.depth);
        index.push_back(std::move(e.e));
        if (tz[0].kind != TK_LISTSEP)
            break;
        tz.consume(1);
    }
    expect(TK_RBRACKET, "]");
    sub s = checked(new ixnode(id, tz[0], std::move(index)), depth + 1);
    tz.consume(1);
    return s;
}

// A built-in is always a call; without "(" it has no arguments.
sub reader::call(const builtin* b)
{
    const int start = tz[0].start;
    int end = end_of(tz[0]);
    tz.consume(1);
    std::vector<eholder> args;
    int depth = 0;
    if (tz[0].kind == TK_LPAREN) {
        tz.consume(1);
        for (;;) {
            sub e = top();
            depth = std::max(depth, e.depth);
            args.push_back(std::move(e.e));
            if (tz[0].kind != TK_LISTSEP)
                break;
            tz.consume(1);
        }
        expect(TK_RPAREN, ")");
        end = end_of(tz[0]);
        tz.consume(1);
    }
    const int n = static_cast<int>(args.size());
    if (n < b->min_args || (b->max_args >= 0 && n > b->max_args))
        throw xerr_parse("invalid # of arguments", start, end - start);
    return checked(b->create(args, start, end), depth + 1);
}

}

enode* parser::parse_expr()
{
    reader r(*this);
    return r.top().e.release();
}
