// Engine exceptions and the one case-insensitive name order of the system.
#pragma once

#include <exception>
#include <string>

class token;

// The engine's exception: a message.
class xerr : public std::exception {
public:
    explicit xerr(const std::string& message);
    ~xerr() override;
    const char* what() const noexcept override;

    std::string message;
};

// A name with its place in the equation text (symbols, statement names).
struct named_place {
    std::string name;
    int start = -1;
    int length = 0;
};

// An xerr with the place of the offending text.
class xerr_parse : public xerr {
public:
    // At a token or position, with a message of its own.
    xerr_parse(const std::string& message, int start, int length);
    ~xerr_parse() override;

    // "NAME message" at the name's place.
    static xerr_parse at(const named_place& place, const std::string& message);
    static xerr_parse at(const std::string& name, int start, int length, const std::string& message);
    // "expect 'WHAT'" at the token found instead.
    static xerr_parse expect(const token& found, const std::string& what);

    int start;
    int length;
};

namespace cstring {
// Case-insensitive order: lower-case forms compared as signed 8-bit values, shorter first.
int cmp(const std::string& a, const std::string& b);
}
