// The open documents, for threads other than the user-interface thread: a document is listed
// from its construction until its destruction begins.
#pragma once

#include <mutex>
#include <vector>

class CVelmoraDoc;

namespace DocRegistry {

// The table's lock; hold it while a listed document is used off the user-interface thread, so
// that its destruction waits.
std::unique_lock<std::recursive_mutex> Lock();
// With the lock held: whether the document is open, and every open one in order of creation.
bool IsOpen(const CVelmoraDoc* doc);
std::vector<CVelmoraDoc*> Documents();

void Add(CVelmoraDoc* doc);
void Remove(CVelmoraDoc* doc);

}  // namespace DocRegistry
