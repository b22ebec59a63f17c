// Headless runner of equation texts, model files and documents, for tests, benchmarks and people.
//
// Each subcommand registers itself with a vrun::command object in its own file. Engine and
// program errors print "error: MESSAGE (START,LENGTH)" or "error: MESSAGE" and exit 1; usage
// errors exit 2.
#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>

#include "engine/xerr.h"
#include "engine/fpu.h"
#include "vrun.h"

namespace vrun {

namespace {

// Looks up the subcommand named by the first argument, runs it, and turns whatever it throws into
// a message and exit code. Command objects add themselves during static initialization, whose
// order between source files is not fixed; keeping the list in a function's static creates it on
// first use, whichever command comes first. For the same reason the order of the usage listing is
// not guaranteed.
std::vector<const command*>& registry()
{
    static std::vector<const command*> commands;
    return commands;
}

}

command::command(const char* n, const char* u, command_fn f) : name(n), usage(u), fn(f)
{
    registry().push_back(this);
}

// Keeps empty fields: "a,,b" gives "a", "" and "b", and an empty text gives one empty string, so
// callers skip empties themselves.
std::vector<std::string> split(const std::string& text, char sep)
{
    std::vector<std::string> out;
    size_t from = 0;
    for (;;) {
        const size_t at = text.find(sep, from);
        out.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos)
            return out;
        from = at + 1;
    }
}

std::string read_file(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    if (!f)
        throw usage_error{"cannot open " + path};
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

std::pair<char, char> parse_locale(const std::string& value)
{
    if (value.size() != 2)
        throw usage_error{"--locale takes two characters: decimal point and list separator"};
    return {value[0], value[1]};
}

std::pair<std::string, std::string> parse_dataset(const std::string& value)
{
    const size_t eq = value.find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == value.size())
        throw usage_error{"--dataset takes NAME=FILE"};
    // Only the first '=' separates, so "d=a=b.txt" gives the name "d" and the file "a=b.txt".
    return {value.substr(0, eq), value.substr(eq + 1)};
}

}

int main(int argc, char** argv)
{
    fpu::set_control_word();
    try {
        if (argc < 2)
            throw vrun::usage_error{"missing command"};
        const std::string name = argv[1];
        for (const vrun::command* c : vrun::registry())
            if (name == c->name)
                return c->fn(std::vector<std::string>(argv + 2, argv + argc));
        throw vrun::usage_error{"unknown command " + name};
    } catch (const vrun::usage_error& e) {
        // usage_error is not a std::exception, so it needs this handler of its own.
        std::fprintf(stderr, "usage: %s\n", e.message.c_str());
        for (const vrun::command* c : vrun::registry())
            std::fprintf(stderr, "%s\n", c->usage);
        return 2;
    } catch (const xerr_parse& e) {
        std::fflush(stdout);
        std::printf("error: %s (%d,%d)\n", e.what(), e.start, e.length);
        return 1;
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::printf("error: %s\n", e.what());
        return 1;
    }
}
