// vrun's graph command: a model run shown on one graph page, its axes, bitmap, metafile and
// table text.
//
//   vrun graph [--size WxH] [--vars a,b] [--x NAME] [--log x,y,r] [--bmp F] [--emf F]
//              [--table [--sep C]] FILE
//
// FILE's text is a document's equations; the run is the document's run 1, shown on the first
// page of a graph window of the document, as in the program. The page is 96 dpi, 640 x 480
// unless --size says otherwise, without variable buttons; its y variables are --vars or the
// model's listed symbols, its x variable --x or TIME. Prints per axis with divisions
// "axis I N MIN MAX" and its tick labels (tab-separated), then "data L T R B"; --table prints
// the table text instead (tab, or --sep, between fields).
#include <QGuiApplication>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/core/appsettings.h"
#include "app/core/msgqueue.h"
#include "app/doc/headlesswindows.h"
#include "app/doc/velmoradoc.h"
#include "app/graph/graphwindow.h"
#include "app/graph/outputview.h"
#include "app/run/run.h"
#include "engine/model.h"
#include "engine/xerr.h"
#include "platform/core/msgbox.h"
#include "platform/draw/draw_qt.h"
#include "vrun.h"

namespace vrun {

namespace {

// Runs one model without a visible window and reports its graph page as text, with optional image
// files. The options are parsed first; then the model is read, the symbols to show are marked as
// output, and one run fills a result matrix. That matrix becomes the only run of a minimal window
// object, which answers the page's requests for model, settings and data. Model, window and page
// are created in that order in cmd_graph, so the page goes first and the model last. A model that
// asks for a dataset fails with an exception.
class no_client : public ModelClient {
public:
    RCPtr<XYDataset> getXYDataset(const std::string& name) override
    {
        throw std::runtime_error("Dataset \"" + name + "\" not found");
    }
    RCPtr<XYZDataset> getXYZDataset(const std::string& name) override
    {
        throw std::runtime_error("Dataset \"" + name + "\" not found");
    }
};

struct graph_options {
    int width = 640, height = 480;
    bool has_vars = false;
    std::vector<std::string> vars;
    std::string x;
    bool log[3] = {false, false, false};
    std::string bmp, emf;
    bool table = false;
    char sep = '\t';
    std::string file;
};

graph_options parse(const std::vector<std::string>& args)
{
    graph_options o;
    bool has_sep = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Steps i past the value, so the loop does not take it for an option or FILE. The
        // reference a still names the option, which the message needs.
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size())
                throw usage_error{a + " needs a value"};
            return args[++i];
        };
        if (a == "--size") {
            const std::string v = value();
            char* end = nullptr;
            // For "800x600" the first strtol stops at the x and the second has to reach the end of
            // the string. Numbers too large for a long come back as its limits, so the range check
            // below refuses them too.
            const long w = std::strtol(v.c_str(), &end, 10);
            if (end == v.c_str() || *end != 'x')
                throw usage_error{"--size takes WxH"};
            const char* hs = end + 1;
            const long h = std::strtol(hs, &end, 10);
            if (end == hs || *end || w < 1 || h < 1 || w > 10000 || h > 10000)
                throw usage_error{"--size takes WxH"};
            o.width = static_cast<int>(w);
            o.height = static_cast<int>(h);
        } else if (a == "--vars") {
            o.has_vars = true;
            // Empty names are dropped, so "a,,b" gives a and b, and a repeated --vars adds to the
            // list. has_vars is kept apart from the list because a given but empty list means no y
            // variables, not the model's listed ones.
            for (const std::string& n : split(value(), ','))
                if (!n.empty())
                    o.vars.push_back(n);
        } else if (a == "--x") {
            o.x = value();
        } else if (a == "--log") {
            for (const std::string& n : split(value(), ',')) {
                if (n == "x")
                    o.log[0] = true;
                else if (n == "y")
                    o.log[1] = true;
                else if (n == "r")
                    o.log[2] = true;
                else if (!n.empty())
                    throw usage_error{"--log takes x, y and r"};
            }
        } else if (a == "--bmp") {
            o.bmp = value();
        } else if (a == "--emf") {
            o.emf = value();
        } else if (a == "--table") {
            o.table = true;
        } else if (a == "--sep") {
            const std::string v = value();
            // The size is in bytes, so a character that takes several bytes in UTF-8 is refused.
            if (v.size() != 1)
                throw usage_error{"--sep takes one character"};
            o.sep = v[0];
            has_sep = true;
        } else if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
            throw usage_error{"unknown option " + a};
        } else if (o.file.empty()) {
            o.file = a;
        } else {
            throw usage_error{"graph takes one FILE"};
        }
    }
    if (o.file.empty())
        throw usage_error{"graph takes one FILE"};
    // Checked after the loop so that --sep may come before or after --table.
    if (has_sep && !o.table)
        throw usage_error{"--sep goes with --table"};
    return o;
}

