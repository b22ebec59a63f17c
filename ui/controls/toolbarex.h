// A toolbar that keeps the keyboard modifiers of its last left-button release, so that its
// owner can tell a Shift-click or Ctrl-click from a plain click when it handles the command.
#pragma once

#include <QToolBar>

class ToolBarEx : public QToolBar {
    Q_OBJECT
public:
    explicit ToolBarEx(QWidget* parent = nullptr);
    explicit ToolBarEx(const QString& title, QWidget* parent = nullptr);

    Qt::KeyboardModifiers GetFlags() const { return m_flags; }

protected:
    void actionEvent(QActionEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Qt::KeyboardModifiers m_flags;
};
