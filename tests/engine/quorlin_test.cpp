// Reaction sides, reaction equations and the generator of a document's reaction text.
#include <clocale>
#include <climits>
#include <locale>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/quorlin.h"
#include "engine/xerr.h"

namespace {

using quorlin::generator;
using quorlin::rxn;

// Reaches the terms behind the node pointer that parse returns, so a test can iterate over them. A
// node of another type throws, which fails the test instead of dereferencing null. The reference
// stays valid only while some holder keeps the node alive.
const quorlin::side& as_side(const RCPtr<quorlin::enode>& e)
{
    const quorlin::side* s = dynamic_cast<const quorlin::side*>(e.get());
    if (!s)
        throw std::runtime_error("not a side");
    return *s;
}

// The constants default to 1 for tests that look only at names, numbers or coefficients.
rxn make(int n, const std::string& left, const std::string& right, float kf = 1, float kr = 1)
{
    return rxn{n, quorlin::parse(left), quorlin::parse(right), kf, kr};
}

// create hands out a raw pointer; wrapping it at once gives it one owner, so a failing assertion
// can't leak the generator.
std::unique_ptr<generator> make_generator() { return std::unique_ptr<generator>(generator::create()); }

// --- Sides ---

struct parsed_case {
    const char* text;
    // Coefficient and name of each term in the order written; repeated names stay separate terms.
    std::vector<std::pair<int, std::string>> terms;
    // Canonical spelling: no blanks, no '*' between coefficient and name, and a coefficient of 1
    // left out, so "1.0A" becomes "A".
    const char* written;
};

TEST(QuorlinParse, ReadsCoefficientsAndNames)
{
    // An 'e' after the digits begins the name and is no exponent: "2e3" is two of e3, not 2000.
    // Names keep their case, and 2147483647 is the largest coefficient an int holds.
    const parsed_case cases[] = {
        {"A", {{1, "A"}}, "A"},
        {"2 A", {{2, "A"}}, "2A"},
        {"2A", {{2, "A"}}, "2A"},
        {"2*A", {{2, "A"}}, "2A"},
        {"2 * A", {{2, "A"}}, "2A"},
        {"1A", {{1, "A"}}, "A"},
        {"1.0A", {{1, "A"}}, "A"},
        {"2E", {{2, "E"}}, "2E"},
        {"2e3", {{2, "e3"}}, "2e3"},
        {"2A + B", {{2, "A"}, {1, "B"}}, "2A+B"},
        {"  x_1+\r\n 10 Na2So4 ", {{1, "x_1"}, {10, "Na2So4"}}, "x_1+10Na2So4"},
        {"A + a + 3A", {{1, "A"}, {1, "a"}, {3, "A"}}, "A+a+3A"},
        {"2147483647Z", {{2147483647, "Z"}}, "2147483647Z"},
    };
    for (const parsed_case& c : cases) {
        SCOPED_TRACE(c.text);
        // e has to outlive s, which refers into the node that e holds.
        const RCPtr<quorlin::enode> e = quorlin::parse(c.text);
        const quorlin::side& s = as_side(e);
        std::vector<std::pair<int, std::string>> got;
        for (const quorlin::term& t : s)
            got.emplace_back(t.coefficient, t.name);
        EXPECT_EQ(got, c.terms);
        EXPECT_EQ(e->text(), c.written);
        // The written form reads back as the same side.
        EXPECT_EQ(quorlin::parse(e->text())->text(), c.written);
    }
}

struct error_case {
    const char* text;
    const char* message;
    // Zero-based offset of the offending token in the text, blanks included.
    int start;
    // Length of that token; 0 when the text ends where something was still expected, as in "A + ",
    // which fails at offset 4.
    int length;
};

TEST(QuorlinParse, MalformedSidesFailAtTheirPlace)
{
    // The place is that of the token that can't continue the side. "2**A" fails on one
    // two-character token at 1, while "2 * * A" accepts the first star and fails on the second at
    // 4. 2147483648 is one more than an int holds and is reported like a fraction or a zero.
    const error_case cases[] = {
        {"", "expect 'constant or name'", 0, 0},
        {"A +", "expect 'constant or name'", 3, 0},
        {"A + ", "expect 'constant or name'", 4, 0},
        {"+A", "expect 'constant or name'", 0, 1},
        {"A + (B)", "expect 'constant or name'", 4, 1},
        {"if", "expect 'constant or name'", 0, 2},
        {"#data", "expect 'constant or name'", 0, 5},
        {"A B", "expect '+'", 2, 1},
        {"A - B", "expect '+'", 2, 1},
        {"A,B", "expect '+'", 1, 1},
        {"2A 3B", "expect '+'", 3, 1},
        {"2.5A", "constant must be a positive integer", 0, 3},
        {"0A", "constant must be a positive integer", 0, 1},
        {"A + 0.25 B", "constant must be a positive integer", 4, 4},
        {"2147483648A", "constant must be a positive integer", 0, 10},
        {"inf A", "constant must be a positive integer", 0, 3},
        {"2", "expect 'name'", 1, 0},
        {"2 3", "expect 'name'", 2, 1},
        {"2*3A", "expect 'name'", 2, 1},
        {"2**A", "expect 'name'", 1, 2},
        {"2 * * A", "expect 'name'", 4, 1},
        {"A;B", "invalid character", 1, 1},
        {"{A}", "invalid character", 0, 1},
        {"A + #", "missing dataset name", 5, 0},
    };
    for (const error_case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            quorlin::parse(c.text);
            ADD_FAILURE() << "no error";
        } catch (const xerr_parse& e) {
            // Catching only the parse error lets an exception of another type escape and fail the
            // test.
            EXPECT_STREQ(e.what(), c.message);
            EXPECT_EQ(e.start, c.start);
            EXPECT_EQ(e.length, c.length);
        }
    }
}

