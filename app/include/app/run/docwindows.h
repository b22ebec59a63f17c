// The windows of a document as the document sees them: the program's frames (ui/doc/docframes.h)
// or, without a display, CHeadlessWindows. The document, its running side and its graph side
// call them, so the interface sits here, below the graph windows and the document.
#pragma once

#include <string>

class GraphWindow;
class TWStorage;
class symbol;
struct TagRect;

// Which single window of the document. ORDER SINGLE: the saved rectangles follow it.
enum DocWindowKind { DW_EQUATIONS, DW_NOTES, DW_PARAMETERS, DW_DATASETS, DW_SLIDERS, DW_COUNT };

class CDocWindows {
public:
    virtual ~CDocWindows() = default;

    // Single windows.
    // Whether a single window is open; its normal rectangle when it is.
    virtual bool IsOpen(DocWindowKind kind) const = 0;
    virtual bool GetNormalRect(DocWindowKind kind, TagRect& rect) const = 0;
    // Opens (or activates) a single window at the document's saved rectangle.
    virtual void OpenWindow(DocWindowKind kind) = 0;
    // Opens (or activates) the Equations window over the document's equations.
    virtual void OpenEquationsWindow(bool caretAtEnd) = 0;
    virtual void DestroySliderBar() = 0;
    // Whether the document has any window at all.
    virtual bool HasAnyWindow() const = 0;

    // The Equations and Notes windows' contents.
    // The content into / from a storage; nothing when the window is not open.
    virtual void SaveView(DocWindowKind kind, TWStorage& into) = 0;
    virtual void LoadView(DocWindowKind kind, const TWStorage& from) = 0;
    // A count that moves whenever the Equations window's content may have changed (a new window
    // included); -1 when the windows cannot tell, so the document reads the content every time.
    virtual long long EquationsRevision() const = 0;
    // The open Equations window's text replaced by (or extended with) plain text, caret at the
    // end; and whether it can be edited (not while a flowchart writes the equations).
    virtual void SetEquationsText(const std::string& text, bool append) = 0;
    virtual void SetEquationsReadOnly(bool on) = 0;
    // Selects stored positions start to start + length in the Equations window.
    virtual void SelectEquations(int start, int length) = 0;

    // Notices.
    // The title changed: captions follow.
    virtual void TitleChanged() = 0;
    // The Equations window takes the document's model font.
    virtual void ModelFontChanged() = 0;
    // The document's running state: the Equations frame's Run button, the parameter window's
    // editing, the slider bar and the Datasets window's commands follow.
    virtual void EnableRunInput(bool enable) = 0;
    // A parameter's value changed: its entry in the parameter window and its slider follow,
    // those that exist.
    virtual void RefreshParameter(symbol* sym) = 0;
    // A new model or method: the parameter window refills and the slider bar is rebuilt, those
    // that exist.
    virtual void RefreshModelWindows() = 0;
    // The Datasets window's entry of that dataset follows the change.
    virtual void UpdateDatasetEntry(int id) = 0;

    // A new graph window at rect (empty: default placement), a copy of source when given,
    // shown when asked; it joins the document's list and belongs to these windows.
    virtual GraphWindow* CreateGraphWindow(const TagRect& rect, bool show, const GraphWindow* source) = 0;
};
