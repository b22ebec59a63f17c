// The Import Dataset and Rename Dataset dialogs, and the Datasets window in the program.
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "app_fixture.h"
#include "app/data/datasets.h"
#include "dialogs/dialog_fixture.h"
#include "modal.h"
#include "ui/controls/odlistbox.h"
#include "ui/datasets/datasetdialogs.h"
#include "ui/datasets/datasetsview.h"
#include "ui/doc/apphost.h"
#include "ui/doc/docframes.h"
#include "ui/doc/equationframe.h"
#include "ui/frame/mainframe.h"
#include "ui/graph/outputframe.h"
#include "ui/resource.h"

namespace {

// Tests the import and rename dialogs on their own, then the Datasets window inside a started
// program. The dialog tests fill fields by control id and call accept directly; a refusal shows as
// a recorded message and a result other than Accepted. The window tests use a host that reads its
// table from memory and run commands through the main frame's actions. A modal dialog blocks its
// caller, so its handler is registered before the click or command that opens it. Table takes the
// column count from the first row, so it needs at least one row and none longer than the first.
matrix<float> Table(const std::vector<std::vector<float>>& rows)
{
    matrix<float> m;
    m.resize(static_cast<int>(rows.size()), static_cast<int>(rows[0].size()));
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            m.row(static_cast<int>(r))[c] = rows[r][c];
    return m;
}

// A table of n rows: x = 0, 1, ..., y = 2x.
matrix<float> Points(int n)
{
    // Points(3) gives {0, 0}, {1, 2}, {2, 4}. At least one row is needed, because Table reads the
    // first.
    std::vector<std::vector<float>> rows;
    for (int i = 0; i < n; ++i)
        rows.push_back({float(i), 2.0f * i});
    return Table(rows);
}

// Each test gets its own DatasetManager, so names added in one cannot collide in another.
class DatasetDialogsTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        // The hook is global and holds a pointer to this fixture, so TearDown must clear it before
        // the fixture is gone.
        DatasetDialogBeep = [this] { ++beeps; };
    }
    void TearDown() override
    {
        DatasetDialogBeep = nullptr;
        DialogFixture::TearDown();
    }
    static QString Text(QWidget* d, int id) { return Child<QLineEdit>(d, id)->text(); }
    int beeps = 0;
    DatasetManager datasets;
};

}  // namespace

TEST_F(DatasetDialogsTest, ImportStartsFromTheFileAndTheTable)
{
    const matrix<float> m = Table({{0, 1, 2}, {1, 2, 3}, {2, 3, 4}, {3, 4, 5}});
    ImportDataset d(datasets, m, "data-1", true);
    EXPECT_EQ(Child<QLabel>(&d, 1135)->text(), "4 rows, 3 columns");
    // The proposed name drops the hyphen, a character the name field refuses when typed.
    EXPECT_EQ(Text(&d, 1100), "data1");
    EXPECT_TRUE(Child<QRadioButton>(&d, 1146)->isChecked());
    EXPECT_TRUE(Child<QRadioButton>(&d, 1147)->isEnabled());
    EXPECT_EQ(Text(&d, 1136), "1");
    EXPECT_EQ(Text(&d, 1137), "2");
    QPushButton* ok = Child<QPushButton>(&d, 1);
    EXPECT_TRUE(ok->isEnabled());
    Child<QLineEdit>(&d, 1100)->clear();
    EXPECT_FALSE(ok->isEnabled()) << "OK needs a name";
    // 1147 is the choice to import a matrix. It takes its axes from the table itself, so the
    // column fields 1136 and 1137 are switched off with it.
    Child<QRadioButton>(&d, 1147)->click();
    for (int id : {1104, 1136, 1168, 1137})
        EXPECT_FALSE(d.findChild<QWidget*>(QString::number(id))->isEnabled()) << id;
    Child<QRadioButton>(&d, 1146)->click();
    EXPECT_TRUE(Child<QLineEdit>(&d, 1136)->isEnabled());

    // The same table with the last argument false: the matrix choice is off although the table has
    // enough columns.
    ImportDataset vectorsOnly(datasets, m, "x", false);
    EXPECT_FALSE(Child<QRadioButton>(&vectorsOnly, 1147)->isEnabled());
    // Every control is named for assistive tools.
    for (QWidget* w : d.findChildren<QWidget*>())
        if (!w->objectName().isEmpty() && w->objectName()[0].isDigit())
            EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
}

