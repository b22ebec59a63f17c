// The model document as far as start-up needs it.
#include "app/doc/velmoradoc.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <fstream>
#include <sstream>

namespace {

// String 332: the equations of a new model.
const char kNewModelText[] = "METHOD RK4\r\n\r\nSTARTTIME = 0\r\nSTOPTIME=10\r\nDT = 0.02\r\n\r\n";

}  // namespace

CVelmoraDoc::CVelmoraDoc() = default;

CVelmoraDoc::~CVelmoraDoc()
{
    delete windows;
}

void CVelmoraDoc::SetWindows(CDocWindows* w)
{
    delete windows;
    windows = w;
}

bool CVelmoraDoc::NewModel(bool withFlowchart, const FontSpec& defaultFont, std::string& error)
{
    modelFont = defaultFont;
    if (withFlowchart) {
        try {
            if (!windows)
                throw std::runtime_error("no windows");
            windows->StartFlowchart();
        } catch (const std::exception& e) {
            error = e.what();
            return false;
        }
        return true;
    }
    editorEquations = kNewModelText;
    if (windows)
        windows->OpenEquationsWindow(true);
    return true;
}

bool CVelmoraDoc::OnOpenDocument(const std::string& path, const FontSpec& defaultFont, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "Can't open file " + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        error = "Can't open " + path + " (read failed)";
        return false;
    }
    modelFont = defaultFont;
    editorEquations = text.str();
    if (windows)
        windows->OpenEquationsWindow(false);
    return true;
}

bool CVelmoraDoc::OnSaveDocument(const std::string& path, std::string& error)
{
    if (windows)
        windows->TakeEquations();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = "Can't save file " + path + " (" + std::strerror(errno) + ")";
        return false;
    }
    const bool ok = std::fwrite(editorEquations.data(), 1, editorEquations.size(), f) == editorEquations.size();
    if (std::fclose(f) != 0 || !ok) {
        error = "Can't save file " + path + " (write failed)";
        return false;
    }
    SetPathName(path);
    modified = false;
    return true;
}

void CVelmoraDoc::SetTitle(const std::string& t)
{
    title = t;
    if (windows)
        windows->TitleChanged();
}

void CVelmoraDoc::SetPathName(const std::string& path)
{
    pathName = path;
    const std::string::size_type slash = path.find_last_of('/');
    SetTitle(slash == std::string::npos ? path : path.substr(slash + 1));
}
