// A document's flowchart on the Java side, and the lookup of a document by its flowchart.
#pragma once

#include "app/doc/flowchart.h"
#include "javabridge/jref.h"

class CVelmoraDoc;

namespace Java {

class Bridge;

class JavaFlowchart : public DocFlowchart {
public:
    // A new qf/Document for the document (user-interface thread). The operations go through the
    // environment while it exists; without it they fail, and Close does nothing.
    JavaFlowchart(Bridge& bridge, CVelmoraDoc* doc);
    ~JavaFlowchart() override;

    void Show() override;
    bool CheckEquations() override;
    std::string GetEquations() override;
    std::string GetModelData() override;
    void SetModelData(const std::string& data) override;
    std::string GetModelDataText() override;
    void SelectIcon(int position) override;
    void OpenIcon(int position) override;
    void Close() override;

    const JRef& Object() const { return object; }

private:
    Bridge& Env() const;

    CVelmoraDoc* doc;
    JRef object;
    bool closed = false;
};

// The open document whose flowchart is the given qf/Document, or null (any thread).
CVelmoraDoc* FindJavaDocument(JNIEnv* env, jobject document);

}  // namespace Java
