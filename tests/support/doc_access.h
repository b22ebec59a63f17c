// Test access to a model document: plain equation texts, and what the document keeps to itself.
#pragma once

#include <stdexcept>
#include <string>

#include "app/doc/flowchart.h"
#include "app/doc/velmoradoc.h"
#include "app/storage/twstorage.h"

// A storage of plain text: no styles, no objects.
inline TWStorage PlainText(const std::string& text)
{
    TWStorage s;
    s.text = text;
    return s;
}

// A flowchart whose Java side is gone: its equations cannot be had.
class LostFlowchart : public DocFlowchart {
public:
    void Show() override {}
    bool CheckEquations() override { return true; }
    std::string GetEquations() override { throw std::runtime_error("The flowchart editor is not available."); }
    std::string GetModelData() override { return std::string(); }
    void SetModelData(const std::string&) override {}
    std::string GetModelDataText() override { return std::string(); }
    void SelectIcon(int) override {}
    void OpenIcon(int) override {}
    void Close() override {}
};

// The document's private state that some tests check; the document befriends it.
struct DocTestAccess {
    // A model-state record waiting for the next compile.
    static const std::string& StoredModelState(const CVelmoraDoc& d) { return d.storedModelState; }
    // The text of the model last compiled.
    static const TWStorage& CompiledEquations(const CVelmoraDoc& d) { return d.compiledEquations; }
    // Whether the flowchart changed since the last compile.
    static bool FlowchartChanged(const CVelmoraDoc& d) { return d.flowchartChanged; }
};
