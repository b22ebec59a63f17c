// A document's flowchart: the Java side's flowchart document, as the model document sees it.
#pragma once

#include <string>

// Every operation runs on the user-interface thread and throws with the Java side's text.
class DocFlowchart {
public:
    virtual ~DocFlowchart() = default;
    // Opens or raises the flowchart's window.
    virtual void Show() = 0;
    // False when the flowchart refuses to give equations (it has reported why).
    virtual bool CheckEquations() = 0;
    // The generated equation text.
    virtual std::string GetEquations() = 0;
    // The flowchart's bytes as the document file stores them, and loading them back.
    virtual std::string GetModelData() = 0;
    virtual void SetModelData(const std::string& data) = 0;
    // The flowchart as text.
    virtual std::string GetModelDataText() = 0;
    // The icon that wrote the equation at a character position of the equations text.
    virtual void SelectIcon(int position) = 0;
    virtual void OpenIcon(int position) = 0;
    // Tells the Java side that the document lets go of its flowchart.
    virtual void Close() = 0;
};
