// The document's datasets: the engine's requests, imports from scripts, plotting variables.
#include <gtest/gtest.h>

#include "doc_support.h"
#include "doc_access.h"

using namespace doc_test;

namespace {

// Takes its column count from the first row, so there must be at least one row and all must be
// equally long. {{0, 1}, {1, 3}} gives a 2 by 2 matrix.
matrix<float> Table(const std::vector<std::vector<float>>& rows)
{
    matrix<float> m;
    m.resize(static_cast<int>(rows.size()), static_cast<int>(rows[0].size()));
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            m.row(static_cast<int>(r))[c] = rows[r][c];
    return m;
}

// Returns the text of a DatasetError thrown by f, or "no error" when f returns normally. Other
// exceptions pass through and fail the test.
std::string Error(const std::function<void()>& f)
{
    try {
        f();
    } catch (const DatasetError& e) {
        return e.what();
    }
    return "no error";
}

}  // namespace

TEST(DocumentDatasets, EngineRequestsIgnoreCaseAndNameTheirFaults)
{
    Doc t;
    const int v = t.doc.GetDatasets().add("#data");
    // The last two arguments name the x and y columns. Row 1 is {1, 3}, hence y(1) = 3 below.
    t.doc.GetDatasets().create1D(v, Table({{0, 1}, {1, 3}}), 0, 1);
    const int m = t.doc.GetDatasets().add("#d");
    t.doc.GetDatasets().create2D(m, Table({{0, 1, 2}, {0, 5, 6}, {1, 7, 8}}));
    RCPtr<XYDataset> got = t.doc.getXYDataset("#DATA");
    ASSERT_TRUE(got.get());
    EXPECT_EQ(got->count(), 2);
    EXPECT_EQ(got->y(1), 3.0);
    EXPECT_TRUE(t.doc.getXYZDataset("#D").get());

    // Asking for the wrong kind gets its own message, separate from a missing name, and it says
    // how many arguments the dataset takes.
    EXPECT_EQ(Error([&] { t.doc.getXYDataset("#d"); }), "Dataset \"#d\" is a matrix and requires two arguments");
    EXPECT_EQ(Error([&] { t.doc.getXYZDataset("#data"); }),
              "Dataset \"#data\" is a vector and requires one argument");
    EXPECT_EQ(Error([&] { t.doc.getXYDataset("#none"); }), "Dataset \"#none\" not found");
    EXPECT_EQ(Error([&] { t.doc.getXYZDataset("#none"); }), "Dataset \"#none\" not found");
    DatasetError copy(DatasetError("text"));
    EXPECT_STREQ(copy.what(), "text");
}

// Covers a good import, one refused for its x values and two over an existing name. A refused
// import returns -1 and leaves the datasets as they were.
TEST(DocumentDatasets, ScriptImportNeedsAnIncreasingXColumn)
{
    MessageBoxes boxes;
    Doc t;
    // The x value 1 appears twice: equal neighbours are accepted, and all four rows are kept. The
    // test host returns this table whatever file name is passed.
    t.host.table = {{0, 5}, {1, 6}, {1, 7}, {2, 8}};
    const int id = t.doc.ImportVectorDataset("in.txt", "Obs");
    ASSERT_GE(id, 0);
    EXPECT_TRUE(boxes.texts.empty());
    // The import puts the # in front of the given name and keeps its letter case, though lookups
    // ignore case.
    EXPECT_EQ(t.doc.GetDatasets().name(id), "#Obs");
    EXPECT_EQ(t.doc.getXYDataset("#obs")->count(), 4);
    EXPECT_TRUE(t.doc.IsModified());

    // x goes 0, 2, 1, and the step back in the third row is what gets it refused.
    t.host.table = {{0, 5}, {2, 6}, {1, 7}};
    EXPECT_EQ(t.doc.ImportVectorDataset("in.txt", "Other"), -1);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "X column data are not monotonically increasing");
    EXPECT_EQ(t.doc.GetDatasets().find("#Other"), -1);

    // Over an existing name: No changes nothing, Yes keeps the id with the new letter case.
    t.host.table = {{0, 1}, {1, 2}};
    // Used up in order: No for the first import over the name, Yes for the second.
    boxes.answers = {IDNO, IDYES};
    EXPECT_EQ(t.doc.ImportVectorDataset("in.txt", "OBS"), -1);
    EXPECT_EQ(t.doc.getXYDataset("#obs")->count(), 4);
    EXPECT_EQ(t.doc.ImportVectorDataset("in.txt", "OBS"), id);
    // Entry 0 is the earlier message about the x column. The question shows the stored name #Obs,
    // not the newly typed OBS.
    EXPECT_EQ(boxes.texts[1], "Replace existing dataset \"#Obs\"?");
    EXPECT_EQ(t.doc.GetDatasets().name(id), "#OBS");
    EXPECT_EQ(t.doc.getXYDataset("#obs")->count(), 2);
}

