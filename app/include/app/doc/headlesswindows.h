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

    void OpenEquationsWindow(bool) override { OpenWindow(DW_EQUATIONS); }
    void TakeEquations() override { SaveView(DW_EQUATIONS, doc.editorEquations); }
    void TitleChanged() override {}
    void CloseAllFrames() override;
    void ShowSliderBar(bool) override {}
    void PlaceSliderBar(bool) override {}
    bool IsOpen(DocWindowKind kind) const override { return kind < DW_COUNT && open[kind]; }
    bool GetNormalRect(DocWindowKind kind, TagRect& rect) const override;
    void SaveView(DocWindowKind kind, TWStorage& into) override;
    void LoadView(DocWindowKind kind, const TWStorage& from) override;
    void SelectEquations(int start, int length) override;
    void OpenWindow(DocWindowKind kind) override;
    void DestroySliderBar() override { open[DW_SLIDERS] = false; }
    void RefreshModelWindows() override {}
    GraphWindow* CreateGraphWindow(const TagRect& rect, bool show, const GraphWindow* source) override;
    bool HasAnyWindow() const override;
    void UpdateDatasetEntry(int) override {}
    void SetEquationsText(const std::string& text, bool append) override
    {
        if (!IsOpen(DW_EQUATIONS))
            return;
        if (!append)
            view[0].clear();
        view[0].text += text;
    }
    void SetEquationsReadOnly(bool on) override { readOnly = on; }

    // Every window opens when asked, not only those the file marks (tests).
    bool openAll = false;
    // The last selection made in the Equations window.
    int selStart = -1;
    int selLength = 0;
    bool readOnly = false;

private:
    CVelmoraDoc& doc;
    bool open[DW_COUNT] = {};
    TWStorage view[2];   // the Equations and Notes windows' texts
    std::vector<std::unique_ptr<GraphWindow>> graphs;
};
