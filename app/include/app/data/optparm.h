// A parameter that an analysis varies, with its range and two guesses.
#pragma once

#include <string>

class symbol;

struct OptParm {
    // Root of the range errors; not a standard exception.
    class Exception {
    public:
        virtual ~Exception();
        // What a report shows.
        virtual std::string text() const;
    };
    // Minimum above maximum.
    class BadRange : public Exception {
    public:
        std::string text() const override;
    };
    // Guess 1 or 2 outside the range.
    class BadGuess : public Exception {
    public:
        explicit BadGuess(int which) : which(which) {}
        std::string text() const override;
        int which;
    };

    explicit OptParm(symbol* s = nullptr) : sym(s) {}

    // BadRange unless minimum <= maximum; the guesses become the bounds.
    void setRange(double minimum, double maximum);
    // BadRange, then BadGuess 1 or 2; nothing is stored when it throws.
    void set(double minimum, double maximum, double guess1, double guess2);

    symbol* sym;
    double minimum = 0;
    double maximum = 0;
    double guess1 = 0;
    double guess2 = 0;
};

// The defaults a parameter gets when it is added to an analysis, from its present value p; a
// value that is not finite counts as 0, so that the defaults always pass the checks.
// An unknown of a boundary-value problem: [0, 10p] for p > 0, [10p, 0] for p < 0, else [-1, 1].
OptParm DefaultUnknown(symbol* sym, double p);
// A fitted or optimised parameter: guesses p/2 and 3p/2 (-1 and 1 when they are equal),
// range [-1e100, 1e100] widened to take the second guess.
OptParm DefaultFitParameter(symbol* sym, double p);
