// Headless runner of equation texts and model files, for tests, benchmarks and people.
//
//   vrun tokens [--flags N] [--locale DL] FILE
//   vrun expr [--locale DL] 'TEXT'
//   vrun compile [--locale DL] FILE
//
// Engine errors print "error: MESSAGE (START,LENGTH)" and exit 1; usage errors exit 2.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "enode.h"
#include "fpu.h"
#include "model.h"
#include "parser.h"
#include "tokenizer.h"
#include "xerr.h"

namespace {

// Parses the command line into one options value, from which dispatch picks a command that builds
// its engine objects, prints to standard output and returns 0. Failures are thrown from wherever
// they arise and turned into text and an exit code only in main. The floating-point control word
// is set before anything else, so it already holds when numbers are read and evaluated.
struct usage_error {
    std::string message;
};

struct options {
    std::string command;
    std::vector<std::string> positional;
    int flags = 0;
    // Decides whether loc is passed on at all. Without --locale the engine gets a null pointer
    // instead of the default pair below.
    bool has_locale = false;
    tokenizer::locale loc{'.', ','};
};

options parse_args(int argc, char** argv)
{
    options o;
    if (argc < 2)
        throw usage_error{"missing command"};
    o.command = argv[1];
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        // Moves the loop's own index forward, so the value is not looked at again as an option,
        // even if it begins with two dashes.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                throw usage_error{a + " needs a value"};
            return argv[++i];
        };
        if (a == "--flags") {
            std::string v = value();
            char* end = nullptr;
            // Base 0 accepts prefixes: 0x10 is 16 and 010 is 8.
            long n = std::strtol(v.c_str(), &end, 0);
            // Any character left over refuses the value. Empty text needs its own test, because
            // strtol would return 0 with nothing left over.
            if (v.empty() || *end)
                throw usage_error{"--flags takes a number"};
            o.flags = static_cast<int>(n);
        } else if (a == "--locale") {
            std::string v = value();
            if (v.size() != 2)
                throw usage_error{"--locale takes two characters: decimal point and list separator"};
            o.has_locale = true;
            o.loc = {v[0], v[1]};
        } else if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
            // Only words longer than two characters that start with two dashes get here, so an
            // expression such as -1 stays positional.
            throw usage_error{"unknown option " + a};
        } else {
            o.positional.push_back(a);
        }
    }
    return o;
}

std::string read_file(const std::string& path)
{
    // Binary mode keeps line ends as stored, so the text is not altered before the tokenizer
    // counts positions in it.
    std::ifstream f(path, std::ios::binary);
    if (!f)
        throw usage_error{"cannot open " + path};
    std::ostringstream s;
    // An empty file makes this insertion set the fail bit on s. The bit is not tested, and the
    // result is simply an empty string.
    s << f.rdbuf();
    return s.str();
}

void print_number(double v)
{
    // The C library may print a sign with a NaN, so it is written by hand. Seventeen digits are
    // enough to recover the exact double: 0.1 prints as 0.10000000000000001.
    if (std::isnan(v))
        std::printf("nan");
    else
        std::printf("%.17g", v);
}

int cmd_tokens(const options& o)
{
    if (o.positional.size() != 1)
        throw usage_error{"tokens takes one FILE"};
    std::istringstream in(read_file(o.positional[0]));
    tokenizer tz(in, o.flags, o.has_locale ? &o.loc : nullptr);
    for (;;) {
        const token& t = tz[0];
        std::printf("%d %d %d", t.kind, t.start, t.length);
        if (t.kind == TK_IDENT || t.kind == TK_DATASET) {
            std::printf(" %s", t.text.c_str());
        } else if (t.kind == TK_NUMBER) {
            std::printf(" ");
            print_number(t.value);
        }
        std::printf("\n");
        // Noted before consume, since t is a reference into the tokenizer and may not show the
        // same token afterwards. The end token is printed as well, before the loop stops.
        const bool end = t.kind == TK_EOF;
        tz.consume(1);
        if (end)
            break;
    }
    return 0;
}