TEST_F(DatasetDialogsTest, RefusedKeysBeep)
{
    ImportDataset d(datasets, Points(3), "", true);
    d.show();
    auto* name = Child<QLineEdit>(&d, 1100);
    // The hyphen and the space are refused, one beep each; letters, the digit and the underscore
    // pass.
    QTest::keyClicks(name, "a-b_1 c");
    EXPECT_EQ(name->text(), "ab_1c");
    EXPECT_EQ(beeps, 2);
    // Backspace produces no character to refuse, so it must edit without a beep.
    QTest::keyClick(name, Qt::Key_Backspace);
    EXPECT_EQ(name->text(), "ab_1");
    auto* x = Child<QLineEdit>(&d, 1136);
    x->clear();
    // A column field takes digits only: "x" and "." are refused, which brings the count from 2 to
    // 4.
    QTest::keyClicks(x, "1x2.");
    EXPECT_EQ(x->text(), "12");
    EXPECT_EQ(beeps, 4);

    RenameDataset r(datasets, datasets.add("#a"));
    r.show();
    auto* rn = Child<QLineEdit>(&r, 1100);
    // The field starts with the present name, which would otherwise stay in front of the typed
    // text.
    rn->clear();
    QTest::keyClicks(rn, "x-y");
    EXPECT_EQ(rn->text(), "xy");
    // The counter runs on from the import dialog; the one refused hyphen makes it 5.
    EXPECT_EQ(beeps, 5);
}

TEST_F(DatasetDialogsTest, VectorColumnsAreCheckedOnOK)
{
    // Column 1 is 0, 1, 1 and may serve as X; column 3 is 1, 1, 0 and falls at the end, which the
    // last case uses.
    const matrix<float> m = Table({{0, 5, 1}, {1, 6, 1}, {1, 7, 0}});
    const struct {
        const char *x, *y;
        const char* message;
        int field;
    } cases[] = {
        {"2", "2", "X and Y columns must be different", 1137},
        {"5", "1", "X column must be between 1 and 3", 1136},
        {"", "1", "X column must be between 1 and 3", 1136},
        {"1", "4", "Y column must be between 1 and 3", 1137},
        {"3", "1", "X column data are not monotonically increasing", 1136},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.x) + "," + c.y);
        // A new dialog for each case, so the selection and focus of one refusal cannot satisfy the
        // next.
        ImportDataset d(datasets, m, "t", true);
        d.show();
        d.activateWindow();
        Child<QLineEdit>(&d, 1136)->setText(c.x);
        Child<QLineEdit>(&d, 1137)->setText(c.y);
        messages.clear();
        d.accept();
        EXPECT_NE(d.result(), QDialog::Accepted);
        // Checking stops at the first problem, so one press of OK gives one message.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], c.message);
        auto* field = Child<QLineEdit>(&d, c.field);
        // Selected and focused, the refused entry is replaced by whatever is typed next.
        EXPECT_EQ(field->selectedText(), field->text()) << "the whole field selected";
        EXPECT_EQ(d.focusWidget(), field);
        // A refused import must not leave a dataset behind, not even an empty one.
        EXPECT_EQ(datasets.find("#t"), -1);
    }
    // Equal x values in a row are accepted.
    ImportDataset d(datasets, m, "t", true);
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    ASSERT_GE(d.DatasetId(), 0);
    EXPECT_EQ(datasets.get1D(d.DatasetId())->count(), 3);
    // The fields were left at columns 1 and 2, so the values are 5, 6, 7 and the last is 7.
    EXPECT_EQ(datasets.get1D(d.DatasetId())->y(2), 7);
}

TEST_F(DatasetDialogsTest, MatrixAxesAreCheckedOnOK)
{
    // The first column below the corner holds the X axis and the first row after the corner the Y
    // axis. Case one has X = 2, 1 and case two Y = 2, 1, each with the other axis in order.
    const struct {
        std::vector<std::vector<float>> rows;
        const char* message;
    } cases[] = {
        {{{0, 1, 2}, {2, 5, 6}, {1, 7, 8}}, "X data in first column are not monotonically increasing"},
        {{{0, 2, 1}, {1, 5, 6}, {2, 7, 8}}, "Y data in first row are not monotonically increasing"},
    };
    for (const auto& c : cases) {
        const matrix<float> m = Table(c.rows);
        ImportDataset d(datasets, m, "grid", true);
        Child<QRadioButton>(&d, 1147)->click();
        messages.clear();
        d.accept();
        EXPECT_NE(d.result(), QDialog::Accepted);
        EXPECT_EQ(messages, std::vector<std::string>{c.message});
    }
    // X = 1, 1 repeats a value, which passes for a matrix axis as it does for a vector column.
    const matrix<float> good = Table({{0, 1, 2}, {1, 5, 6}, {1, 7, 8}});
    ImportDataset d(datasets, good, "grid", true);
    Child<QRadioButton>(&d, 1147)->click();
    d.accept();
    ASSERT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(datasets.is2D(d.DatasetId()));
}

