// Import Dataset and Rename Dataset without their windows: names, column checks, storing.
#pragma once

#include <exception>
#include <string>

#include "engine/matrix.h"

class DatasetManager;

// Letters, digits and "_" (ASCII), as the equation language reads a dataset name.
bool IsDatasetNameChar(int c);
// The file's title with every other character dropped.
std::string DatasetNameFromTitle(const std::string& title);

// A column field of a vector import that is wrong.
class ImportColumnError : public std::exception {
public:
    enum Field { X, Y };
    ImportColumnError(Field field, const std::string& message) : field(field), message(message) {}
    const char* what() const noexcept override { return message.c_str(); }
    Field field;
    std::string message;
};

// A typed column number (1-based, digits only) as an index; -1 for an empty text, and an index
// out of every table's range for an unreadable or too long one.
int ColumnIndexFromText(const std::string& text);
// Vector import from columns x and y (0-based): both in range, different, and x not falling.
void CheckVectorColumns(const matrix<float>& m, int x, int y);
// Matrix import: the first column from the second row on and the first row from the second
// column on must not fall (runtime_error).
void CheckMatrixAxes(const matrix<float>& m);

// Stores the import under "#" + name: an existing name (any letter case) is replaced after
// "Replace existing dataset "%s"?" and takes the letter case typed; a new one is added. Vector
// from columns x and y, else the whole matrix. The id, or -1 when the user answered No.
int StoreImportedDataset(DatasetManager& datasets, const std::string& name, const matrix<float>& m, bool vector,
                         int x, int y);

// Renames id to "#" + name; false with "Dataset "%s" already exists" in error when another
// dataset has that name.
bool RenameDatasetTo(DatasetManager& datasets, int id, const std::string& name, std::string& error);
