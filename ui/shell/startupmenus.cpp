// Start-up's additions: plug-in libraries, the reaction server, and the menus filled from the
// method list and from the folders of model files.
#include <QDir>
#include <QMenu>
#include <algorithm>
#include <cstdio>

#include "ui/shell/velmoraapp.h"
#include "engine/imethods.h"
#include "engine/plugin.h"
#include "ui/frame/mainframe.h"
#include "platform/com/com.h"
#include "platform/dynlib.h"
#include "platform/widgets/msgbox.h"
#include "ui/resource.h"

// Loads the plug-in libraries, registers the reaction server and turns lists of methods and files
// into menu items. The libraries come first at start-up, before the method menu is built from the
// method list. FillFileMenu gives each file the next command identifier and records its path in
// helpMenuFiles, where GetMenuFilePath finds it when the item is chosen. These paths are relative
// to homeFolder, which ends in a slash.
void CVelmoraApp::LoadPlugins(const std::string& folder)
{
    QDir dir(QString::fromStdString(folder));
    QStringList names = dir.entryList({"*.so"}, QDir::Files);
    // Comparing the UTF-8 bytes gives the same loading order in every locale.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.toStdString() < b.toStdString();
    });
    for (const QString& name : names) {
        // The folder and the name are simply joined, so folder must end in a slash. A library that
        // fails to load is reported and skipped, and the others still load.
        platform::DynLib lib(folder + name.toStdString());
        if (!lib.IsLoaded()) {
            AppMessageBox("\"" + name.toStdString() + "\" failed to load due to the following error:\n\n" + lib.Error(),
                          MB_ICONEXCLAMATION);
            continue;
        }
        const std::string refused =
            plugin::register_library([&lib](const char* symbol) -> const void* { return lib.Symbol(symbol); });
        if (!refused.empty())
            std::fprintf(stderr, "%s: %s\n", name.toStdString().c_str(), refused.c_str());
    }
    // Called once after the last library, even when there was none.
    plugin::finish_registration();
}

void CVelmoraApp::RegisterReactionServer(const std::string& path)
{
    // The class registration then always names the server beside this program.
    platform::DynLib lib(path);
    auto reg = lib.IsLoaded() ? reinterpret_cast<DllRegisterServerFn>(lib.Symbol("DllRegisterServer")) : nullptr;
    if (!reg || reg() != S_OK)
        AppMessageBox("Chemical Reaction server registration failed");
}

void CVelmoraApp::FillMethodMenu(CMainFrame* frame, const model_IMethList& list)
{
    std::vector<std::pair<int, QString>> items;
    // Past 100 methods the identifiers would run into the Examples items; METHOD still names them.
    for (int i = 0; i < kMaxMethodItems; ++i) {
        const PLUGIN_IMETH* m = list.get(i);
        if (!m)
            break;
        items.emplace_back(ID_METHOD_FIRST + i, QString::fromLatin1(m->title));
    }
    frame->FillMenu(frame->MethodMenu(), items);
}

void CVelmoraApp::FillFileMenu(QMenu* menu, const std::string& folder, int first, int last)
{
    QDir dir(QString::fromStdString(homeFolder + folder));
    const QStringList names = dir.entryList({"*.vlx"}, QDir::Files, QDir::Name);
    std::vector<std::pair<int, QString>> items;
    int id = first;
    // Identifiers run on from first, so the third file gets first + 2. Files that would pass last
    // are left out.
    for (const QString& name : names) {
        if (id > last)
            break;
        helpMenuFiles[id] = folder + "/" + name.toStdString();
        // Only the last extension is cut: "a.b.vlx" shows as "a.b".
        const int dot = name.lastIndexOf('.');
        items.emplace_back(id, dot < 0 ? name : name.left(dot));
        ++id;
    }
    mainFrame->FillMenu(menu, items);
}

std::string CVelmoraApp::GetMenuFilePath(int id) const
{
    auto it = helpMenuFiles.find(id);
    return it == helpMenuFiles.end() ? std::string() : homeFolder + it->second;
}