TEST_F(DatasetDialogsTest, ReplacingAskedAndNoKeepsTheDialogOpen)
{
    const int old = datasets.add("#Data1");
    // Columns count from 0 here but from 1 in the dialog's fields.
    datasets.create1D(old, Points(2), 0, 1);
    // "data-1" is proposed as "data1", which matches "#Data1" because names are compared without
    // regard to case.
    ImportDataset d(datasets, Points(5), "data-1", true);
    answer = IDNO;
    d.accept();
    EXPECT_EQ(messages, std::vector<std::string>{"Replace existing dataset \"#Data1\"?"});
    EXPECT_NE(d.result(), QDialog::Accepted);
    // After No the dialog reports no dataset and the old one keeps its 2 points. The same dialog
    // can then be accepted again.
    EXPECT_EQ(d.DatasetId(), -1);
    EXPECT_EQ(datasets.get1D(old)->count(), 2);
    answer = IDYES;
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // Replacing keeps the id, so whatever refers to the dataset by id still finds it, while the
    // name takes the new spelling.
    EXPECT_EQ(d.DatasetId(), old);
    EXPECT_EQ(datasets.name(old), "#data1");
    EXPECT_EQ(datasets.get1D(old)->count(), 5);
}

TEST_F(DatasetDialogsTest, RenameKeepsNamesUnique)
{
    const int a = datasets.add("#a");
    datasets.add("#b");
    RenameDataset d(datasets, a);
    auto* name = Child<QLineEdit>(&d, 1100);
    QPushButton* ok = Child<QPushButton>(&d, 1);
    EXPECT_EQ(name->text(), "a");
    EXPECT_FALSE(ok->isEnabled()) << "nothing typed yet";
    name->setText("");
    EXPECT_FALSE(ok->isEnabled());
    name->setText("b");
    // A name already in use leaves OK enabled; the clash is found only on accepting.
    EXPECT_TRUE(ok->isEnabled());
    d.accept();
    EXPECT_EQ(messages, std::vector<std::string>{"Dataset \"#b\" already exists"});
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_EQ(datasets.name(a), "#a");
    // "A" matches the dataset's own name "a" when case is ignored. That must not count as a clash,
    // or a change of case would be impossible.
    name->setText("A");
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(datasets.find("#A"), a);
    EXPECT_EQ(datasets.name(a), "#A");
}

// ---- the Datasets window in the program -------------------------------------------------

namespace {

// The program's host with a table reader that hands out the test's tables.
class TableHost : public CAppDocHost {
public:
    // Succeeds for any path without touching the disk and records the path, so tests can check
    // what was asked for.
    bool ReadMatrixFile(const std::string& path, matrix<float>& m) override
    {
        paths.push_back(path);
        m = table;
        return true;
    }
    matrix<float> table;
    std::vector<std::string> paths;
};

// The host is a member of the fixture, and TearDown stops the program before members are
// destroyed, so the host outlives the program that uses it.
class DatasetsWindowTest : public AppFixture {
protected:
    // The program with one document of the test's host, its Equations window active.
    CVelmoraDoc* StartWithDocument()
    {
        // ASSERT macros return without a value and cannot be used in a function that returns one,
        // so callers assert on the returned document instead.
        EXPECT_TRUE(Start());
        app->DocTemplate().SetDocHost(&host);
        // Stands in for the file dialog, so each import reads the same path and proposes a name
        // taken from it.
        app->chooseFile = [](bool, const std::string&) { return std::string("/data/in.txt"); };
        doc = app->OpenDocumentFileKind(nullptr, false);
        return doc;
    }
    CDocFrames* Frames() const { return dynamic_cast<CDocFrames*>(doc->Windows()); }
    // Null while the Datasets window is closed. It is looked up on each call because closing the
    // window deletes the view.
    CDatasetsView* View() const
    {
        CDatasetsFrame* f = Frames()->DatasetsFrame();
        return f ? f->View() : nullptr;
    }
    // The texts in list order. The window must be open.
    QStringList Entries() const
    {
        QStringList l;
        ODListBox* list = View()->List();
        for (int i = 0; i < list->GetCount(); ++i)
            l << list->GetItem(i)->Text();
        return l;
    }
    // Runs the command as its menu item does.
    void Command(int id)
    {
        // An action's enabled state is brought up to date here; without it the check below would
        // read an old state.
        app->MainFrame()->UpdateCommands();
        QAction* a = app->MainFrame()->Action(id);
        ASSERT_TRUE(a && a->isEnabled()) << id;
        a->trigger();
    }
    // Imports the test's table under name through the Import button.
    void ImportThroughTheWindow(const std::string& name, const matrix<float>& table)
    {
        host.table = table;
        // The click returns only once the dialog has closed, so the import is finished when this
        // function returns.
        WhenModal<ImportDataset>([name](ImportDataset* d) {
            d->findChild<QLineEdit*>("1100")->setText(QString::fromStdString(name));
            d->accept();
        });
        View()->ImportButton()->click();
    }

