// The settings store: in memory, over INI files, and the application's profile on top.
#include "platform/core/settings.h"

#include <QByteArray>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <charconv>
#include <mutex>

// ---- values ----

std::optional<long long> SettingsValue::ToInt() const
{
    // Only text can be a number; bytes and empty text give no value.
    if (type != String || data.empty())
        return std::nullopt;
    const char* first = data.data();
    const char* last = first + data.size();
    // from_chars does not accept a leading plus sign, so it is skipped here.
    if (*first == '+')
        ++first;
    long long v = 0;
    auto r = std::from_chars(first, last, v, 10);
    // The whole text must be digits after the sign: "12px" stops early at 'p' and is refused, and
    // a lone "+" leaves nothing to parse.
    if (r.ec != std::errc() || r.ptr != last || first == last)
        return std::nullopt;
    // The range joins that of signed and unsigned 32-bit numbers, so a DWORD written either way
    // can be read.
    if (v < -2147483648LL || v > 4294967295LL)
        return std::nullopt;
    return v;
}

SettingsStore::~SettingsStore() = default;

// A missing value, a value of another type and text that is no number all give nullopt, so the
// caller cannot tell them apart.
std::optional<long long> SettingsStore::ReadInt(const std::string& key, const std::string& name) const
{
    auto v = QueryValue(key, name);
    return v ? v->ToInt() : std::nullopt;
}

std::optional<std::string> SettingsStore::ReadString(const std::string& key, const std::string& name) const
{
    auto v = QueryValue(key, name);
    // The type has to match as well; bytes are not handed out as text, and ReadBytes refuses text
    // in the same way.
    if (!v || v->type != SettingsValue::String)
        return std::nullopt;
    return v->data;
}

std::optional<std::string> SettingsStore::ReadBytes(const std::string& key, const std::string& name) const
{
    auto v = QueryValue(key, name);
    if (!v || v->type != SettingsValue::Bytes)
        return std::nullopt;
    return v->data;
}

bool SettingsStore::WriteInt(const std::string& key, const std::string& name, long long v)
{
    return SetValue(key, name, SettingsValue::FromInt(v));
}

bool SettingsStore::WriteString(const std::string& key, const std::string& name, const std::string& s)
{
    return SetValue(key, name, SettingsValue::FromString(s));
}

bool SettingsStore::WriteBytes(const std::string& key, const std::string& name, const std::string& b)
{
    return SetValue(key, name, SettingsValue::FromBytes(b));
}

namespace {

// "A\\B\\C" into its parts; empty parts (doubled or outer backslashes) are dropped.
std::vector<std::string> SplitKey(const std::string& key)
{
    std::vector<std::string> parts;
    size_t from = 0;
    // The <= lets the loop handle the end of the text as a last separator. For "A\\B" it takes "A"
    // at 0, then "B" from 2, and ends with from at 4.
    while (from <= key.size()) {
        size_t at = key.find('\\', from);
        if (at == std::string::npos)
            at = key.size();
        if (at > from)
            parts.push_back(key.substr(from, at - from));
        from = at + 1;
    }
    return parts;
}

}

// ---- in memory ----

struct MemorySettingsStore::Node {
    // Each node owns its children, so erasing one entry frees the whole branch. Keys and values
    // have separate maps, so a subkey and a value may share a name.
    std::map<std::string, std::unique_ptr<Node>> keys;
    std::map<std::string, SettingsValue> values;
};

MemorySettingsStore::MemorySettingsStore() : root(new Node) {}
MemorySettingsStore::~MemorySettingsStore() = default;

MemorySettingsStore::Node* MemorySettingsStore::Find(const std::string& key) const
{
    // The walk starts at the root, so an empty key, or one made only of backslashes, finds the
    // root itself.
    Node* n = root.get();
    for (const std::string& p : SplitKey(key)) {
        auto it = n->keys.find(p);
        if (it == n->keys.end())
            return nullptr;
        n = it->second.get();
    }
    return n;
}

