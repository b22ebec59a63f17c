// Number and expression fields.
#include "app/core/fields.h"

#include <cmath>
#include <cstring>
#include <sstream>

#include "app/core/applocale.h"
#include "engine/enode.h"
#include "engine/parser.h"
#include "engine/tokenizer.h"
#include "engine/xerr.h"
#include "platform/core/strings.h"

// The caller owns the returned tree. Until release() the holder keeps it, so an exception from the
// end check or from resolve does not leak it.
enode* ParseExpressionText(const std::string& text, model* m)
{
    std::istringstream in(text);
    const tokenizer::locale loc = AppLocale();
    tokenizer tz(in, tokenizer::F_NO_COMMENTS, &loc);
    parser p(&tz);
    eholder tree(p.parse_expr());
    // The parser stops at the first token it cannot use; anything but the end of the text there is
    // an error, reported with its position.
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

// Turns each failure into a FieldError. Parse errors are caught first because only they carry the
// start and length of the faulty text.
double GetTextDouble(const std::string& text)
{
    double v;
    try {
        v = EvaluateExpressionText(text);
    } catch (const xerr_parse& e) {
        throw FieldError(e.what(), e.start, e.length);
    } catch (const std::exception& e) {
        throw FieldError(e.what());
    }
    if (!std::isfinite(v))
        throw FieldError("value is not finite");
    return v;
}

// The non-throwing counterpart of GetTextDouble. After an exception value is unchanged, but a
// result that is not finite has already been stored in it.
bool ReadExpressionText(const std::string& text, double& value, int& errorString)
{
    try {
        value = EvaluateExpressionText(text);
    } catch (...) {
        errorString = IDS_INVALID_EXPRESSION;
        return false;
    }
    if (!std::isfinite(value)) {
        errorString = IDS_NOT_FINITE;
        return false;
    }
    errorString = 0;
    return true;
}

// The bits add up: 5 appends the invalid and the divide-by-zero text.
std::string FPExceptionText(int bits)
{
    std::string s = LoadAppString(IDS_FP_EXCEPTIONS);
    if (bits & 1)
        s += LoadAppString(IDS_FP_INVALID);
    if (bits & 2)
        s += LoadAppString(IDS_FP_OVERFLOW);
    if (bits & 4)
        s += LoadAppString(IDS_FP_DIVIDE_BY_ZERO);
    return s;
}

// Compares bits, so 0.0 and -0.0 differ, while a NaN equals a NaN with the same bits.
bool IdenticalValue(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
