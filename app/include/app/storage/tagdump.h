// Text listing of a document file's tag stream, for vrun and for tests.
#pragma once

#include <string>

// The 13 bytes that start a model document file.
const std::string& DocumentMagic();

// "magic" and one line per item ("ID TYPE@OFFSET VALUE", nested items indented two blanks a
// level; the model-state string of root item 9 followed by its own record), or "plain text N
// bytes" without the magic. Tag-stream errors leave as exceptions.
std::string DumpDocument(const std::string& bytes);
