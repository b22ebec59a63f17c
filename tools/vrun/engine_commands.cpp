// vrun's engine commands: tokens, expressions, compiled symbols and runs.
//
//   vrun tokens [--flags N] [--locale DL] FILE
//   vrun expr [--locale DL] 'TEXT'
//   vrun compile [--locale DL] FILE
//   vrun run [--interpreted|--fast] [--vars a,b,...] [--dataset NAME=FILE]... [--plugin LIB]...
//            [--locale DL] FILE
//   vrun table [--locale DL] FILE
//
// run executes the generated code (--fast, the default); --interpreted evaluates the trees.
// --plugin loads a plug-in library and registers its methods and functions as start-up does.
//
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/data/matrixfile.h"
#include "engine/enode.h"
#include "engine/model.h"
#include "engine/parser.h"
#include "engine/plugin.h"
#include "engine/tokenizer.h"
#include "engine/xerr.h"
#include "engine/xydataset.h"
#include "platform/dynlib.h"
#include "number_text.h"
#include "vrun.h"

namespace vrun {

namespace {

// Shared by all four engine commands. parse_args accepts every option for each of them; the cmd_
// functions check the number of positional arguments and use the fields they need.
struct options {
    std::string command;
    std::vector<std::string> positional;
    int flags = 0;
    // Kept apart from the value so that cmd_expr can refuse even an explicit "--flags 0".
    bool has_flags = false;
    bool has_locale = false;
    tokenizer::locale loc{'.', ','};
    int execution = 0;   // 0 not given (fast), 1 interpreted, 2 fast
    // Tells an empty --vars list from no --vars at all; cmd_run treats the two differently.
    bool has_vars = false;
    std::vector<std::string> vars;
    std::vector<std::pair<std::string, std::string>> datasets;   // name, file
    std::vector<std::string> plugins;
};

// Splits the arguments into options and positional ones without judging whether they suit the
// command.
options parse_args(const char* command, const std::vector<std::string>& args)
{
    options o;
    o.command = command;
    const size_t argc = args.size();
    for (size_t i = 0; i < argc; ++i) {
        std::string a = args[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                throw usage_error{a + " needs a value"};
            return args[++i];
        };
        if (a == "--flags") {
            std::string v = value();
            char* end = nullptr;
            // Base 0 takes decimal, hexadecimal and octal: "16", "0x10" and "020" all give 16.
            // Text left after the number makes *end nonzero and is refused.
            long n = std::strtol(v.c_str(), &end, 0);
            if (v.empty() || *end)
                throw usage_error{"--flags takes a number"};
            o.flags = static_cast<int>(n);
            o.has_flags = true;
        } else if (a == "--locale") {
            const auto chars = parse_locale(value());
            o.has_locale = true;
            o.loc = {chars.first, chars.second};
        } else if (a == "--interpreted" || a == "--fast") {
            // Nonzero means one of the two was already given, the same one included.
            if (o.execution)
                throw usage_error{"--interpreted and --fast exclude each other"};
            o.execution = a == "--interpreted" ? 1 : 2;
        } else if (a == "--vars") {
            o.has_vars = true;
            for (const std::string& name : split(value(), ','))
                if (!name.empty())
                    o.vars.push_back(name);
        } else if (a == "--dataset") {
            o.datasets.push_back(parse_dataset(value()));
        } else if (a == "--plugin") {
            o.plugins.push_back(value());
        } else if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
            // A single dash does not count as an option, so "vrun expr -3" reaches the parser as
            // text. An expression that starts with two dashes is refused here.
            throw usage_error{"unknown option " + a};
        } else {
            o.positional.push_back(a);
        }
    }
    return o;
}

// Seventeen significant digits let a double be read back exactly. The NaN case avoids the sign
// that some C libraries print.
void print_number(double v)
{
    if (std::isnan(v))
        std::printf("nan");
    else
        std::printf("%.17g", v);
}

// Text written through one buffer to stdout; numbers as printf's %.9g gives them ("nan" for
// every NaN), at a fraction of printf's cost per value.
class row_text {
public:
    // Rows still in the buffer are written even when an exception leaves the scope.
    ~row_text() { flush(); }
    void put(char c)
    {
        // Makes room before storing, so used never passes the end of buf. Text longer than the
        // buffer goes out in several pieces.
        if (used == sizeof buf)
            flush();
        buf[used++] = c;
    }
    void put(const std::string& text)
    {
        for (char c : text)
            put(c);
    }
    void number(float v)
    {
        // format_g9 writes straight into buf, so room is made beforehand. The %.9g form of a float
        // is far shorter than 32 characters: "-1.23456789e-38" has 15.
        if (sizeof buf - used < 32)
            flush();
        used += format_g9(v, buf + used);
    }
    void flush()
    {
        // Bypasses no order by itself: stdout gets these bytes now, so a caller that mixes in
        // printf must flush first.
        if (used)
            std::fwrite(buf, 1, used, stdout);
        used = 0;
    }

private:
    // The 64 KiB lie inside the object, so a local row_text takes them from the stack.
    char buf[1 << 16];
    size_t used = 0;
};

// Prints one line per token: kind, start and length, then the name or value for the kinds that
// have one. The end-of-file token gets a line too, so even an empty file gives output.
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
        // Read before consume, because t refers to the tokenizer's current token, which consume
        // moves past.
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
    if (o.has_flags)
        throw usage_error{"expr reads with tokenizer flags 0 and takes no --flags"};
    std::istringstream in(o.positional[0]);
    tokenizer tz(in, 0, o.has_locale ? &o.loc : nullptr);
    parser p(&tz);
    eholder tree(p.parse_expr());
    // parse_expr stops after one complete expression. Anything left over is an error and not
    // silently ignored.
    if (tz[0].kind != TK_EOF)
        throw xerr_parse::expect(tz[0], "end of input");
    // Names have to be resolved before eval; the null arguments mean there is no model to look
    // them up in.
    tree->resolve(nullptr, nullptr, nullptr, nullptr);
    print_number(tree->eval());
    std::printf("\n");
    return 0;
}

