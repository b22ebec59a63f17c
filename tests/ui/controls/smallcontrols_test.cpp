// NFButton hands the focus back after a click; ToolBarEx keeps the click's modifiers.
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "ui/controls/nfbutton.h"
#include "ui/controls/toolbarex.h"

namespace {

// Clicks a button with synthetic mouse events and checks where the keyboard focus ends up and
// which modifiers the tool bar reports. Both tests go through Click, which settles the focus
// before it has Send deliver the press and the release. Their handlers store what they see while
// the command runs, so that moment is checked apart from the state after the click.
void Send(QWidget* w, QEvent::Type type, Qt::KeyboardModifiers mods)
{
    QPointF local = QRectF(w->rect()).center();
    QMouseEvent e(type, local, w->mapToGlobal(local), Qt::LeftButton,
                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, mods);
    QApplication::sendEvent(w, &e);
}

// A click as the window system delivers it: the press gives a click-focus widget the
// focus first, then press and release.
void Click(QWidget* w, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // Without this the button would never take the focus, and there would be nothing to hand back.
    if (w->focusPolicy() & Qt::ClickFocus)
        w->setFocus(Qt::MouseFocusReason);
    Send(w, QEvent::MouseButtonPress, mods);
    Send(w, QEvent::MouseButtonRelease, mods);
    QApplication::processEvents();
}

}  // namespace

TEST(NFButtonTest, ClickLeavesTheFocusInTheEdit)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new QLineEdit(&window);
    auto* button = new NFButton("Run", &window);
    layout->addWidget(edit);
    layout->addWidget(button);
    int clicks = 0;
    QWidget* focusAtCommand = nullptr;
    QObject::connect(button, &QPushButton::clicked, [&] {
        ++clicks;
        focusAtCommand = QApplication::focusWidget();
    });
    window.show();
    // focusWidget() reports a widget only while its window is active.
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();

    edit->setText("a = 1");
    edit->setFocus();
    edit->setCursorPosition(2);
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), edit);
    Click(button);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(QApplication::focusWidget(), edit);
    EXPECT_EQ(focusAtCommand, edit) << "the command already sees the edit focused";
    // Selecting the whole text on return would move the cursor from 2 to 5, the length of "a = 1".
    EXPECT_EQ(edit->cursorPosition(), 2);

    // With no widget focused before, the button keeps the focus.
    edit->clearFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), nullptr);
    Click(button);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(QApplication::focusWidget(), button);
}

TEST(ToolBarExTest, OwnerSeesTheModifiersOfTheClick)
{
    ToolBarEx bar("Graph");
    QAction* action = bar.addAction("Zoom");
    Qt::KeyboardModifiers seen;
    int triggered = 0;
    QObject::connect(action, &QAction::triggered, [&] {
        ++triggered;
        seen = bar.GetFlags();
    });
    bar.show();
    QApplication::processEvents();
    QWidget* button = bar.widgetForAction(action);
    ASSERT_NE(button, nullptr);

    // The plain click follows a Shift click, so modifiers kept from the click before would show.
    const Qt::KeyboardModifiers cases[] = {Qt::ShiftModifier, Qt::NoModifier, Qt::ControlModifier,
                                           Qt::ShiftModifier | Qt::ControlModifier};
    for (Qt::KeyboardModifiers mods : cases) {
        Click(button, mods);
        EXPECT_EQ(seen, mods) << int(mods);
    }
    EXPECT_EQ(triggered, 4);
    // The flags of the last click stay readable after its handler has returned.
    EXPECT_EQ(bar.GetFlags(), Qt::ShiftModifier | Qt::ControlModifier);
}
