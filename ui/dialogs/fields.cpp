// Dialog number and expression fields over their controls.
#include "ui/dialogs/fields.h"

#include "platform/core/strings.h"

double GetTextDouble(const std::string& text, QWidget* control)
{
    try {
        return GetTextDouble(text);
    } catch (const FieldError& e) {
        throw InputError(e.message, control, e.start, e.length);
    }
}

double GetEditDouble(QWidget* control) { return GetTextDouble(GetWindowString(control), control); }

bool ReadExpressionField(QWidget* control, double& value, bool report)
{
    int error = 0;
    if (ReadExpressionText(GetWindowString(control), value, error))
        return true;
    if (report)
        InputError(LoadAppString(static_cast<unsigned>(error)), control).report();
    return false;
}
