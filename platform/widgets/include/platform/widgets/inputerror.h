// Bad dialog input: the message, the control at fault and the part of its text to select.
#pragma once

#include <exception>
#include <string>

class QWidget;

class InputError : public std::exception {
public:
    enum { WholeText = 2147483647 };
    InputError(const std::string& message, QWidget* control, int start = 0, int length = WholeText)
        : message(message), control(control), start(start), length(length) {}
    const char* what() const noexcept override { return message.c_str(); }

    // Selects the part in the control, scrolls it into view, focuses the control and shows the
    // message.
    void report() const;

    std::string message;
    QWidget* control;
    int start;
    int length;
};

// A control's text in Windows-1252 (line edits, combo boxes, text edits, buttons,
// labels); empty for none.
std::string GetWindowString(const QWidget* w);
void SetWindowString(QWidget* w, const std::string& text);
// Selects start to start + length in an edit control (cut to the text), caret at the end.
void SelectWindowText(QWidget* w, int start, int length);