// A table of numbers read from a text file by the program's table reader (Import Dataset's),
// with the decimal point and list separator of --locale.
struct table {
    matrix<float> m;
    int rows() const { return m.rows; }
    int columns() const { return m.columns; }
    double at(int r, int c) const { return m.row(r)[c]; }
};

table read_table(const std::string& path, const tokenizer::locale& loc)
{
    table t;
    try {
        ReadMatrixTable(path, loc, t.m);
    } catch (const std::exception& e) {
        throw std::runtime_error(path + ": " + e.what());
    }
    return t;
}

class vector_dataset : public XYDataset {
public:
    explicit vector_dataset(const table& t) : t(t) {}
    int32_t count() const override { return t.rows(); }
    double x(int32_t i) const override { return t.at(i, 0); }
    double y(int32_t i) const override { return t.at(i, 1); }

private:
    table t;
};

class matrix_dataset : public XYZDataset {
public:
    explicit matrix_dataset(const table& t) : t(t) {}
    int32_t rows() const override { return t.rows(); }
    int32_t cols() const override { return t.columns(); }
    double z(int32_t row, int32_t col) const override { return t.at(row, col); }

private:
    table t;
};

// The host of a compiled model: the datasets of the command line. Two columns make a vector
// dataset, a wider table a matrix dataset. Names compare ignoring case and a leading "#".
class vrun_datasets : public ModelClient {
public:
    vrun_datasets(const std::vector<std::pair<std::string, std::string>>& given, const tokenizer::locale& loc)
    {
        for (const auto& g : given) {
            const table t = read_table(g.second, loc);
            entry& e = sets[bare(g.first)];
            if (t.columns() == 2)
                e.vec = RCPtr<XYDataset>(new vector_dataset(t));
            else
                e.mat = RCPtr<XYZDataset>(new matrix_dataset(t));
        }
    }

    RCPtr<XYDataset> getXYDataset(const std::string& name) override
    {
        const entry& e = find(name);
        // The constructor fills at least one pointer of each entry, so a missing vector means the
        // name holds a matrix.
        if (!e.vec)
            throw std::runtime_error("Dataset \"" + name + "\" is a matrix and requires two arguments");
        return e.vec;
    }
    RCPtr<XYZDataset> getXYZDataset(const std::string& name) override
    {
        const entry& e = find(name);
        if (!e.mat)
            throw std::runtime_error("Dataset \"" + name + "\" is a vector and requires one argument");
        return e.mat;
    }

private:
    struct entry {
        RCPtr<XYDataset> vec;
        RCPtr<XYZDataset> mat;
    };
    static std::string bare(const std::string& name) { return !name.empty() && name[0] == '#' ? name.substr(1) : name; }
    // The lookup uses the bare name, while the message repeats the name as the model asked for it.
    // Throwing here spares the getters a null check for unknown names.
    const entry& find(const std::string& name) const
    {
        auto it = sets.find(bare(name));
        if (it == sets.end())
            throw std::runtime_error("Dataset \"" + name + "\" not found");
        return it->second;
    }

    std::map<std::string, entry, name_less> sets;
};

class no_datasets : public vrun_datasets {
public:
    no_datasets() : vrun_datasets({}, tokenizer::locale{'.', ','}) {}
};