    TableHost host;
    CVelmoraDoc* doc = nullptr;
};

}  // namespace

TEST_F(DatasetsWindowTest, ListsEachDatasetWithItsSize)
{
    ASSERT_TRUE(StartWithDocument());
    const int s = doc->GetDatasets().add("#s");
    doc->GetDatasets().create1D(s, Points(21), 0, 1);
    const int m = doc->GetDatasets().add("#m");
    // The size in the list counts the axis row and column too: three rows of four values read
    // [3x4].
    doc->GetDatasets().create2D(m, Table({{0, 1, 2, 3}, {1, 5, 6, 7}, {2, 7, 8, 9}}));
    Command(ID_DATASETS);
    CDatasetsFrame* f = Frames()->DatasetsFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(app->MainFrame()->ActiveChild(), f);
    EXPECT_EQ(f->windowTitle().toStdString(), doc->GetTitle() + " - Datasets");
    doc->SetTitle("model.vlx");
    EXPECT_EQ(f->windowTitle(), "model.vlx - Datasets") << "the caption follows the document's title";
    // "#s" was added first, but the list goes by name.
    EXPECT_EQ(Entries(), (QStringList{"#m [3x4]", "#s (21 points)"}));
    EXPECT_TRUE(f->isVisible());
    EXPECT_GT(View()->List()->height(), 100) << "the list takes the window";

    // A second Datasets command activates the same window.
    app->MainFrame()->MdiClient()->setActiveSubWindow(Frames()->EquationsFrame());
    // Another window was made active first, otherwise the check for activation would pass without
    // the command doing anything.
    Command(ID_DATASETS);
    EXPECT_EQ(app->MainFrame()->ActiveChild(), f);
    int frames = 0;
    // The cast gives null for other kinds of window, so only Datasets windows are counted.
    for (QMdiSubWindow* w : app->MainFrame()->MdiClient()->subWindowList())
        frames += qobject_cast<CDatasetsFrame*>(w) != nullptr;
    EXPECT_EQ(frames, 1);
}

TEST_F(DatasetsWindowTest, KeepsNameOrderThroughImportsRenamesAndDiscards)
{
    ASSERT_TRUE(StartWithDocument());
    Command(ID_DATASETS);
    CDatasetsView* v = View();
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->ImportButton()->isEnabled());
    EXPECT_FALSE(v->RenameButton()->isEnabled()) << "Rename needs a selection";
    EXPECT_FALSE(v->DiscardButton()->isEnabled()) << "Discard needs a selection";

    ImportThroughTheWindow("c", Points(4));
    ImportThroughTheWindow("b", Points(6));
    // "c" was imported first; "b" is put in front of it by name.
    EXPECT_EQ(Entries(), (QStringList{"#b (6 points)", "#c (4 points)"}));
    EXPECT_EQ(host.paths, (std::vector<std::string>{"/data/in.txt", "/data/in.txt"}));
    EXPECT_EQ(v->SelectedId(), doc->GetDatasets().find("#b")) << "the new dataset is selected";
    EXPECT_TRUE(v->RenameButton()->isEnabled());
    EXPECT_TRUE(v->DiscardButton()->isEnabled());
    EXPECT_TRUE(doc->IsModified());

    // Renaming #b to #d moves it after #c, still selected.
    const int b = doc->GetDatasets().find("#b");
    WhenModal<RenameDataset>([](RenameDataset* d) {
        d->findChild<QLineEdit*>("1100")->setText("d");
        d->accept();
    });
    v->RenameButton()->click();
    EXPECT_EQ(Entries(), (QStringList{"#c (4 points)", "#d (6 points)"}));
    // The id survives the rename although the entry moves from row 0 to row 1, so the selection
    // follows the dataset and not the row.
    EXPECT_EQ(v->SelectedId(), b);

    answer = IDYES;
    messages.clear();
    v->DiscardButton()->click();
    EXPECT_EQ(messages, std::vector<std::string>{"Are you sure you want to remove \"#d\"?"});
    EXPECT_EQ(Entries(), QStringList{"#c (4 points)"});
    // "#c" is still listed, but discarding leaves nothing selected, so both buttons go off.
    EXPECT_FALSE(v->RenameButton()->isEnabled());
    EXPECT_FALSE(v->DiscardButton()->isEnabled());
}

