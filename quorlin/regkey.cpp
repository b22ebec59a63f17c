// Keys of the settings store for the server's self-registration.
#include "quorlin/regkey.h"

#include <stdexcept>

#include "platform/core/settings.h"

// Turns names below a key into paths of the settings store and passes them on. A key is only a
// store pointer and a path, and a null pointer marks the null key. Opening and creating build the
// deeper path with Child and return a new key that shares the same store, so the store must
// outlive them.
RegKey RegKey::Root(SettingsStore& store) { return RegKey(&store, std::string()); }

RegKey RegKey::OpenSubkey(const std::string& name, bool mayBeMissing) const
{
    // A null key takes the missing branch, so opening below it gives another null key or throws,
    // as mayBeMissing says.
    if (store && store->KeyExists(Child(name)))
        return RegKey(store, Child(name));
    if (!mayBeMissing)
        throw std::runtime_error("error opening subkey");
    return RegKey();
}

RegKey RegKey::CreateSubkey(const std::string& name, const char* value) const
{
    // A store that cannot write still opens a key that is there.
    if (!store || (!store->CreateKey(Child(name)) && !store->KeyExists(Child(name))))
        throw std::runtime_error("error creating subkey");
    RegKey key(store, Child(name));
    // The empty name addresses the key's default value.
    if (value)
        key.SetValue(std::string(), value);
    return key;
}

void RegKey::SetValue(const std::string& name, const std::string& text) const
{
    if (!store)
        throw std::runtime_error("error setting key value");
    // An equal string is not written again, so setting a value that is already right succeeds even
    // where the store refuses writes. A value of another type is replaced.
    const auto old = store->QueryValue(path, name);
    if (old && old->type == SettingsValue::String && old->data == text)
        return;
    if (!store->SetValue(path, name, SettingsValue::FromString(text)))
        throw std::runtime_error("error setting key value");
}

void RegKey::DeleteSubkey(const std::string& name) const
{
    // On a null key this does nothing, which lets unregistering go on past a class that was not
    // there.
    if (store)
        store->DeleteKey(Child(name));
}