// The result points into m.symbols, so the marks cmd_graph sets through it land in the model
// itself.
symbol* find_symbol(model& m, const std::string& name)
{
    const int i = m.find(name);
    if (i < 0)
        throw xerr(name + ": symbol not found");
    return &m.symbols[static_cast<size_t>(i)];
}

int cmd_graph(const std::vector<std::string>& args)
{
    const graph_options o = parse(args);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "vrun";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);

    const std::string text = read_file(o.file);
    {
        // Errors of the text are reported with their place, as vrun run reports them.
        std::istringstream in(text);
        no_client host;
        model check(in, host, nullptr);
    }
    std::string message;
    SetMessageBoxHandler([&message](const std::string& t, unsigned) {
        if (message.empty())
            message = t;
        return int(IDOK);
    });
    // A new document of the text, as vrun doc new --text makes one.
    CVelmoraDoc doc;
    doc.SetWindows(new CHeadlessWindows(doc));
    std::string error;
    if (!doc.NewModel(false, AppSettings::DefaultFontSpec(), error))
        throw std::runtime_error(error);
    doc.SetTitle(o.file.substr(o.file.find_last_of('/') + 1));
    doc.SetEquations(text);
    if (!doc.CompileModel(false))
        throw std::runtime_error("the model does not compile");
    model& m = *doc.GetModel();
    std::vector<symbol*> ys;
    if (o.has_vars) {
        for (const std::string& n : o.vars)
            ys.push_back(find_symbol(m, n));
    } else {
        for (size_t i = model::SS_COUNT; i < m.symbols.size(); ++i)
            if (m.symbols[i].has(SK_LISTED))
                ys.push_back(&m.symbols[i]);
    }
    symbol* xs = o.x.empty() ? nullptr : find_symbol(m, o.x);

    GraphWindow* window = doc.NewGraphWindow(TagRect{0, 0, o.width, o.height}, true, nullptr);
    if (!window)
        throw std::runtime_error("no graph window");
    COutputView& page = *window->Page(0);
    page.SetVarButtons(false);
    const DrawRect client{0, 0, o.width, o.height};
    page.SetGeometry(client, client);
    if (xs)
        page.SetXVariable(new SymID(xs));
    std::vector<YVarID> yv;
    for (symbol* s : ys)
        yv.emplace_back(new SymID(s));
    page.SetYVariables(yv);
    for (int a = 0; a < 3; ++a)
        page.GetPlot().Axis(a).logarithmic = o.log[a];
    page.SetTableMode(o.table);

    // The run as the document makes one: the symbols the window shows marked for output, the
    // model run, the run committed to the window as run 1.
    if (!doc.PrepareRun(nullptr))
        throw std::runtime_error(message);
    RCPtr<Run> run(new Run);
    const bool executed = run->execute(&m, nullptr, &doc);
    AppQueue().DispatchMessages();
    if (!executed)
        throw std::runtime_error(message);
    doc.SaveRun(run.get(), false);
    doc.CommitRuns(0);
    SetMessageBoxHandler([](const std::string& t, unsigned) {
        std::fprintf(stderr, "%s\n", t.c_str());
        return int(IDOK);
    });
    page.Refresh(COutputView::RefreshAll);

    if (o.table) {
        const std::string table = page.CopyText(o.sep);
        std::fwrite(table.data(), 1, table.size(), stdout);
        return 0;
    }
    InfoDrawContext dc(96, 96);
    page.OnDraw(&dc);
    Plot& plot = page.GetPlot();
    for (int a = 0; a < 3; ++a) {
        PlotAxis& axis = plot.Axis(a);
        const AxisScale s = axis.GetScale();
        if (s.divisions <= 0)
            continue;
        std::printf("axis %d %d %.9g %.9g", a, s.divisions, s.min, s.max);
        for (int i = 0; i <= s.divisions; ++i)
            std::printf("\t%s", axis.TickLabel(i).c_str());
        std::printf("\n");
    }
    const DrawRect& d = plot.DataRect();
    std::printf("data %d %d %d %d\n", d.left, d.top, d.right, d.bottom);
    if (!o.bmp.empty() && !page.SaveGraphBitmap(o.bmp, error))
        throw std::runtime_error(error);
    if (!o.emf.empty() && !page.SaveGraphMetafile(o.emf, error))
        throw std::runtime_error(error);
    return 0;
}

// Its constructor puts the object's address into main's registry before main starts, so it must
// have static storage.
const command graph_command("graph",
    "  vrun graph [--size WxH] [--vars a,b] [--x NAME] [--log x,y,r] [--bmp F] [--emf F]\n"
    "             [--table [--sep C]] FILE",
    cmd_graph);

}

}
