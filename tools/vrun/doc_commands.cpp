// vrun's document commands.
//
//   vrun doc dump FILE
//   vrun doc new [--text FILE] OUT        (doc_file_commands.cpp)
//   vrun doc resave [--compile] [--set NAME=VALUE]... IN OUT
//   vrun doc run [OPTIONS] FILE                  (doc_run_commands.cpp)
//   vrun doc sensitivity|checkdt|bvp|fit|optimize|nullclines ... FILE   (doc_analysis_commands.cpp)
//
// dump lists the tag stream of a model document file item by item (see DumpDocument).
#include <cstdio>
#include <string>
#include <vector>

#include "app/storage/tagdump.h"
#include "vrun.h"

namespace vrun {

// These are defined in the sibling doc command files and declared here by hand, so the signatures
// must be kept in step with the definitions. They stay outside the unnamed namespace below:
// declared inside it, they would name separate internal functions and the table would not link.
int doc_new(const std::vector<std::string>& args);
int doc_resave(const std::vector<std::string>& args);
int doc_run(const std::vector<std::string>& args);
int doc_sensitivity(const std::vector<std::string>& args);
int doc_checkdt(const std::vector<std::string>& args);
int doc_bvp(const std::vector<std::string>& args);
int doc_fit(const std::vector<std::string>& args);
int doc_optimize(const std::vector<std::string>& args);
int doc_nullclines(const std::vector<std::string>& args);

namespace {

int doc_dump(const std::vector<std::string>& args)
{
    // The single argument is taken as a path whatever it looks like, even when it starts with
    // "--".
    if (args.size() != 1)
        throw usage_error{"doc dump takes one file"};
    const std::string text = DumpDocument(read_file(args[0]));
    // Written by size rather than as a C string, so a zero byte in the dump would not cut it
    // short; no newline is added at the end.
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

// Pairs the word typed after doc with its handler, whose return value doc passes back unchanged.
struct subcommand {
    const char* name;
    command_fn fn;
};

// Later subcommands of doc join this table.
const subcommand doc_subcommands[] = {
    {"dump", doc_dump},
    {"new", doc_new},
    {"resave", doc_resave},
    {"run", doc_run},
    {"sensitivity", doc_sensitivity},
    {"checkdt", doc_checkdt},
    {"bvp", doc_bvp},
    {"fit", doc_fit},
    {"optimize", doc_optimize},
    {"nullclines", doc_nullclines},
};

// Picks the handler by the first word and passes on the rest: {"dump", "a"} calls doc_dump with
// {"a"}.
int doc(const std::vector<std::string>& args)
{
    // Has to precede the loop, which reads args[0].
    if (args.empty())
        throw usage_error{"missing doc subcommand"};
    // The match is exact and case-sensitive. With nothing after the name the handler gets an empty
    // vector, so each one checks its own arguments.
    for (const subcommand& s : doc_subcommands)
        if (args[0] == s.name)
            return s.fn(std::vector<std::string>(args.begin() + 1, args.end()));
    throw usage_error{"unknown doc subcommand " + args[0]};
}

// The help text is not built from doc_subcommands; a new subcommand needs a table entry and its
// own lines here.
const command doc_command("doc",
                          "  vrun doc dump FILE\n"
                          "  vrun doc new [--text FILE] OUT\n"
                          "  vrun doc resave [--compile] [--set NAME=VALUE]... IN OUT\n"
                          "  vrun doc run [--continue] [--batch MODE [--param NAME] --series KIND,N,FIRST,LAST]\n"
                          "               [--plot NAME --series KIND,N,FIRST,LAST --measure VAR=KINDS...]...\n"
                          "               [--retry yes|no,...] [--stop-after N] [vrun run's options] FILE\n"
                          "  vrun doc sensitivity --params P,... [OPTIONS] FILE\n"
                          "  vrun doc checkdt [OPTIONS] FILE\n"
                          "  vrun doc bvp --cond VAR=VALUE@X... --param NAME[=MIN,MAX]... [--tol T] [--trace] [OPTIONS] FILE\n"
                          "  vrun doc fit --param NAME[=MIN,MAX,G1,G2]... --fit VAR=#SET[,WEIGHT]... [--multiple]\n"
                          "               [--tol T] [--trace] [OPTIONS] FILE\n"
                          "  vrun doc optimize --param NAME[=MIN,MAX,G1,G2]... --minimize EXPR [--tol T] [--trace]\n"
                          "               [OPTIONS] FILE\n"
                          "  vrun doc nullclines --x X --y Y [--range X0,X1,Y0,Y1] [OPTIONS] FILE\n"
                          "  (OPTIONS: --retry, --stop-after N and vrun run's options)",
                          doc);

}

}
