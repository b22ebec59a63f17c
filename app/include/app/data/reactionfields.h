// The Chemical Reactions dialog's fields read into a reaction, and a substance's typed amount.
#pragma once

#include <string>

#include "app/core/fields.h"
#include "engine/quorlin.h"

// A field of a reaction that does not read, with the message and the part of its text at fault.
class ReactionFieldError : public FieldError {
public:
    enum Field { Reactants, Products, Kf, Kr };
    ReactionFieldError(Field field, const std::string& message, int start = 0, int length = WholeText)
        : FieldError(message, start, length), field(field) {}
    Field field;
};

// The largest single-precision value: rate constants and amounts are stored as floats.
constexpr double kMaxSingle = 3.4028234663852886e38;

// Reaction number from the texts, in this order: the reactants and the products parsed (the
// parse error's place), then Kf and Kr: 1.0 when empty, else a finite constant expression
// (strings 269 and 270 over the whole text) no larger than kMaxSingle ("rate constant too large").
quorlin::rxn ReadReactionFields(int number, const std::string& reactants, const std::string& products,
                                const std::string& kf, const std::string& kr);

// A typed amount: false for a text that is no finite number or one beyond single precision.
bool ReadAmountText(const std::string& text, float& amount);
