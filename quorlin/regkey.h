// A key of the settings store as the server's self-registration opens, creates and deletes
// it; failures throw runtime_error with a short text.
#pragma once

#include <string>

class SettingsStore;

class RegKey {
public:
    // A null key.
    RegKey() = default;
    // The root of store (the machine root for class registrations).
    static RegKey Root(SettingsStore& store);

    // The subkey name of this key; "error opening subkey" when it is missing, unless it may
    // be: then a null key.
    RegKey OpenSubkey(const std::string& name, bool mayBeMissing) const;
    // The subkey, created when missing, with value as its default value when given; "error
    // creating subkey" when it neither exists nor can be made.
    RegKey CreateSubkey(const std::string& name, const char* value) const;
    // Writes text as the named value unless it already holds exactly that text; "error
    // setting key value" when the write fails.
    void SetValue(const std::string& name, const std::string& text) const;
    // Deletes the subkey with what it holds; a key that cannot be deleted stays.
    void DeleteSubkey(const std::string& name) const;
    void Close() { store = nullptr; }

    bool IsOpen() const { return store != nullptr; }
    const std::string& Path() const { return path; }

private:
    RegKey(SettingsStore* store, std::string path) : store(store), path(std::move(path)) {}
    std::string Child(const std::string& name) const { return path.empty() ? name : path + "\\" + name; }

    SettingsStore* store = nullptr;
    std::string path;
};
