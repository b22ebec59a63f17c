// The table of open documents.
#include "app/doc/docregistry.h"

#include <algorithm>

namespace {

// Recursive, because Add and Remove take the lock themselves and a caller may already hold it
// through Lock().
std::recursive_mutex& TableLock()
{
    static std::recursive_mutex m;
    return m;
}

std::vector<CVelmoraDoc*>& Table()
{
    static std::vector<CVelmoraDoc*> t;
    return t;
}

}  // namespace

namespace DocRegistry {

std::unique_lock<std::recursive_mutex> Lock() { return std::unique_lock<std::recursive_mutex>(TableLock()); }

bool IsOpen(const CVelmoraDoc* doc)
{
    // Compares pointer values without reading through doc, so a document already removed simply
    // gives false.
    const auto& t = Table();
    return doc && std::find(t.begin(), t.end(), doc) != t.end();
}

std::vector<CVelmoraDoc*> Documents() { return Table(); }

void Add(CVelmoraDoc* doc)
{
    auto g = Lock();
    Table().push_back(doc);
}

void Remove(CVelmoraDoc* doc)
{
    auto g = Lock();
    auto& t = Table();
    // Takes out every entry equal to doc; an unknown one changes nothing.
    t.erase(std::remove(t.begin(), t.end(), doc), t.end());
}

}  // namespace DocRegistry
