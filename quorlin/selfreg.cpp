// Self-registration: the class and program id keys under Software\Classes.
#include "quorlin/selfreg.h"

#include <stdexcept>

#include "platform/com/comreaction.h"
#include "platform/core/msgbox.h"
#include "quorlin/regkey.h"
#include "quorlin/server.h"

namespace {

// Software\Classes and its CLSID, both required.
struct ClassesKeys {
    RegKey classes;
    RegKey clsid;
};

ClassesKeys OpenClasses(SettingsStore& root)
{
    // Passing false makes a missing Software, Classes or CLSID key throw, so neither export goes
    // on with a null key here.
    RegKey software = RegKey::Root(root).OpenSubkey("Software", false);
    // clsid starts as a null key because it is opened through classes, which has to be in place
    // first.
    ClassesKeys keys{software.OpenSubkey("Classes", false), RegKey()};
    software.Close();
    keys.clsid = keys.classes.OpenSubkey("CLSID", false);
    return keys;
}

// The exports show what went wrong and fail with the same code.
HRESULT Fail(const std::exception& e)
{
    // The caller sees only the code; the exception's text reaches the user through this box.
    AppMessageBox(e.what(), MB_TASKMODAL | MB_ICONERROR, kServerCaption);
    return SELFREG_E_CLASS;
}

void RequirePath(const std::optional<std::string>& path)
{
    // An absent path and an empty one are treated alike.
    if (!path || path->empty())
        throw std::runtime_error("error reading the server's path");
}

}  // namespace

HRESULT RegisterReactionServer(SettingsStore& root, const std::optional<std::string>& libraryPath)
{
    try {
        // This check comes first, so a missing path throws before a key is opened or written.
        RequirePath(libraryPath);
        ClassesKeys keys = OpenClasses(root);
        const std::string id = GuidToString(CLSID_ReactionObject);
        // CreateSubkey also opens a key that exists, so registering again goes through the same
        // steps and updates what differs, such as a moved library's path.
        RegKey cls = keys.clsid.CreateSubkey(id, kReactionUserType);
        cls.CreateSubkey("InprocServer32", libraryPath->c_str()).Close();
        cls.CreateSubkey("ProgID", kReactionProgID).Close();
        cls.Close();
        RegKey prog = keys.classes.CreateSubkey(kReactionProgID, kReactionUserType);
        // The two keys refer to each other: the class key names the program id, and the program
        // id's key holds the class id, so a lookup can start from either.
        prog.CreateSubkey("CLSID", id.c_str()).Close();
        prog.Close();
        return S_OK;
    } catch (const std::exception& e) {
        return Fail(e);
    }
}

HRESULT UnregisterReactionServer(SettingsStore& root, const std::optional<std::string>& libraryPath)
{
    try {
        // The path is only checked here; the deletions below go by the class id and program id.
        RequirePath(libraryPath);
        ClassesKeys keys = OpenClasses(root);
        const std::string id = GuidToString(CLSID_ReactionObject);
        // Passing true gives a null key when the class is missing. Its deletions then do nothing,
        // and the program id is still removed.
        RegKey cls = keys.clsid.OpenSubkey(id, true);
        cls.DeleteSubkey("InprocServer32");
        cls.DeleteSubkey("ProgID");
        cls.Close();
        // The key is deleted by name from its parent, after its own subkeys.
        keys.clsid.DeleteSubkey(id);
        RegKey prog = keys.classes.OpenSubkey(kReactionProgID, true);
        prog.DeleteSubkey("CLSID");
        prog.Close();
        keys.classes.DeleteSubkey(kReactionProgID);
        return S_OK;
    } catch (const std::exception& e) {
        return Fail(e);
    }
}
