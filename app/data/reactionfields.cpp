// The Chemical Reactions dialog's fields read into a reaction.
#include "app/data/reactionfields.h"

#include <cmath>

#include "engine/xerr.h"
#include "platform/core/strings.h"

namespace {

// Parses the text of a reaction's two sides and two rate constants into a quorlin::rxn. Refused
// text leaves as a ReactionFieldError that names its field, and ReadReactionFields reads in a
// fixed order, so the first bad field is the one reported. ReadAmountText stands apart and answers
// with false instead.
RCPtr<quorlin::enode> ReadSide(const std::string& text, ReactionFieldError::Field field)
{
    try {
        return quorlin::parse(text);
    } catch (const xerr_parse& e) {
        throw ReactionFieldError(field, e.what(), e.start, e.length);
    }
}

float ReadRateConstant(const std::string& text, ReactionFieldError::Field field)
{
    // An empty rate constant counts as 1.
    if (text.empty())
        return 1.0f;
    double v = 0;
    int error = 0;
    if (!ReadExpressionText(text, v, error))
        throw ReactionFieldError(field, LoadAppString(static_cast<unsigned>(error)));
    // Checked while still a double, since a larger value would not fit the float returned below.
    if (std::fabs(v) > kMaxSingle)
        throw ReactionFieldError(field, "rate constant too large");
    return static_cast<float>(v);
}

}  // namespace

quorlin::rxn ReadReactionFields(int number, const std::string& reactants, const std::string& products,
                                const std::string& kf, const std::string& kr)
{
    quorlin::rxn r;
    r.number = number;
    r.left = ReadSide(reactants, ReactionFieldError::Reactants);
    r.right = ReadSide(products, ReactionFieldError::Products);
    r.kf = ReadRateConstant(kf, ReactionFieldError::Kf);
    r.kr = ReadRateConstant(kr, ReactionFieldError::Kr);
    return r;
}

// amount keeps its old value when the text is refused.
bool ReadAmountText(const std::string& text, float& amount)
{
    double v = 0;
    int error = 0;
    if (!ReadExpressionText(text, v, error) || std::fabs(v) > kMaxSingle)
        return false;
    amount = static_cast<float>(v);
    return true;
}
