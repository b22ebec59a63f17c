// Writing and reading a graph window's stored record, apart from the running side's headers.
#pragma once

#include <string>

#include "graphwin/graphwindowstate.h"

class RecordDocument;

namespace graphwin_test {

std::string WriteWindowBytes(CGraphWindowState* window);
void ReadWindowBytes(const std::string& bytes, CGraphWindowState* window, RecordDocument& doc);

}
