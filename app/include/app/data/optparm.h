// A parameter that an analysis varies, with its range and two guesses.
#pragma once

class symbol;

struct OptParm {
    // Root of the range errors; not a standard exception.
    class Exception {
    public:
        virtual ~Exception();
    };
    // Minimum above maximum.
    class BadRange : public Exception {
    };
    // Guess 1 or 2 outside the range.
    class BadGuess : public Exception {
    public:
        explicit BadGuess(int which) : which(which) {}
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
