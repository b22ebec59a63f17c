// The settings store: the registry's shape (keys, named values, integers, strings, bytes) over
// INI files, with an in-memory store for tests.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One named value: a string (UTF-8 text) or bytes. Integers are kept as decimal text, as the
// INI files hold them, so an integer reads back as a string; ReadInt takes either.
struct SettingsValue {
    enum Type { String = 1, Bytes = 3 };
    Type type = String;
    std::string data;   // the text, or the bytes

    static SettingsValue FromString(const std::string& s) { return {String, s}; }
    static SettingsValue FromInt(long long v) { return {String, std::to_string(v)}; }
    static SettingsValue FromBytes(const std::string& b) { return {Bytes, b}; }
    // The value as a whole decimal number (optional sign, 32-bit signed or unsigned range);
    // none for bytes or for text that is not such a number.
    std::optional<long long> ToInt() const;
    bool operator==(const SettingsValue& o) const { return type == o.type && data == o.data; }
};

// Key paths are backslash-separated ("Software\Classes\CLSID\{...}"); the empty value name
// is the key's default value. Names compare exactly. Every write goes to the file before the
// call returns; a store that cannot write refuses with false and keeps its previous state.
class SettingsStore {
public:
    virtual ~SettingsStore();

    virtual bool KeyExists(const std::string& key) const = 0;
    // Creates the key and its parents; true when it exists afterwards.
    virtual bool CreateKey(const std::string& key) = 0;
    // Removes the key with its values and subkeys; true when it is gone afterwards.
    virtual bool DeleteKey(const std::string& key) = 0;
    virtual std::vector<std::string> SubKeys(const std::string& key) const = 0;
    virtual std::vector<std::string> ValueNames(const std::string& key) const = 0;

    virtual std::optional<SettingsValue> QueryValue(const std::string& key, const std::string& name) const = 0;
    // Creates the key when missing.
    virtual bool SetValue(const std::string& key, const std::string& name, const SettingsValue& v) = 0;
    // True when the value is gone afterwards.
    virtual bool DeleteValue(const std::string& key, const std::string& name) = 0;

    // Conveniences over QueryValue and SetValue.
    std::optional<long long> ReadInt(const std::string& key, const std::string& name) const;
    std::optional<std::string> ReadString(const std::string& key, const std::string& name) const;
    std::optional<std::string> ReadBytes(const std::string& key, const std::string& name) const;
    bool WriteInt(const std::string& key, const std::string& name, long long v);
    bool WriteString(const std::string& key, const std::string& name, const std::string& s);
    bool WriteBytes(const std::string& key, const std::string& name, const std::string& b);
};

// Keys and values in memory. A store made read-only refuses every write.
class MemorySettingsStore : public SettingsStore {
public:
    MemorySettingsStore();
    ~MemorySettingsStore() override;
    void SetReadOnly(bool ro) { readOnly = ro; }

    bool KeyExists(const std::string& key) const override;
    bool CreateKey(const std::string& key) override;
    bool DeleteKey(const std::string& key) override;
    std::vector<std::string> SubKeys(const std::string& key) const override;
    std::vector<std::string> ValueNames(const std::string& key) const override;
    std::optional<SettingsValue> QueryValue(const std::string& key, const std::string& name) const override;
    bool SetValue(const std::string& key, const std::string& name, const SettingsValue& v) override;
    bool DeleteValue(const std::string& key, const std::string& name) override;

private:
    struct Node;
    Node* Find(const std::string& key) const;
    std::unique_ptr<Node> root;
    bool readOnly = false;
};

// Keys and values in one INI file through QSettings.
class IniSettingsStore : public SettingsStore {
public:
    explicit IniSettingsStore(const std::string& fileName);
    ~IniSettingsStore() override;
    const std::string& FileName() const { return file; }

    bool KeyExists(const std::string& key) const override;
    bool CreateKey(const std::string& key) override;
    bool DeleteKey(const std::string& key) override;
    std::vector<std::string> SubKeys(const std::string& key) const override;
    std::vector<std::string> ValueNames(const std::string& key) const override;
    std::optional<SettingsValue> QueryValue(const std::string& key, const std::string& name) const override;
    bool SetValue(const std::string& key, const std::string& name, const SettingsValue& v) override;
    bool DeleteValue(const std::string& key, const std::string& name) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
    std::string file;
};

// The two roots. By default the user root is the INI file of organisation "Ruvane & Kellum",
// application "Velmora", and the machine root the file "Velmora-machine" of the same
// organisation (which always holds Software\Classes\CLSID). Tests install stores of their own
// (the caller keeps ownership; null restores the default).
SettingsStore& UserSettings();
SettingsStore& MachineSettings();
void SetUserSettings(SettingsStore* store);
void SetMachineSettings(SettingsStore* store);
// The INI file names the default roots use.
std::string UserSettingsFileName();
std::string MachineSettingsFileName();

// The application's profile: sections are subkeys of "Software\Ruvane & Kellum\Velmora" in
// the user root. Integers are written as decimal text; reading one takes any value that
// parses as a whole decimal number and gives the default otherwise.
extern const char* const kProfileKey;
std::string ProfileKey(const std::string& section);
int GetProfileInt(const std::string& section, const std::string& entry, int def);
std::string GetProfileString(const std::string& section, const std::string& entry, const std::string& def);
// Bytes values only; none for a missing value or one of another type.
std::optional<std::string> GetProfileBinary(const std::string& section, const std::string& entry);
bool WriteProfileInt(const std::string& section, const std::string& entry, int value);
bool WriteProfileString(const std::string& section, const std::string& entry, const std::string& value);
bool WriteProfileBinary(const std::string& section, const std::string& entry, const std::string& bytes);
bool DeleteProfileValue(const std::string& section, const std::string& entry);

// The recent-file list: "Recent File List", "File1" to "FileN", most recent first; empty
// entries end it.
std::vector<std::string> LoadRecentFileList(int count = 4);
bool SaveRecentFileList(const std::vector<std::string>& files, int count = 4);

// A string value of a key in the given root; true and out set only for a string value.
bool RegReadString(const SettingsStore& root, const std::string& subkey, const std::string& name, std::string& out);
