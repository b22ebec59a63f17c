// The document template: the list of open documents and their default titles.
#include "app/doc/doctemplate.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/strings.h"

// Creates, finds and deletes the open documents. The template owns them through the raw pointers
// in docs: CreateNewDocument adds one, RemoveDocument deletes it, and the destructor removes those
// that are left.
CVelmoraDocTemplate::CVelmoraDocTemplate(WindowFactory f) : factory(std::move(f)) {}

CVelmoraDocTemplate::~CVelmoraDocTemplate()
{
    while (!docs.empty())
        RemoveDocument(docs.back());
}

CVelmoraDoc* CVelmoraDocTemplate::CreateNewDocument()
{
    auto* doc = new CVelmoraDoc(host);
    if (factory)
        doc->SetWindows(factory(*doc));
    docs.push_back(doc);
    return doc;
}

void CVelmoraDocTemplate::RemoveDocument(CVelmoraDoc* doc)
{
    auto it = std::find(docs.begin(), docs.end(), doc);
    if (it == docs.end())
        return;
    // Taken off the list before it is deleted, so a search of docs during the document's
    // destructor cannot find it half destroyed.
    docs.erase(it);
    delete doc;
}

void CVelmoraDocTemplate::SetDefaultTitle(CVelmoraDoc* doc)
{
    doc->SetTitle(std::string(DocName()) + std::to_string(++untitledCount));
}

const char* CVelmoraDocTemplate::DocString(int index)
{
    // Split once at the newlines and kept, so the returned pointers stay valid. Empty parts count:
    // "A\n\nB" gives "A", "" and "B" at 0, 1 and 2.
    static const std::vector<std::string> parts = [] {
        std::vector<std::string> out(1);
        for (const char* c = LoadAppString(IDS_DOC_TEMPLATE); *c; ++c) {
            if (*c == '\n')
                out.emplace_back();
            else
                out.back() += *c;
        }
        return out;
    }();
    return index >= 0 && index < static_cast<int>(parts.size()) ? parts[static_cast<size_t>(index)].c_str() : "";
}

bool CVelmoraDocTemplate::Contains(const CVelmoraDoc* doc) const
{
    return std::find(docs.begin(), docs.end(), doc) != docs.end();
}

CVelmoraDoc* CVelmoraDocTemplate::FindDocumentHolding(const std::string& path) const
{
    // Is compares device and inode, so another name or a link to the same file is found too.
    // Documents without an open model file are skipped.
    for (CVelmoraDoc* d : docs)
        if (d->ModelFile() && d->ModelFile()->Is(path))
            return d;
    return nullptr;
}
