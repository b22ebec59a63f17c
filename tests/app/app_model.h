// Compiling model texts in program tests.
#pragma once

#include <memory>
#include <sstream>
#include <string>

#include "engine/model.h"
#include "engine/xydataset.h"

namespace app_test {

class NoDatasets : public ModelClient {
public:
    RCPtr<XYDataset> getXYDataset(const std::string& name) override { throw xerr(name + ": no dataset"); }
    RCPtr<XYZDataset> getXYZDataset(const std::string& name) override { throw xerr(name + ": no dataset"); }
};

inline std::unique_ptr<model> Compile(const std::string& text)
{
    // Static, so the client outlives every model returned from here, whichever test owns it.
    static NoDatasets host;
    std::istringstream in(text);
    return std::unique_ptr<model>(new model(in, host, nullptr));
}

// A negative index from find means an unknown name and gives null; otherwise the pointer leads
// into m's own symbols, so use it only while m lives.
inline symbol* Sym(model& m, const std::string& name)
{
    const int i = m.find(name);
    return i < 0 ? nullptr : &m.symbols[i];
}

}
