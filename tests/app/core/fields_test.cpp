// Dialog number fields: expressions, the errors and where they point, separators.
#include <QLineEdit>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

#include "app/applocale.h"
#include "app/fields.h"
#include "engine/enode.h"
#include "platform/msgbox.h"

namespace {

// Checks how typed text becomes a number, first from plain strings and then through a QLineEdit,
// and what is reported when it cannot. Bad text ends in an InputError holding a message and the
// range to mark; the control-level calls add the control, or turn the error into a message box.
// Two tests replace application-wide state, the separators and the message box handler, and put it
// back before they end. The last tests cover the helpers nearby: the parsed tree, the
// floating-point exception text and the bitwise comparison.
struct FieldError {
    const char* text;
    const char* message;   // null: the resolve error's text, whatever it is
    int start;
    // Characters to mark from start, or InputError::WholeText when the fault lies in the result
    // and not at one place.
    int length;
};

TEST(GetTextDouble, ErrorsSayWhatAndWhere)
{
    // Positions count from 0, so the stray 2 in "1 2" is at 2. In "1 2 3" the range still covers
    // just that first extra token, not the rest of the text.
    const FieldError cases[] = {
        {"1 2", "extra characters at end of expression", 2, 1},
        {"1 2 3", "extra characters at end of expression", 2, 1},
        {"exp(1000)", "value is not finite", 0, InputError::WholeText},
        {"sqrt(-1)", "value is not finite", 0, InputError::WholeText},
        {"-exp(1000)", "value is not finite", 0, InputError::WholeText},
    };
    for (const FieldError& c : cases) {
        try {
            GetTextDouble(c.text);
            // Does not leave the test, so the remaining rows still run.
            ADD_FAILURE() << c.text << " was accepted";
        } catch (const InputError& e) {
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
    } catch (const InputError& e) {
        // The resolve error's own text, over the name.
        std::string expected;
        // Evaluating the same name directly yields the wording to expect, so the test does not
        // depend on it. If nothing were thrown, expected would stay empty and the check below
        // would fail.
        try {
            EvaluateExpressionText("k");
        } catch (const std::exception& x) {
            expected = x.what();
        }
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
    // The quotient is finite, so it passes the check that rejects exp(1000).
    EXPECT_DOUBLE_EQ(GetTextDouble("1/0"), 1e13) << "the interpreter's quotient at a zero divisor";
    EXPECT_THROW(GetTextDouble("{2}3"), InputError) << "comments are off: a brace is no comment";
    // The decimal point comes first, then the argument separator. The setting outlives the call,
    // so it is put back below, where "1,5" must be refused again.
    SetAppLocale({',', ';'});
    EXPECT_DOUBLE_EQ(GetTextDouble("1,5"), 1.5);
    EXPECT_DOUBLE_EQ(GetTextDouble("max(1,5; 2)"), 2);
    SetAppLocale({'.', ','});
    EXPECT_THROW(GetTextDouble("1,5"), InputError);
}

TEST(GetEditDouble, TheControlIsNamedInTheError)
{
    QLineEdit edit;
    edit.setText("1 2");
    try {
        GetEditDouble(&edit);
        FAIL();
    } catch (const InputError& e) {
        EXPECT_EQ(e.control, &edit);
    }
    edit.setText(" 2.5 ");
    EXPECT_DOUBLE_EQ(GetEditDouble(&edit), 2.5);
}

TEST(ReadExpressionField, StoresTheValueThenReportsByStringNumber)
{
    std::vector<std::string> texts;
    // Collects the texts in place of real boxes. The lambda refers to the local texts, so the
    // previous handler must return before the test ends.
    auto previous = SetMessageBoxHandler([&](const std::string& t, unsigned) {
        texts.push_back(t);
        return IDOK;
    });
    QLineEdit edit;
    double v = 0;
    edit.setText("exp(1000)");
    EXPECT_FALSE(ReadExpressionField(&edit, v, true));
    // The variable is overwritten even on failure, so callers must go by the return value and not
    // by v.
    EXPECT_TRUE(std::isinf(v)) << "stored before it is checked";
    EXPECT_EQ(edit.selectedText(), "exp(1000)");
    edit.setText("1+");
    EXPECT_FALSE(ReadExpressionField(&edit, v, true));
    edit.setText("1 2");
    // With false as the last argument the failure is silent, which is why three failures leave
    // only two texts.
    EXPECT_FALSE(ReadExpressionField(&edit, v, false));
    edit.setText("7");
    EXPECT_TRUE(ReadExpressionField(&edit, v, true));
    EXPECT_EQ(v, 7);
    SetMessageBoxHandler(previous);
    EXPECT_EQ(texts, (std::vector<std::string>{"Expression is not finite.", "Invalid expression."}));
}

TEST(ParseExpressionText, ReturnsAResolvedTreeForTheCaller)
{
    eholder t(ParseExpressionText("2^10", nullptr));
    EXPECT_EQ(t->eval(), 1024);
}

TEST(FPExceptionText, BitsInOrder)
{
    // 5 is 1 + 4, invalid and divide by zero; 7 adds the 2 for overflow, which is named between
    // them. With 0 the prefix stands alone, without a trailing space.
    EXPECT_EQ(FPExceptionText(5), "Floating-point exception(s): invalid divide by zero");
    EXPECT_EQ(FPExceptionText(7), "Floating-point exception(s): invalid overflow divide by zero");
    EXPECT_EQ(FPExceptionText(2), "Floating-point exception(s): overflow");
    EXPECT_EQ(FPExceptionText(0), "Floating-point exception(s):");
}

TEST(IdenticalValue, ComparesBitPatterns)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The == operator would give the opposite answer here and for the NaN pair: the zeros compare
    // equal though their sign bits differ, and a NaN is unequal even to itself.
    EXPECT_FALSE(IdenticalValue(0.0, -0.0));
    EXPECT_TRUE(IdenticalValue(nan, nan));
    EXPECT_TRUE(IdenticalValue(1.5, 1.5));
    EXPECT_FALSE(IdenticalValue(1.0, std::nextafter(1.0, 2.0)));
    double other;
    // A quiet NaN with its lowest payload bit set. memcpy carries the exact bits into the double
    // without a numeric conversion.
    const uint64_t bits = 0x7FF8000000000001ULL;
    std::memcpy(&other, &bits, sizeof other);
    EXPECT_FALSE(IdenticalValue(nan, other)) << "another NaN differs";
}

}
