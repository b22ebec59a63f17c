// The table reader.
#include "app/data/matrixfile.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "app/core/applocale.h"
#include "platform/core/msgbox.h"

namespace {

// One row's numbers, then the rest of the line skipped; false at the end of the input.
bool ReadRow(tokenizer& t, std::vector<float>& row)
{
    row.clear();
    for (;;) {
        // Looks ahead before consuming: a sign with no number after it stays in the input and ends
        // the row.
        int k = 0;
        double sign = 1;
        if (t[0].kind == TK_PLUS || t[0].kind == TK_MINUS) {
            sign = t[0].kind == TK_MINUS ? -1 : 1;
            k = 1;
        }
        if (t[k].kind != TK_NUMBER)
            break;
        row.push_back(static_cast<float>(sign * t[k].value));
        t.consume(k + 1);
        // The separator is optional and one is taken per number: "1 2" and "1,2" give two values,
        // "1,,2" just the first.
        if (t[0].kind == TK_LISTSEP)
            t.consume();
    }
    while (t[0].kind != TK_EOL && t[0].kind != TK_EOF)
        t.consume();
    // A last line without a line end returns false with its numbers in row, so the caller must
    // store the row before it stops.
    if (t[0].kind == TK_EOF)
        return false;
    t.consume();
    return true;
}

}  // namespace

void ReadMatrixTable(std::istream& in, const tokenizer::locale& loc, matrix<float>& m)
{
    tokenizer t(in, tokenizer::F_EOL | tokenizer::F_LENIENT | tokenizer::F_NO_COMMENTS, &loc);
    std::vector<float> row;
    bool first = true;
    bool more = true;
    while (more) {
        more = ReadRow(t, row);
        // Blank lines and headings that start with text yield no numbers and are passed over.
        if (row.empty())
            continue;
        if (first) {
            // The first row with numbers fixes the column count that later ones must match.
            m.resize(0, static_cast<int>(row.size()));
            first = false;
        } else if (static_cast<int>(row.size()) != m.columns) {
            throw std::runtime_error("array is not square");
        }
        if (m.rows >= m.allocated)
            m.expand();
        std::copy(row.begin(), row.end(), m.row(m.rows));
        ++m.rows;
    }
    // While first is set, m was never resized and still has the size the caller gave it.
    if (first || m.rows < 2 || m.columns < 2)
        throw std::runtime_error("file must contain at least two rows and two columns of data");
}

void ReadMatrixTable(const std::string& path, const tokenizer::locale& loc, matrix<float>& m)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("can't open file");
    ReadMatrixTable(in, loc, m);
}

// Turns exceptions from reading into a message and false; m may then hold the rows read before the
// error.
bool ReadMatrixFile(const std::string& path, matrix<float>& m)
{
    try {
        ReadMatrixTable(path, AppLocale(), m);
        return true;
    } catch (const std::exception& e) {
        AppMessageBox("Error importing \"" + path + "\": " + e.what(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
}
