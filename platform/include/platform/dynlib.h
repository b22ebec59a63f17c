// Shared libraries loaded for the rest of the process: open by path, look up exports.
#pragma once

#include <string>

namespace platform {

// A library opened here is never unloaded: the engine borrows plug-in records for the life of
// the process. Copies share the same loaded library.
class DynLib {
public:
    // Loads the library at path with every symbol bound at once. When that fails, IsLoaded()
    // is false and Error() holds the loader's text.
    explicit DynLib(const std::string& path);

    bool IsLoaded() const { return handle_ != nullptr; }
    // Address of an exported symbol (function or data), null when there is none.
    void* Symbol(const char* name) const;
    // Why the library failed to load; empty once it is loaded.
    const std::string& Error() const { return error_; }

private:
    void* handle_ = nullptr;
    std::string error_;
};

}  // namespace platform
