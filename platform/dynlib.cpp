// Shared libraries over dlopen and dlsym.
#include "platform/dynlib.h"

#include <dlfcn.h>

namespace platform {

DynLib::DynLib(const std::string& path)
{
    // Clears any earlier error, so the text read below belongs to this dlopen.
    dlerror();
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = dlerror();
        error_ = why ? why : "unknown error";
    }
}

void* DynLib::Symbol(const char* name) const
{
    // A library that failed to load yields null for every name.
    if (!handle_ || !name)
        return nullptr;
    return dlsym(handle_, name);
}

}  // namespace platform
