// Statement parser: the surface forms of every statement kind, DISPLAY lists and the syntax errors.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "parser.h"
#include "symref.h"
#include "tokenizer.h"
#include "xerr.h"

namespace {

// One parsed statement flattened into plain values, so a test can compare fields without walking
// the parser's own record. The name, place and range data are copies. The expression is a raw
// pointer that lives only as long as the fixture's records do.
struct parsed {
    int kind;
    std::string name;
    int start;
    int length;
    size_t ranges;
    std::vector<bool> upper;   // per range: has an upper part
    enode* expr;               // borrowed from the record kept in the fixture
};

class StatementParse : public ::testing::Test {
protected:
    // Parses every statement of the text.
    std::vector<parsed> parse(const std::string& text)
    {
        // Each layer is built from the one before it: the tokenizer takes the stream, the parser
        // takes the tokenizer. A second call in the same test starts again with fresh ones, so no
        // parser state carries over between texts.
        in.reset(new std::istringstream(text));
        tz.reset(new tokenizer(*in));
        p.reset(new parser(tz.get()));
        std::vector<parsed> out;
        // The loop stops only when the next unread token is the end of the text, so every
        // parse_statement call has to consume something or throw. A DISPLAY list of three names
        // takes three calls and gives three records.
        while ((*tz)[0].kind != TK_EOF) {
            // The record joins the vector before parsing and is never removed here, so expression
            // pointers from earlier parse calls stay valid until the test ends. If parsing throws,
            // the half-filled record is still owned.
            records.emplace_back(new statement);
            statement& st = *records.back();
            p->parse_statement(st);
            parsed r{st.kind, st.lhs.name, st.lhs.start, st.lhs.length, st.lhs.ranges.size(), {}, st.expr.get()};
            for (const index_range& x : st.lhs.ranges)
                r.upper.push_back(static_cast<bool>(x.upper));
            out.push_back(r);
            // Loop indices belong to one statement. A count left above zero would let i or j in a
            // following scalar equation be taken as an index instead of a symbol.
            EXPECT_EQ(p->loop_index_count, 0);
        }
        return out;
    }

    // Succeeds only if parsing throws xerr_parse with exactly this message and place. Offsets
    // count from zero, and an error at the end of the text has the text's length as start and a
    // length of 0.
    void expect_error(const std::string& text, const std::string& message, int start, int length)
    {
        SCOPED_TRACE(text);
        try {
            parse(text);
            ADD_FAILURE() << "no error";
        } catch (const xerr_parse& e) {
            EXPECT_EQ(e.message, message);
            EXPECT_EQ(e.start, start);
            EXPECT_EQ(e.length, length);
        }
    }