// An empty order still prints its line end, so the three orders keep fixed places at the end of
// compile's output.
void print_order(const std::vector<symbol*>& order)
{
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
    // Declared before the model that is given it, and so destroyed after it.
    no_datasets client;
    model m(in, client, o.has_locale ? &o.loc : nullptr);
    for (size_t i = 0; i < m.symbols.size(); ++i) {
        const symbol& s = m.symbols[i];
        std::printf("%d %s 0x%x %d %d", static_cast<int>(i), s.name.c_str(), static_cast<unsigned>(s.kind), s.dimensions,
                    static_cast<int>(s.offset));
        // The value column appears for parameters alone, so lines differ in their number of
        // fields.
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

// Loads a plug-in library for good and registers it as program start-up does.
void load_plugin(const std::string& path)
{
    const platform::DynLib lib(path);
    if (!lib.IsLoaded())
        throw xerr("\"" + path + "\" failed to load: " + lib.Error());
    // register_library asks for the library's symbols through this callback. A nonempty result is
    // the text of what it refused.
    const std::string refused =
        plugin::register_library([&](const char* name) -> const void* { return lib.Symbol(name); });
    // A refusal is a warning and the run goes on. It goes to stderr, so the table on stdout keeps
    // its form.
    if (!refused.empty())
        std::fprintf(stderr, "%s: %s\n", path.c_str(), refused.c_str());
}

// Runs the model from STARTTIME with TIME and the chosen symbols flagged (by default every
// listed symbol of the model's own); prints a header, the rows and the run's outcome.
int cmd_run(const options& o)
{
    if (o.positional.size() != 1)
        throw usage_error{"run takes one FILE"};
    for (const std::string& lib : o.plugins)
        load_plugin(lib);
    plugin::finish_registration();
    std::istringstream in(read_file(o.positional[0]));
    vrun_datasets client(o.datasets, o.has_locale ? o.loc : tokenizer::locale{'.', ','});
    model m(in, client, o.has_locale ? &o.loc : nullptr);
    m.fast_execution = o.execution != 1;
    m.clear_results();
    m.symbols[model::SS_TIME].kind |= SK_OUTPUT;
    if (o.has_vars) {
        for (const std::string& name : o.vars) {
            const int i = m.find(name);
            if (i < 0)
                throw xerr(name + ": symbol not found");
            m.symbols[static_cast<size_t>(i)].kind |= SK_OUTPUT;
        }
    } else {
        for (size_t i = model::SS_COUNT; i < m.symbols.size(); ++i)
            if (m.symbols[i].has(SK_LISTED))
                m.symbols[i].kind |= SK_OUTPUT;
    }
    matrix<float> results;
    model::run_info info{0, 0};
    const bool ok = m.run(results, info, false);
    const std::vector<std::string> names = m.output_column_names();
    row_text out;
    for (size_t c = 0; c < names.size(); ++c) {
        if (c)
            out.put('\t');
        out.put(names[c]);
    }
    out.put('\n');
    for (int r = 0; r < results.rows; ++r) {
        const float* row = results.row(r);
        for (int c = 0; c < results.columns; ++c) {
            if (c)
                out.put('\t');
            out.number(row[c]);
        }
        out.put('\n');
    }
    out.flush();
    std::printf("steps %d flags %d result %d\n", info.steps, info.fp_flags, ok ? 1 : 0);
    return 0;
}

const command tokens_command("tokens", "  vrun tokens [--flags N] [--locale DL] FILE",
    [](const std::vector<std::string>& a) { return cmd_tokens(parse_args("tokens", a)); });
const command expr_command("expr", "  vrun expr [--locale DL] 'TEXT'",
    [](const std::vector<std::string>& a) { return cmd_expr(parse_args("expr", a)); });
const command compile_command("compile", "  vrun compile [--locale DL] FILE",
    [](const std::vector<std::string>& a) { return cmd_compile(parse_args("compile", a)); });
// The table reader's matrix, one tab-separated row a line; its refusal is "error: TEXT".
int cmd_table(const options& o)
{
    if (o.positional.size() != 1)
        throw usage_error{"table takes one FILE"};
    if (o.has_flags || o.execution || o.has_vars || !o.datasets.empty() || !o.plugins.empty())
        throw usage_error{"table takes --locale only"};
    matrix<float> m;
    ReadMatrixTable(o.positional[0], o.loc, m);
    row_text out;
    for (int r = 0; r < m.rows; ++r) {
        for (int c = 0; c < m.columns; ++c) {
            if (c)
                out.put('\t');
            out.number(m.row(r)[c]);
        }
        out.put('\n');
    }
    out.flush();
    return 0;
}

const command table_command("table", "  vrun table [--locale DL] FILE",
    [](const std::vector<std::string>& a) { return cmd_table(parse_args("table", a)); });
const command run_command("run",
    "  vrun run [--interpreted|--fast] [--vars a,b,...] [--dataset NAME=FILE]... [--plugin LIB]...\n"
    "           [--locale DL] FILE",
    [](const std::vector<std::string>& a) { return cmd_run(parse_args("run", a)); });

}

}
