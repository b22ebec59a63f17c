// vrun's program-core commands: number formatting, dialog number fields, preferences.
//
//   vrun format [--blank] [--locale DL] VALUE DIGITS
//   vrun field [--locale DL] TEXT
//   vrun prefs [--set 'SECTION\NAME=VALUE']... [--save]
//
// format prints [TEXT]; field prints the value (%.17g) or "error: MESSAGE (START,LENGTH)" and
// exits 1; prefs writes the raw text values into the user's settings, loads the preferences
// (saving them back with --save) and prints every field as SECTION\NAME = VALUE.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/core/applocale.h"
#include "app/core/appsettings.h"
#include "app/core/fields.h"
#include "app/core/format.h"
#include "platform/core/settings.h"
#include "vrun.h"

namespace vrun {

namespace {

// The pair holds the decimal point first and the list separator second, the order in which the
// locale's members are filled.
tokenizer::locale ParseLocale(const std::string& v)
{
    const auto chars = parse_locale(v);
    return {chars.first, chars.second};
}

// Returns the argument after an option and moves the caller's index onto it, so the caller's loop
// does not read it again as an argument of its own. With i on the last argument there is no value,
// and a usage error is thrown.
std::string NextValue(const std::vector<std::string>& args, size_t& i)
{
    if (i + 1 >= args.size())
        throw usage_error{args[i] + " needs a value"};
    return args[++i];
}

int cmd_format(const std::vector<std::string>& args)
{
    bool blank = false;
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        // Options may stand before, between or after the values. Only text longer than two
        // characters that starts with "--" can be refused as an unknown option, so a negative
        // VALUE such as -5 is taken as a number.
        if (args[i] == "--blank")
            blank = true;
        else if (args[i] == "--locale")
            SetAppLocale(ParseLocale(NextValue(args, i)));
        else if (args[i].size() > 2 && args[i].compare(0, 2, "--") == 0)
            throw usage_error{"unknown option " + args[i]};
        else
            positional.push_back(args[i]);
    }
    if (positional.size() != 2)
        throw usage_error{"format takes VALUE and DIGITS"};
    const std::string& vt = positional[0];
    double value = 0;
    // from_chars expects "." whatever --locale says; that option affects the output only. It stops
    // at the first character that does not fit, so the end pointer is compared too: "1.5x" is
    // refused instead of being read as 1.5.
    auto r = std::from_chars(vt.data(), vt.data() + vt.size(), value);
    if (r.ec != std::errc() || r.ptr != vt.data() + vt.size())
        throw usage_error{"VALUE is not a number: " + vt};
    const std::string& dt = positional[1];
    int digits = 0;
    // The same test refuses "2.5", where reading stops at the point, and a number too large for
    // int sets the error code.
    auto d = std::from_chars(dt.data(), dt.data() + dt.size(), digits);
    if (d.ec != std::errc() || d.ptr != dt.data() + dt.size())
        throw usage_error{"DIGITS is not a whole number: " + dt};
    // The brackets make leading and trailing blanks in the result visible.
    std::printf("[%s]\n", FormatNumber(value, digits, blank).c_str());
    return 0;
}

int cmd_field(const std::vector<std::string>& args)
{
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--locale")
            SetAppLocale(ParseLocale(NextValue(args, i)));
        else if (args[i].size() > 2 && args[i].compare(0, 2, "--") == 0)
            throw usage_error{"unknown option " + args[i]};
        else
            positional.push_back(args[i]);
    }
    if (positional.size() != 1)
        throw usage_error{"field takes one TEXT"};
    try {
        // The text is read with the separators set in the loop above. Seventeen digits are enough
        // to give back the same double.
        std::printf("%.17g\n", GetTextDouble(positional[0]));
    } catch (const FieldError& e) {
        // A bad field is an ordinary result, printed to standard output with exit code 1, whereas
        // wrong arguments are thrown as usage errors.
        std::printf("error: %s (%d,%d)\n", e.message.c_str(), e.start, e.length);
        return 1;
    }
    return 0;
}

int cmd_prefs(const std::vector<std::string>& args)
{
    bool save = false;
    // Settings are collected first and written after the loop, so a mistake in a later argument
    // stops the command before anything is stored.
    std::vector<std::pair<std::string, std::string>> sets;   // SECTION\NAME, VALUE
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--save") {
            save = true;
        } else if (args[i] == "--set") {
            const std::string v = NextValue(args, i);
            // The first "=" ends the name, so a value may contain more of them. The last backslash
            // before it splits section from name: Settings\MainFrame\Maximized=1 gives section
            // Settings\MainFrame and name Maximized. An empty section or name is refused; an empty
            // value is allowed.
            const size_t eq = v.find('=');
            const size_t slash = eq == std::string::npos ? eq : v.rfind('\\', eq);
            if (eq == std::string::npos || slash == std::string::npos || slash == 0 || slash + 1 == eq)
                throw usage_error{"--set takes SECTION\\NAME=VALUE"};
            sets.emplace_back(v.substr(0, eq), v.substr(eq + 1));
        } else {
            throw usage_error{"prefs takes only --set and --save"};
        }
    }
    for (const auto& s : sets) {
        // The check above guarantees a backslash here, so the result needs no test.
        const size_t slash = s.first.rfind('\\');
        if (!WriteProfileString(s.first.substr(0, slash), s.first.substr(slash + 1), s.second))
            throw std::runtime_error("cannot write " + s.first);
    }
    AppSettings prefs;
    // Loaded after the writes, so the preferences see the new values. These stay in the settings
    // even without --save, which only writes the loaded fields back.
    prefs.Load();
    if (save && !prefs.Save())
        throw std::runtime_error("cannot save the preferences");
    for (const std::string& line : prefs.Describe())
        std::printf("%s\n", line.c_str());
    return 0;
}

// Each object ties a command's name and usage line to its handler above.
const command format_command("format", "  vrun format [--blank] [--locale DL] VALUE DIGITS", cmd_format);
const command field_command("field", "  vrun field [--locale DL] TEXT", cmd_field);
const command prefs_command("prefs", "  vrun prefs [--set 'SECTION\\NAME=VALUE']... [--save]", cmd_prefs);

}

}
