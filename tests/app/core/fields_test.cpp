// Number fields: expressions, the errors and where they point, separators.
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

#include "app/core/applocale.h"
#include "app/core/fields.h"
#include "engine/enode.h"

namespace {

// Checks how a field's text becomes a number and how errors are reported. Most tests pass text to
// GetTextDouble and look at the value or at the FieldError's message and position; the others call
// the expression parser, the exception text and the bit comparison directly. The separators set by
// SetAppLocale are shared by the whole process, so a test that changes them has to set them back.
struct FieldCase {
    const char* text;
    const char* message;   // null: the resolve error's text, whatever it is
    // Counted from zero: in "1 2" the extra character is at 2. Errors about the value, not a place
    // in the text, use 0 with WholeText.
    int start;
    int length;
};

TEST(GetTextDouble, ErrorsSayWhatAndWhere)
{
    const FieldCase cases[] = {
        {"1 2", "extra characters at end of expression", 2, 1},
        {"1 2 3", "extra characters at end of expression", 2, 1},
        {"exp(1000)", "value is not finite", 0, FieldError::WholeText},
        {"sqrt(-1)", "value is not finite", 0, FieldError::WholeText},
        {"-exp(1000)", "value is not finite", 0, FieldError::WholeText},
    };
    for (const FieldCase& c : cases) {
        try {
            GetTextDouble(c.text);
            // ADD_FAILURE lets the loop go on to the remaining cases, where FAIL would leave the
            // test.
            ADD_FAILURE() << c.text << " was accepted";
        } catch (const FieldError& e) {
            EXPECT_EQ(e.message, c.message) << c.text;
            EXPECT_EQ(e.start, c.start) << c.text;
            EXPECT_EQ(e.length, c.length) << c.text;
        }
    }
}

TEST(GetTextDouble, ANameHasNoModelToResolveIn)
{
    try {
        GetTextDouble("k");
        FAIL() << "k was accepted";
    } catch (const FieldError& e) {
        // The resolve error's own text, over the name.
        std::string expected;
        try {
            // The expected text is taken from the evaluator itself, so rewording that error does
            // not break this test.
            EvaluateExpressionText("k");
        } catch (const std::exception& x) {
            expected = x.what();
        }
        // If the evaluator did not throw, expected would stay empty and the next comparison would
        // prove nothing.
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(e.message, expected);
        EXPECT_EQ(e.start, 0);
    }
}

TEST(GetTextDouble, ExpressionsAndSeparators)
{
    EXPECT_DOUBLE_EQ(GetTextDouble("1e-3/60"), 1e-3 / 60);
    EXPECT_DOUBLE_EQ(GetTextDouble("2/3"), 2.0 / 3);
    EXPECT_DOUBLE_EQ(GetTextDouble("max(1, 4)"), 4);
    EXPECT_DOUBLE_EQ(GetTextDouble("1/0"), 1e13) << "the interpreter's quotient at a zero divisor";
    EXPECT_THROW(GetTextDouble("{2}3"), FieldError) << "comments are off: a brace is no comment";
    // With a decimal comma the arguments are parted by a semicolon, so "max(1,5; 2)" compares 1.5
    // with 2 and gives 2.
    SetAppLocale({',', ';'});
    EXPECT_DOUBLE_EQ(GetTextDouble("1,5"), 1.5);
    EXPECT_DOUBLE_EQ(GetTextDouble("max(1,5; 2)"), 2);
    // Restores the point for later tests; "1,5" is then no longer a number and is refused.
    SetAppLocale({'.', ','});
    EXPECT_THROW(GetTextDouble("1,5"), FieldError);
}

TEST(ParseExpressionText, ReturnsAResolvedTreeForTheCaller)
{
    eholder t(ParseExpressionText("2^10", nullptr));
    EXPECT_EQ(t->eval(), 1024);
}

TEST(FPExceptionText, BitsInOrder)
{
    // The bits are 1 for invalid, 2 for overflow and 4 for divide by zero, listed from the lowest
    // up. So 5 is 1 + 4, and 7 adds overflow between them. With no bit set, the heading stands
    // alone without a trailing space.
    EXPECT_EQ(FPExceptionText(5), "Floating-point exception(s): invalid divide by zero");
    EXPECT_EQ(FPExceptionText(7), "Floating-point exception(s): invalid overflow divide by zero");
    EXPECT_EQ(FPExceptionText(2), "Floating-point exception(s): overflow");
    EXPECT_EQ(FPExceptionText(0), "Floating-point exception(s):");
}

TEST(IdenticalValue, ComparesBitPatterns)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The == operator would give the opposite answer for both of these: it holds zero and negative
    // zero equal, and a NaN unequal to itself.
    EXPECT_FALSE(IdenticalValue(0.0, -0.0));
    EXPECT_TRUE(IdenticalValue(nan, nan));
    EXPECT_TRUE(IdenticalValue(1.5, 1.5));
    EXPECT_FALSE(IdenticalValue(1.0, std::nextafter(1.0, 2.0)));
    double other;
    const uint64_t bits = 0x7FF8000000000001ULL;
    // memcpy moves the bits unchanged into the double, giving a NaN that differs from the first in
    // its lowest bit.
    std::memcpy(&other, &bits, sizeof other);
    EXPECT_FALSE(IdenticalValue(nan, other)) << "another NaN differs";
}

}
