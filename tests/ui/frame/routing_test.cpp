// Command routing in the running program: which link of the chain owns each main-menu command
// with each kind of child frame active, and that no value means two things on one path.
#include <QAction>
#include <filesystem>
#include <fstream>
#include <regex>
#include <QMdiArea>
#include <map>
#include <set>
#include <string>

#include "app/graph/graphwindow.h"
#include "app_fixture.h"
#include "ui/doc/docframes.h"
#include "ui/doc/equationframe.h"
#include "ui/frame/mainframe.h"
#include "ui/frame/menutable.h"
#include "ui/graph/graphpagewnd.h"
#include "ui/graph/outputframe.h"
#include "ui/graph/outputtab.h"
#include "ui/resource.h"

namespace {

// The owner's kind: V the active view, F its frame, D the document's windows, M the main
// frame, A the application, - nobody (the command is greyed).
char OwnerKind(CMainFrame* f, CVelmoraApp* app, int id)
{
    CCmdTarget* owner = f->CommandOwner(id);
    if (!owner)
        return '-';
    if (owner == app)
        return 'A';
    if (owner == f)
        return 'M';
    CChildFrame* child = f->ActiveChild();
    if (child && owner == child->ViewTarget())
        return 'V';
    if (child && owner == child)
        return 'F';
    if (child && child->GetDocument() && owner == dynamic_cast<CCmdTarget*>(child->GetDocument()->Windows()))
        return 'D';
    return '?';
}

// Every command of the main menu, the accelerators and the main toolbar.
std::set<int> MainCommands()
{
    std::set<int> ids;
    int n = 0;
    const MenuRow* rows = MainMenuRows(n);
    for (int i = 0; i < n; ++i)
        if (rows[i].id > 0 && rows[i].id != ID_NONE_PLACEHOLDER)
            ids.insert(rows[i].id);
    const AccelRow* accel = AcceleratorRows(n);
    for (int i = 0; i < n; ++i)
        ids.insert(accel[i].id);
    const int* tools = ToolbarIds(n);
    for (int i = 0; i < n; ++i)
        if (tools[i])
            ids.insert(tools[i]);
    return ids;
}

// The owner with, in this order, Equations, Notes, Parameters, a graph window, no window
// active. The Flowchart menu's own commands belong to a flowchart window, none of these.
struct Expected {
    int id;
    const char* owners;
};
const Expected kOwners[] = {
    // File
    {ID_NEW_MODEL, "AAAAA"},
    {ID_NEW_FLOWCHART, "AAAAA"},
    {ID_FILE_OPEN, "AAAAA"},
    {ID_IMPORT_DATASET, "DDDD-"},
    {ID_FILE_CLOSE, "DDDD-"},
    {ID_FILE_SAVE, "DDDD-"},
    {ID_FILE_SAVE_AS, "DDDD-"},
    {ID_SAVE_MODEL_NEW, "DDDD-"},
    {ID_SAVE_WINDOW_AS, "FFVFA"},
    {ID_FILE_PAGE_SETUP, "AAAAA"},
    {ID_FILE_PRINT_PREVIEW, "FF-F-"},
    {ID_FILE_PRINT, "FFAFA"},
    {ID_FILE_MRU_FILE1, "AAAAA"},
    {ID_APP_EXIT, "AAAAA"},
    {ID_FILE_NEW, "AAAAA"},
    // Edit
    {ID_EDIT_UNDO, "VV---"},
    {ID_EDIT_CUT, "VV---"},
    {ID_EDIT_COPY, "VVVFA"},
    {ID_EDIT_PASTE, "VV---"},
    {ID_EDIT_CLEAR, "VV---"},
    {ID_EDIT_SELECT_ALL, "VV---"},
    {ID_EDIT_BALANCE, "VV---"},
    {ID_SHOW_ICON, "VV---"},
    {ID_EDIT_FIND, "VV---"},
    {ID_FIND_NEXT, "VV---"},
    {ID_EDIT_REPLACE, "VV---"},
    {ID_INSERT_OBJECT, "FF---"},
    {ID_NOTES, "DDDD-"},
    {ID_PREFERENCES, "AAAAA"},
    {ID_CHAR_BOLD, "FF---"},
    {ID_CHAR_ITALIC, "FF---"},
    {ID_CHAR_UNDERLINE, "FF---"},
    // Flowchart
    {ID_FLOW_COPY_IMAGE, "-----"},
    {ID_FLOW_GROUP, "-----"},
    {ID_FLOW_UNGROUP, "-----"},
    {ID_FLOW_TEXT_SETTINGS, "-----"},
    {ID_SHOW_FLOWCHART, "DDDD-"},
    {ID_DISCARD_FLOWCHART, "DDDD-"},
    // Model
    {ID_EQUATIONS, "DDDD-"},
    {ID_DATASETS, "DDDD-"},
    {ID_JYTHON, "DDDD-"},
    {ID_BOUNDARY_VALUE, "DDDD-"},
    {ID_CHEMICAL_REACTIONS, "DDDD-"},
    {ID_MODEL_SETTINGS, "DDDD-"},
    {ID_COMPILE, "DDDD-"},
    {ID_RUN, "DDDD-"},
    // Compute
    {ID_METHOD_FIRST, "DDDD-"},
    {ID_CHECK_DT, "DDDD-"},
    {ID_CONTINUE, "DDDD-"},
    // Graph
    {ID_NEW_WINDOW, "DDDD-"},
    {ID_DUPLICATE_WINDOW, "---F-"},
    {ID_CHOOSE_VARIABLES, "---F-"},
    {ID_AXIS_SETTINGS, "---F-"},
    {ID_DISCARD_LAST_RUN, "---F-"},
    {ID_DISCARD_ALL_RUNS, "---F-"},
    {ID_VARIABLE_BUTTONS, "---F-"},
    // Parameters
    {ID_PARAMETER_WINDOW, "DDDD-"},
    {ID_DEFINE_SLIDERS, "DDDD-"},
    {ID_SHOW_SLIDERS, "DDDD-"},
    {ID_BATCH_RUNS, "DDDD-"},
    {ID_REPEAT_BATCH_RUNS, "DDDD-"},
    {ID_CURVE_FIT, "DDDD-"},
    {ID_OPTIMIZE, "DDDD-"},
    {ID_PARAMETER_PLOT, "DDDD-"},
    {ID_SENSITIVITY, "DDDD-"},
    // Window
    {ID_VIEW_TOOLBAR, "MMMMM"},
    {ID_VIEW_STATUS_BAR, "MMMMM"},
    {ID_WINDOW_CASCADE, "MMMMM"},
    {ID_WINDOW_TILE, "MMMMM"},
    // Help
    {ID_APP_ABOUT, "AAAAA"},
    {ID_EQUATION_HELP, "AAAAA"},
};

class RoutingTest : public AppFixture {
protected:
    const char* const Decay = "METHOD RK4\r\nSTOPTIME = 10\r\nDT = 0.02\r\nx' = -x\r\nINIT x = 1\r\ny = 1 - x\r\n";

