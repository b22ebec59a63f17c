// A document's windows without a display, for vrun and tests.
#include "app/doc/headlesswindows.h"

#include "app/doc/docutil.h"

// Keeps in memory what real windows would hold: open marks, rectangles, a text selection and graph
// windows. OpenWindow fills the equations and notes views with copies from the document, and edits
// stay in the view until SaveView copies them out. Graph windows are owned by the graphs list, so
// the returned pointers are only borrowed.
GraphWindow* CHeadlessWindows::CreateGraphWindow(const TagRect& rect, bool show, const GraphWindow* source)
{
    graphs.emplace_back(source ? new GraphWindow(doc, *source) : new GraphWindow(doc));
    GraphWindow* w = graphs.back().get();
    w->SetPlacement(rect);
    if (show)
        w->Show();
    return w;
}

bool CHeadlessWindows::GetNormalRect(DocWindowKind kind, TagRect& rect) const
{
    if (!IsOpen(kind))
        return false;
    rect = rects[kind];
    return true;
}

void CHeadlessWindows::SetNormalRect(DocWindowKind kind, const TagRect& rect)
{
    if (IsOpen(kind))
        rects[kind] = rect;
}

void CHeadlessWindows::SaveView(DocWindowKind kind, TWStorage& into)
{
    // Only kinds up to DW_NOTES have a view; for the others, or a closed window, into is left
    // untouched.
    if (IsOpen(kind) && kind <= DW_NOTES)
        CopyStorage(view[kind], into);
}

void CHeadlessWindows::LoadView(DocWindowKind kind, const TWStorage& from)
{
    if (IsOpen(kind) && kind <= DW_NOTES)
        CopyStorage(from, view[kind]);
}

void CHeadlessWindows::SetEquationsText(const std::string& text, bool append)
{
    if (!IsOpen(DW_EQUATIONS))
        return;
    if (!append)
        view[DW_EQUATIONS].clear();
    view[DW_EQUATIONS].text += text;
}

void CHeadlessWindows::SelectEquations(int start, int length)
{
    selStart = start;
    selLength = length;
}

void CHeadlessWindows::OpenWindow(DocWindowKind kind)
{
    // The range test must stay first, as kind indexes the array next. A window that is already
    // open is left alone, so its edited view is not overwritten. Unless openAll is set, only
    // windows marked open in the file open.
    if (kind >= DW_COUNT || open[kind] || !(openAll || doc.FileMarksOpen(kind)))
        return;
    open[kind] = true;
    rects[kind] = doc.SavedRect(kind);
    if (kind == DW_EQUATIONS)
        CopyStorage(doc.EditorEquations(), view[DW_EQUATIONS]);
    else if (kind == DW_NOTES)
        CopyStorage(doc.Notes(), view[DW_NOTES]);
}

bool CHeadlessWindows::HasAnyWindow() const
{
    for (bool o : open)
        if (o)
            return true;
    return !graphs.empty();
}