// A running model may be reading the datasets, so they are locked meanwhile. The script import
// explains itself in a message, while the menu command does nothing.
TEST(DocumentDatasets, NoChangesWhileThisDocumentRuns)
{
    MessageBoxes boxes;
    Doc t;
    t.host.table = {{0, 5}, {1, 6}};
    // Only the state is set; no run is started.
    t.doc.SetRunning(true);
    EXPECT_FALSE(t.doc.CanChangeDatasets());
    EXPECT_EQ(t.doc.ImportVectorDataset("in.txt", "a"), -1);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "Datasets cannot be changed while the model is running.");
    EXPECT_EQ(t.doc.GetDatasets().find("#a"), -1);
    t.doc.OnImportDataset();
    EXPECT_EQ(boxes.texts.size(), 1u);   // the command is disabled
    t.doc.SetRunning(false);
    EXPECT_GE(t.doc.ImportVectorDataset("in.txt", "a"), 0);
}

// Removal asks first, and once confirmed it also takes the dataset's variable and curve off the
// graph pages.
TEST(DocumentDatasets, RemovingAsksAndChangesReachTheWindows)
{
    MessageBoxes boxes;
    Doc t;
    t.SetText("x' = 1\r\ninit x = 0\r\n");
    ASSERT_TRUE(t.doc.CompileModel(true));
    const int id = t.doc.GetDatasets().add("#x");
    t.doc.GetDatasets().create1D(id, Table({{0, 1}, {1, 2}}), 0, 1);
    COutputView& page = *t.NewGraph().Page(0);
    graph_support::AddY(page, new DatID(&t.doc.GetDatasets(), id));
    // The curve is built on this refresh, which gives the later checks something to lose.
    page.Refresh(COutputView::RefreshData);
    EXPECT_EQ(page.GetPlot().Curves().size(), 1u);
    boxes.answers = {IDNO, IDYES};
    t.doc.RemoveDataset(id);
    EXPECT_TRUE(t.doc.GetDatasets().valid(id));
    // After No, both the dataset and its curve have to be untouched.
    EXPECT_EQ(page.GetPlot().Curves().size(), 1u);
    t.doc.RemoveDataset(id);
    EXPECT_FALSE(t.doc.GetDatasets().valid(id));
    EXPECT_EQ(boxes.texts[0], "Are you sure you want to remove \"#x\"?");
    // The pages follow: the variable of the dataset goes with it.
    EXPECT_TRUE(page.YVariables().empty());
    EXPECT_TRUE(page.GetPlot().Curves().empty());
    EXPECT_TRUE(t.doc.IsModified());
}

// Looks among the unlocked windows for the page already showing the most of the requested
// variables and adds the missing ones there. A new window is the last resort.
TEST(DocumentDatasets, PlotVariablesCompletesThePageThatShowsMost)
{
    Doc t;
    for (const char* n : {"#a", "#b", "#c"})
        t.doc.GetDatasets().create1D(t.doc.GetDatasets().add(n), Table({{0, 1}, {1, 2}}), 0, 1);
    // The ids 0, 1 and 2 follow from adding #a, #b and #c to an empty collection in that order.
    DatID a(&t.doc.GetDatasets(), 0), b(&t.doc.GetDatasets(), 1), c(&t.doc.GetDatasets(), 2);
    // Gives the page its own clones, so the DatID objects above can be used again for other pages
    // and calls.
    auto show = [](COutputView& page, std::vector<const DatID*> ids) {
        std::vector<YVarID> ys;
        for (const DatID* id : ids)
            ys.emplace_back(id->clone());
        page.SetYVariables(ys);
    };
    GraphWindow& other = t.NewGraph();
    show(*other.Page(0), {&a});
    show(*other.GetOrAddPage(1), {&c, &a});
    // This window already shows all three and would win on content, so passing it over proves that
    // the lock counts.
    GraphWindow& locked = t.NewGraph();   // most recent, but locked
    locked.SetLock(true);
    show(*locked.Page(0), {&a, &b, &c});
    t.doc.SetModifiedFlag(false);
    t.doc.PlotVariables({&a, &b, &c});
    EXPECT_EQ(other.CurrentIndex(), 1);
    // Page 1 showed two of the three and page 0 one, so page 1 is chosen. Its c and a stay in
    // front and the missing b is added as the third.
    ASSERT_EQ(other.Page(1)->YVariables().size(), 3u);
    EXPECT_TRUE(other.Page(1)->YVariables()[2].get()->matches(b));
    EXPECT_EQ(other.Page(0)->YVariables().size(), 1u);
    EXPECT_EQ(t.doc.GraphWindows().At(0), &other);   // shown and activated
    EXPECT_TRUE(t.doc.IsModified());

    // A page that already shows all of them is only selected.
    t.doc.SetModifiedFlag(false);
    // Moves away from page 1 so that the call has a selection to change.
    other.SelectPage(0);
    // The order asked for does not matter: both are already on page 1, so nothing is added and the
    // document stays unmodified.
    t.doc.PlotVariables({&c, &b});
    EXPECT_EQ(other.CurrentIndex(), 1);
    EXPECT_FALSE(t.doc.IsModified());

    // Without an eligible window a new one is made.
    other.SetLock(true);
    t.doc.PlotVariables({&b});
    // The two windows made by the test count as well, so the new one is the third, at index 2.
    ASSERT_EQ(t.windows->made.size(), 3u);
    GraphWindow& made = *t.windows->made[2];
    ASSERT_EQ(made.Page(0)->YVariables().size(), 1u);
    EXPECT_TRUE(made.Page(0)->YVariables()[0].get()->matches(b));
    EXPECT_EQ(made.CurrentIndex(), 0);
}