// One expression, resolved without a model (as in a dialog's number field) and evaluated.
int cmd_expr(const options& o)
{
    if (o.positional.size() != 1)
        throw usage_error{"expr takes one TEXT"};
    std::istringstream in(o.positional[0]);
    tokenizer tz(in, 0, o.has_locale ? &o.loc : nullptr);
    parser p(&tz);
    eholder tree(p.parse_expr());
    // parse_expr stops where the expression ends, so in "1 2" the 2 would otherwise be dropped
    // unnoticed.
    if (tz[0].kind != TK_EOF)
        throw xerr_parse::expect(tz[0], "end of input");
    tree->resolve(nullptr, nullptr, nullptr, nullptr);
    print_number(tree->eval());
    std::printf("\n");
    return 0;
}

// The host of a compiled model: vrun has no datasets.
class no_datasets : public ModelClient {
public:
    // Throwing makes a model that asks for a dataset fail with a message naming it, instead of
    // handing the engine an empty pointer.
    RCPtr<XYDataset> getXYDataset(const std::string& name) override { throw xerr(name + ": no datasets in vrun"); }
    RCPtr<XYZDataset> getXYZDataset(const std::string& name) override { throw xerr(name + ": no datasets in vrun"); }
};

void print_order(const std::vector<symbol*>& order)
{
    // The space goes before each name but the first. An empty order still prints its line end, so
    // the three orders keep their places in the output.
    for (size_t i = 0; i < order.size(); ++i)
        std::printf(i ? " %s" : "%s", order[i]->name.c_str());
    std::printf("\n");
}

// One line per symbol: index, name, kind bits, dimensions, offset and a parameter's value;
// then the evaluation, trial and step orders.
int cmd_compile(const options& o)
{
    if (o.positional.size() != 1)
        throw usage_error{"compile takes one FILE"};
    std::istringstream in(read_file(o.positional[0]));
    no_datasets client;
    // The client is declared before the model that is given it, and so is destroyed after it.
    model m(in, client, o.has_locale ? &o.loc : nullptr);
    for (size_t i = 0; i < m.symbols.size(); ++i) {
        const symbol& s = m.symbols[i];
        std::printf("%d %s 0x%x %d %d", static_cast<int>(i), s.name.c_str(), static_cast<unsigned>(s.kind), s.dimensions,
                    static_cast<int>(s.offset));
        // Other symbols have no value column, so a line has six columns for a parameter and five
        // otherwise.
        if (s.has(SK_PARAMETER)) {
            std::printf(" ");
            print_number(s.param());
        }
        std::printf("\n");
    }
    print_order(m.eval_order);
    print_order(m.trial_order);
    print_order(m.step_order);
    return 0;
}

int dispatch(const options& o)
{
    if (o.command == "tokens")
        return cmd_tokens(o);
    if (o.command == "expr")
        return cmd_expr(o);
    if (o.command == "compile")
        return cmd_compile(o);
    throw usage_error{"unknown command " + o.command};
}

}

int main(int argc, char** argv)
{
    testsupport::set_fpu_control_word();
    try {
        return dispatch(parse_args(argc, argv));
    } catch (const usage_error& e) {
        std::fprintf(stderr, "usage: %s\n", e.message.c_str());
        std::fprintf(stderr, "  vrun tokens [--flags N] [--locale DL] FILE\n"
                             "  vrun expr [--locale DL] 'TEXT'\n"
                             "  vrun compile [--locale DL] FILE\n");
        return 2;
    } catch (const xerr_parse& e) {
        // Engine errors go to the same stream as the results, so tokens already printed stay ahead
        // of the message. Errors with a position are caught here, and the handler below prints the
        // message alone.
        std::fflush(stdout);
        std::printf("error: %s (%d,%d)\n", e.what(), e.start, e.length);
        return 1;
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::printf("error: %s\n", e.what());
        return 1;
    }
}
