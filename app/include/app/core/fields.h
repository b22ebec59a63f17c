// Number and expression fields: constant expressions of the equation language.
#pragma once

#include <exception>
#include <string>

class enode;
class model;

// A field's text that is no usable number: the message and the part of the text at fault.
class FieldError : public std::exception {
public:
    enum { WholeText = 2147483647 };
    FieldError(const std::string& message, int start = 0, int length = WholeText)
        : message(message), start(start), length(length) {}
    const char* what() const noexcept override { return message.c_str(); }
    std::string message;
    int start;
    int length;
};

// A new tree owned by the caller: the text tokenized without comments with the application's
// separators, parsed as one expression ("extra characters at end of expression" at the token
// after it) and resolved against the model or none.
enode* ParseExpressionText(const std::string& text, model* m);
// The value of the text resolved without a model: constants, operators, built-in functions.
double EvaluateExpressionText(const std::string& text);

// The value of the text; FieldError: a parse error over the offending part, any other error
// over the whole text, "value is not finite" over the whole text.
double GetTextDouble(const std::string& text);
// The value into value (stored before it is checked); false with IDS_INVALID_EXPRESSION or
// IDS_NOT_FINITE in errorString.
bool ReadExpressionText(const std::string& text, double& value, int& errorString);

// IDS_FP_EXCEPTIONS followed by IDS_FP_INVALID, IDS_FP_OVERFLOW and IDS_FP_DIVIDE_BY_ZERO for
// the bits 1, 2, 4.
std::string FPExceptionText(int bits);
// True for identical bit patterns (0 and -0 differ; a NaN equals the same NaN).
bool IdenticalValue(double a, double b);
