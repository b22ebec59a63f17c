// The real message box, installed as the box AppMessageBox shows when this library loads.
#include "platform/widgets/msgbox.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <vector>

#include "platform/core/strings.h"
#include "platform/widgets/dialogframe.h"
#include "platform/core/text.h"

namespace {

// The box: as wide as its title needs, and Ctrl+C copies title, text and buttons between dashed
// lines.
class Box : public QMessageBox {
public:
    using QMessageBox::QMessageBox;
    // Filled by ShowBox before the box runs; CopyText reads it.
    std::vector<QString> buttonTexts;   // in the order of the box's type

    QString CopyText() const
    {
        const QString line = QStringLiteral("---------------------------\n");
        QString buttons;
        // Works on a copy because remove edits in place; the mnemonic marks go, so "&Yes" and
        // "&No" give "Yes   No   ".
        for (const QString& b : buttonTexts)
            buttons += QString(b).remove('&') + "   ";
        return line + windowTitle() + "\n" + line + text() + "\n" + line + buttons + "\n" + line;
    }

protected:
    void showEvent(QShowEvent* e) override
    {
        QMessageBox::showEvent(e);   // sizes the box to its text
        // The width is final only after the base class has handled the event. The box is only ever
        // widened, so long text keeps its room.
        const int fit = TitleFitWidth(this);
        if (width() < fit)
            setFixedWidth(fit);
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->matches(QKeySequence::Copy)) {
            QGuiApplication::clipboard()->setText(CopyText());
            return;
        }
        QMessageBox::keyPressEvent(e);
    }
};

// Turns the type bits into icon, buttons and default button, runs the box modally and gives the ID
// of the answer.
int ShowBox(const std::string& text, unsigned type, QWidget* parent)
{
    Box box(parent ? parent : QApplication::activeWindow());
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
    // The order in each table is the order that the default-button bits count in, so reordering a
    // table changes which button is the default.
    static const Button ok[] = {{QMessageBox::Ok, IDOK}};
    static const Button okCancel[] = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    static const Button abortRetryIgnore[] = {
        {QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
    static const Button yesNoCancel[] = {
        {QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    static const Button yesNo[] = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    static const Button retryCancel[] = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    // The count beside each table must match its length, as the copy below trusts it.
    std::pair<const Button*, size_t> set;
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: set = {okCancel, 2}; break;
    case MB_ABORTRETRYIGNORE: set = {abortRetryIgnore, 3}; break;
    case MB_YESNOCANCEL: set = {yesNoCancel, 3}; break;
    case MB_YESNO: set = {yesNo, 2}; break;
    case MB_RETRYCANCEL: set = {retryCancel, 2}; break;
    // MB_OK and unknown button types get a single OK button.
    default: set = {ok, 1}; break;
    }
    const std::vector<Button> buttons(set.first, set.first + set.second);
    QMessageBox::StandardButtons all;
    for (const Button& b : buttons)
        all |= b.button;
    // The buttons must exist before box.button can find them, so their texts are gathered
    // afterwards.
    box.setStandardButtons(all);
    for (const Button& b : buttons)
        if (QAbstractButton* button = box.button(b.button))
            box.buttonTexts.push_back(button->text());
    // An index from 0. MB_YESNOCANCEL with MB_DEFBUTTON3 gives 2, the Cancel button; MB_YESNO with
    // it also gives 2, past its two buttons, and the choice is left to Qt.
    size_t def = (type & MB_DEFBUTTON3) ? 2 : (type & MB_DEFBUTTON2) ? 1 : 0;
    if (def < buttons.size())
        box.setDefaultButton(buttons[def].button);
    // exec gives Qt's button value, which the loop turns into the ID that callers expect.
    const int pressed = box.exec();
    for (const Button& b : buttons)
        if (pressed == b.button)
            return b.answer;
    // Escape or the window's close button.
    for (const Button& b : buttons)
        if (b.answer == IDCANCEL)
            return IDCANCEL;
    // Reached when no button matched and the set has no Cancel: a lone OK still answers IDOK,
    // while larger sets answer IDCANCEL, although they show no such button.
    return buttons.size() == 1 ? buttons[0].answer : IDCANCEL;
}

// The comma expression makes the registration run as this constant is initialised. Boxes asked for
// this way carry no parent, so ShowBox takes the active window.
const bool installed = (SetMessageBoxShower([](const std::string& text, unsigned type) {
                            return ShowBox(text, type, nullptr);
                        }),
                        true);

}

// The handler is looked up on each call and comes before any widget is made; it is not told the
// parent.
int AppMessageBox(const std::string& text, unsigned type, QWidget* parent)
{
    if (MessageBoxHandler h = CurrentMessageBoxHandler())
        return h(text, type);
    return ShowBox(text, type, parent);
}

// Goes through the text overload, so a handler receives the loaded string, not its ID.
int AppMessageBox(unsigned stringId, unsigned type, QWidget* parent)
{
    return AppMessageBox(std::string(LoadAppString(stringId)), type, parent);
}
