// Dialog number and expression fields over their controls.
#pragma once

#include <string>

#include "app/core/fields.h"
#include "platform/widgets/inputerror.h"

class QWidget;

// GetTextDouble's value; its FieldError becomes an InputError for the control over the same part.
double GetTextDouble(const std::string& text, QWidget* control);
// The same with the control's text.
double GetEditDouble(QWidget* control);

// The control's value into value (stored before it is checked); false for an invalid or not
// finite expression, which with report selects the field, focuses it and shows
// IDS_INVALID_EXPRESSION or IDS_NOT_FINITE.
bool ReadExpressionField(QWidget* control, double& value, bool report);
