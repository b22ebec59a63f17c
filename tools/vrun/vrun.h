// Shared pieces of vrun: the command registry, usage errors and small text helpers.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vrun {

struct usage_error {
    std::string message;
};

// A subcommand gets the arguments after its name and returns the exit code. Engine and
// program errors are thrown as exceptions and printed by main as "error: TEXT".
using command_fn = int (*)(const std::vector<std::string>& args);

struct command {
    const char* name;
    const char* usage;   // one or more lines, each starting with "vrun "
    command_fn fn;
    command(const char* name, const char* usage, command_fn fn);
};

std::vector<std::string> split(const std::string& text, char sep);
std::string read_file(const std::string& path);   // usage_error when it cannot be opened
// The value of --locale: its two characters, decimal point and list separator.
std::pair<char, char> parse_locale(const std::string& value);
// The value of --dataset: NAME=FILE, both non-empty, split at the first '='.
std::pair<std::string, std::string> parse_dataset(const std::string& value);

}
