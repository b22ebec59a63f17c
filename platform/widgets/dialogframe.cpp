// Dialog frames: the flags of dialog windows, set as each one shows.
#include "platform/widgets/dialogframe.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QStyle>
#include <QWindow>

namespace {

class DialogFrameFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::Show || !o->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(o);
        if (!w->isWindow() || w->windowType() != Qt::Dialog || !w->windowHandle())
            return false;
        // The native window exists by now: its flags go to the window system without making it
        // again (the widget's own flags would recreate it in the middle of its show).
        const Qt::WindowFlags want = DialogFrameFlags(w->windowHandle()->flags());
        if (w->windowHandle()->flags() != want)
            w->windowHandle()->setFlags(want);
        return false;
    }
};

}  // namespace

Qt::WindowFlags DialogFrameFlags(Qt::WindowFlags flags)
{
    flags &= ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint);
    return flags | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
}

void InstallDialogFrames()
{
    static DialogFrameFilter* filter = nullptr;
    if (filter || !qApp)
        return;
    filter = new DialogFrameFilter(qApp);
    qApp->installEventFilter(filter);
}

int TitleFitWidth(const QWidget* dialog)
{
    // The caption's font as the window manager's is not known: the larger of the title bar's
    // and the application's, and room for the icon, the close button and the frame.
    const QFontMetrics bar(QApplication::font("QMdiSubWindowTitleBar"));
    const QFontMetrics app(QApplication::font());
    const int text = std::max(bar.horizontalAdvance(dialog->windowTitle()), app.horizontalAdvance(dialog->windowTitle()));
    const int button = std::max(bar.height(), dialog->style()->pixelMetric(QStyle::PM_TitleBarHeight));
    return text + 4 * button + 2 * dialog->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 24;
}
