// Self-registration through the machine root that program and server share: the five
// entries, nothing rewritten the second time, unregistering, stores that cannot write, and
// the library's whole path.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <filesystem>
#include <map>
#include <unistd.h>

#include "quorlin/selfreg.h"
#include "server_fixture.h"

using namespace qtest;

namespace {

const std::string kClassKey = "Software\\Classes\\CLSID\\{0A3206D0-1916-11D3-A372-000000000000}";
const std::string kProgKey = "Software\\Classes\\Velmora.Quorlin";

// Counts the calls that change the store.
class CountingStore : public MemorySettingsStore {
public:
    bool CreateKey(const std::string& key) override
    {
        // Asked before the base class runs, since afterwards the key would exist in either case.
        if (!KeyExists(key))
            ++writes;
        return MemorySettingsStore::CreateKey(key);
    }
    bool DeleteKey(const std::string& key) override
    {
        if (KeyExists(key))
            ++writes;
        return MemorySettingsStore::DeleteKey(key);
    }
    bool SetValue(const std::string& key, const std::string& name, const SettingsValue& v) override
    {
        // Counted even when the value is the same as the stored one, so an unchanged count proves
        // that the server compared first and did not call this.
        ++writes;
        return MemorySettingsStore::SetValue(key, name, v);
    }
    bool DeleteValue(const std::string& key, const std::string& name) override
    {
        ++writes;
        return MemorySettingsStore::DeleteValue(key, name);
    }
    int writes = 0;
};

// Every default value under the two keys, by key.
std::map<std::string, std::string> Entries(const SettingsStore& s)
{
    std::map<std::string, std::string> out;
    // The lambda calls itself for subkeys, which it can do through the named std::function it
    // captures by reference.
    std::function<void(const std::string&)> walk = [&](const std::string& key) {
        if (auto v = s.ReadString(key, ""))
            out[key] = *v;
        for (const std::string& sub : s.SubKeys(key))
            walk(key + "\\" + sub);
    };
    for (const std::string& k : {kClassKey, kProgKey})
        if (s.KeyExists(k))
            walk(k);
    return out;
}

std::map<std::string, std::string> FiveEntries(const std::string& path)
{
    return {
        {kClassKey, "Velmora Chemical Reaction"},
        {kClassKey + "\\InprocServer32", path},
        {kClassKey + "\\ProgID", "Velmora.Quorlin"},
        {kProgKey, "Velmora Chemical Reaction"},
        {kProgKey + "\\CLSID", "{0A3206D0-1916-11D3-A372-000000000000}"},
    };
}

// Content and modification time of every file under a folder.
std::map<std::string, std::pair<QByteArray, std::filesystem::file_time_type>> Snapshot(const std::string& folder)
{
    std::map<std::string, std::pair<QByteArray, std::filesystem::file_time_type>> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
        if (!e.is_regular_file())
            continue;
        QFile f(QString::fromStdString(e.path().string()));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        out[e.path().string()] = {QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256),
                                  std::filesystem::last_write_time(e.path())};
    }
    return out;
}

class SelfRegTest : public ServerTest {};

}  // namespace

TEST_F(SelfRegTest, TheServerWritesFiveEntriesIntoTheProgramsMachineRoot)
{
    // The store installed here is the one the loaded library writes to: one settings root.
    ASSERT_EQ(server.registerServer(), S_OK);
    // The build may name the library by a relative path or with dots in it, so the expected path
    // is made absolute and normalized before it is compared.
    EXPECT_EQ(Entries(root), FiveEntries(std::filesystem::absolute(VELMORA_QUORLIN_FILE).lexically_normal().string()));
    EXPECT_TRUE(boxes.empty());
    std::string path;
    ASSERT_TRUE(CoGetInprocServerPath(CLSID_ReactionObject, &path));

    // Created by class id through that registration.
    ComPtr<IReactionObject> object;
    ASSERT_EQ(CoCreateInstance(CLSID_ReactionObject, nullptr, CLSCTX_INPROC_SERVER, IID_IReactionObject,
                               object.put_void()),
              S_OK);
    EXPECT_EQ(object->GetReaction(), nullptr);

    ASSERT_EQ(server.unregisterServer(), S_OK);
    EXPECT_TRUE(Entries(root).empty());
    // Asked separately because Entries would not show a key that stayed behind without its default
    // value.
    EXPECT_FALSE(root.KeyExists(kClassKey));
    EXPECT_FALSE(root.KeyExists(kProgKey));
    EXPECT_TRUE(root.KeyExists("Software\\Classes\\CLSID")) << "the machine root keeps its classes key";
}

