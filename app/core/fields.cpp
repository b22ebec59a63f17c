// Dialog number and expression fields.
#include "app/fields.h"

#include <cmath>
#include <cstring>
#include <sstream>

#include "app/applocale.h"
#include "engine/enode.h"
#include "engine/parser.h"
#include "engine/tokenizer.h"
#include "engine/xerr.h"
#include "platform/msgbox.h"
#include "platform/strings.h"

// Turns the text of dialog fields into numbers by parsing it as an expression and evaluating the
// tree. Two routes share this base: GetTextDouble throws an InputError tied to the control, while
// ReadExpressionText returns false with a string number that ReadExpressionField can show. The
// parsed tree belongs to the caller, and the eholder frees it if a step throws before the release.
enode* ParseExpressionText(const std::string& text, model* m)
{
    std::istringstream in(text);
    // A copy, because AppLocale returns a reference to per-thread storage that its next call
    // overwrites.
    const tokenizer::locale loc = AppLocale();
    tokenizer tz(in, tokenizer::F_NO_COMMENTS, &loc);
    parser p(&tz);
    eholder tree(p.parse_expr());
    // The expression must use up the whole text; a leftover token is reported with its position.
    const token& after = tz[0];
    if (after.kind != TK_EOF)
        throw xerr_parse("extra characters at end of expression", after.start, after.length);
    tree->resolve(m, nullptr, nullptr, nullptr);
    return tree.release();
}

double EvaluateExpressionText(const std::string& text)
{
    eholder tree(ParseExpressionText(text, nullptr));
    return tree->eval();
}

double GetTextDouble(const std::string& text, QWidget* control)
{
    double v;
    try {
        v = EvaluateExpressionText(text);
    } catch (const xerr_parse& e) {
        // Caught ahead of the general case so that the start and length of the faulty text reach
        // the InputError.
        throw InputError(e.what(), control, e.start, e.length);
    } catch (const std::exception& e) {
        throw InputError(e.what(), control);
    }
    if (!std::isfinite(v))
        throw InputError("value is not finite", control);
    return v;
}

double GetEditDouble(QWidget* control) { return GetTextDouble(GetWindowString(control), control); }

// Sets errorString to 269 when parsing or evaluation throws, 270 when the result is infinite or
// not a number, and 0 on success. In the 270 case value has already been overwritten, so callers
// must go by the result.
bool ReadExpressionText(const std::string& text, double& value, int& errorString)
{
    try {
        value = EvaluateExpressionText(text);
    } catch (...) {
        errorString = 269;
        return false;
    }
    if (!std::isfinite(value)) {
        errorString = 270;
        return false;
    }
    errorString = 0;
    return true;
}

bool ReadExpressionField(QWidget* control, double& value, bool report)
{
    int error = 0;
    if (ReadExpressionText(GetWindowString(control), value, error))
        return true;
    if (report)
        InputError(LoadAppString(static_cast<unsigned>(error)), control).report();
    return false;
}

// Each bit adds its own text to the common opening, so bits 3 gives strings 287, 288 and 289.
std::string FPExceptionText(int bits)
{
    std::string s = LoadAppString(287);
    if (bits & 1)
        s += LoadAppString(288);
    if (bits & 2)
        s += LoadAppString(289);
    if (bits & 4)
        s += LoadAppString(290);
    return s;
}

// Compares bit patterns: 0.0 and -0.0 differ, and a NaN matches another with the same bits, unlike
// with ==.
bool IdenticalValue(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
