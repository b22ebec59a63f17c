// A compiled document without a display for dialog tests.
#pragma once

#include <gtest/gtest.h>
#include <string>

#include "app/doc/headlesswindows.h"
#include "app/doc/velmoradoc.h"
#include "doc_access.h"
#include "engine/imethods.h"

#include <functional>

// Windows without a display that pass the document's notices to the windows a test made.
class HookedWindows : public CHeadlessWindows {
public:
    using CHeadlessWindows::CHeadlessWindows;
    void RefreshParameter(symbol* sym) override
    {
        if (onParam)
            onParam(sym);
    }
    void EnableRunInput(bool enable) override
    {
        if (onEnable)
            onEnable(enable);
    }
    void RefreshModelWindows() override
    {
        if (onRefresh)
            onRefresh();
    }
    std::function<void(symbol*)> onParam;
    std::function<void(bool)> onEnable;
    std::function<void()> onRefresh;
};

struct TestDoc {
    explicit TestDoc(const std::string& text)
    {
        doc.SetWindows(windows = new HookedWindows(doc));
        doc.LoadEquations(PlainText(text));
        EXPECT_TRUE(doc.CompileModel(false));
        doc.SetModifiedFlag(false);
    }
    symbol* Param(const std::string& name) { return doc.FindParameter(name); }
    CVelmoraDoc doc;
    HookedWindows* windows;
};

// A parameter k, a state x and a listed variable y.
const char* const kDecayModel = "k = 2\r\nx' = -k*x\r\ninit x = 1\r\ny = k*x\r\n";
const char* const kCustomDTModel = "k = 2\r\nx' = -k*x\r\ninit x = 1\r\nINIT DT = 0.1\r\nNEXT DT = IF x > 0 THEN DT ELSE DT/2\r\n";