bool MemorySettingsStore::KeyExists(const std::string& key) const { return Find(key) != nullptr; }

bool MemorySettingsStore::CreateKey(const std::string& key)
{
    // An existing key is a success even in a read-only store; only a real change is refused.
    if (Find(key))
        return true;
    if (readOnly)
        return false;
    Node* n = root.get();
    for (const std::string& p : SplitKey(key)) {
        // operator[] adds an empty slot for a missing part, which is then filled, so all missing
        // levels are made in one walk.
        auto& child = n->keys[p];
        if (!child)
            child.reset(new Node);
        n = child.get();
    }
    return true;
}

bool MemorySettingsStore::DeleteKey(const std::string& key)
{
    std::vector<std::string> parts = SplitKey(key);
    if (parts.empty())
        return false;   // the root stays
    // The last part is split off because the erase has to happen in its parent's map.
    const std::string last = parts.back();
    parts.pop_back();
    Node* n = root.get();
    for (const std::string& p : parts) {
        auto it = n->keys.find(p);
        // A key that is not there counts as deleted, also when the store is read-only.
        if (it == n->keys.end())
            return true;
        n = it->second.get();
    }
    if (!n->keys.count(last))
        return true;
    if (readOnly)
        return false;
    n->keys.erase(last);
    return true;
}

std::vector<std::string> MemorySettingsStore::SubKeys(const std::string& key) const
{
    std::vector<std::string> out;
    if (Node* n = Find(key))
        for (auto& k : n->keys)
            out.push_back(k.first);
    return out;
}

std::vector<std::string> MemorySettingsStore::ValueNames(const std::string& key) const
{
    std::vector<std::string> out;
    if (Node* n = Find(key))
        for (auto& v : n->values)
            out.push_back(v.first);
    return out;
}

std::optional<SettingsValue> MemorySettingsStore::QueryValue(const std::string& key, const std::string& name) const
{
    Node* n = Find(key);
    if (!n)
        return std::nullopt;
    auto it = n->values.find(name);
    if (it == n->values.end())
        return std::nullopt;
    return it->second;
}

bool MemorySettingsStore::SetValue(const std::string& key, const std::string& name, const SettingsValue& v)
{
    if (readOnly || !CreateKey(key))
        return false;
    // CreateKey has just succeeded, so Find cannot return null here.
    Find(key)->values[name] = v;
    return true;
}

bool MemorySettingsStore::DeleteValue(const std::string& key, const std::string& name)
{
    Node* n = Find(key);
    // As with keys, deleting what does not exist succeeds before the read-only check.
    if (!n || !n->values.count(name))
        return true;
    if (readOnly)
        return false;
    n->values.erase(name);
    return true;
}

// ---- INI files ----
//
// Key "A\B" is the group "A/B". A value is an entry of its key's group; the default value is
// "@", and a value name starting with "@" gets a second "@", so "@key" can mark a key that
// holds nothing yet. A "/" or "%" inside a name is written %2F or %25.

