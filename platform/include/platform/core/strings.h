// The program's string table: numbered texts looked up by resource id.
#pragma once

#include <string>

// The text of a string resource; empty for an id the table does not hold.
const char* LoadAppString(unsigned id);
// The text with "%1" replaced by arg (every occurrence).
std::string FormatAppString1(unsigned id, const std::string& arg);
// Each id in the table, in ascending order (for tests and listings).
int AppStringCount();
unsigned AppStringIdAt(int index);
