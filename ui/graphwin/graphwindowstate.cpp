// The model-state record's view of a graph window.
#include "graphwin/graphwindowstate.h"

#include "app/modelstate.h"
#include "app/tagstream.h"

// Adapts a graph window to the record interface that stored model state reads and writes, so
// neither side needs the other's headers. The caller makes a record around a window, uses it while
// the window lives, and gives it back to be deleted.
CGraphWindowState::~CGraphWindowState() = default;

namespace {

class Record : public GraphWindowRecord {
public:
    // Keeps a plain pointer and does not own the window.
    explicit Record(CGraphWindowState* w) : w(w) {}
    virtual ~Record() = default;
    TagRect GetPlacementRect() override
    {
        // Gathers the window's four separate integers into the record's rectangle type.
        TagRect r;
        w->GetPlacementRect(r.left, r.top, r.right, r.bottom);
        return r;
    }
    symbol* GetParameter() override { return w->GetParameter(); }
    void SetParameter(symbol* p) override { w->SetParameter(p); }
    bool GetLock() override { return w->GetLock(); }
    bool GetOverlay() override { return w->GetOverlay(); }
    void SetLock(bool on) override { w->SetLock(on); }
    void SetOverlay(bool on) override { w->SetOverlay(on); }
    int PageCount() override { return w->PageCount(); }
    void SavePage(TagWriter& tw, int id, int page) override { w->SavePage(tw, id, page); }
    bool GetOrAddPage(int page) override { return w->GetOrAddPage(page); }
    void LoadPage(const TagReader& r, int id, int page) override { w->LoadPage(r, id, page); }
    int ShownPage() override { return w->ShownPage(); }
    void SelectPage(int page) override { w->SelectPage(page); }
    bool IsVisible() override { return w->IsVisible(); }
    void ShowFirstTime() override { w->ShowFirstTime(); }

    CGraphWindowState* w;
};

}

GraphWindowRecord* MakeGraphWindowRecord(CGraphWindowState* window) { return new Record(window); }

// The cast is unchecked, so pass only records from MakeGraphWindowRecord; null is harmless.
void DeleteGraphWindowRecord(GraphWindowRecord* record) { delete static_cast<Record*>(record); }