TEST_F(SelfRegTest, RegisteringTwiceWritesNothingTheSecondTime)
{
    CountingStore store;
    SetMachineSettings(&store);
    ASSERT_EQ(server.registerServer(), S_OK);
    const int first = store.writes;
    // Without this, a server that wrote nothing at all would pass the comparison below.
    EXPECT_GT(first, 0);
    ASSERT_EQ(server.registerServer(), S_OK);
    EXPECT_EQ(store.writes, first) << "values that are already right are not written again";

    // A changed value alone is written again.
    ASSERT_TRUE(store.WriteString(kClassKey + "\\ProgID", "", "Other.Program"));
    // Taken after the test's own WriteString, so that the difference counts the server's writes
    // alone. One write means that the four untouched entries were left as they were.
    const int before = store.writes;
    ASSERT_EQ(server.registerServer(), S_OK);
    EXPECT_EQ(store.writes, before + 1);
    EXPECT_EQ(store.ReadString(kClassKey + "\\ProgID", ""), "Velmora.Quorlin");
    // So is a value of another type.
    ASSERT_TRUE(store.WriteBytes(kProgKey, "", "Velmora Chemical Reaction"));
    ASSERT_EQ(server.registerServer(), S_OK);
    EXPECT_EQ(store.ReadString(kProgKey, ""), "Velmora Chemical Reaction");
    // The machine settings are held by pointer, so they are turned back to the fixture's root
    // before the local store goes out of scope.
    SetMachineSettings(&root);
}

TEST_F(SelfRegTest, RegisteringTwiceRewritesNoFileOfTheSettingsFolder)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    IniSettingsStore store(folder.filePath("Velmora-machine.ini").toStdString());
    SetMachineSettings(&store);
    ASSERT_EQ(server.registerServer(), S_OK);
    EXPECT_EQ(Entries(store).size(), 5u);
    const auto first = Snapshot(folder.path().toStdString());
    // Two empty snapshots would compare equal and prove nothing.
    ASSERT_FALSE(first.empty());
    usleep(20000);   // a rewrite would show in the modification time
    ASSERT_EQ(server.registerServer(), S_OK);
    EXPECT_EQ(Snapshot(folder.path().toStdString()), first);
    SetMachineSettings(&root);
}

TEST_F(SelfRegTest, UnregisteringWhatIsNotRegisteredDeletesNothing)
{
    CountingStore store;
    SetMachineSettings(&store);
    // An unrelated program's key beside the server's own, to show that unregistering does not
    // touch its neighbours.
    ASSERT_TRUE(store.WriteString("Software\\Classes\\Other.Program", "", "kept"));
    const int before = store.writes;
    EXPECT_EQ(server.unregisterServer(), S_OK);
    // The count covers deletions of existing keys and all deletions of values; a DeleteKey call
    // for a key that is not there would not show in it.
    EXPECT_EQ(store.writes, before);
    EXPECT_EQ(store.ReadString("Software\\Classes\\Other.Program", ""), "kept");
    EXPECT_TRUE(boxes.empty());
    SetMachineSettings(&root);
}

