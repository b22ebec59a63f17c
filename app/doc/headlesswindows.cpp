// A document's windows without a display, for vrun and tests.
#include "app/doc/headlesswindows.h"

#include <stdexcept>

#include "app/doc/docutil.h"

void CHeadlessWindows::CloseAllFrames()
{
    for (bool& o : open)
        o = false;
    graphs.clear();
}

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
    rect = doc.savedRect[kind];
    return true;
}

void CHeadlessWindows::SaveView(DocWindowKind kind, TWStorage& into)
{
    if (IsOpen(kind) && kind <= DW_NOTES)
        CopyStorage(view[kind], into);
}

void CHeadlessWindows::LoadView(DocWindowKind kind, const TWStorage& from)
{
    if (IsOpen(kind) && kind <= DW_NOTES)
        CopyStorage(from, view[kind]);
}

void CHeadlessWindows::SelectEquations(int start, int length)
{
    selStart = start;
    selLength = length;
}

void CHeadlessWindows::OpenWindow(DocWindowKind kind)
{
    if (kind >= DW_COUNT || open[kind] || !(openAll || doc.fileOpenMarks[kind]))
        return;
    open[kind] = true;
    if (kind == DW_EQUATIONS)
        CopyStorage(doc.editorEquations, view[DW_EQUATIONS]);
    else if (kind == DW_NOTES)
        CopyStorage(doc.notes, view[DW_NOTES]);
}

bool CHeadlessWindows::HasAnyWindow() const
{
    for (bool o : open)
        if (o)
            return true;
    return !graphs.empty();
}
