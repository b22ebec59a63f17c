// The real message box, installed as the box AppMessageBox shows when this library loads.
#include "platform/widgets/msgbox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <vector>

#include "platform/core/strings.h"
#include "platform/core/text.h"

namespace {

int ShowBox(const std::string& text, unsigned type, QWidget* parent)
{
    QMessageBox box(parent ? parent : QApplication::activeWindow());
    box.setWindowTitle(FromWindows1252(MessageBoxTitle()));
    box.setText(FromWindows1252(text));
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONASTERISK: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    struct Button {
        QMessageBox::StandardButton button;
        int answer;
    };
    static const Button ok[] = {{QMessageBox::Ok, IDOK}};
    static const Button okCancel[] = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    static const Button abortRetryIgnore[] = {
        {QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
    static const Button yesNoCancel[] = {
        {QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    static const Button yesNo[] = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    static const Button retryCancel[] = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    std::pair<const Button*, size_t> set;
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: set = {okCancel, 2}; break;
    case MB_ABORTRETRYIGNORE: set = {abortRetryIgnore, 3}; break;
    case MB_YESNOCANCEL: set = {yesNoCancel, 3}; break;
    case MB_YESNO: set = {yesNo, 2}; break;
    case MB_RETRYCANCEL: set = {retryCancel, 2}; break;
    default: set = {ok, 1}; break;
    }
    const std::vector<Button> buttons(set.first, set.first + set.second);
    QMessageBox::StandardButtons all;
    for (const Button& b : buttons)
        all |= b.button;
    box.setStandardButtons(all);
    size_t def = (type & MB_DEFBUTTON3) ? 2 : (type & MB_DEFBUTTON2) ? 1 : 0;
    if (def < buttons.size())
        box.setDefaultButton(buttons[def].button);
    const int pressed = box.exec();
    for (const Button& b : buttons)
        if (pressed == b.button)
            return b.answer;
    // Escape or the window's close button.
    for (const Button& b : buttons)
        if (b.answer == IDCANCEL)
            return IDCANCEL;
    return buttons.size() == 1 ? buttons[0].answer : IDCANCEL;
}

const bool installed = (SetMessageBoxShower([](const std::string& text, unsigned type) {
                            return ShowBox(text, type, nullptr);
                        }),
                        true);

}

int AppMessageBox(const std::string& text, unsigned type, QWidget* parent)
{
    if (MessageBoxHandler h = CurrentMessageBoxHandler())
        return h(text, type);
    return ShowBox(text, type, parent);
}

int AppMessageBox(unsigned stringId, unsigned type, QWidget* parent)
{
    return AppMessageBox(std::string(LoadAppString(stringId)), type, parent);
}
