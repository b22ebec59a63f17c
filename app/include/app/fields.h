// Dialog number and expression fields: constant expressions of the equation language.
#pragma once

#include <string>

#include "platform/inputerror.h"

class enode;
class model;
class QWidget;

// A new tree owned by the caller: the text tokenized without comments with the application's
// separators, parsed as one expression ("extra characters at end of expression" at the token
// after it) and resolved against the model or none.
enode* ParseExpressionText(const std::string& text, model* m);
// The value of the text resolved without a model: constants, operators, built-in functions.
double EvaluateExpressionText(const std::string& text);

// The value of the text; InputError for the control: a parse error over the offending part,
// any other error over the whole field, "value is not finite" over the whole field.
double GetTextDouble(const std::string& text, QWidget* control = nullptr);
// The same with the control's text.
double GetEditDouble(QWidget* control);

// The control's value into value (stored before it is checked); false for an invalid or not
// finite expression, which with report selects the field, focuses it and shows string 269 or
// 270.
bool ReadExpressionField(QWidget* control, double& value, bool report);
bool ReadExpressionText(const std::string& text, double& value, int& errorString);

// String 287 followed by 288, 289, 290 for the bits 1, 2, 4.
std::string FPExceptionText(int bits);
// True for identical bit patterns (0 and -0 differ; a NaN equals the same NaN).
bool IdenticalValue(double a, double b);
