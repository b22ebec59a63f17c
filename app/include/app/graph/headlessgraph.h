// A graph window without a display: one page of x (or none) against y variables, nothing stored
// with the page. The headless runner and the run tests derive their windows from it.
#pragma once

#include <memory>
#include <vector>

#include "app/graph/graphwindow.h"

class CHeadlessGraphWindow : public GraphWindow {
public:
    explicit CHeadlessGraphWindow(RunDocument* doc) : GraphWindow(doc) {}

    // The stored record's page operations: nothing to store.
    TagRect GetPlacementRect() override { return TagRect{}; }
    int PageCount() override { return 1; }
    void SavePage(TagWriter&, int, int) override {}
    bool GetOrAddPage(int page) override { return page == 0; }
    void LoadPage(const TagReader&, int, int) override {}
    int ShownPage() override { return 0; }
    void SelectPage(int) override {}
    bool IsVisible() override { return true; }
    void ShowFirstTime() override {}
    const VarID* PageXVariable(int) const override { return x.get(); }
    const std::vector<YVarID>& PageYVariables(int) const override { return y; }
    void SetFirstPageYVariables(const std::vector<YVarID>& vars) override { y = vars; }
    bool CanClose() override { return true; }
    int CountShown(int, const std::vector<const VarID*>&) const override { return 0; }
    void AddVariables(int, const std::vector<const VarID*>&) override {}
    void ShowPage(int) override {}
    void UpdateDataset(int) override {}
    void Redraw() override {}

    std::unique_ptr<VarID> x;   // the page's x variable; null for none
    std::vector<YVarID> y;
};
