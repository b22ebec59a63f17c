// The table reader: rows of numbers from a text file, and the document's import through it.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "app/data/matrixfile.h"
#include "doc/doc_support.h"

using namespace doc_test;

namespace {

std::vector<std::vector<float>> Rows(const matrix<float>& m)
{
    std::vector<std::vector<float>> rows;
    for (int r = 0; r < m.rows; ++r)
        rows.emplace_back(m.row(r), m.row(r) + m.columns);
    return rows;
}

}  // namespace

TEST(MatrixFile, ReadsRowsOfNumbersAndRefusesOtherShapes)
{
    const tokenizer::locale dot{'.', ','};
    const tokenizer::locale comma{',', ';'};
    const struct {
        const char* text;
        tokenizer::locale loc;
        std::vector<std::vector<float>> rows;
        const char* error;
    } cases[] = {
        // A text header is skipped; blanks or a list separator part the numbers; signs count.
        {"t x\n0 1\n1,2\n2 -3\n", dot, {{0, 1}, {1, 2}, {2, -3}}, nullptr},
        {"t x\n0 1\n1,2\n2 -3\n3 4 5\n", dot, {}, "array is not square"},
        {"1 2 3\n", dot, {}, "file must contain at least two rows and two columns of data"},
        {"1\n2\n3\n", dot, {}, "file must contain at least two rows and two columns of data"},
        {"", dot, {}, "file must contain at least two rows and two columns of data"},
        // Numbers after text on a line are dropped; a line that starts with text is skipped.
        {"1 2 x 3\n4 5\nnote 7 8\n", dot, {{1, 2}, {4, 5}}, nullptr},
        // CR LF line ends, a last line without one, tabs and a plus sign.
        {"1\t+2\r\n3\t4", dot, {{1, 2}, {3, 4}}, nullptr},
        // The decimal point and list separator of the locale.
        {"1,5;2\n3;4,25\n", comma, {{1.5f, 2}, {3, 4.25f}}, nullptr},
        // Comment characters are data here: "{" ends the row.
        {"1 2 { 3\n4 5\n", dot, {{1, 2}, {4, 5}}, nullptr},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.text);
        matrix<float> m;
        if (c.error) {
            try {
                ReadMatrixTable(in, c.loc, m);
                ADD_FAILURE() << c.text;
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), c.error) << c.text;
            }
        } else {
            ReadMatrixTable(in, c.loc, m);
            EXPECT_EQ(Rows(m), c.rows) << c.text;
        }
    }
}

TEST(MatrixFile, FailuresAreShownWithThePath)
{
    TempDir d;
    MessageBoxes boxes;
    matrix<float> m;
    try {
        ReadMatrixTable(d.File("missing.txt"), tokenizer::locale{'.', ','}, m);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "can't open file");
    }
    EXPECT_FALSE(ReadMatrixFile(d.File("missing.txt"), m));
    Put(d.File("odd.txt"), "1 2\n3\n");
    EXPECT_FALSE(ReadMatrixFile(d.File("odd.txt"), m));
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"Error importing \"" + d.File("missing.txt") + "\": can't open file",
                                                     "Error importing \"" + d.File("odd.txt") + "\": array is not square"}));
}

// A document without a program reads its dataset files through the reader.
TEST(MatrixFile, DocumentImportsThroughTheDefaultHost)
{
    TempDir d;
    Put(d.File("data.txt"), "t v\n0 1\n1 4\n2 9\n");
    MessageBoxes boxes;
    CVelmoraDoc doc;
    const int id = doc.ImportVectorDataset(d.File("data.txt"), "data");
    ASSERT_GE(id, 0);
    EXPECT_TRUE(boxes.texts.empty());
    RCPtr<XYDataset> ds = doc.GetDatasets().get1D(id);
    ASSERT_EQ(ds->count(), 3);
    EXPECT_EQ(ds->x(2), 2);
    EXPECT_EQ(ds->y(2), 9);
    EXPECT_EQ(doc.GetDatasets().name(id), "#data");
}
