// Documents in tests: a folder of files, recorded message boxes, a scripted host and graph windows.
#pragma once

#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/core/appsettings.h"
#include "app/doc/headlesswindows.h"
#include "app/graph/graphwindow.h"
#include "app/graph/outputview.h"
#include "app/doc/velmoradoc.h"
#include "app/storage/twstorage.h"
#include "app/data/varid.h"
#include "graph_view_support.h"
#include "platform/core/msgbox.h"
#include "doc_access.h"

namespace doc_test {

using graph_support::NumberedRun;

// Supplies the surroundings a document needs in a test, with no real dialogs or windows. Message
// boxes are recorded and answered from a queue, the host serves settings and a table from memory,
// and graph windows are plain objects whose fields a test sets and reads. Doc ties these together:
// the document asks the host for preferences and sends window work to TestWindows, which makes
// FakeGraph objects and registers them with the document. Hooks such as onDrop and onRefresh let a
// test look at the document in the middle of an operation.
class TempDir {
public:
    TempDir()
    {
        const char* base = std::getenv("TMPDIR");
        std::string name = std::string(base && *base ? base : "/tmp") + "/doctestXXXXXX";
        path = ::mkdtemp(&name[0]);
    }
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string File(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

// Reaction 1, A -> B with kf 1 and kr 0, as an embedded object of an equation text.
inline RCPtr<TWStorage::Object> ReactionObject()
{
    quorlin::rxn r;
    r.number = 1;
    r.left = quorlin::parse("A");
    r.right = quorlin::parse("B");
    r.kf = 1;
    r.kr = 0;
    return RCPtr<TWStorage::Object>(new TWStorage::Quorlin(r));
}

// The unnamed stream closes at the end of the statement, so the bytes are in the file on return.
// Binary mode keeps line ends as given.
inline void Put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A file that cannot be opened gives no bytes rather than an error, so check for existence
// separately where it matters.
inline std::string Get(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Records every message box and gives the queued answers (then the first button).
class MessageBoxes {
public:
    MessageBoxes()
    {
        // The handler is global and captures this, so the object must stay in place while
        // installed. Nested recorders have to end in reverse order for the right handler to come
        // back.
        previous = SetMessageBoxHandler([this](const std::string& text, unsigned type) {
            texts.push_back(text);
            types.push_back(type);
            if (!answers.empty()) {
                const int a = answers.front();
                answers.pop_front();
                return a;
            }
            // With the queue empty, both yes/no kinds answer Yes and the rest answer OK, so a test
            // that queues nothing lets the operation go on.
            return (type & MB_TYPEMASK) == MB_YESNO || (type & MB_TYPEMASK) == MB_YESNOCANCEL ? int(IDYES)
                                                                                              : int(IDOK);
        });
    }
    ~MessageBoxes() { SetMessageBoxHandler(previous); }
    // texts and types grow together: the same index describes the same box.
    std::vector<std::string> texts;
    std::vector<unsigned> types;
    std::deque<int> answers;

private:
    MessageBoxHandler previous;
};

// Preferences and dialog answers the test sets.
class TestHost : public CDocHost {
public:
    // Returns the live member, so a preference changed in the middle of a test counts from the
    // next question on.
    const AppSettings& Settings() override { return settings; }
    // The path is ignored and the rows come from table. An empty table plays an unreadable file;
    // otherwise the first row sets the width, and the other rows must be at least as long.
    bool ReadMatrixFile(const std::string&, matrix<float>& m) override
    {
        if (table.empty())
            return false;
        const int cols = static_cast<int>(table[0].size());
        m.resize(static_cast<int>(table.size()), cols);
        for (size_t r = 0; r < table.size(); ++r)
            for (int c = 0; c < cols; ++c)
                m.row(static_cast<int>(r))[c] = table[r][c];
        return true;
    }
    AppSettings settings;
    std::vector<std::vector<float>> table;
};

// Headless windows that open whatever they are asked to, and list the graph windows made.
class TestWindows : public CHeadlessWindows {
public:
    explicit TestWindows(CVelmoraDoc& d) : CHeadlessWindows(d), doc(d) { openAll = true; }
    GraphWindow* CreateGraphWindow(const TagRect& rect, bool show, const GraphWindow* source) override
    {
        GraphWindow* w = CHeadlessWindows::CreateGraphWindow(rect, show, source);
        made.push_back(w);
        return w;
    }
    void RefreshModelWindows() override
    {
        refreshed++;
        if (onRefresh)
            onRefresh();
    }
    CVelmoraDoc& doc;
    std::vector<GraphWindow*> made;
    int refreshed = 0;
    std::function<void()> onRefresh;
};

// A document with test windows (not opened unless asked) and a test host.
struct Doc {
    Doc()
    {
        doc.SetWindows(windows = new TestWindows(doc));
    }
    // The document with this equation text.
    void SetText(const std::string& text)
    {
        doc.LoadEquations(PlainText(text));
    }
    // A new graph window of the document, shown.
    GraphWindow& NewGraph() { return *doc.NewGraphWindow(TagRect{}, true, nullptr); }
    TestHost host;
    CVelmoraDoc doc{&host};
    TestWindows* windows;
};

}  // namespace doc_test