namespace {

const QString kDefaultEntry = QStringLiteral("@");
const QString kKeyMark = QStringLiteral("@key");

QString EscapePart(const std::string& part)
{
    QString s = QString::fromUtf8(part.data(), static_cast<int>(part.size()));
    // The percent sign has to go first; otherwise the one in a freshly written %2F would be
    // escaped again.
    s.replace(QLatin1Char('%'), QStringLiteral("%25"));
    s.replace(QLatin1Char('/'), QStringLiteral("%2F"));
    return s;
}

std::string UnescapePart(QString s)
{
    // The reverse order of EscapePart. The name "a%2Fb" is stored as "a%252Fb", which holds no
    // %2F, so only the second step changes it back. Swapping the steps would turn it into "a/b".
    s.replace(QStringLiteral("%2F"), QStringLiteral("/"), Qt::CaseInsensitive);
    s.replace(QStringLiteral("%25"), QStringLiteral("%"));
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

// Gives the group path for a key, such as "Software/Classes" for "Software\\Classes". The root
// gives an empty string, which callers test for because it has no group.
QString GroupOf(const std::string& key)
{
    QStringList parts;
    for (const std::string& p : SplitKey(key))
        parts << EscapePart(p);
    return parts.join(QLatin1Char('/'));
}

QString EntryOf(const std::string& name)
{
    if (name.empty())
        return kDefaultEntry;
    QString e = EscapePart(name);
    // The name "@key" becomes "@@key" and cannot collide with the key mark; likewise "@" becomes
    // "@@" and stays apart from the default entry.
    if (e.startsWith(QLatin1Char('@')))
        e.prepend(QLatin1Char('@'));
    return e;
}

QString Join(const QString& group, const QString& entry)
{
    // A root entry gets no leading slash.
    return group.isEmpty() ? entry : group + QLatin1Char('/') + entry;
}

}

struct IniSettingsStore::Impl {
    explicit Impl(const QString& file) : file(file) {}
    // Held by the store's methods for their whole run, since current is replaced and then used
    // through S.
    mutable std::mutex lock;
    QString file;
    mutable std::unique_ptr<QSettings> current;

    // Every call works on a QSettings of its own, so that the status of an earlier failed
    // write cannot stick to later ones (the file's contents are shared by Qt's cache).
    QSettings& Fresh() const
    {
        // Ends the life of the previous object, so a reference from S must not be kept across
        // calls. Fresh has to run before S, which dereferences the pointer unchecked.
        current.reset(new QSettings(file, QSettings::IniFormat));
        return *current;
    }
    QSettings& S() const { return *current; }

    // Writes the file now; false (and the change undone) when it cannot be written.
    bool Commit(const QString& full, const std::optional<QVariant>& previous)
    {
        // setValue changes only the copy in memory; sync writes the file and sets the status.
        S().sync();
        if (S().status() == QSettings::NoError)
            return true;
        // Without the undo, the refused change would stay in Qt's shared copy and later reads
        // would return it. No previous value means that the entry was new, so it is removed.
        if (previous)
            S().setValue(full, *previous);
        else
            S().remove(full);
        return false;
    }

    std::optional<QVariant> Get(const QString& full) const
    {
        // Tells a missing entry from an empty one, which value() alone would not do.
        if (!S().contains(full))
            return std::nullopt;
        return S().value(full);
    }

