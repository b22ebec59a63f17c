// A document's windows without a display: the windows its file marks open count as open at
// their saved rectangles, holding their texts; nothing else opens. Graph windows are real ones
// without a view, kept at the rectangles they were made at.
#pragma once

#include <memory>
#include <vector>

#include "app/doc/velmoradoc.h"

class CHeadlessWindows : public CDocWindows {
public:
    explicit CHeadlessWindows(CVelmoraDoc& doc) : doc(doc) {}

    bool IsOpen(DocWindowKind kind) const override { return kind < DW_COUNT && open[kind]; }
    bool GetNormalRect(DocWindowKind kind, TagRect& rect) const override;
    void OpenWindow(DocWindowKind kind) override;
    void OpenEquationsWindow(bool) override { OpenWindow(DW_EQUATIONS); }
    void DestroySliderBar() override { open[DW_SLIDERS] = false; }
    bool HasAnyWindow() const override;
    void SaveView(DocWindowKind kind, TWStorage& into) override;
    void LoadView(DocWindowKind kind, const TWStorage& from) override;
    long long EquationsRevision() const override { return -1; }
    void SetEquationsText(const std::string& text, bool append) override;
    void SetEquationsReadOnly(bool on) override { readOnly = on; }
    void SelectEquations(int start, int length) override;
    void TitleChanged() override {}
    void ModelFontChanged() override {}
    void EnableRunInput(bool) override {}
    void RefreshParameter(symbol*) override {}
    void RefreshModelWindows() override {}
    void UpdateDatasetEntry(int) override {}
    GraphWindow* CreateGraphWindow(const TagRect& rect, bool show, const GraphWindow* source) override;

    // An open single window moves to rect (tests; the program's windows are moved by the user).
    void SetNormalRect(DocWindowKind kind, const TagRect& rect);

    // Every window opens when asked, not only those the file marks (tests).
    bool openAll = false;
    // The last selection made in the Equations window.
    int selStart = -1;
    int selLength = 0;
    bool readOnly = false;

private:
    CVelmoraDoc& doc;
    bool open[DW_COUNT] = {};
    TagRect rects[DW_COUNT];   // of the open single windows
    TWStorage view[2];         // the Equations and Notes windows' texts
    std::vector<std::unique_ptr<GraphWindow>> graphs;
};