// The dataset is saved without being used in a text, then checked in a fresh document both by
// compiling a text that calls it and by reading a value back.
TEST(DocumentDatasets, DatasetsComeBackFromTheFile)
{
    TempDir d;
    std::string error;
    {
        Doc t;
        const int id = t.doc.GetDatasets().add("#Series");
        t.doc.GetDatasets().create1D(id, Table({{0, 1}, {1, 4}, {2, 9}}), 0, 1);
        ASSERT_TRUE(t.doc.OnSaveDocument(d.File("ds.vlx"), error)) << error;
    }
    Doc back;
    ASSERT_TRUE(back.doc.OnOpenDocument(d.File("ds.vlx"), AppSettings::DefaultFontSpec(), error)) << error;
    // The name is written in lower case although it was saved as #Series, so the compile also
    // relies on lookups ignoring case.
    back.SetText("y = #series(TIME)\r\n");
    ASSERT_TRUE(back.doc.CompileModel(true));
    EXPECT_EQ(back.doc.getXYDataset("#SERIES")->y(2), 9.0);
}

namespace {

// The file chooser and the Import Dataset dialog, answered: a vector dataset, or a matrix one.
class ImportHost : public TestHost {
public:
    std::string ChooseImportFile() override { return chosen; }
    // Does what accepting the dialog would: adds a dataset under the suggested title, fills it as
    // the test chose, and returns its id. The titles are kept so the test can see what was
    // suggested.
    int ImportDatasetDialog(CVelmoraDoc& doc, const matrix<float>& m, const std::string& title, bool with2D) override
    {
        titles.push_back(title);
        EXPECT_TRUE(with2D);
        const int id = doc.GetDatasets().add("#" + title);
        if (asMatrix)
            doc.GetDatasets().create2D(id, m);
        else
            doc.GetDatasets().create1D(id, m, 0, 1);
        return id;
    }
    std::string chosen = "/data/obs-1.txt";
    bool asMatrix = false;
    std::vector<std::string> titles;
};

}  // namespace

// Runs the menu command for a vector file, a matrix file and a cancelled file choice, all in one
// document.
TEST(DocumentDatasets, ImportCommandCompilesFirstAndPlotsAVectorDataset)
{
    MessageBoxes boxes;
    ImportHost host;
    host.table = {{0, 1, 2}, {1, 2, 3}};
    CVelmoraDoc doc(&host);
    auto* w = new TestWindows(doc);
    doc.SetWindows(w);
    doc.LoadEquations(PlainText("x' = 1\r\ninit x = 0\r\n"));
    // Nothing has been compiled yet, so the model found afterwards was made by the command itself.
    doc.OnImportDataset();
    EXPECT_TRUE(doc.GetModel());
    // The suggested title is the file name without its folder and extension: /data/obs-1.txt gives
    // obs-1.
    ASSERT_EQ(host.titles, std::vector<std::string>{"obs-1"});
    ASSERT_EQ(w->made.size(), 1u);   // a new graph window shows it
    ASSERT_EQ(w->made[0]->Page(0)->YVariables().size(), 1u);
    EXPECT_TRUE(w->made[0]->Page(0)->YVariables()[0].get()->asDatID());
    EXPECT_TRUE(doc.IsModified());

    host.asMatrix = true;
    host.chosen = "/data/grid.csv";
    doc.OnImportDataset();
    EXPECT_TRUE(doc.GetDatasets().is2D(doc.GetDatasets().find("#grid")));
    // Still the one variable from the first import, so the matrix did not land on the existing
    // page.
    EXPECT_EQ(w->made[0]->Page(0)->YVariables().size(), 1u);   // a matrix dataset is not plotted

    host.chosen.clear();   // Cancel in the file dialog
    // An empty file name means Cancel: the import returns -1 without showing a message.
    EXPECT_EQ(doc.ImportDatasetFromFile(true), -1);
    EXPECT_TRUE(boxes.texts.empty());
}