    // Starts on the decay model with its Equations, Notes, Parameters and one graph window.
    void StartWithEveryKind(const char* text = nullptr)
    {
        WriteFile("decay.txt", text ? text : Decay);
        ASSERT_TRUE(Start({QString::fromStdString(Home() + "decay.txt")}));
        f = app->MainFrame();
        doc = app->DocTemplate().Documents().at(0);
        frames = static_cast<CDocFrames*>(doc->Windows());
        ASSERT_TRUE(doc->EnsureCompiled(false));
        ASSERT_TRUE(f->RouteCommand(ID_NOTES));
        ASSERT_TRUE(f->RouteCommand(ID_PARAMETER_WINDOW));
        GraphWindow* w = doc->Windows()->CreateGraphWindow(TagRect(), true, nullptr);
        graph = w ? dynamic_cast<COutputFrame*>(w->View()) : nullptr;
        ASSERT_NE(graph, nullptr);
    }
    // Activates the kind-th child: Equations, Notes, Parameters, graph window; 4 closes them all.
    void ActivateKind(int kind)
    {
        CChildFrame* children[4] = {frames->EquationsFrame(), frames->NotesFrame(), frames->ParamFrame(), graph};
        if (kind < 4) {
            f->MdiClient()->setActiveSubWindow(children[kind]);
            ASSERT_EQ(f->ActiveChild(), children[kind]);
        } else {
            app->CloseDocument(doc);
            Flush();
            ASSERT_EQ(f->ActiveChild(), nullptr);
        }
        f->UpdateCommands();
    }

