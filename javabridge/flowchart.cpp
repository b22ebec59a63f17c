// A document's flowchart on the Java side.
#include "javabridge/flowchart.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "javabridge/bridge.h"

namespace {

// The flowcharts alive, for Java threads looking for their document.
std::mutex g_lock;
std::vector<Java::JavaFlowchart*> g_flowcharts;
std::vector<CVelmoraDoc*> g_docs;

}  // namespace

namespace Java {

JavaFlowchart::JavaFlowchart(Bridge& b, CVelmoraDoc* d) : doc(d), object(b.CreateNewDocument())
{
    std::lock_guard<std::mutex> g(g_lock);
    g_flowcharts.push_back(this);
    g_docs.push_back(doc);
}

JavaFlowchart::~JavaFlowchart()
{
    std::lock_guard<std::mutex> g(g_lock);
    for (size_t i = 0; i < g_flowcharts.size(); ++i) {
        if (g_flowcharts[i] == this) {
            g_flowcharts.erase(g_flowcharts.begin() + static_cast<long>(i));
            g_docs.erase(g_docs.begin() + static_cast<long>(i));
            break;
        }
    }
}

Bridge& JavaFlowchart::Env() const
{
    Bridge* b = Bridge::Instance();
    if (!b)
        throw std::runtime_error("The Java environment is not available.");
    return *b;
}

void JavaFlowchart::Show() { Env().ShowDocument(object); }
bool JavaFlowchart::CheckEquations() { return Env().CheckEquations(object); }
std::string JavaFlowchart::GetEquations() { return Env().GetEquations(object); }
std::string JavaFlowchart::GetModelData() { return Env().GetModelData(object); }
void JavaFlowchart::SetModelData(const std::string& data) { Env().SetModelData(object, data); }
std::string JavaFlowchart::GetModelDataText() { return Env().GetModelDataText(object); }
void JavaFlowchart::SelectIcon(int position) { Env().SelectIconFromEquations(object, position); }
void JavaFlowchart::OpenIcon(int position) { Env().OpenIconFromEquations(object, position); }

void JavaFlowchart::Close()
{
    if (closed)
        return;
    closed = true;
    // After the environment (the program's exit) the Java side goes with the process.
    if (Bridge* b = Bridge::Instance())
        b->CloseDocument(object);
}

CVelmoraDoc* FindJavaDocument(JNIEnv* env, jobject document)
{
    if (!document)
        return nullptr;
    std::lock_guard<std::mutex> g(g_lock);
    for (size_t i = 0; i < g_flowcharts.size(); ++i) {
        jobject o = g_flowcharts[i]->Object().get();
        if (o && env->IsSameObject(o, document))
            return g_docs[i];
    }
    return nullptr;
}

}  // namespace Java
