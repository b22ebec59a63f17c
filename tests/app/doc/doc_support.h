// Documents in tests: a folder of files, recorded message boxes, a scripted host and graph windows.
#pragma once

#include <cstdlib>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/core/appsettings.h"
#include "app/doc/headlesswindows.h"
#include "app/doc/velmoradoc.h"
#include "app/storage/twstorage.h"
#include "app/data/varid.h"
#include "platform/core/msgbox.h"

namespace doc_test {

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

inline void Put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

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
        previous = SetMessageBoxHandler([this](const std::string& text, unsigned type) {
            texts.push_back(text);
            types.push_back(type);
            if (!answers.empty()) {
                const int a = answers.front();
                answers.pop_front();
                return a;
            }
            return (type & MB_TYPEMASK) == MB_YESNO || (type & MB_TYPEMASK) == MB_YESNOCANCEL ? int(IDYES)
                                                                                              : int(IDOK);
        });
    }
    ~MessageBoxes() { SetMessageBoxHandler(previous); }
    std::vector<std::string> texts;
    std::vector<unsigned> types;
    std::deque<int> answers;

private:
    MessageBoxHandler previous;
};

// Preferences and dialog answers the test sets.
class TestHost : public CDocHost {
public:
    const AppSettings& Settings() override { return settings; }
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

// A graph window: its pages show identifiers; it holds runs up to a number.
class FakeGraph : public CGraphWindow {
public:
    explicit FakeGraph(int pages = 1) : pages(pages) {}
    ~FakeGraph() override
    {
        for (auto& p : pages)
            for (VarID* v : p)
                delete v;
    }
    int LastRunNumber() const override { return lastRun; }
    bool CanClose() override { return closable; }
    void DropAllRuns(bool trigger) override
    {
        lastRun = 0;
        dropped++;
        oscilloscope = trigger;
        if (onDrop)
            onDrop();
    }
    TagRect GetPlacementRect() override { return rect; }
    symbol* GetParameter() override { return parameter; }
    void SetParameter(symbol* p) override { parameter = p; }
    bool GetLock() override { return locked; }
    bool GetOverlay() override { return overlay; }
    void SetLock(bool on) override { locked = on; }
    void SetOverlay(bool on) override { overlay = on; }
    int PageCount() override { return static_cast<int>(pages.size()); }
    void SavePage(TagWriter& w, int id, int page) override
    {
        TagWriter r(w, id);
        r.writeInt(0, static_cast<int>(pages[page].size()));
        r.finish();
    }
    bool GetOrAddPage(int page) override
    {
        if (page == PageCount())
            pages.emplace_back();
        return page < PageCount();
    }
    void LoadPage(const TagReader& r, int id, int page) override { loadedPages.push_back(TagReader(r, id).readInt(0, -1) * 100 + page); }
    int ShownPage() override { return shownPage; }
    void SelectPage(int page) override { shownPage = page; }
    bool IsVisible() override { return visible; }
    void ShowFirstTime() override { visible = true; }
    int CountShown(int page, const std::vector<const VarID*>& ids) const override
    {
        int n = 0;
        for (const VarID* id : ids)
            for (const VarID* v : pages[page])
                if (v->matches(*id)) {
                    ++n;
                    break;
                }
        return n;
    }
    void AddVariables(int page, const std::vector<const VarID*>& ids) override
    {
        for (const VarID* id : ids)
            pages[page].push_back(id->clone());
    }
    void ShowPage(int page) override { shownPage = page; }
    void UpdateDataset(int id) override { updated.push_back(id); }
    void Redraw() override {}

    std::vector<std::vector<VarID*>> pages;
    int lastRun = 0;
    bool closable = true;
    symbol* parameter = nullptr;
    bool locked = false;
    bool overlay = false;
    bool visible = true;
    TagRect rect;
    std::vector<int> loadedPages;   // stored page size * 100 + page
    int dropped = 0;
    bool oscilloscope = false;
    int shownPage = -1;
    std::vector<int> updated;
    std::function<void()> onDrop;
};

// Headless windows that open whatever they are asked to, and count graph windows made.
class TestWindows : public CHeadlessWindows {
public:
    explicit TestWindows(CVelmoraDoc& d) : CHeadlessWindows(d), doc(d) { openAll = true; }
    CGraphWindow* CreateGraphWindow(const TagRect& rect, bool show) override
    {
        made.push_back(new FakeGraph);
        made.back()->rect = rect;
        made.back()->visible = show;
        doc.AddGraphWindow(made.back());
        return made.back();
    }
    void RefreshModelWindows() override
    {
        refreshed++;
        if (onRefresh)
            onRefresh();
    }
    ~TestWindows() override
    {
        for (FakeGraph* g : made)
            delete g;
    }
    CVelmoraDoc& doc;
    std::vector<FakeGraph*> made;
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
        doc.editorEquations.clear();
        doc.editorEquations.text = text;
    }
    TestHost host;
    CVelmoraDoc doc{&host};
    TestWindows* windows;
};

}  // namespace doc_test
