// Reaction sides, their parser, and the equations of one reaction.
#include "engine/quorlin.h"

#include <charconv>
#include <cmath>
#include <sstream>

#include "quorlin_util.h"
#include "engine/tokenizer.h"
#include "engine/xerr.h"

namespace quorlin {

// Six significant digits hide the noise of the float: 0.1f gives "0.1", not "0.100000001". The
// result does not depend on the locale, so the decimal sign is always a point.
std::string float_text(float v)
{
    char buf[32];
    const std::to_chars_result r =
        std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::general, 6);
    // to_chars writes no terminating zero, so the end pointer has to bound the text.
    return std::string(buf, r.ptr);
}

const std::vector<term>& terms_of(const RCPtr<enode>& s)
{
    // A static empty list lets the function return a reference even when there is no side, so
    // callers can loop without a test.
    static const std::vector<term> none;
    const side* p = dynamic_cast<const side*>(s.get());
    return p ? *p : none;
}

enode::~enode() = default;
side::~side() = default;

std::string side::text() const
{
    std::string s;
    for (const term& t : *this) {
        // Comparing addresses finds the first term, even if a later one has the same name and
        // coefficient.
        if (&t != &front())
            s += '+';
        if (t.coefficient != 1)
            s += std::to_string(t.coefficient);
        s += t.name;
    }
    return s;
}

namespace {
// A whole number from 1 to the largest 32-bit integer (what round_int gives back unchanged).
bool is_coefficient(double v)
{
    // A NaN fails the first comparison. The range is tested here so that the later cast to int32_t
    // is defined.
    return v >= 1 && v <= 2147483647.0 && std::floor(v) == v;
}

// coefficient ["*"] name | name
term read_term(tokenizer& tz)
{
    const token& first = tz[0];
    if (first.kind == TK_IDENT) {
        // The text is copied before consume moves the tokenizer on.
        term t{1, first.text};
        tz.consume(1);
        return t;
    }
    if (first.kind != TK_NUMBER)
        throw xerr_parse::expect(first, "constant or name");
    if (!is_coefficient(first.value))
        throw xerr_parse("constant must be a positive integer", first.start, first.length);
    term t{static_cast<int32_t>(first.value), std::string()};
    tz.consume(1);
    // The star is optional, so "2*A" and "2A" both give coefficient 2 and name A.
    if (tz[0].kind == TK_STAR)
        tz.consume(1);
    const token& name = tz[0];
    if (name.kind != TK_IDENT)
        throw xerr_parse::expect(name, "name");
    t.name = name.text;
    tz.consume(1);
    return t;
}

// "*A^2*B" for the mass-action product of one side.
std::string product(const RCPtr<enode>& s)
{
    // Each factor brings its own leading star because a rate constant stands before the product.
    // An empty side adds nothing and leaves the constant alone.
    std::string out;
    for (const term& t : terms_of(s)) {
        out += '*';
        out += t.name;
        if (t.coefficient != 1) {
            out += '^';
            out += std::to_string(t.coefficient);
        }
    }
    return out;
}
}

RCPtr<enode> parse(const std::string& text)
{
    std::istringstream in(text);
    // No comments, no exponents: "2E" is the coefficient 2 and the name E.
    tokenizer tz(in, tokenizer::F_NO_COMMENTS | tokenizer::F_NO_EXPONENT, nullptr);
    RCPtr<side> s(new side);
    // One term is required, so an empty text is an error; so is a trailing "+", after which the
    // loop reads another term.
    s->push_back(read_term(tz));
    while (tz[0].kind != TK_EOF) {
        if (tz[0].kind != TK_PLUS)
            throw xerr_parse::expect(tz[0], "+");
        tz.consume(1);
        s->push_back(read_term(tz));
    }
    return s;
}

std::string rxn::getRateEqn() const
{
    const std::string n = std::to_string(number);
    // Reaction 1 with 2A+B on the left and C on the right gives "RXN1 = K1f*A^2*B - K1r*C". The
    // names K1f and K1r must match those that getKfEqn and getKrEqn define.
    return "RXN" + n + " = K" + n + "f" + product(left) + " - K" + n + "r" + product(right);
}

std::string rxn::getKfEqn() const
{
    return "K" + std::to_string(number) + "f = " + float_text(kf);
}

std::string rxn::getKrEqn() const
{
    return "K" + std::to_string(number) + "r = " + float_text(kr);
}

// The text is built here so that what(), which must not throw, only returns a pointer into it.
rxn_error::rxn_error(int number, const char* phrase)
    : message("reaction " + std::to_string(number) + " " + phrase)
{
}
rxn_error::~rxn_error() = default;
const char* rxn_error::what() const noexcept { return message.c_str(); }

sub_not_found::sub_not_found(const std::string& name) : message("Substance \"" + name + "\" not found") {}
sub_not_found::~sub_not_found() = default;
const char* sub_not_found::what() const noexcept { return message.c_str(); }

}
