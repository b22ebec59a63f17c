// The real message box: buttons and answers, and replacing it.
#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QTest>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <gtest/gtest.h>

#include "platform/widgets/msgbox.h"
#include "platform/draw/fontfaces.h"

namespace {

// Presses a button of the box that opens next, and notes its text and buttons.
struct Presser {
    // Set before Arm; the other two fields are filled in when the box is found.
    QMessageBox::StandardButton press;
    QString text;
    QMessageBox::StandardButtons buttons;
    void Arm()
    {
        // The timer fires only once an event loop runs, which here is the box's own. Arm must
        // therefore come before the call that opens the box, and the Presser must live until that
        // call returns.
        QTimer::singleShot(0, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            // Text and buttons are read before the click, which closes the box.
            text = box->text();
            buttons = box->standardButtons();
            box->button(press)->click();
        });
    }
};

TEST(AppMessageBox, ButtonsAndAnswers)
{
    struct Case {
        unsigned type;
        QMessageBox::StandardButton press;
        int answer;
        QMessageBox::StandardButtons buttons;
    };
    // The second case adds an icon flag, which must not change the buttons.
    const Case cases[] = {
        {MB_OK, QMessageBox::Ok, IDOK, QMessageBox::Ok},
        {MB_OKCANCEL | MB_ICONQUESTION, QMessageBox::Cancel, IDCANCEL, QMessageBox::Ok | QMessageBox::Cancel},
        {MB_YESNO, QMessageBox::No, IDNO, QMessageBox::Yes | QMessageBox::No},
        {MB_YESNOCANCEL, QMessageBox::Yes, IDYES, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel},
        {MB_RETRYCANCEL, QMessageBox::Retry, IDRETRY, QMessageBox::Retry | QMessageBox::Cancel},
    };
    for (const Case& c : cases) {
        Presser p{c.press, {}, {}};
        p.Arm();
        EXPECT_EQ(AppMessageBox("Too much text!", c.type), c.answer) << c.type;
        EXPECT_EQ(p.text, "Too much text!");
        EXPECT_EQ(p.buttons, c.buttons) << c.type;
    }
}

TEST(AppMessageBox, AStringIdShowsItsText)
{
    Presser p{QMessageBox::Ok, {}, {}};
    p.Arm();
    // The unsigned argument selects the overload that takes a string id, and with no type given
    // the box has an OK button to press.
    EXPECT_EQ(AppMessageBox(269u), IDOK);
    EXPECT_EQ(p.text, "Invalid expression.");
}

// Ctrl+C copies the box as text, title, text and buttons between dashed lines.
TEST(AppMessageBox, CopiesItselfAsText)
{
    // The title outlasts the test, so it is set again at the end for the tests that follow.
    SetMessageBoxTitle("Corvalen Velmora");
    QString copied;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        // Emptied first so that text left from before cannot pass for the copy.
        QApplication::clipboard()->clear();
        // The key event is handled before keyClick returns, so the clipboard can be read on the
        // next line.
        QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
        copied = QApplication::clipboard()->text();
        box->button(QMessageBox::Cancel)->click();
    });
    EXPECT_EQ(AppMessageBox("x", MB_OKCANCEL), IDCANCEL);
    // Each button's label is followed by three spaces, the last one included.
    EXPECT_EQ(copied.toStdString(), "---------------------------\nCorvalen Velmora\n---------------------------\nx\n"
                                    "---------------------------\nOK   Cancel   \n---------------------------\n");
    SetMessageBoxTitle("Velmora");
}

// A box with a short text and one button is still as wide as its title and the caption's
// buttons beside it need.
TEST(AppMessageBox, FitsItsTitle)
{
    SetMessageBoxTitle("Corvalen Velmora");
    int width = 0, fit = 0;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        // Measured inside the callback, while the box is open and laid out.
        width = box->width();
        // The title's width in the application font plus four title bar heights, the room allowed
        // for what stands beside it.
        fit = QFontMetrics(QApplication::font()).horizontalAdvance(box->windowTitle()) +
              4 * box->style()->pixelMetric(QStyle::PM_TitleBarHeight);
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(AppMessageBox("x", MB_OK), IDOK);
    EXPECT_GE(width, fit);
    SetMessageBoxTitle("Velmora");
}

TEST(AppMessageBox, AReplacedHandlerGetsTextAndTypeAndGivesTheAnswer)
{
    std::string seen;
    unsigned seenType = 0;
    auto previous = SetMessageBoxHandler([&](const std::string& t, unsigned type) {
        seen = t;
        seenType = type;
        return IDNO;
    });
    // No Presser is armed here: the replaced handler answers, and a real box would wait.
    EXPECT_EQ(AppMessageBox("Save changes?", MB_YESNOCANCEL), IDNO);
    EXPECT_EQ(seen, "Save changes?");
    EXPECT_EQ(seenType, static_cast<unsigned>(MB_YESNOCANCEL));
    // The handler refers to this function's locals, so it must be taken out before they go.
    SetMessageBoxHandler(previous);
}

TEST(Fonts, TheProgramsFacesHaveStandIns)
{
    InstallFontSubstitutions();
    // Without a substitution Qt returns the family name it was asked for, so a missing entry
    // compares unequal.
    EXPECT_EQ(QFont::substitute("Arial").compare("Liberation Sans", Qt::CaseInsensitive), 0);
    EXPECT_EQ(QFont::substitute("Courier New").compare("Liberation Mono", Qt::CaseInsensitive), 0);
    EXPECT_EQ(QFont::substitute("Times New Roman").compare("Liberation Serif", Qt::CaseInsensitive), 0);
}

}
