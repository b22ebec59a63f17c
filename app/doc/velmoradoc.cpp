// The model document as far as start-up needs it.
#include "app/doc/velmoradoc.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/strings.h"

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
    editorEquations = LoadAppString(332);  // the equations of a new model
    if (windows)
        windows->OpenEquationsWindow(true);
    return true;
}

bool CVelmoraDoc::OnOpenDocument(const std::string& path, const FontSpec& defaultFont, std::string& error)
{
    std::error_code ec;
    std::ifstream in;
    if (!std::filesystem::is_directory(path, ec))
        in.open(path, std::ios::binary);
    if (!in.is_open()) {
        char text[1200];
        std::snprintf(text, sizeof text, LoadAppString(320), path.c_str());  // "Can't open file %s"
        error = text;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        char text[1200];
        std::snprintf(text, sizeof text, LoadAppString(321), path.c_str(), "read failed");
        error = text;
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
        char text[1200];
        std::snprintf(text, sizeof text, LoadAppString(322), path.c_str(), std::strerror(errno));
        error = text;
        return false;
    }
    const bool ok = std::fwrite(editorEquations.data(), 1, editorEquations.size(), f) == editorEquations.size();
    if (std::fclose(f) != 0 || !ok) {
        char text[1200];
        std::snprintf(text, sizeof text, LoadAppString(322), path.c_str(), "write failed");
        error = text;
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
