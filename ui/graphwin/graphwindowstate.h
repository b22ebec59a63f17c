// What the stored graph-window record reads and sets in a graph window, in terms that need
// neither the running side's nor the record's headers.
#pragma once

class TagReader;
class TagWriter;
class symbol;
class GraphWindowRecord;

class CGraphWindowState {
public:
    virtual ~CGraphWindowState();
    virtual void GetPlacementRect(int& left, int& top, int& right, int& bottom) = 0;
    virtual symbol* GetParameter() = 0;
    virtual void SetParameter(symbol* param) = 0;
    virtual bool GetLock() = 0;
    virtual bool GetOverlay() = 0;
    virtual void SetLock(bool on) = 0;
    virtual void SetOverlay(bool on) = 0;
    virtual int PageCount() = 0;
    virtual void SavePage(TagWriter& w, int id, int page) = 0;
    virtual bool GetOrAddPage(int page) = 0;
    virtual void LoadPage(const TagReader& r, int id, int page) = 0;
    virtual int ShownPage() = 0;
    virtual void SelectPage(int page) = 0;
    virtual bool IsVisible() = 0;
    virtual void ShowFirstTime() = 0;
};

// The window as the model-state record sees it; owned by the caller.
GraphWindowRecord* MakeGraphWindowRecord(CGraphWindowState* window);
void DeleteGraphWindowRecord(GraphWindowRecord* record);
