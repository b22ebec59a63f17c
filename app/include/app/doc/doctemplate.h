// The document template: the list of open documents and their default titles.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/doc/velmoradoc.h"

class CVelmoraDocTemplate {
public:
    // Makes the windows of a new document (the user interface sets it).
    using WindowFactory = std::function<CDocWindows*(CVelmoraDoc&)>;

    explicit CVelmoraDocTemplate(WindowFactory factory = {});
    // What the program provides to every new document (null: the defaults).
    void SetDocHost(CDocHost* h) { host = h; }
    // Deletes the documents still open.
    ~CVelmoraDocTemplate();
    CVelmoraDocTemplate(const CVelmoraDocTemplate&) = delete;
    CVelmoraDocTemplate& operator=(const CVelmoraDocTemplate&) = delete;

    // A new empty document, added to the list, with its windows object.
    CVelmoraDoc* CreateNewDocument();
    // Deletes the document and drops it from the list.
    void RemoveDocument(CVelmoraDoc* doc);
    // "Untitled" followed by the next number, counted among the untitled documents.
    void SetDefaultTitle(CVelmoraDoc* doc);

    const std::vector<CVelmoraDoc*>& Documents() const { return docs; }
    bool Contains(const CVelmoraDoc* doc) const;
    // The open document that keeps the file at path open (same device and inode), or null.
    CVelmoraDoc* FindDocumentHolding(const std::string& path) const;

    // The parts of string 129, separated by line breaks: window title, document name, new file
    // name, filter name, filter extension, file type id, file type name.
    static const char* DocString(int index);
    static const char* DocName() { return DocString(1); }
    static const char* FilterName() { return DocString(3); }
    static const char* FilterExt() { return DocString(4); }
    static const char* RegFileTypeId() { return DocString(5); }
    static const char* RegFileTypeName() { return DocString(6); }

private:
    WindowFactory factory;
    CDocHost* host = nullptr;
    std::vector<CVelmoraDoc*> docs;
    int untitledCount = 0;
};
