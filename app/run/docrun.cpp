// The model document's hooks of the running side: its graph windows and run input.
#include "app/doc/velmoradoc.h"
#include "app/graph/graphwindow.h"

::GraphWindow* CVelmoraDoc::CreateOutputWindow()
{
    return windows ? dynamic_cast<::GraphWindow*>(windows->CreateGraphWindow(TagRect{}, true)) : nullptr;
}

void CVelmoraDoc::EnableRunInput(bool enable)
{
    if (windows)
        windows->EnableRunInput(enable);
}

void CVelmoraDoc::RefreshParameter(symbol* sym)
{
    if (windows)
        windows->RefreshParameter(sym);
}