TEST(QuorlinParse, SideIsCountedByItsHolders)
{
    RCPtr<quorlin::enode> a = quorlin::parse("2A+B");
    // The parser keeps no reference of its own, so the returned pointer is the only holder.
    EXPECT_EQ(a.object()->ref_count(), 1);
    {
        rxn r{1, a, a, 1, 1};
        rxn copy = r;
        // a itself, two sides in r and two in copy make 5: copying a record shares its sides and
        // doesn't clone them.
        EXPECT_EQ(a.object()->ref_count(), 5);
    }
    EXPECT_EQ(a.object()->ref_count(), 1);
    {
        auto g = make_generator();
        g->add(rxn{1, a, a, 1, 1});
        // The temporary record is gone by the end of the add statement, which leaves a and the two
        // sides of the generator's stored copy.
        EXPECT_EQ(a.object()->ref_count(), 3);
    }
    // Destroying the generator releases the sides of the reactions it still holds.
    EXPECT_EQ(a.object()->ref_count(), 1);
}

// --- Equations of one reaction ---

TEST(QuorlinRxn, RateEquationIsMassAction)
{
    // A coefficient turns into an exponent and 1 is not written. Terms aren't merged: "A + A"
    // gives A*A rather than A^2, while "A2" is simply a name.
    const struct {
        int number;
        const char* left;
        const char* right;
        const char* rate;
    } cases[] = {
        {1, "2A + B", "C", "RXN1 = K1f*A^2*B - K1r*C"},
        {12, "A", "2B + 3C", "RXN12 = K12f*A - K12r*B^2*C^3"},
        {3, "A + A", "A2", "RXN3 = K3f*A*A - K3r*A2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        EXPECT_EQ(make(c.number, c.left, c.right).getRateEqn(), c.rate);
    }
}

TEST(QuorlinRxn, ConstantsUseTheGeneralFormat)
{
    // Six significant digits with trailing zeros dropped, as printf's %g writes them: 100000 stays
    // plain, 1e6 needs an exponent, and 123456789 rounds to 1.23457e+08.
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {0.5f, "0.5"},        {0.1f, "0.1"},         {1, "1"},           {0, "0"},
        {-1.5f, "-1.5"},      {1.0f / 3, "0.333333"}, {2.5e-4f, "0.00025"}, {1e-5f, "1e-05"},
        {100000.0f, "100000"},   {1e6f, "1e+06"},       {123456789.0f, "1.23457e+08"},
        {3.4028234663852886e38f, "3.40282e+38"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Both constants get the same value, so the two equations may differ only in the f or r of
        // the name.
        const rxn r{4, quorlin::parse("A"), quorlin::parse("B"), c.value, c.value};
        EXPECT_EQ(r.getKfEqn(), std::string("K4f = ") + c.text);
        EXPECT_EQ(r.getKrEqn(), std::string("K4r = ") + c.text);
    }
}

TEST(QuorlinRxn, RecordWithoutSidesHasNoTerms)
{
    // A default record has no sides and zero constants. Each product in the rate then shrinks to
    // its constant's name, and the generator has to accept the record without touching a side.
    rxn r;
    r.number = 2;
    EXPECT_EQ(r.getRateEqn(), "RXN2 = K2f - K2r");
    auto g = make_generator();
    g->add(r);
    EXPECT_TRUE(g->substances().empty());
    EXPECT_EQ(g->generate(2), "{ 2:  <-->  }\n"
                              "     RXN2 = K2f - K2r\n"
                              "     K2f = 0\n"
                              "     K2r = 0\n");
}

// --- Generator ---

const char* const reaction1_text =
    "{ 1: 2A+B <--> C }\n"
    "     RXN1 = K1f*A^2*B - K1r*C\n"
    "     K1f = 0.5\n"
    "     K1r = 0.1\n"
    "     INIT A = 1\n"
    "     INIT B = 2\n"
    "     INIT C = 0\n"
    "     d/dt(A) = -2*RXN1\n"
    "     d/dt(B) = -RXN1\n"
    "     d/dt(C) = +RXN1\n";

// The amounts are set after add, because setInitial throws for a substance that no reaction uses.
// C is left unset to show that an amount starts at 0.
std::unique_ptr<generator> one_reaction()
{
    auto g = make_generator();
    g->add(make(1, "2A + B", "C", 0.5f, 0.1f));
    g->setInitial("A", 1);
    g->setInitial("B", 2);
    return g;
}

TEST(QuorlinGenerator, GeneratesOneReaction)
{
    auto g = one_reaction();
    EXPECT_EQ(g->generate(1), reaction1_text);
    // A null prefix means none; a given prefix is put before every line, not just the first.
    EXPECT_EQ(g->getInitEqns(1, nullptr), "INIT A = 1\nINIT B = 2\nINIT C = 0\n");
    EXPECT_EQ(g->getDiffEqns(1, nullptr), "d/dt(A) = -2*RXN1\nd/dt(B) = -RXN1\nd/dt(C) = +RXN1\n");
    EXPECT_EQ(g->getInitEqns(1, "> "), "> INIT A = 1\n> INIT B = 2\n> INIT C = 0\n");
    // An unknown number yields an empty string here, whereas generate throws for it.
    EXPECT_EQ(g->getInitEqns(2, nullptr), "");
    EXPECT_EQ(g->getDiffEqns(2, "     "), "");
}

TEST(QuorlinGenerator, SharedSubstancesAppearUnderTheirLowestReaction)
{
    auto g = one_reaction();
    g->add(make(2, "C", "A + D", 2, 0));
    // Number 3 is left out on purpose: the numbers may have gaps.
    g->add(make(4, "D + 2E", "2A", 1e-3f, 2.5f));
    g->setInitial("E", 0.25f);
    EXPECT_EQ(g->substances(), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
    // A substance's INIT and d/dt lines appear once, under the lowest-numbered reaction that uses
    // it, but the derivative gathers terms from all of them. A loses 2 in reaction 1, gains 1 in
    // reaction 2 and 2 in reaction 4, hence -2*RXN1+RXN2+2*RXN4.
    EXPECT_EQ(g->generate(1), "{ 1: 2A+B <--> C }\n"
                              "     RXN1 = K1f*A^2*B - K1r*C\n"
                              "     K1f = 0.5\n"
                              "     K1r = 0.1\n"
                              "     INIT A = 1\n"
                              "     INIT B = 2\n"
                              "     INIT C = 0\n"
                              "     d/dt(A) = -2*RXN1+RXN2+2*RXN4\n"
                              "     d/dt(B) = -RXN1\n"
                              "     d/dt(C) = +RXN1-RXN2\n");
    // Only D is new here; A and C were already written under reaction 1.
    EXPECT_EQ(g->generate(2), "{ 2: C <--> A+D }\n"
                              "     RXN2 = K2f*C - K2r*A*D\n"
                              "     K2f = 2\n"
                              "     K2r = 0\n"
                              "     INIT D = 0\n"
                              "     d/dt(D) = +RXN2-RXN4\n");
    EXPECT_EQ(g->generate(4), "{ 4: D+2E <--> 2A }\n"
                              "     RXN4 = K4f*D*E^2 - K4r*A^2\n"
                              "     K4f = 0.001\n"
                              "     K4r = 2.5\n"
                              "     INIT E = 0.25\n"
                              "     d/dt(E) = -2*RXN4\n");

    // Without reaction 1 its substances move to the next reaction that uses them; B is gone.
    g->remove(1);
    EXPECT_EQ(g->substances(), (std::vector<std::string>{"A", "C", "D", "E"}));
    // A and C now belong to reaction 2, with the RXN1 terms gone from their derivatives. A keeps
    // its amount of 1, since other reactions still use it.
    EXPECT_EQ(g->generate(2), "{ 2: C <--> A+D }\n"
                              "     RXN2 = K2f*C - K2r*A*D\n"
                              "     K2f = 2\n"
                              "     K2r = 0\n"
                              "     INIT A = 1\n"
                              "     INIT C = 0\n"
                              "     INIT D = 0\n"
                              "     d/dt(A) = +RXN2+2*RXN4\n"
                              "     d/dt(C) = -RXN2\n"
                              "     d/dt(D) = +RXN2-RXN4\n");
}

TEST(QuorlinGenerator, TextIsTheSameUnderACommaLocale)
{
    // Copied into a string because a later setlocale call may overwrite the buffer it returns.
    const std::string saved_c = std::setlocale(LC_NUMERIC, nullptr);
    const char* comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    if (!comma)
        comma = std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    if (!comma)
        GTEST_SKIP() << "no comma locale installed";
    const std::string name = comma;
    // C++ streams take the global C++ locale when they are constructed, so it is switched as well
    // as the C one; only its numeric category changes.
    const std::locale saved_cpp = std::locale::global(std::locale(std::locale::classic(), name, std::locale::numeric));
    char probe[16];
    // Records what printf really writes under this locale. Without the "0,5" check below, the test
    // could pass with no comma in effect.
    std::snprintf(probe, sizeof probe, "%g", 0.5);
    const std::string probe_text = probe;

    auto g = one_reaction();
    const std::string text = g->generate(1);
    const rxn r = make(3, "A", "B", 1.5f, 2.5e-4f);

    // The C++ locale is restored first: setting a named global locale also sets the C locale, so
    // the saved C setting has to be applied last. Both are back before the first expectation, so a
    // failure can't leak the comma into other tests.
    std::locale::global(saved_cpp);
    std::setlocale(LC_NUMERIC, saved_c.c_str());
    EXPECT_EQ(probe_text, "0,5");
    EXPECT_EQ(text, reaction1_text);
    EXPECT_EQ(r.getKfEqn(), "K3f = 1.5");
}

TEST(QuorlinGenerator, NumbersReactions)
{
    auto g = make_generator();
    EXPECT_EQ(g->nextNumber(), 1);
    EXPECT_FALSE(g->has(1));
    g->add(make(5, "A", "B", 2, 3));
    g->add(make(1, "B", "C"));
    // One more than the highest number in use, not the lowest free one: 2 to 4 are free, yet the
    // answer is 6.
    EXPECT_EQ(g->nextNumber(), 6);
    EXPECT_TRUE(g->has(1));
    EXPECT_TRUE(g->has(5));
    EXPECT_FALSE(g->has(2));
    const rxn& r = g->get(5);
    EXPECT_EQ(r.number, 5);
    EXPECT_EQ(r.left->text(), "A");
    EXPECT_EQ(r.right->text(), "B");
    EXPECT_EQ(r.kf, 2);
    EXPECT_EQ(r.kr, 3);
    g->remove(5);
    // With 5 removed the highest number is 1, so the next one drops back to 2.
    EXPECT_EQ(g->nextNumber(), 2);
    g->remove(1);
    EXPECT_EQ(g->nextNumber(), 1);
}

TEST(QuorlinGenerator, LastNumberHasNoSuccessor)
{
    auto g = make_generator();
    // INT_MAX + 1 would overflow a signed int, so nextNumber throws instead of wrapping to a
    // negative number.
    g->add(make(INT_MAX, "A", "B"));
    try {
        g->nextNumber();
        ADD_FAILURE() << "no error";
    } catch (const xerr& e) {
        EXPECT_STREQ(e.what(), "no free reaction number");
    }
}

// Runs f and returns the message of the rxn_error it throws, or "no error" if it returns normally.
// Exceptions of other types pass through and fail the test, so the type is checked along with the
// text.
template <class F>
std::string rxn_message(F f)
{
    try {
        f();
    } catch (const quorlin::rxn_error& e) {
        return e.what();
    }
    return "no error";
}

// The same for sub_not_found, kept apart so that a lookup throwing the wrong one of the two
// classes is noticed.
template <class F>
std::string substance_message(F f)
{
    try {
        f();
    } catch (const quorlin::sub_not_found& e) {
        return e.what();
    }
    return "no error";
}

TEST(QuorlinGenerator, FailedLookupsChangeNothing)
{
    auto g = one_reaction();
    // add refuses a number in use and doesn't replace the reaction. The checks after the failures
    // show that neither X and Y nor the constants 9 were partly stored.
    EXPECT_EQ(rxn_message([&] { g->add(make(1, "X", "Y", 9, 9)); }), "reaction 1 already exists");
    EXPECT_EQ(rxn_message([&] { g->get(3); }), "reaction 3 not found");
    EXPECT_EQ(rxn_message([&] { g->remove(-2); }), "reaction -2 not found");
    EXPECT_EQ(rxn_message([&] { g->generate(7); }), "reaction 7 not found");
    EXPECT_EQ(substance_message([&] { g->getInitial("X"); }), "Substance \"X\" not found");
    // The name is quoted as given, even one with a blank that could never come out of the parser.
    EXPECT_EQ(substance_message([&] { g->setInitial("Na Cl", 4); }), "Substance \"Na Cl\" not found");
    EXPECT_EQ(g->substances(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(g->generate(1), reaction1_text);

    // Both classes are standard exceptions for the callers in the other libraries.
    const quorlin::rxn_error re(1, "not found");
    const quorlin::sub_not_found se("A");
    const std::exception& a = re;
    const std::exception& b = se;
    EXPECT_STREQ(a.what(), "reaction 1 not found");
    EXPECT_STREQ(b.what(), "Substance \"A\" not found");
}

TEST(QuorlinGenerator, RemovingTheLastUserForgetsTheAmount)
{
    auto g = one_reaction();
    // D occurs only in reaction 2, while A is shared with reaction 1.
    g->add(make(2, "A", "D"));
    g->setInitial("D", 7);
    EXPECT_EQ(g->getInitial("D"), 7);
    g->remove(2);
    EXPECT_EQ(substance_message([&] { g->getInitial("D"); }), "Substance \"D\" not found");
    g->add(make(2, "A", "D"));
    // The amount belongs to the substance only while a reaction uses it: the 7 is forgotten, and
    // the re-added D starts at 0 again.
    EXPECT_EQ(g->getInitial("D"), 0);
    // A is still used by reaction 1 and keeps its amount.
    EXPECT_EQ(g->getInitial("A"), 1);
}

TEST(QuorlinGenerator, NamesDifferingInCaseAreOneSubstance)
{
    auto g = make_generator();
    g->add(make(1, "a + B", "c"));
    g->add(make(2, "A", "2b"));
    g->setInitial("A", 3);
    EXPECT_EQ(g->getInitial("a"), 3);
    // The spelling met first, in reaction 1, is the one written everywhere, although setInitial
    // and reaction 2 spell the names differently.
    EXPECT_EQ(g->substances(), (std::vector<std::string>{"a", "B", "c"}));
    EXPECT_EQ(g->getInitEqns(1, nullptr), "INIT a = 3\nINIT B = 0\nINIT c = 0\n");
    // Terms are matched without regard to case: reaction 2 consumes one a, and its 2b adds +2*RXN2
    // to B.
    EXPECT_EQ(g->getDiffEqns(1, nullptr), "d/dt(a) = -RXN1-RXN2\nd/dt(B) = -RXN1+2*RXN2\nd/dt(c) = +RXN1\n");
    EXPECT_EQ(g->getInitEqns(2, nullptr), "");
}

TEST(QuorlinGenerator, EqualAmountsOnBothSidesKeepAZeroCoefficient)
{
    auto g = make_generator();
    g->add(make(1, "A + B", "A + C"));
    EXPECT_EQ(g->getInitEqns(1, nullptr), "INIT A = 0\nINIT B = 0\nINIT C = 0\n");
    // A's net change is -1 + 1 = 0, but the term is still written; dropping it would leave INIT A
    // without an equation for its change.
    EXPECT_EQ(g->getDiffEqns(1, nullptr), "d/dt(A) = +0*RXN1\nd/dt(B) = -RXN1\nd/dt(C) = +RXN1\n");
}

TEST(QuorlinGenerator, LargeCoefficientsSumWithoutOverflow)
{
    auto g = make_generator();
    g->add(make(1, "2147483647A + 2147483647A", "B"));
    g->add(make(2, "B", "2147483647A + 2147483647A + 2147483647A"));
    // Coefficients of one substance are summed per reaction in a type wider than int: 2 *
    // 2147483647 = 4294967294 on the left of reaction 1, and 3 * 2147483647 = 6442450941 on the
    // right of reaction 2.
    EXPECT_EQ(g->getDiffEqns(1, nullptr), "d/dt(A) = -4294967294*RXN1+6442450941*RXN2\nd/dt(B) = +RXN1-RXN2\n");
}

}
