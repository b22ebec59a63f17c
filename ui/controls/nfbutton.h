// A push button that hands the keyboard focus back after a click.
#pragma once

#include <QPointer>
#include <QPushButton>

class NFButton : public QPushButton {
    Q_OBJECT
public:
    explicit NFButton(const QString& text = QString(), QWidget* parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void OnFocusChanged(QWidget* old, QWidget* now);
    void GiveFocusBack();

    // The widget that had the focus before the button took it (null when none).
    QPointer<QWidget> m_prevFocus;
};
