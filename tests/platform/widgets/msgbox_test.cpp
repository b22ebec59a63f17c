// The real message box: buttons and answers, and replacing it.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "platform/widgets/msgbox.h"
#include "platform/draw/fontfaces.h"

namespace {

// Presses a button of the box that opens next, and notes its text and buttons.
struct Presser {
    QMessageBox::StandardButton press;
    QString text;
    QMessageBox::StandardButtons buttons;
    void Arm()
    {
        QTimer::singleShot(0, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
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
    EXPECT_EQ(AppMessageBox(269u), IDOK);
    EXPECT_EQ(p.text, "Invalid expression.");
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
    EXPECT_EQ(AppMessageBox("Save changes?", MB_YESNOCANCEL), IDNO);
    EXPECT_EQ(seen, "Save changes?");
    EXPECT_EQ(seenType, static_cast<unsigned>(MB_YESNOCANCEL));
    SetMessageBoxHandler(previous);
}

TEST(Fonts, TheProgramsFacesHaveStandIns)
{
    InstallFontSubstitutions();
    EXPECT_EQ(QFont::substitute("Arial").compare("Liberation Sans", Qt::CaseInsensitive), 0);
    EXPECT_EQ(QFont::substitute("Courier New").compare("Liberation Mono", Qt::CaseInsensitive), 0);
    EXPECT_EQ(QFont::substitute("Times New Roman").compare("Liberation Serif", Qt::CaseInsensitive), 0);
}

}