    bool ExistsSlow(const QString& group) const
    {
        // The slash keeps the group "A/B" from matching entries of "A/Bc". An INI file holds no
        // empty groups, so a key exists only through entries below it, including its mark.
        const QString prefix = group + QLatin1Char('/');
        for (const QString& k : S().allKeys())
            if (k.startsWith(prefix))
                return true;
        return false;
    }
};

IniSettingsStore::IniSettingsStore(const std::string& fileName)
    : impl(new Impl(QString::fromStdString(fileName))), file(fileName)
{
}

IniSettingsStore::~IniSettingsStore() = default;

bool IniSettingsStore::KeyExists(const std::string& key) const
{
    std::lock_guard<std::mutex> g(impl->lock);
    impl->Fresh();
    const QString group = GroupOf(key);
    // The root exists even when the file is empty.
    return group.isEmpty() || impl->ExistsSlow(group);
}

bool IniSettingsStore::CreateKey(const std::string& key)
{
    std::lock_guard<std::mutex> g(impl->lock);
    impl->Fresh();
    const QString group = GroupOf(key);
    if (group.isEmpty() || impl->ExistsSlow(group))
        return true;
    if (!impl->S().isWritable())
        return false;
    const QString full = Join(group, kKeyMark);
    // The mark is an entry with no content, there only to make the group show up in allKeys.
    impl->S().setValue(full, QString());
    return impl->Commit(full, std::nullopt);
}

bool IniSettingsStore::DeleteKey(const std::string& key)
{
    std::lock_guard<std::mutex> g(impl->lock);
    impl->Fresh();
    const QString group = GroupOf(key);
    if (group.isEmpty())
        return false;
    // A missing key is a success, tested before the write check as in the memory store.
    if (!impl->ExistsSlow(group))
        return true;
    if (!impl->S().isWritable())
        return false;
    // Keep what is removed, to put it back when the file cannot be written.
    const QString prefix = group + QLatin1Char('/');
    // Copied before the removal, because the values cannot be read afterwards.
    std::vector<std::pair<QString, QVariant>> removed;
    for (const QString& k : impl->S().allKeys())
        if (k.startsWith(prefix))
            removed.emplace_back(k, impl->S().value(k));
    // Removing a group in QSettings takes its subgroups and their entries along.
    impl->S().remove(group);
    impl->S().sync();
    if (impl->S().status() == QSettings::NoError)
        return true;
    // Puts the entries back in Qt's shared copy, so that later reads still match the file.
    for (auto& kv : removed)
        impl->S().setValue(kv.first, kv.second);
    return false;
}

std::vector<std::string> IniSettingsStore::SubKeys(const std::string& key) const
{
    std::lock_guard<std::mutex> g(impl->lock);
    impl->Fresh();
    const QString group = GroupOf(key);
    const QString prefix = group.isEmpty() ? QString() : group + QLatin1Char('/');
    std::vector<std::string> out;
    for (const QString& k : impl->S().allKeys()) {
        if (!k.startsWith(prefix))
            continue;
        // For key "A" the entry "A/B/x" leaves "B/x", and the part before the slash, "B", is a
        // subkey. With no slash left, the entry is a value of the key itself.
        const QString rest = k.mid(prefix.size());
        const int slash = rest.indexOf(QLatin1Char('/'));
        if (slash < 0)
            continue;
        std::string name = UnescapePart(rest.left(slash));
        // A subkey turns up once for each entry below it, so repeats are dropped.
        if (std::find(out.begin(), out.end(), name) == out.end())
            out.push_back(name);
    }
    // Sorted after unescaping, which gives the same order as the maps of the memory store.
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> IniSettingsStore::ValueNames(const std::string& key) const
{
    std::lock_guard<std::mutex> g(impl->lock);
    impl->Fresh();
    const QString group = GroupOf(key);
    const QString prefix = group.isEmpty() ? QString() : group + QLatin1Char('/');
    std::vector<std::string> out;
    for (const QString& k : impl->S().allKeys()) {
        if (!k.startsWith(prefix))
            continue;
        QString rest = k.mid(prefix.size());
        // An entry with a further slash belongs to a deeper key, and the mark is not a value.
        if (rest.contains(QLatin1Char('/')) || rest == kKeyMark)
            continue;
        // "@" is reported as the empty name. Otherwise one of two leading @ signs is dropped,
        // undoing EntryOf: "@@key" becomes "@key".
        if (rest == kDefaultEntry)
            out.push_back(std::string());
        else
            out.push_back(UnescapePart(rest.startsWith(QStringLiteral("@@")) ? rest.mid(1) : rest));
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::optional<SettingsValue> IniSettingsStore::QueryValue(const std::string& key, const std::string& name) const
{
    std::lock_guard<std::mutex> g(impl->lock);
    impl->Fresh();
    auto v = impl->Get(Join(GroupOf(key), EntryOf(name)));
    if (!v)
        return std::nullopt;
    // Qt marks byte arrays in the INI text, so the type survives a reload; what has no such mark
    // is returned as text.
    if (v->typeId() == QMetaType::QByteArray) {
        const QByteArray b = v->toByteArray();
        return SettingsValue::FromBytes(std::string(b.constData(), static_cast<size_t>(b.size())));
    }
    if (v->typeId() == QMetaType::QStringList)   // an unquoted text with commas
        return SettingsValue::FromString(v->toStringList().join(QLatin1Char(',')).toStdString());
    const QByteArray t = v->toString().toUtf8();
    return SettingsValue::FromString(std::string(t.constData(), static_cast<size_t>(t.size())));
}

bool IniSettingsStore::SetValue(const std::string& key, const std::string& name, const SettingsValue& v)
{
    std::lock_guard<std::mutex> g(impl->lock);
    impl->Fresh();
    if (!impl->S().isWritable())
        return false;
    const QString group = GroupOf(key);
    const QString full = Join(group, EntryOf(name));
    // Read before the change, so that Commit can restore it if the write fails.
    const auto previous = impl->Get(full);
    // Storing a QByteArray for bytes and a QString for text is what lets QueryValue tell the two
    // apart.
    if (v.type == SettingsValue::Bytes)
        impl->S().setValue(full, QByteArray(v.data.data(), static_cast<int>(v.data.size())));
    else
        impl->S().setValue(full, QString::fromUtf8(v.data.data(), static_cast<int>(v.data.size())));
    if (!impl->Commit(full, previous))
        return false;
    // The key now holds a value: its mark is no longer needed.
    const QString mark = Join(group, kKeyMark);
    // The mark goes only after the value has been written; the other way round, a failed write
    // could leave the key with no entry and so make it vanish.
    if (!group.isEmpty() && impl->S().contains(mark)) {
        impl->S().remove(mark);
        impl->S().sync();
    }
    return true;
}

bool IniSettingsStore::DeleteValue(const std::string& key, const std::string& name)
{
    std::lock_guard<std::mutex> g(impl->lock);
    impl->Fresh();
    const QString group = GroupOf(key);
    const QString full = Join(group, EntryOf(name));
    const auto previous = impl->Get(full);
    if (!previous)
        return true;
    if (!impl->S().isWritable())
        return false;
    impl->S().remove(full);
    // A key keeps existing when its last value goes.
    const bool mark = !group.isEmpty() && !impl->ExistsSlow(group);
    // Set only when no entry is left below the group; the root needs no mark.
    if (mark)
        impl->S().setValue(Join(group, kKeyMark), QString());
    // The removal and the new mark go to the file in one write.
    impl->S().sync();
    if (impl->S().status() == QSettings::NoError)
        return true;
    // Undoes both changes, so that neither the mark nor the loss of the value shows in later
    // reads.
    if (mark)
        impl->S().remove(Join(group, kKeyMark));
    impl->S().setValue(full, *previous);
    return false;
}

// ---- the two roots ----

namespace {

const char* const kOrganisation = "Ruvane & Kellum";

std::string IniPath(const char* application)
{
    // Built only to learn where Qt keeps the file for this organisation and application; nothing
    // is stored through it.
    QSettings s(QSettings::IniFormat, QSettings::UserScope, QString::fromUtf8(kOrganisation),
                QString::fromUtf8(application));
    return s.fileName().toStdString();
}

// Stores put in place of the INI files. They are not owned here, so each must outlive its use.
std::atomic<SettingsStore*> userOverride{nullptr};
std::atomic<SettingsStore*> machineOverride{nullptr};

}

std::string UserSettingsFileName() { return IniPath("Velmora"); }
std::string MachineSettingsFileName() { return IniPath("Velmora-machine"); }

SettingsStore& UserSettings()
{
    // Checked on every call, so an override takes effect at once and clearing it brings the file
    // store back.
    if (SettingsStore* s = userOverride.load())
        return *s;
    // Created at the first call that finds no override; C++ makes this initialisation thread-safe.
    static IniSettingsStore store(UserSettingsFileName());
    return store;
}

SettingsStore& MachineSettings()
{
    if (SettingsStore* s = machineOverride.load())
        return *s;
    static IniSettingsStore store(MachineSettingsFileName());
    // The static initialiser runs once, after the store is built, so the key is not checked again
    // on each call.
    static bool classes = store.CreateKey("Software\\Classes\\CLSID");
    (void)classes;
    return store;
}

void SetUserSettings(SettingsStore* store) { userOverride.store(store); }

void SetMachineSettings(SettingsStore* store)
{
    // The key is created before the pointer is published, so users of the override find it there
    // as they do in the file store.
    if (store)
        store->CreateKey("Software\\Classes\\CLSID");
    machineOverride.store(store);
}

bool RegReadString(const SettingsStore& root, const std::string& subkey, const std::string& name, std::string& out)
{
    // On failure out keeps its old content, so a caller may preset a default.
    auto s = root.ReadString(subkey, name);
    if (!s)
        return false;
    out = *s;
    return true;
}

// ---- the profile ----

const char* const kProfileKey = "Software\\Ruvane & Kellum\\Velmora";

std::string ProfileKey(const std::string& section)
{
    // An empty section means the profile key itself, without a trailing backslash.
    return section.empty() ? std::string(kProfileKey) : std::string(kProfileKey) + "\\" + section;
}

int GetProfileInt(const std::string& section, const std::string& entry, int def)
{
    auto v = UserSettings().ReadInt(ProfileKey(section), entry);
    // The step through unsigned accepts both 32-bit forms: a stored 4294967295 and a stored -1
    // both give -1. The default covers missing values and text that is no number.
    return v ? static_cast<int>(static_cast<unsigned>(*v)) : def;
}

std::string GetProfileString(const std::string& section, const std::string& entry, const std::string& def)
{
    auto v = UserSettings().ReadString(ProfileKey(section), entry);
    // A stored empty string is returned as it is; def is used only when there is no text value.
    return v ? *v : def;
}

std::optional<std::string> GetProfileBinary(const std::string& section, const std::string& entry)
{
    // No value gives nullopt, while stored empty bytes give an empty string.
    return UserSettings().ReadBytes(ProfileKey(section), entry);
}

bool WriteProfileInt(const std::string& section, const std::string& entry, int value)
{
    return UserSettings().WriteInt(ProfileKey(section), entry, value);
}

bool WriteProfileString(const std::string& section, const std::string& entry, const std::string& value)
{
    return UserSettings().WriteString(ProfileKey(section), entry, value);
}

bool WriteProfileBinary(const std::string& section, const std::string& entry, const std::string& bytes)
{
    return UserSettings().WriteBytes(ProfileKey(section), entry, bytes);
}

bool DeleteProfileValue(const std::string& section, const std::string& entry)
{
    return UserSettings().DeleteValue(ProfileKey(section), entry);
}

std::vector<std::string> LoadRecentFileList(int count)
{
    std::vector<std::string> files;
    for (int i = 1; i <= count; ++i) {
        std::string f = GetProfileString("Recent File List", "File" + std::to_string(i), "");
        // Entries are numbered from 1, and the first missing or empty one ends the list.
        if (f.empty())
            break;
        files.push_back(f);
    }
    return files;
}

bool SaveRecentFileList(const std::vector<std::string>& files, int count)
{
    bool ok = true;
    for (int i = 1; i <= count; ++i) {
        const std::string name = "File" + std::to_string(i);
        // Slots past the end of the list, and empty names, are deleted so no old entry survives.
        // With two files and a count of 4, File1 and File2 are written and File3 and File4
        // removed.
        if (static_cast<size_t>(i) <= files.size() && !files[static_cast<size_t>(i) - 1].empty())
            ok = WriteProfileString("Recent File List", name, files[static_cast<size_t>(i) - 1]) && ok;
        else
            ok = DeleteProfileValue("Recent File List", name) && ok;
    }
    // False if any step failed. Each call stands before "&& ok" so that later slots are still
    // handled after a failure.
    return ok;
}
