// Toolbar that records the modifiers of a click before its button sends the command.
#include "ui/controls/toolbarex.h"

#include <QActionEvent>
#include <QMouseEvent>
#include <QToolButton>

namespace {

// The button that shows the buttons a narrow bar has no room for has no text of its own.
void NameExtension(QToolBar* bar)
{
    if (auto* more = bar->findChild<QToolButton*>("qt_toolbar_ext_button"))
        more->setAccessibleName(QToolBar::tr("More Buttons"));
}

}  // namespace

ToolBarEx::ToolBarEx(QWidget* parent) : QToolBar(parent) { NameExtension(this); }

ToolBarEx::ToolBarEx(const QString& title, QWidget* parent) : QToolBar(title, parent) { NameExtension(this); }

void ToolBarEx::actionEvent(QActionEvent* event)
{
    QToolBar::actionEvent(event);
    // The buttons take the clicks: watch each one as it is made.
    if (event->type() == QEvent::ActionAdded)
        if (QWidget* w = widgetForAction(event->action()))
            w->installEventFilter(this);
}

bool ToolBarEx::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton)
            m_flags = me->modifiers();
    }
    return QToolBar::eventFilter(watched, event);
}

void ToolBarEx::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_flags = event->modifiers();
    QToolBar::mouseReleaseEvent(event);
}
