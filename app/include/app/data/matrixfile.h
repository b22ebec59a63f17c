// The table reader: a text file of numbers as a float matrix, one row per line of numbers.
#pragma once

#include <istream>
#include <string>

#include "engine/matrix.h"
#include "engine/tokenizer.h"

// Reads the table into m with the given decimal point and list separator. A line's row is its
// numbers (each with an optional sign, a list separator after one skipped) up to the first other
// token; lines without a number are skipped. runtime_error "array is not square" for a row of
// another length than the first, "file must contain at least two rows and two columns of data".
void ReadMatrixTable(std::istream& in, const tokenizer::locale& loc, matrix<float>& m);
// The same from a file; runtime_error "can't open file" when it cannot be read.
void ReadMatrixTable(const std::string& path, const tokenizer::locale& loc, matrix<float>& m);
// With the application's separators; a failure is shown as "Error importing "PATH": TEXT" and
// gives false.
bool ReadMatrixFile(const std::string& path, matrix<float>& m);
