// Engine exceptions and the case-insensitive name order.
#include "engine/xerr.h"

#include "engine/tokenizer.h"

xerr::xerr(const std::string& message) : message(message) {}
xerr::~xerr() = default;
// The pointer refers to the exception's own string and is valid only while that object lives
// unchanged.
const char* xerr::what() const noexcept { return message.c_str(); }

xerr_parse::xerr_parse(const std::string& message, int start, int length)
    : xerr(message), start(start), length(length)
{
}
xerr_parse::~xerr_parse() = default;

xerr_parse xerr_parse::at(const named_place& place, const std::string& message)
{
    return at(place.name, place.start, place.length, message);
}

xerr_parse xerr_parse::at(const std::string& name, int start, int length, const std::string& message)
{
    return xerr_parse(name + " " + message, start, length);
}

xerr_parse xerr_parse::expect(const token& found, const std::string& what)
{
    // Marks the token found instead; at the end of input that place has length 0.
    return xerr_parse("expect '" + what + "'", found.start, found.length);
}

namespace cstring {
static signed char lower(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 'A' && u <= 'Z')
        u = static_cast<unsigned char>(u - 'A' + 'a');
    // Bytes from 128 up become negative and sort before all ASCII characters: 0xE9 counts as -23,
    // 'a' as 97.
    return static_cast<signed char>(u);
}

int cmp(const std::string& a, const std::string& b)
{
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const signed char x = lower(a[i]);
        const signed char y = lower(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    // With a common prefix the shorter name comes first: "MA" sorts before "max", while "MAX" and
    // "max" compare equal.
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}
}
