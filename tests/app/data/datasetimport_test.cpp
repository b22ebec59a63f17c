// Import Dataset and Rename Dataset without their windows: names, column checks, storing.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <stdexcept>

#include "app/data/datasetimport.h"
#include "app/data/datasets.h"
#include "platform/core/msgbox.h"

namespace {

// Takes an import through its steps without a window: a name is made from a title, typed columns
// become indexes, columns or axes are checked, and the matrix is stored in a DatasetManager. Table
// builds the input, Error turns an exception into its text, and Boxes answers the question asked
// before a dataset is replaced. Column indexes count from zero in calls but from one in typed text
// and messages. Renaming reports failure through a string instead of an exception.
matrix<float> Table(const std::vector<std::vector<float>>& rows)
{
    matrix<float> m;
    // The first row sets the width, so there must be at least one row and none may be longer than
    // the first.
    m.resize(static_cast<int>(rows.size()), static_cast<int>(rows[0].size()));
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            m.row(static_cast<int>(r))[c] = rows[r][c];
    return m;
}

// The message of what f throws, or "" when it throws nothing.
std::string Error(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// Stands in for the user while it lives: it records each box's text and answers from a queue.
class Boxes {
public:
    Boxes()
    {
        SetMessageBoxHandler([this](const std::string& text, unsigned) {
            texts.push_back(text);
            // With no answer queued the reply is Yes, so a test that wants a refusal must queue
            // IDNO first.
            const int a = answers.empty() ? int(IDYES) : answers.front();
            if (!answers.empty())
                answers.pop_front();
            return a;
        });
    }
    // The handler holds this object's address and must not stay installed after it is gone.
    ~Boxes() { SetMessageBoxHandler(nullptr); }
    std::vector<std::string> texts;
    std::deque<int> answers;
};

}  // namespace

TEST(DatasetImport, DefaultNameKeepsLettersDigitsAndUnderscores)
{
    EXPECT_EQ(DatasetNameFromTitle("data-1"), "data1");
    EXPECT_EQ(DatasetNameFromTitle("my data_2 (copy)"), "mydata_2copy");
    EXPECT_EQ(DatasetNameFromTitle("\xE9t\xE9"), "t");   // letters of the equation language are ASCII
    // A title without usable characters gives an empty name, not an error.
    EXPECT_EQ(DatasetNameFromTitle("--"), "");
}

TEST(DatasetImport, TypedColumnsAreOneBased)
{
    EXPECT_EQ(ColumnIndexFromText("1"), 0);
    EXPECT_EQ(ColumnIndexFromText("12"), 11);
    EXPECT_EQ(ColumnIndexFromText(""), -1);
    // Typed columns count from one, so 0 becomes -1, the same result as for empty text.
    EXPECT_EQ(ColumnIndexFromText("0"), -1);
    EXPECT_LT(ColumnIndexFromText("99999999999999"), 0) << "too long for any table";
}

TEST(DatasetImport, VectorColumnsAreCheckedOnTheirFields)
{
    // Column 0 is 0, 1, 1, 2 with a repeat, column 1 rises, and column 2 falls from 9 to 6.
    const matrix<float> m = Table({{0, 1, 9}, {1, 2, 8}, {1, 3, 7}, {2, 4, 6}});
    // The indexes count from zero and the messages from one: with three columns, index 3 is column
    // 4 and out of range. When both columns are the same, Y is the field blamed.
    const struct {
        int x, y;
        const char* message;
        ImportColumnError::Field field;
    } cases[] = {
        {1, 1, "X and Y columns must be different", ImportColumnError::Y},
        {4, 1, "X column must be between 1 and 3", ImportColumnError::X},
        {-1, 1, "X column must be between 1 and 3", ImportColumnError::X},
        {0, 3, "Y column must be between 1 and 3", ImportColumnError::Y},
        {2, 0, "X column data are not monotonically increasing", ImportColumnError::X},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.y));
        try {
            CheckVectorColumns(m, c.x, c.y);
            // Reached only if the check let a bad pair through without throwing.
            ADD_FAILURE() << "accepted";
        } catch (const ImportColumnError& e) {
            EXPECT_EQ(e.message, c.message);
            EXPECT_EQ(e.field, c.field);
        }
    }
    EXPECT_EQ(Error([&] { CheckVectorColumns(m, 0, 2); }), "") << "equal neighbours in x are accepted";
}

