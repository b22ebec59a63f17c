// The reaction object server's four exports.
#include <dlfcn.h>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "platform/core/settings.h"
#include "quorlin/reactionobject.h"
#include "quorlin/selfreg.h"
#include "quorlin/server.h"

#define QUORLIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// This library's whole path as the dynamic loader holds it, made absolute; none when the
// loader cannot tell.
std::optional<std::string> ReadModulePath()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&ReadModulePath), &info) || !info.dli_fname || !*info.dli_fname)
        return std::nullopt;
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(info.dli_fname, error);
    if (error)
        return std::nullopt;
    return path.lexically_normal().string();
}

// Taken when the library is loaded, before anyone can change the working folder.
const std::optional<std::string> modulePath = ReadModulePath();

}  // namespace

QUORLIN_EXPORT HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** out)
{
    if (!modulePath) {
        if (out)
            *out = nullptr;
        return E_UNEXPECTED;
    }
    return GetReactionClassObject(clsid, iid, out);
}

QUORLIN_EXPORT HRESULT DllCanUnloadNow() { return ServerReferences() == 0 ? S_OK : S_FALSE; }

QUORLIN_EXPORT HRESULT DllRegisterServer() { return RegisterReactionServer(MachineSettings(), modulePath); }

QUORLIN_EXPORT HRESULT DllUnregisterServer() { return UnregisterReactionServer(MachineSettings(), modulePath); }
