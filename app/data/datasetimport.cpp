// Import Dataset and Rename Dataset without their windows.
#include "app/data/datasetimport.h"

#include <stdexcept>

#include "app/data/datasets.h"
#include "platform/core/msgbox.h"

// Compares ASCII ranges instead of using isalnum, so accented letters are refused whatever the C
// locale.
bool IsDatasetNameChar(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Drops the other characters without a substitute: "Run 1 (a)" gives "Run1a". A title with none
// that are allowed gives an empty name.
std::string DatasetNameFromTitle(const std::string& title)
{
    std::string name;
    for (char c : title)
        if (IsDatasetNameChar(static_cast<unsigned char>(c)))
            name += c;
    return name;
}

// Turns the one-based column the user types into a zero-based index: "3" gives 2. Empty text and
// "0" both give -1, and other unusable text gives -2; CheckVectorColumns refuses either as out of
// range.
int ColumnIndexFromText(const std::string& text)
{
    // Anything past nine digits is out of every table's range anyway.
    if (text.empty())
        return -1;
    if (text.size() > 9)
        return -2;
    int n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return -2;
        n = n * 10 + (c - '0');
    }
    return n - 1;
}

void CheckVectorColumns(const matrix<float>& m, int x, int y)
{
    const std::string columns = std::to_string(m.columns);
    if (x < 0 || x >= m.columns)
        throw ImportColumnError(ImportColumnError::X, "X column must be between 1 and " + columns);
    if (y < 0 || y >= m.columns)
        throw ImportColumnError(ImportColumnError::Y, "Y column must be between 1 and " + columns);
    // The range checks come first, because the loop below indexes each row with x.
    if (x == y)
        throw ImportColumnError(ImportColumnError::Y, "X and Y columns must be different");
    // Equal neighbours pass; only a falling value is refused.
    for (int r = 1; r < m.rows; ++r)
        if (m.row(r)[x] < m.row(r - 1)[x])
            throw ImportColumnError(ImportColumnError::X, "X column data are not monotonically increasing");
}

void CheckMatrixAxes(const matrix<float>& m)
{
    // Starts at 2 because the corner cell, row 0 and column 0, belongs to neither axis; the first
    // pair compared is rows 1 and 2.
    for (int r = 2; r < m.rows; ++r)
        if (m.row(r)[0] < m.row(r - 1)[0])
            throw std::runtime_error("X data in first column are not monotonically increasing");
    for (int c = 2; c < m.columns; ++c)
        if (m.row(0)[c] < m.row(0)[c - 1])
            throw std::runtime_error("Y data in first row are not monotonically increasing");
}

// Returns the dataset's id, or -1 when the user declines to replace an existing one.
int StoreImportedDataset(DatasetManager& datasets, const std::string& name, const matrix<float>& m, bool vector,
                         int x, int y)
{
    const std::string full = "#" + name;
    int id = datasets.find(full);
    bool added = false;
    if (id >= 0) {
        if (AppMessageBox("Replace existing dataset \"" + datasets.name(id) + "\"?", MB_YESNO | MB_ICONQUESTION) !=
            IDYES)
            return -1;
        // Takes over the spelling just entered for the existing entry.
        datasets.rename(id, full);
    } else {
        id = datasets.add(full);
        added = true;
    }
    try {
        if (vector)
            datasets.create1D(id, m, x, y);
        else
            datasets.create2D(id, m);
    } catch (...) {
        // A new entry without its data would stand in the list as an empty dataset.
        if (added)
            datasets.discard(id);
        throw;
    }
    return id;
}

bool RenameDatasetTo(DatasetManager& datasets, int id, const std::string& name, std::string& error)
{
    const std::string full = "#" + name;
    const int other = datasets.find(full);
    // Finding the entry itself is no conflict, so a dataset may be renamed to another spelling of
    // its own name.
    if (other >= 0 && other != id) {
        error = "Dataset \"" + full + "\" already exists";
        return false;
    }
    datasets.rename(id, full);
    return true;
}