    CMainFrame* f = nullptr;
    CVelmoraDoc* doc = nullptr;
    CDocFrames* frames = nullptr;
    COutputFrame* graph = nullptr;
};

TEST_F(RoutingTest, EveryMainMenuCommandHasTheOwnerOfItsPart)
{
    StartWithEveryKind();
    std::map<int, std::string> owners;
    for (int kind = 0; kind < 5; ++kind) {
        ActivateKind(kind);
        for (int id : MainCommands())
            owners[id] += OwnerKind(f, app.get(), id);
    }
    std::set<int> listed;
    for (const Expected& e : kOwners) {
        listed.insert(e.id);
        EXPECT_EQ(owners[e.id], e.owners) << "command " << e.id;
    }
    for (int id : MainCommands())
        if (id < ID_FLOW_FIRST || id > ID_FLOW_LAST)
            EXPECT_TRUE(listed.count(id)) << "command " << id << " owned " << owners[id];
    answer = IDOK;
    Quit();
}

// Parameter Plot is the document's, unless the active graph window plots against a parameter:
// that window owns it and opens the dialog from itself.
TEST_F(RoutingTest, AParameterPlotWindowOwnsParameterPlot)
{
    StartWithEveryKind("METHOD RK4\r\nSTOPTIME = 10\r\nk = 1\r\nx' = -k*x\r\nINIT x = 1\r\n");
    ActivateKind(3);
    EXPECT_EQ(OwnerKind(f, app.get(), ID_PARAMETER_PLOT), 'D');
    const ParamDefault* k = doc->FindParameterDefault("k");
    ASSERT_NE(k, nullptr);
    graph->Window().SetParameter(k);
    f->UpdateCommands();
    EXPECT_EQ(OwnerKind(f, app.get(), ID_PARAMETER_PLOT), 'F');
    EXPECT_TRUE(f->Action(ID_PARAMETER_PLOT)->isEnabled());
    ActivateKind(0);
    EXPECT_EQ(OwnerKind(f, app.get(), ID_PARAMETER_PLOT), 'D');
    answer = IDOK;
    Quit();
}

// The graph tab's buttons are a path of their own: with a graph window active none of their
// ids reaches the tab through the menu chain, and 32800 there is New Flowchart, not Zoom Out.
TEST_F(RoutingTest, TheGraphTabsIdsNeverEnterTheMenuChain)
{
    StartWithEveryKind();
    ActivateKind(3);
    const std::set<int> chain = MainCommands();
    std::vector<int> tabIds(std::begin(COutputTab::Buttons), std::end(COutputTab::Buttons));
    tabIds.push_back(ID_RUN_MODEL);
    tabIds.push_back(ID_3D_GRAPH);
    std::set<int> distinct(tabIds.begin(), tabIds.end());
    EXPECT_EQ(distinct.size(), tabIds.size()) << "two tab buttons share an id";
    for (int id : tabIds) {
        CCmdTarget* owner = f->CommandOwner(id);
        EXPECT_NE(owner, static_cast<CCmdTarget*>(graph)) << id;
        if (!chain.count(id))
            EXPECT_EQ(owner, nullptr) << id;
    }
    EXPECT_EQ(f->CommandOwner(ID_ZOOM_OUT), static_cast<CCmdTarget*>(app.get()));
    answer = IDOK;
    Quit();
}

// One value, one meaning on the menu chain: the rows that share an id share their text, and the
// ranges of numbered items overlap neither each other nor a fixed command.
TEST(CommandTable, NoValueHasTwoMeaningsOnTheMenuChain)
{
    int n = 0;
    const MenuRow* rows = MainMenuRows(n);
    std::map<int, std::string> text;
    for (int i = 0; i < n; ++i) {
        if (rows[i].id <= 0)
            continue;
        const auto [it, fresh] = text.emplace(rows[i].id, rows[i].text);
        EXPECT_TRUE(fresh || it->second == rows[i].text) << rows[i].id << ": " << it->second << " / " << rows[i].text;
    }
    const struct {
        int first, last;
    } ranges[] = {{ID_METHOD_FIRST, ID_METHOD_LAST},       {ID_EXAMPLE_FIRST, ID_EXAMPLE_LAST},
                  {ID_HOWDOI_FIRST, ID_HOWDOI_LAST},       {ID_FILE_MRU_FILE1, ID_FILE_MRU_LAST},
                  {ID_WINDOW_CHILD_FIRST, ID_WINDOW_CHILD_LAST}};
    for (const auto& a : ranges)
        for (const auto& b : ranges)
            if (&a != &b)
                EXPECT_TRUE(a.last < b.first || b.last < a.first) << a.first << " overlaps " << b.first;
    for (const auto& [id, t] : text)
        for (const auto& r : ranges)
            if (id >= r.first && id <= r.last)
                EXPECT_EQ(id, r.first) << t << " lies in the range from " << r.first;  // only its placeholder
}

// Every id is declared once, in ui/resource.h: no other file declares one of its own, and within
// each of its blocks (the menu chain's, the graph tab's) no value has two names.
TEST(CommandTable, IdsAreDeclaredOnlyInTheResourceHeader)
{
    const std::string root = VELMORA_SOURCE_DIR;
    // Command, resource and window ids; string ids live beside the string table and a dialog's
    // control ids with the dialog.
    const std::regex declaration(R"(\b((?:ID|IDR|IDW)_[A-Z0-9_]+)\s*=\s*(0x[0-9A-Fa-f]+|[0-9]+)\b)");
    for (const char* folder : {"ui", "app", "platform", "tools", "engine", "javabridge"})
        for (const auto& e : std::filesystem::recursive_directory_iterator(root + "/" + folder)) {
            const std::string path = e.path().string();
            if (!e.is_regular_file() || path == root + "/ui/resource.h" ||
                !(e.path().extension() == ".h" || e.path().extension() == ".cpp"))
                continue;
            std::ifstream in(path);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::smatch m;
            EXPECT_FALSE(std::regex_search(text, m, declaration)) << path << " declares " << m.str();
        }
    std::ifstream in(root + "/ui/resource.h");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t at = 0;
    int blocks = 0;
    while ((at = text.find("enum {", at)) != std::string::npos) {
        const size_t end = text.find("};", at);
        const std::string block = text.substr(at, end - at);
        std::map<long, std::string> names;
        for (std::sregex_iterator it(block.begin(), block.end(), declaration), last; it != last; ++it) {
            const long value = std::stol((*it)[2].str(), nullptr, 0);
            const auto [seen, fresh] = names.emplace(value, (*it)[1].str());
            EXPECT_TRUE(fresh) << value << " is both " << seen->second << " and " << (*it)[1].str();
        }
        ++blocks;
        at = end;
    }
    EXPECT_EQ(blocks, 2);
}

}  // namespace
