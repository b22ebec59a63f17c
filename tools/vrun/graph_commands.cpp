// vrun's graph command: a model run shown on one graph page, its axes, bitmap, metafile and
// table text.
//
//   vrun graph [--size WxH] [--vars a,b] [--x NAME] [--log x,y,r] [--bmp F] [--emf F]
//              [--table [--sep C]] FILE
//
// The page is 96 dpi, 640 x 480 unless --size says otherwise, without variable buttons; its
// y variables are --vars or the model's listed symbols, its x variable --x or TIME. Prints
// per axis with divisions "axis I N MIN MAX" and its tick labels (tab-separated), then
// "data L T R B"; --table prints the table text instead (tab, or --sep, between fields).
#include <QGuiApplication>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/graph/matrixrun.h"
#include "app/graph/outputview.h"
#include "engine/model.h"
#include "engine/xerr.h"
#include "platform/draw/draw_qt.h"
#include "vrun.h"

namespace vrun {

namespace {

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

// The graph window of the page: one run of one model, no datasets, default preferences.
class graph_window : public COutputWindow {
public:
    explicit graph_window(model* m) : m(m) {}
    model* Model() override { return m; }
    DatasetManager* Datasets() override { return nullptr; }
    FontSpec ModelFont() override { return settings.DefaultFont; }
    std::string DocTitle() override { return title; }
    const AppSettings& Settings() override { return settings; }
    std::vector<std::string> ParameterNames() override { return names; }
    void SetModified() override {}
    void ReportError(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
    int RunCount() override { return run ? 1 : 0; }
    GraphRun* RunAt(int) override { return run.get(); }
    const PrmID* Parameter() override { return nullptr; }
    bool Locked() override { return false; }
    bool IsCurrentPage(const COutputView*) override { return true; }
    void Retitle() override {}
    std::string GraphTitle() override { return std::string(); }
    void UpdateButtons() override {}
    void RepaintReadout() override {}
    void ChooseVariables() override {}

    model* m;
    std::unique_ptr<MatrixRun> run;
    AppSettings settings;
    std::string title;
    std::vector<std::string> names;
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
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size())
                throw usage_error{a + " needs a value"};
            return args[++i];
        };
        if (a == "--size") {
            const std::string v = value();
            char* end = nullptr;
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
    if (has_sep && !o.table)
        throw usage_error{"--sep goes with --table"};
    return o;
}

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

    std::istringstream in(read_file(o.file));
    no_client host;
    model m(in, host, nullptr);
    m.clear_results();
    m.symbols[model::SS_TIME].kind |= SK_OUTPUT;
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
    for (symbol* s : ys)
        s->kind |= SK_OUTPUT;
    if (xs)
        xs->kind |= SK_OUTPUT;
    matrix<float> results;
    model::run_info info{0, 0};
    m.run(results, info, false);

    graph_window window(&m);
    const size_t slash = o.file.find_last_of('/');
    window.title = slash == std::string::npos ? o.file : o.file.substr(slash + 1);
    for (size_t i = model::SS_COUNT; i < m.symbols.size(); ++i)
        if (m.symbols[i].has(SK_PARAMETER))
            window.names.push_back(m.symbols[i].name);
    window.run = std::make_unique<MatrixRun>(m, results, 1);
    for (size_t i = model::SS_COUNT; i < m.symbols.size(); ++i)
        if (m.symbols[i].has(SK_PARAMETER))
            window.run->paramRanges.emplace_back(m.symbols[i].param(), m.symbols[i].param());

    COutputView page(&window);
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
    page.Refresh(COutputView::RefreshAll);

    if (o.table) {
        const std::string text = page.CopyText(o.sep);
        std::fwrite(text.data(), 1, text.size(), stdout);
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
    std::string error;
    if (!o.bmp.empty() && !page.SaveGraphBitmap(o.bmp, error))
        throw std::runtime_error(error);
    if (!o.emf.empty() && !page.SaveGraphMetafile(o.emf, error))
        throw std::runtime_error(error);
    return 0;
}

const command graph_command("graph",
    "  vrun graph [--size WxH] [--vars a,b] [--x NAME] [--log x,y,r] [--bmp F] [--emf F]\n"
    "             [--table [--sep C]] FILE",
    cmd_graph);

}

}
