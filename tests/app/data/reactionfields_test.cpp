// The Chemical Reactions dialog's fields read into a reaction, and typed amounts.
#include <gtest/gtest.h>

#include "app/data/reactionfields.h"

namespace {

// The error of reading the four texts, as field, message, start and length.
struct Fault {
    // Stays -1 when reading succeeds, which is how a test tells that there was no error.
    int field = -1;
    std::string message;
    int start = 0, length = 0;
};

Fault Read(const char* a, const char* b, const char* kf, const char* kr)
{
    Fault f;
    try {
        ReadReactionFields(1, a, b, kf, kr);
    } catch (const ReactionFieldError& e) {
        f.field = e.field;
        f.message = e.message;
        f.start = e.start;
        f.length = e.length;
    }
    return f;
}

}  // namespace

TEST(ReactionFields, EmptyRateConstantsAreOne)
{
    const quorlin::rxn r = ReadReactionFields(3, "2A + B", "C", "", "");
    EXPECT_EQ(r.number, 3);
    // The side's text comes back without the blanks that were typed.
    EXPECT_EQ(r.left->text(), "2A+B");
    EXPECT_EQ(r.right->text(), "C");
    EXPECT_EQ(r.kf, 1.0f);
    EXPECT_EQ(r.kr, 1.0f);
    // Rate constants are read as expressions, so 2/4 gives 0.5.
    const quorlin::rxn s = ReadReactionFields(1, "A", "B", "2/4", "1e-3");
    EXPECT_EQ(s.kf, 0.5f);
    EXPECT_EQ(s.kr, 1e-3f);
}

TEST(ReactionFields, EachFaultNamesItsFieldAndPlace)
{
    const Fault trailing = Read("2A +", "C", "", "");
    EXPECT_EQ(trailing.field, ReactionFieldError::Reactants);
    EXPECT_EQ(trailing.message, "expect 'constant or name'");
    // The text has four characters, so position 4 lies just past the last one, where a name was
    // still expected.
    EXPECT_EQ(trailing.start, 4) << "the end of the text";

    const Fault products = Read("A", "B +", "", "");
    EXPECT_EQ(products.field, ReactionFieldError::Products);
    EXPECT_EQ(products.start, 3);

    // 1e39 fits a double but not a float, whose limit is about 3.4e38, and the sign makes no
    // difference. Text that can't be parsed and results that aren't finite have messages of their
    // own.
    const struct {
        const char *kf, *kr;
        int field;
        const char* message;
    } cases[] = {
        {"1e39", "", ReactionFieldError::Kf, "rate constant too large"},
        {"-1e39", "", ReactionFieldError::Kf, "rate constant too large"},
        {"", "1e39", ReactionFieldError::Kr, "rate constant too large"},
        {"abc", "", ReactionFieldError::Kf, "Invalid expression."},
        {"1", "sqrt(-1)", ReactionFieldError::Kr, "Expression is not finite."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kf) + " | " + c.kr);
        // Both sides of the reaction are valid here, so an error can only come from a rate
        // constant.
        const Fault f = Read("A", "B", c.kf, c.kr);
        EXPECT_EQ(f.field, c.field);
        EXPECT_EQ(f.message, c.message);
        EXPECT_EQ(f.start, 0);
        // Rate constant errors have no position inside the text, so they start at 0 and mark all
        // of it.
        EXPECT_EQ(f.length, FieldError::WholeText) << "the whole text";
    }
    // This is the largest float itself, so the limit is inclusive.
    EXPECT_EQ(Read("A", "B", "3.4028234663852886e38", "").field, -1) << "the largest float is accepted";
}

TEST(ReactionFields, AmountsAreFiniteSingles)
{
    float a = -1;
    EXPECT_TRUE(ReadAmountText("2.5", a));
    EXPECT_EQ(a, 2.5f);
    // Empty text is refused here, whereas an empty rate constant counts as one.
    for (const char* bad : {"", "x", "sqrt(-1)", "1e39", "1 2"}) {
        // Set again for each text, so that a write by a failed read would show.
        a = 7;
        EXPECT_FALSE(ReadAmountText(bad, a)) << bad;
        EXPECT_EQ(a, 7) << "unchanged for " << bad;
    }
}
