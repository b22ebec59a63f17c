// Dialog number fields over their controls: the control named in the error, the report.
#include <QLineEdit>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/widgets/msgbox.h"
#include "ui/dialogs/fields.h"

namespace {

// Checks how number fields turn text into a value and deal with bad input. Reading directly throws
// an error that carries the control, while the expression reader catches the failure, selects the
// text and may show a message.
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
    auto previous = SetMessageBoxHandler([&](const std::string& t, unsigned) {
        texts.push_back(t);
        return IDOK;
    });
    QLineEdit edit;
    double v = 0;
    edit.setText("exp(1000)");
    EXPECT_FALSE(ReadExpressionField(&edit, v, true));
    EXPECT_TRUE(std::isinf(v)) << "stored before it is checked";
    EXPECT_EQ(edit.selectedText(), "exp(1000)");
    edit.setText("1+");
    EXPECT_FALSE(ReadExpressionField(&edit, v, true));
    edit.setText("1 2");
    EXPECT_FALSE(ReadExpressionField(&edit, v, false));
    edit.setText("7");
    EXPECT_TRUE(ReadExpressionField(&edit, v, true));
    EXPECT_EQ(v, 7);
    // The handler refers to a local list, so it must be replaced before the test ends.
    SetMessageBoxHandler(previous);
    // There are two texts for three failures, because the call for "1 2" passed false and so
    // reported nothing.
    EXPECT_EQ(texts, (std::vector<std::string>{"Expression is not finite.", "Invalid expression."}));
}

}