TEST(DatasetImport, MatrixAxesMustNotFall)
{
    // X runs down the first column and Y along the first row, both starting after the corner.
    // Equal neighbours such as 1, 1 pass; only a fall is refused.
    EXPECT_EQ(Error([] { CheckMatrixAxes(Table({{0, 1, 2}, {1, 5, 6}, {1, 7, 8}})); }), "");
    EXPECT_EQ(Error([] { CheckMatrixAxes(Table({{0, 1, 2}, {2, 5, 6}, {1, 7, 8}})); }),
              "X data in first column are not monotonically increasing");
    EXPECT_EQ(Error([] { CheckMatrixAxes(Table({{0, 3, 2}, {1, 5, 6}, {2, 7, 8}})); }),
              "Y data in first row are not monotonically increasing");
    // The corner holds neither axis.
    EXPECT_EQ(Error([] { CheckMatrixAxes(Table({{9, 1, 2}, {1, 5, 6}, {2, 7, 8}})); }), "");
}

TEST(DatasetImport, AnExistingNameIsReplacedOnlyOnYes)
{
    Boxes boxes;
    DatasetManager d;
    const matrix<float> m = Table({{0, 1}, {1, 2}, {2, 3}});
    const int first = StoreImportedDataset(d, "Obs", m, true, 0, 1);
    ASSERT_GE(first, 0);
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_EQ(d.get1D(first)->count(), 3);

    // OBS meets the stored #Obs because names ignore case, and the question quotes the stored
    // spelling. After No the result is -1 and the three old points remain, not the two new ones.
    boxes.answers = {IDNO};
    EXPECT_EQ(StoreImportedDataset(d, "OBS", Table({{0, 1}, {1, 2}}), true, 0, 1), -1);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "Replace existing dataset \"#Obs\"?");
    EXPECT_EQ(d.name(first), "#Obs");
    EXPECT_EQ(d.get1D(first)->count(), 3) << "No keeps the dataset";

    boxes.answers = {IDYES};
    // Yes reuses the old id even though the kind changes from vector to matrix. A matrix has no
    // chosen columns, hence the two -1 arguments.
    EXPECT_EQ(StoreImportedDataset(d, "OBS", Table({{0, 1, 2}, {1, 2, 3}}), false, -1, -1), first);
    EXPECT_EQ(d.name(first), "#OBS") << "the letter case just typed";
    EXPECT_TRUE(d.is2D(first));
}

TEST(DatasetImport, AFailedFillLeavesNoEmptyEntry)
{
    DatasetManager d;
    // The table has columns 0 and 1 only, so filling fails on column 5; the name must not stay
    // behind without data.
    EXPECT_EQ(Error([&] { StoreImportedDataset(d, "bad", Table({{0, 1}, {1, 2}}), true, 0, 5); }),
              "invalid dataset column");
    EXPECT_EQ(d.find("#bad"), -1);
}

TEST(DatasetImport, RenameRefusesAnotherDatasetsName)
{
    DatasetManager d;
    const int a = d.add("#a");
    const int b = d.add("#b");
    std::string error;
    // The name is given without its #, which the function adds before it looks for a clash.
    EXPECT_FALSE(RenameDatasetTo(d, a, "b", error));
    EXPECT_EQ(error, "Dataset \"#b\" already exists");
    EXPECT_FALSE(RenameDatasetTo(d, a, "B", error));
    // The message shows the name as typed, unlike the import question, which shows the stored one.
    EXPECT_EQ(error, "Dataset \"#B\" already exists");
    EXPECT_EQ(d.name(a), "#a");
    // A dataset doesn't clash with itself, so changing only the case of its own name is allowed.
    EXPECT_TRUE(RenameDatasetTo(d, a, "A", error));
    EXPECT_EQ(d.find("#A"), a);
    EXPECT_EQ(d.name(a), "#A");
    EXPECT_TRUE(RenameDatasetTo(d, b, "c", error));
    EXPECT_EQ(d.find("#c"), b);
}
