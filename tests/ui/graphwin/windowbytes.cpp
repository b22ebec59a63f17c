// The stored graph-window record of a window, written and read through the model-state record.
#include "windowbytes.h"

#include <sstream>

#include "app/modelstate.h"
#include "app/tagstream.h"

namespace graphwin_test {

// Turns a window's state into the bytes of its stored record and back, through a temporary
// GraphWindowRecord that each function makes and deletes itself, with both using number 3 so that
// one finds what the other wrote.
std::string WriteWindowBytes(CGraphWindowState* window)
{
    std::ostringstream out;
    GraphWindowRecord* rec = MakeGraphWindowRecord(window);
    {
        TagWriter w(out);
        WriteGraphWindowState(w, 3, *rec, false);
        w.finish();
    }
    DeleteGraphWindowRecord(rec);
    return out.str();
}

void ReadWindowBytes(const std::string& bytes, CGraphWindowState* window, RecordDocument& doc)
{
    std::istringstream in(bytes);
    TagReader root(in);
    GraphWindowRecord* rec = MakeGraphWindowRecord(window);
    ReadGraphWindowState(TagReader(root, 3), *rec, doc);
    DeleteGraphWindowRecord(rec);
}

}