TEST_F(SelfRegTest, AStoreThatCannotWriteFailsWithTheReasonShown)
{
    struct Row {
        const char* what;
        bool classKeyThere;
        const char* message;
    };
    // The two rows stop registration at different steps. With no class key its creation fails
    // first; with the key in place that step passes and setting its value is what fails.
    const Row rows[] = {
        {"nothing registered yet", false, "error creating subkey"},
        {"the class key there without its value", true, "error setting key value"},
    };
    for (const Row& row : rows) {
        MemorySettingsStore store;
        SetMachineSettings(&store);
        if (row.classKeyThere) {
            // Has to come before SetReadOnly, which would refuse it.
            ASSERT_TRUE(store.CreateKey(kClassKey));
        }
        store.SetReadOnly(true);
        boxes.clear();
        const HRESULT hr = server.registerServer();
        EXPECT_EQ(hr, SELFREG_E_CLASS) << row.what;
        // A failure HRESULT is negative as a signed number, so it is cast before it is compared
        // with the hexadecimal code.
        EXPECT_EQ(uint32_t(hr), 0x80040201u);
        ASSERT_EQ(boxes.size(), 1u) << row.what;
        EXPECT_EQ(boxes[0].text, row.message) << row.what;
        EXPECT_EQ(boxes[0].caption, "Velmora Chemical Reaction Server");
        EXPECT_EQ(boxes[0].type, MB_TASKMODAL | MB_ICONERROR);
        EXPECT_EQ(MessageBoxTitle(), "Velmora") << "the program's own boxes keep its title";
    }
    // Without a window system the reason goes to standard error under the server's caption.
    {
        MemorySettingsStore store;
        SetMachineSettings(&store);
        store.SetReadOnly(true);
        // Setting a handler returns the one before it. The fixture's recording handler is kept
        // here and put back below, because the last part of the test counts boxes again.
        const MessageBoxHandler recording = SetMessageBoxHandler(nullptr);
        testing::internal::CaptureStderr();
        EXPECT_EQ(server.registerServer(), SELFREG_E_CLASS);
        const std::string err = testing::internal::GetCapturedStderr();
        SetMessageBoxHandler(recording);
        EXPECT_NE(err.find("Velmora Chemical Reaction Server: error creating subkey\n"), std::string::npos) << err;
    }
    // Without a classes key at all the root cannot even be opened.
    MemorySettingsStore bare;
    SetMachineSettings(&bare);
    // A new memory store already has this key, and deleting it takes the classes key beneath it
    // along.
    ASSERT_TRUE(bare.DeleteKey("Software"));
    boxes.clear();
    EXPECT_EQ(server.registerServer(), SELFREG_E_CLASS);
    // Missing entries alone let unregistering succeed, but here the key above them cannot be
    // opened, so it fails and shows a box of its own.
    EXPECT_EQ(server.unregisterServer(), SELFREG_E_CLASS);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "error opening subkey");
    SetMachineSettings(&root);
}

TEST_F(SelfRegTest, WithoutItsPathTheServerRegistersNothing)
{
    boxes.clear();
    // Calls the registration functions directly, since a loaded library knows its path. No path
    // and an empty path are both refused, with one box for each call.
    EXPECT_EQ(RegisterReactionServer(root, std::nullopt), SELFREG_E_CLASS);
    EXPECT_EQ(UnregisterReactionServer(root, std::string()), SELFREG_E_CLASS);
    EXPECT_TRUE(Entries(root).empty());
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "Velmora Chemical Reaction Server");
}

TEST_F(SelfRegTest, TheWholePathIsRegisteredHoweverLong)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Past 512 characters, in folders of 200.
    std::string dir = folder.path().toStdString();
    // Each round adds 201 characters, so a start of 20 gives 221, 422, 623 and 824. Names of 200
    // stay below the usual limit of 255 for a single file name.
    while (dir.size() < 700)
        dir += "/" + std::string(200, 'q');
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir)));
    const std::string copy = dir + "/libquorlin.so";
    ASSERT_TRUE(QFile::copy(VELMORA_QUORLIN_FILE, QString::fromStdString(copy)));
    Server far(copy);
    ASSERT_TRUE(far.Loaded()) << far.lib.Error();
    ASSERT_EQ(far.registerServer(), S_OK);
    EXPECT_EQ(root.ReadString(kClassKey + "\\InprocServer32", ""), copy);

    // A relative path is registered as a whole one.
    const std::string cwd = std::filesystem::current_path().string();
    ASSERT_EQ(chdir(folder.path().toStdString().c_str()), 0);
    const std::string relative = "./" + std::filesystem::relative(copy, folder.path().toStdString()).string();
    // A second copy is needed because the loader recognizes a file that is already open and would
    // hand back the library loaded under its long path.
    const std::string sibling = dir + "/libquorlin2.so";
    ASSERT_TRUE(QFile::copy(VELMORA_QUORLIN_FILE, QString::fromStdString(sibling)));
    Server near("./" + std::filesystem::relative(sibling, folder.path().toStdString()).string());
    // The working directory belongs to the whole process, so it is restored before the next
    // assertion can leave the test. Registration then runs from the old directory, where the
    // relative path no longer leads to the library; the server must have a whole path by other
    // means.
    ASSERT_EQ(chdir(cwd.c_str()), 0);
    ASSERT_TRUE(near.Loaded()) << near.lib.Error() << relative;
    ASSERT_EQ(near.registerServer(), S_OK);
    EXPECT_EQ(root.ReadString(kClassKey + "\\InprocServer32", ""), sibling);
}