TEST_F(DatasetsWindowTest, ButtonsAreOffWhileTheDocumentRuns)
{
    ASSERT_TRUE(StartWithDocument());
    const int s = doc->GetDatasets().add("#s");
    doc->GetDatasets().create1D(s, Points(3), 0, 1);
    Command(ID_DATASETS);
    CDatasetsView* v = View();
    // With nothing selected Rename and Discard would be off anyway, and the check during the run
    // would prove nothing.
    v->SelectDataset(s);
    ASSERT_TRUE(v->RenameButton()->isEnabled());
    doc->EnterRunningState(nullptr, false);
    for (QPushButton* b : {v->ImportButton(), v->RenameButton(), v->DiscardButton()})
        EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
    // The buttons follow the running state at once, while the menu action is refreshed first.
    app->MainFrame()->UpdateCommands();
    EXPECT_FALSE(app->MainFrame()->Action(ID_IMPORT_DATASET)->isEnabled());
    doc->LeaveRunningState(true);
    // Rename and Discard come back only if the selection has lasted through the run.
    for (QPushButton* b : {v->ImportButton(), v->RenameButton(), v->DiscardButton()})
        EXPECT_TRUE(b->isEnabled()) << b->text().toStdString();
}

TEST_F(DatasetsWindowTest, ImportCommandPlotsANewVectorDataset)
{
    ASSERT_TRUE(StartWithDocument());
    host.table = Points(5);
    int seen = 0;
    WhenModal<ImportDataset>(
        [](ImportDataset* d) {
            // The file name of "/data/in.txt" without folder and extension.
            EXPECT_EQ(d->findChild<QLineEdit*>("1100")->text(), "in");
            d->accept();
        },
        &seen);
    Command(ID_IMPORT_DATASET);
    // Shows that the dialog really opened; otherwise the check inside the handler would never have
    // run.
    EXPECT_EQ(seen, 1);
    const int id = doc->GetDatasets().find("#in");
    ASSERT_GE(id, 0);
    EXPECT_EQ(doc->GetDatasets().get1D(id)->count(), 5);
    ASSERT_EQ(doc->GraphWindows().Count(), 1) << "a graph window shows it";
    EXPECT_EQ(app->MainFrame()->ActiveChild(), dynamic_cast<COutputFrame*>(doc->GraphWindows().At(0)->View()));

    // Cancel imports nothing.
    WhenModal<ImportDataset>([](ImportDataset* d) { d->reject(); });
    Command(ID_IMPORT_DATASET);
    EXPECT_EQ(doc->GraphWindows().Count(), 1);
    DatasetManager::Iter it(doc->GetDatasets());
    int count = 0;
    // A negative id ends the walk. One dataset means that the cancelled import added none.
    while (it.next() >= 0)
        ++count;
    EXPECT_EQ(count, 1);
}

TEST_F(DatasetsWindowTest, ReopensAtItsLastPlaceAndClosesWithTheDocument)
{
    ASSERT_TRUE(StartWithDocument());
    Command(ID_DATASETS);
    CDatasetsFrame* f = Frames()->DatasetsFrame();
    f->setGeometry(40, 30, 300, 220);
    // Read back after setting, so the comparison uses the geometry the window really took.
    const QRect placed = f->geometry();
    f->close();
    // A closed frame is deleted later, so the deferred deletion has to run before the window
    // counts as gone.
    Flush();
    EXPECT_EQ(Frames()->DatasetsFrame(), nullptr);
    EXPECT_FALSE(doc->Windows()->IsOpen(DW_DATASETS));
    app->MainFrame()->MdiClient()->setActiveSubWindow(Frames()->EquationsFrame());
    Command(ID_DATASETS);
    ASSERT_NE(Frames()->DatasetsFrame(), nullptr);
    EXPECT_EQ(Frames()->DatasetsFrame()->geometry(), placed);
    app->CloseDocument(doc);
    Flush();
    // No Datasets window may stay in the main frame once its document is closed.
    for (QMdiSubWindow* w : app->MainFrame()->MdiClient()->subWindowList())
        EXPECT_EQ(qobject_cast<CDatasetsFrame*>(w), nullptr);
}
