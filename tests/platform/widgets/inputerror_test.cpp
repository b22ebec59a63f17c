// Reporting bad input: the offending part selected, the control focused, the message shown.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <gtest/gtest.h>
#include <vector>

#include "platform/widgets/inputerror.h"
#include "platform/widgets/msgbox.h"
#include "platform/core/text.h"

namespace {

// Checks how an input error marks its place in a text control and reports itself, and how text
// passes between Qt strings and Windows-1252 bytes. While a RecordedBoxes lives, messages go to
// its lists and are answered with IDOK, so no box waits for a user; its destructor puts the
// earlier handler back.
struct RecordedBoxes {
    RecordedBoxes()
    {
        previous = SetMessageBoxHandler([this](const std::string& text, unsigned type) {
            texts.push_back(text);
            types.push_back(type);
            return IDOK;
        });
    }
    ~RecordedBoxes() { SetMessageBoxHandler(previous); }
    MessageBoxHandler previous;
    std::vector<std::string> texts;
    std::vector<unsigned> types;
};

TEST(InputError, ReportSelectsThePartAndShowsTheMessage)
{
    RecordedBoxes boxes;
    QLineEdit edit;
    edit.setText("1 2");
    // Start 2 and length 1, counted from 0, pick the "2" out of "1 2".
    InputError("extra characters at end of expression", &edit, 2, 1).report();
    EXPECT_EQ(edit.selectedText(), "2");
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "extra characters at end of expression");
    EXPECT_EQ(boxes.types[0], static_cast<unsigned>(MB_OK));
}

TEST(InputError, TheWholeTextIsSelectedAndRangesAreCut)
{
    RecordedBoxes boxes;
    QLineEdit edit;
    edit.setText("exp(1000)");
    InputError("value is not finite", &edit).report();
    EXPECT_EQ(edit.selectedText(), "exp(1000)");
    // Only 5 of the 9 characters remain from position 4, so the length of 100 is cut to 5.
    InputError("x", &edit, 4, 100).report();
    EXPECT_EQ(edit.selectedText(), "1000)");
    // A start beyond the end selects nothing, and the earlier selection is gone.
    InputError("x", &edit, 50, 2).report();
    EXPECT_EQ(edit.selectedText(), "");
    QPlainTextEdit text;
    text.setPlainText("a\nbcd");
    // The line break counts as one character: a is 0, the break 1, and b 2.
    SelectWindowText(&text, 2, 2);
    EXPECT_EQ(text.textCursor().selectedText(), "bc");
}

TEST(InputError, WindowStringsAreOneByteACharacter)
{
    QLineEdit edit;
    // The literal is split because a hex escape takes in every hex digit after it, and "\xb11"
    // would be one character.
    SetWindowString(&edit, "2\xb1" "1");
    EXPECT_EQ(edit.text(), QString::fromUtf8("2\u00b11"));
    EXPECT_EQ(GetWindowString(&edit), "2\xb1" "1");
    EXPECT_EQ(GetWindowString(nullptr), "");
}

}

namespace {

TEST(Windows1252, PrintableHighCharactersMapBothWays)
{
    const QString s = QString::fromUtf8("\u20ac \u2013 \u201c\u00e9\u201d \u00b1 \u0178");
    const std::string bytes = ToWindows1252(s);
    EXPECT_EQ(bytes, "\x80 \x96 \x93\xe9\x94 \xb1 \x9f");
    EXPECT_EQ(FromWindows1252(bytes), s);
    // A character that Windows-1252 lacks becomes a question mark.
    EXPECT_EQ(ToWindows1252(QString::fromUtf8("\u4e2d")), "?");
    EXPECT_EQ(FromWindows1252("\x81").at(0).unicode(), 0x81) << "a byte without a character stays itself";
    EXPECT_EQ(ToWindows1252(QString(QChar(0x81))), "\x81");
}

}
