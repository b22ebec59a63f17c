// vrun's document file commands: a new document, and a document opened, compiled, changed and
// saved again as the program does, without windows.
//
//   vrun doc new [--text FILE] OUT
//   vrun doc resave [--compile] [--set NAME=VALUE]... IN OUT
//
// Failures print "error: TEXT", the message the program would show, and exit 1.
#include <charconv>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/core/appsettings.h"
#include "app/doc/headlesswindows.h"
#include "app/doc/velmoradoc.h"
#include "platform/core/msgbox.h"
#include "vrun.h"

namespace vrun {

namespace {

// Message boxes have no one to answer them: the first button, and nothing shown.
void QuietMessageBoxes()
{
    SetMessageBoxHandler([](const std::string&, unsigned type) {
        switch (type & MB_TYPEMASK) {
        case MB_YESNO:
        case MB_YESNOCANCEL: return int(IDYES);
        default: return int(IDOK);
        }
    });
}

void Save(CVelmoraDoc& doc, const std::string& out)
{
    std::string error;
    if (!doc.OnSaveDocument(out, error))
        throw std::runtime_error(error);
}

double ParseValue(const std::string& text)
{
    double v = 0;
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, v);
    if (text.empty() || r.ec != std::errc() || r.ptr != end)
        throw usage_error{"bad value " + text};
    return v;
}

}  // namespace

int doc_new(const std::vector<std::string>& args)
{
    std::string textFile, out;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--text" && i + 1 < args.size())
            textFile = args[++i];
        else if (out.empty() && args[i].rfind("--", 0) != 0)
            out = args[i];
        else
            throw usage_error{"doc new takes [--text FILE] OUT"};
    }
    if (out.empty())
        throw usage_error{"doc new takes [--text FILE] OUT"};
    QuietMessageBoxes();
    CVelmoraDoc doc;
    doc.SetWindows(new CHeadlessWindows(doc));
    std::string error;
    if (!doc.NewModel(false, AppSettings::DefaultFontSpec(), error))
        throw std::runtime_error(error);
    if (!textFile.empty())
        doc.SetEquations(read_file(textFile));
    Save(doc, out);
    return 0;
}

int doc_resave(const std::vector<std::string>& args)
{
    bool compile = false;
    std::vector<std::pair<std::string, double>> sets;
    std::vector<std::string> files;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--compile") {
            compile = true;
        } else if (args[i] == "--set" && i + 1 < args.size()) {
            const std::string& s = args[++i];
            const std::string::size_type eq = s.find('=');
            if (eq == std::string::npos || eq == 0)
                throw usage_error{"--set takes NAME=VALUE"};
            sets.emplace_back(s.substr(0, eq), ParseValue(s.substr(eq + 1)));
        } else if (args[i].rfind("--", 0) != 0) {
            files.push_back(args[i]);
        } else {
            throw usage_error{"unknown option " + args[i]};
        }
    }
    if (files.size() != 2)
        throw usage_error{"doc resave takes [--compile] [--set NAME=VALUE]... IN OUT"};
    QuietMessageBoxes();
    CVelmoraDoc doc;
    doc.SetWindows(new CHeadlessWindows(doc));
    std::string error;
    if (!doc.OnOpenDocument(files[0], AppSettings::DefaultFontSpec(), error))
        throw std::runtime_error(error);
    if (compile)
        doc.CompileModel(false);
    for (const auto& s : sets) {
        if (!doc.GetModel())
            throw std::runtime_error("the model is not compiled");
        symbol* p = doc.FindParameter(s.first);
        if (!p)
            throw std::runtime_error(s.first + " is not a parameter");
        p->param() = s.second;
    }
    // The input stays open and locked while the output is written, as in the program.
    Save(doc, files[1]);
    return 0;
}

}  // namespace vrun