    // Members are destroyed in reverse order, so the parser goes before the tokenizer and the
    // tokenizer before the stream it was given.
    std::unique_ptr<std::istringstream> in;
    std::unique_ptr<tokenizer> tz;
    std::unique_ptr<parser> p;
    std::vector<std::unique_ptr<statement>> records;
};

TEST_F(StatementParse, KindsOfEverySurfaceForm)
{
    // The name is what is left once the surface form is stripped: d/dt(x) gives x. For METHOD it
    // is the method's name, and for RENAME the old name. The last three rows show that d, dt and t
    // stay ordinary names when no special form follows.
    const struct {
        const char* text;
        int kind;
        const char* name;
    } cases[] = {
        {"x = 1", ST_PLAIN, "x"},
        {"INIT x = 1", ST_INIT, "x"},
        {"init(x) = 1", ST_INIT, "x"},
        {"x(STARTTIME) = 1", ST_INIT, "x"},
        {"x(starttime) = 1", ST_INIT, "x"},
        {"FLOW x = 1", ST_RATE, "x"},
        {"d/dt(x) = 1", ST_RATE, "x"},
        {"D/DT(x) = 1", ST_RATE, "x"},
        {"x(t) = x(t - dt) + (1) * dt", ST_RATE, "x"},
        {"x = x + dt * (1)", ST_RATE, "x"},
        {"NEXT x = 1", ST_NEXT, "x"},
        {"x(t + dt) = 1", ST_NEXT, "x"},
        {"x(T+DT) = x + 1", ST_NEXT, "x"},
        {"GUESS x = 1", ST_GUESS, "x"},
        {"ROOTI x = 1", ST_ROOTI, "x"},
        {"ROOTS x = 1", ST_ROOTS, "x"},
        {"LIMIT x >= 1", ST_LIMIT_GE, "x"},
        {"LIMIT x <= 1", ST_LIMIT_LE, "x"},
        {"DISPLAY x", ST_DISPLAY, "x"},
        {"METHOD Euler", ST_METHOD, "Euler"},
        {"RENAME TIME = T", ST_RENAME, "TIME"},
        {"d = 2", ST_PLAIN, "d"},
        {"dt = 2", ST_PLAIN, "dt"},
        {"t = 2", ST_PLAIN, "t"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<parsed> st = parse(c.text);
        // Guards the st[0] accesses below. A wrong count leaves the whole test, so later rows are
        // not run.
        ASSERT_EQ(st.size(), 1u);
        EXPECT_EQ(st[0].kind, c.kind);
        EXPECT_EQ(st[0].name, c.name);
        EXPECT_EQ(st[0].ranges, 0u);
    }
}

TEST_F(StatementParse, NamePlaceAndExpressions)
{
    std::vector<parsed> st = parse("  abc = 1 + 2");
    EXPECT_EQ(st[0].start, 2);
    EXPECT_EQ(st[0].length, 3);
    EXPECT_EQ(st[0].expr->eval(), 3);

    // Only the parenthesised rate is kept as the expression, without the x(t - dt) term or the dt
    // factor: (5 - 2) evaluates to 3.
    st = parse("x(t) = x(t - dt) + (5 - 2) * dt");
    EXPECT_EQ(st[0].expr->eval(), 3);
    st = parse("x = x + dt * (4)");
    EXPECT_EQ(st[0].kind, ST_RATE);
    EXPECT_EQ(st[0].expr->eval(), 4);

    // Without the parentheses the form is a plain equation of the whole right side.
    st = parse("x = x + dt * a");
    EXPECT_EQ(st[0].kind, ST_PLAIN);
    EXPECT_NE(dynamic_cast<fnode_add*>(st[0].expr), nullptr);

    st = parse("RENAME TIME = Tau");
    auto* to = dynamic_cast<isnode*>(st[0].expr);
    ASSERT_NE(to, nullptr);
    EXPECT_EQ(to->name, "Tau");
    EXPECT_EQ(to->start, 14);
    EXPECT_EQ(to->length, 3);
}

TEST_F(StatementParse, StatementsNeedNoSeparator)
{
    // A statement ends where the next token cannot continue its expression: after 1, the name y
    // starts a new one. Line breaks and spaces count the same.
    const std::vector<parsed> st = parse("x = 1 y = 2\nLIMIT y >= 0 z = y");
    ASSERT_EQ(st.size(), 4u);
    EXPECT_EQ(st[0].name, "x");
    EXPECT_EQ(st[1].name, "y");
    EXPECT_EQ(st[2].kind, ST_LIMIT_GE);
    EXPECT_EQ(st[3].name, "z");
}

TEST_F(StatementParse, DisplayLists)
{
    std::vector<parsed> st = parse("DISPLAY a, b, c");
    ASSERT_EQ(st.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(st[i].kind, ST_DISPLAY);
        EXPECT_EQ(st[i].name, std::string(1, static_cast<char>('a' + i)));
    }
    EXPECT_EQ(st[2].start, 14);

    // Without a separator the list ends: b begins the next statement.
    st = parse("DISPLAY a b = 2");
    ASSERT_EQ(st.size(), 2u);
    EXPECT_EQ(st[0].kind, ST_DISPLAY);
    EXPECT_EQ(st[1].kind, ST_PLAIN);
    EXPECT_EQ(st[1].name, "b");
}

TEST_F(StatementParse, IndexRangesAndLoopIndices)
{
    std::vector<parsed> st = parse("d/dt(y[1..3]) = -y[i]");
    ASSERT_EQ(st.size(), 1u);
    EXPECT_EQ(st[0].kind, ST_RATE);
    EXPECT_EQ(st[0].ranges, 1u);
    EXPECT_TRUE(st[0].upper[0]);
    // The tree is checked from the top down: negation, then the indexed reference, then its first
    // index, which must be a loop index and not a symbol named i. Each cast is asserted before it
    // is dereferenced.
    auto* neg = dynamic_cast<fnode_neg*>(st[0].expr);
    ASSERT_NE(neg, nullptr);
    auto* ref = dynamic_cast<ixnode*>(neg->a.get());
    ASSERT_NE(ref, nullptr);
    EXPECT_NE(dynamic_cast<fnode_index*>(ref->index[0].get()), nullptr);

    st = parse("z[1, 2..4, k] = j");
    EXPECT_EQ(st[0].ranges, 3u);
    // Only 2..4 has an upper part; 1 and k are single positions. All three still count as
    // dimensions, which is why j on the right side is a loop index.
    EXPECT_EQ(st[0].upper, (std::vector<bool>{false, true, false}));
    EXPECT_NE(dynamic_cast<fnode_index*>(st[0].expr), nullptr);

    // i is a symbol in a scalar equation, and j is one in a one-dimensional equation.
    st = parse("x = i y[1..2] = j");
    EXPECT_NE(dynamic_cast<isnode*>(st[0].expr), nullptr);
    EXPECT_NE(dynamic_cast<isnode*>(st[1].expr), nullptr);

    // Loop indices work in INIT and NEXT forms too. The single element w[1] counts as one
    // dimension, so i is an index there even without a range.
    st = parse("INIT y[0..2] = i NEXT w[1] = i");
    EXPECT_NE(dynamic_cast<fnode_index*>(st[0].expr), nullptr);
    EXPECT_NE(dynamic_cast<fnode_index*>(st[1].expr), nullptr);
}

TEST_F(StatementParse, SyntaxErrors)
{
    // The place is that of the first token that does not fit. In x(1) the parenthesis itself is
    // refused, while in x(u) the name inside is. For "y[1 = 2" the error falls at the end, offset
    // 7, because 1 = 2 is read as one expression within the bracket.
    const struct {
        const char* text;
        const char* message;
        int start;
        int length;
    } cases[] = {
        {"x(1) = 2", "expect '='", 1, 1},
        {"LIMIT x > 0", "expect '>= or <='", 8, 1},
        {"LIMIT 3 >= 0", "expect 'identifier'", 6, 1},
        {"METHOD 3", "expect 'identifier'", 7, 1},
        {"RENAME 1 = x", "expect 'identifier'", 7, 1},
        {"RENAME a b", "expect '='", 9, 1},
        {"RENAME a = 2", "expect 'identifier'", 11, 1},
        {"INIT(x = 1", "expect ')'", 7, 1},
        {"INIT 2 = 1", "expect 'identifier'", 5, 1},
        {"d/dt x = 1", "expect '('", 5, 1},
        {"d/dt(x = 1", "expect ')'", 7, 1},
        {"x(u) = 1", "expect 't, t+dt, or starttime'", 2, 1},
        {"x(starttime = 1", "expect ')'", 12, 1},
        {"x(t + dt = 1", "expect ')'", 9, 1},
        {"x(t + 1) = 1", "expect 'dt'", 6, 1},
        {"x(t - dt) = 1", "expect ')'", 4, 1},
        {"x(t) 1", "expect '='", 5, 1},
        {"x(t) = 3", "expect 'identifier'", 7, 1},
        {"x(t) = x(t - dt) + (1) dt", "expect '*'", 23, 2},
        {"x(t) = x(t - dt) + (1) * 2", "expect 'dt'", 25, 1},
        {"x(t) = x(t - dt) + (1 * dt", "expect ')'", 26, 0},
        {"x = x + dt * (1", "expect ')'", 15, 0},
        {"y[1 = 2", "expect ']'", 7, 0},
        {"z[1][2] = 0", "expect '='", 4, 1},
        {"x 2", "expect '='", 2, 1},
        {"= 2", "expect 'identifier'", 0, 1},
        {"DISPLAY 1", "expect 'identifier'", 8, 1},
        {"DISPLAY a, 1", "expect 'identifier'", 11, 1},
        {"FLOW = 1", "expect 'identifier'", 5, 1},
    };
    for (const auto& c : cases)
        expect_error(c.text, c.message, c.start, c.length);
}

TEST_F(StatementParse, InvalidIntegratorSyntax)
{
    // From the first name to the end of what the tokenizer has read.
    expect_error("x(t) = z(t - dt) + (in) * dt", "invalid integrator syntax", 0, 9);
    // The length shows how far the tokenizer had read: the wrong sign at offset 11 ends the span
    // at 12. Extra lookahead in the parser would change these numbers.
    expect_error("x(t) = x(t + dt) + (in) * dt", "invalid integrator syntax", 0, 12);
    expect_error("x(t) = x(t - dt) - (in) * dt", "invalid integrator syntax", 0, 18);
    // The second name is compared without its index ranges and ignoring case.
    const std::vector<parsed> st = parse("y[1..2](t) = Y[i](t - dt) + (1) * dt");
    EXPECT_EQ(st[0].kind, ST_RATE);
    EXPECT_EQ(st[0].ranges, 1u);
}

TEST_F(StatementParse, ClearEmptiesTheRecord)
{
    std::istringstream text("y[1..2] = 3");
    tokenizer t(text);
    parser q(&t);
    statement st;
    q.parse_statement(st);
    EXPECT_EQ(st.lhs.ranges.size(), 1u);
    // The record is filled first, so the checks show that clear resets the kind, name, ranges and
    // expression rather than finding them in their initial state.
    st.clear();
    EXPECT_EQ(st.kind, ST_NONE);
    EXPECT_TRUE(st.lhs.name.empty());
    EXPECT_TRUE(st.lhs.ranges.empty());
    EXPECT_FALSE(st.expr);
}

}
