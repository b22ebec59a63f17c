// The settings store: the same behaviour in memory and over an INI file, writes that fail,
// and the profile's reading rules.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include "platform/core/settings.h"

namespace {

enum class Kind { Memory, Ini };

// Runs each test once per store kind, so both stores must show the same behaviour through the
// SettingsStore interface.
class StoreTest : public testing::TestWithParam<Kind> {
protected:
    void SetUp() override
    {
        if (GetParam() == Kind::Memory) {
            store.reset(new MemorySettingsStore);
        } else {
            // A fatal failure in SetUp keeps GoogleTest from running the test body, which would
            // otherwise use a null store.
            ASSERT_TRUE(dir.isValid());
            file = dir.filePath("store.ini").toStdString();
            store.reset(new IniSettingsStore(file));
        }
    }
    // A second store over the same file sees what the first wrote (the memory store is itself).
    SettingsStore& Reopened()
    {
        if (GetParam() == Kind::Ini) {
            // The first store is still open at this point, so its writes must be visible to
            // another instance without closing it. Each call also destroys the store the previous
            // call returned, so a reference kept from an earlier call must not be used after a new
            // one.
            reopened.reset(new IniSettingsStore(file));
            return *reopened;
        }
        return *store;
    }

    // Declared before the stores so that it is destroyed after them; the folder must still exist
    // while a store closes.
    QTemporaryDir dir;
    std::string file;
    std::unique_ptr<SettingsStore> store;
    std::unique_ptr<SettingsStore> reopened;
};

const char* const kClass = "Software\\Classes\\CLSID\\{0A3206D0-1916-11D3-A372-000000000000}";

TEST_P(StoreTest, ValuesOfEveryTypeSurviveInTheirKeys)
{
    // The length is given because the bytes start with a zero, where a plain C string would end:
    // four escapes, four letters and the newline make 9.
    const std::string bytes("\x00\x01\xff\x80text\n", 9);
    ASSERT_TRUE(store->WriteString(kClass, "", "Velmora.Quorlin"));
    ASSERT_TRUE(store->WriteString(std::string(kClass) + "\\InprocServer32", "", "/opt/q/libquorlin.so"));
    ASSERT_TRUE(store->WriteString(std::string(kClass) + "\\InprocServer32", "ThreadingModel", "Apartment"));
    ASSERT_TRUE(store->WriteInt("Software\\A", "Count", -7));
    // The largest unsigned 32-bit number must come back positive and not as -1, while the -7 above
    // keeps its sign.
    ASSERT_TRUE(store->WriteInt("Software\\A", "Big", 4294967295LL));
    ASSERT_TRUE(store->WriteBytes("Software\\A", "Blob", bytes));
    // Some INI readers split a value at its commas; this one has to come back as a single string
    // with its space intact.
    ASSERT_TRUE(store->WriteString("Software\\A", "List", "a, b,c"));
    ASSERT_TRUE(store->WriteString("Software\\A", "Empty", ""));

    SettingsStore& s = Reopened();
    EXPECT_EQ(s.ReadString(kClass, ""), "Velmora.Quorlin");
    EXPECT_EQ(s.ReadString(std::string(kClass) + "\\InprocServer32", ""), "/opt/q/libquorlin.so");
    EXPECT_EQ(s.ReadString(std::string(kClass) + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(s.ReadInt("Software\\A", "Count"), -7);
    EXPECT_EQ(s.ReadInt("Software\\A", "Big"), 4294967295LL);
    EXPECT_EQ(s.ReadBytes("Software\\A", "Blob"), bytes);
    EXPECT_EQ(s.ReadString("Software\\A", "List"), "a, b,c");
    // A read can also give no value, which does not equal an empty string, so this proves that the
    // empty value was really stored.
    EXPECT_EQ(s.ReadString("Software\\A", "Empty"), "");
    // Types are kept apart: bytes are no string, and a string is no bytes.
    EXPECT_FALSE(s.ReadString("Software\\A", "Blob"));
    EXPECT_FALSE(s.ReadBytes("Software\\A", "List"));
    EXPECT_FALSE(s.ReadInt("Software\\A", "List"));
    EXPECT_FALSE(s.QueryValue("Software\\A", "Missing"));
    EXPECT_FALSE(s.QueryValue("Software\\Missing", "Count"));
}

TEST_P(StoreTest, KeysAreListedAndDeletedWithWhatTheyHold)
{
    ASSERT_TRUE(store->CreateKey("Software\\Classes\\CLSID"));
    ASSERT_TRUE(store->WriteString("Software\\Classes\\CLSID\\{B}", "", "b"));
    ASSERT_TRUE(store->WriteString("Software\\Classes\\CLSID\\{A}\\Inproc", "", "a"));
    ASSERT_TRUE(store->WriteString("Software\\Classes\\Velmora.Quorlin", "", "q"));

    SettingsStore& s = Reopened();
    EXPECT_TRUE(s.KeyExists("Software\\Classes\\CLSID"));
    EXPECT_EQ(s.SubKeys("Software\\Classes"), (std::vector<std::string>{"CLSID", "Velmora.Quorlin"}));
    // {B} was written first and {A} exists only because a key below it was written. The list is
    // sorted all the same and names direct children only, not Inproc.
    EXPECT_EQ(s.SubKeys("Software\\Classes\\CLSID"), (std::vector<std::string>{"{A}", "{B}"}));
    // The default value counts as a value and is listed under its empty name.
    EXPECT_EQ(s.ValueNames("Software\\Classes\\CLSID\\{B}"), (std::vector<std::string>{""}));

    // Changes go through the first store again. The checks that follow ask that store or call
    // Reopened afresh, because s was opened before the deletion.
    ASSERT_TRUE(store->DeleteKey("Software\\Classes\\CLSID\\{A}"));
    EXPECT_FALSE(store->KeyExists("Software\\Classes\\CLSID\\{A}"));
    EXPECT_FALSE(store->KeyExists("Software\\Classes\\CLSID\\{A}\\Inproc"));
    EXPECT_TRUE(store->KeyExists("Software\\Classes\\CLSID\\{B}"));
    EXPECT_TRUE(store->DeleteKey("Software\\Classes\\CLSID\\{A}")) << "deleting a missing key succeeds";

    // A key whose last value goes stays, empty.
    ASSERT_TRUE(store->DeleteValue("Software\\Classes\\CLSID\\{B}", ""));
    // The key now holds neither values nor subkeys, so an INI file must record the key itself for
    // a newly opened store to find it.
    EXPECT_TRUE(Reopened().KeyExists("Software\\Classes\\CLSID\\{B}"));
    EXPECT_TRUE(Reopened().ValueNames("Software\\Classes\\CLSID\\{B}").empty());
    EXPECT_FALSE(Reopened().KeyExists("Software\\Other"));
}

TEST_P(StoreTest, NamesWithSeparatorsAndMarksStayApart)
{
    // The default value, a value named "@", one named "@key" (the empty-key mark's spelling)
    // and names with "/" and "%" are all distinct.
    ASSERT_TRUE(store->WriteString("K", "", "default"));
    ASSERT_TRUE(store->WriteString("K", "@", "at"));
    ASSERT_TRUE(store->WriteString("K", "@key", "mark"));
    ASSERT_TRUE(store->WriteString("K", "a/b", "slash"));
    ASSERT_TRUE(store->WriteString("K", "100%", "percent"));
    // A subkey with the same name as the value "a/b" in K; a store that used a bare "/" as its own
    // path separator would mix the two up.
    ASSERT_TRUE(store->WriteString("K\\a/b", "x", "subkey"));
    ASSERT_TRUE(store->WriteString("K", "Pitch&Family", "34"));

    SettingsStore& s = Reopened();
    EXPECT_EQ(s.ReadString("K", ""), "default");
    EXPECT_EQ(s.ReadString("K", "@"), "at");
    EXPECT_EQ(s.ReadString("K", "@key"), "mark");
    EXPECT_EQ(s.ReadString("K", "a/b"), "slash");
    EXPECT_EQ(s.ReadString("K", "100%"), "percent");
    EXPECT_EQ(s.ReadString("K\\a/b", "x"), "subkey");
    // Written as a string, yet readable as a number, because ReadInt also takes text that is a
    // whole decimal number.
    EXPECT_EQ(s.ReadInt("K", "Pitch&Family"), 34);
    // The order is by character code: the empty name, then the digit, "@", the capital and the
    // small letter. "@" comes before "@key" because it is its prefix.
    EXPECT_EQ(s.ValueNames("K"), (std::vector<std::string>{"", "100%", "@", "@key", "Pitch&Family", "a/b"}));
    EXPECT_EQ(s.SubKeys("K"), (std::vector<std::string>{"a/b"}));
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreTest, testing::Values(Kind::Memory, Kind::Ini),
                         [](const testing::TestParamInfo<Kind>& i) {
                             // Takes the place of the numeric suffix in the test names, so the two
                             // results must differ.
                             return i.param == Kind::Memory ? "Memory" : "Ini";
                         });

TEST(IniSettingsStore, AFileThatCannotBeWrittenRefusesAtTheCall)
{
    QTemporaryDir dir;
    // The file's folder is a plain file, so the INI file can never be created.
    const QString blocker = dir.filePath("blocker");
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    IniSettingsStore s((blocker + "/store.ini").toStdString());
    // The failure has to show in the return value of this very call, not at some later flush or
    // when the store is destroyed.
    EXPECT_FALSE(s.WriteString("K", "v", "x"));
    EXPECT_FALSE(s.CreateKey("K2"));
    EXPECT_FALSE(s.QueryValue("K", "v")) << "a refused write leaves nothing behind";
    EXPECT_FALSE(s.KeyExists("K2"));
}

TEST(IniSettingsStore, WritesRefusedWhileTheFileCannotBeWrittenNeverComeBack)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("roots");
    ASSERT_TRUE(QDir().mkpath(folder));
    const std::string file = (folder + "/store.ini").toStdString();
    {
        // The inner scope destroys this store before the file is opened again below, so anything
        // it still wrote while closing would be seen there too.
        IniSettingsStore s(file);
        ASSERT_TRUE(s.WriteString("K", "v", "old"));
        // The folder goes and a plain file takes its place: the INI file can no longer be written.
        ASSERT_TRUE(QDir(folder).removeRecursively());
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        EXPECT_FALSE(s.WriteString("K", "v", "new"));
        EXPECT_FALSE(s.WriteString("K", "w", "added"));
        EXPECT_FALSE(s.CreateKey("K2"));
        // Only "new" is ruled out. The old text went away with the folder, so the test leaves open
        // whether it can still be read.
        EXPECT_NE(s.ReadString("K", "v"), "new") << "a refused write is not kept in memory";
        EXPECT_FALSE(s.QueryValue("K", "w"));
        // Writable again: a later write succeeds and the refused ones do not come back.
        ASSERT_TRUE(QFile::remove(folder));
        ASSERT_TRUE(QDir().mkpath(folder));
        // A successful write is the moment at which refused changes still pending in the store
        // would slip into the file along with it.
        EXPECT_TRUE(s.WriteString("K", "x", "later"));
    }
    IniSettingsStore again(file);
    EXPECT_EQ(again.ReadString("K", "x"), "later");
    EXPECT_FALSE(again.QueryValue("K", "w"));
    EXPECT_FALSE(again.KeyExists("K2"));
    EXPECT_NE(again.ReadString("K", "v"), "new");
}

TEST(MemorySettingsStore, AReadOnlyStoreRefusesEveryWriteAndKeepsItsValues)
{
    MemorySettingsStore s;
    ASSERT_TRUE(s.WriteInt("K", "v", 1));
    s.SetReadOnly(true);
    EXPECT_FALSE(s.WriteInt("K", "v", 2));
    // Aimed at a key that does not exist yet: a refused write must not leave an empty K2 behind,
    // which the last check looks for.
    EXPECT_FALSE(s.WriteInt("K2", "v", 2));
    EXPECT_FALSE(s.DeleteValue("K", "v"));
    EXPECT_FALSE(s.DeleteKey("K"));
    EXPECT_EQ(s.ReadInt("K", "v"), 1);
    EXPECT_FALSE(s.KeyExists("K2"));
}

TEST(SettingsValue, IntegersAreWholeDecimalNumbersIn32Bits)
{
    struct Case {
        const char* text;
        std::optional<long long> value;
    };
    // The range joins signed and unsigned 32-bit numbers, from -2147483648 to 4294967295, and one
    // step beyond either end gives no value. A sign needs digits after it, and spaces are not
    // skipped on either side.
    const Case cases[] = {
        {"0", 0},       {"42", 42},     {"-2147483648", -2147483648LL}, {"+5", 5},
        {"4294967295", 4294967295LL},   {"4294967296", std::nullopt},  {"-2147483649", std::nullopt},
        {"abc", std::nullopt}, {"1.5", std::nullopt}, {"", std::nullopt}, {" 1", std::nullopt},
        {"0x10", std::nullopt}, {"2 ", std::nullopt}, {"+", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SettingsValue::FromString(c.text).ToInt(), c.value) << c.text;
    // Bytes do not convert, even when they spell a digit.
    EXPECT_FALSE(SettingsValue::FromBytes("1").ToInt());
}

class ProfileTest : public testing::Test {
protected:
    void SetUp() override { SetUserSettings(&user); }
    // The profile functions take no store and use the one installed here. The fixture's store is
    // destroyed after TearDown, so the pointer must be cleared first.
    void TearDown() override { SetUserSettings(nullptr); }
    MemorySettingsStore user;
};

TEST_F(ProfileTest, SectionsLiveUnderTheApplicationsKey)
{
    ASSERT_TRUE(WriteProfileInt("Settings", "NewDoc", 0));
    // The integer is kept as decimal text, which is why a string read finds "0".
    EXPECT_EQ(user.ReadString("Software\\Ruvane & Kellum\\Velmora\\Settings", "NewDoc"), "0");
    // The default differs from the stored 0, so this result can only come from the store.
    EXPECT_EQ(GetProfileInt("Settings", "NewDoc", 1), 0);
    // Another type, or text that is no number, reads as the default.
    ASSERT_TRUE(WriteProfileString("Settings", "AutoRecomp", "abc"));
    ASSERT_TRUE(WriteProfileBinary("Settings", "ConfRecomp", "\x01"));
    EXPECT_EQ(GetProfileInt("Settings", "AutoRecomp", 7), 7);
    EXPECT_EQ(GetProfileInt("Settings", "ConfRecomp", 7), 7);
    EXPECT_EQ(GetProfileString("Settings", "ConfRecomp", "def"), "def");
    EXPECT_FALSE(GetProfileBinary("Settings", "AutoRecomp"));
    EXPECT_EQ(GetProfileBinary("Settings", "ConfRecomp"), "\x01");
    // An unsigned double word reads back as the int with its bits.
    ASSERT_TRUE(user.WriteInt(ProfileKey("Settings"), "Big", 4294967295LL));
    // 4294967295 has all 32 bits set, which as a signed int is -1; the default 0 would show that
    // the value had been rejected.
    EXPECT_EQ(GetProfileInt("Settings", "Big", 0), -1);
}

TEST_F(ProfileTest, RecentFilesAreNumberedFromOneAndEndAtTheFirstGap)
{
    ASSERT_TRUE(SaveRecentFileList({"/m/a.vlx", "/m/b.vlx"}));
    EXPECT_EQ(GetProfileString("Recent File List", "File1", ""), "/m/a.vlx");
    EXPECT_EQ(GetProfileString("Recent File List", "File2", ""), "/m/b.vlx");
    EXPECT_FALSE(user.QueryValue(ProfileKey("Recent File List"), "File3"));
    // Written past the list's end with File3 missing, so loading must stop at the gap and not
    // report it.
    ASSERT_TRUE(WriteProfileString("Recent File List", "File4", "/m/d.vlx"));
    EXPECT_EQ(LoadRecentFileList(), (std::vector<std::string>{"/m/a.vlx", "/m/b.vlx"}));
    // Saving a shorter list has to clear old entries as well. Deleting upwards only until the
    // first missing number would leave File4 behind, which the last check would notice.
    ASSERT_TRUE(SaveRecentFileList({"/m/c.vlx"}));
    EXPECT_EQ(LoadRecentFileList(), (std::vector<std::string>{"/m/c.vlx"}));
    EXPECT_FALSE(user.QueryValue(ProfileKey("Recent File List"), "File4"));
}

TEST(SettingsRoots, TheMachineRootAlwaysHoldsTheClassesKey)
{
    MemorySettingsStore machine;
    // The store is handed over empty, so the key found next must have been created while the root
    // was set or fetched.
    SetMachineSettings(&machine);
    EXPECT_TRUE(MachineSettings().KeyExists("Software\\Classes\\CLSID"));
    EXPECT_EQ(&MachineSettings(), &machine);
    // The store is a local object, so it must be uninstalled before the test ends.
    SetMachineSettings(nullptr);
    EXPECT_NE(UserSettingsFileName(), MachineSettingsFileName());
    EXPECT_NE(UserSettingsFileName().find("Velmora.ini"), std::string::npos);
    EXPECT_NE(MachineSettingsFileName().find("Velmora-machine.ini"), std::string::npos);
}

TEST(RegReadString, OnlyAStringValueIsRead)
{
    MemorySettingsStore s;
    ASSERT_TRUE(s.WriteString("Software\\JavaSoft\\Java Runtime Environment\\1.4", "RuntimeLib", "/jre/libjvm.so"));
    ASSERT_TRUE(s.WriteBytes("K", "B", "x"));
    // A marker text: success must replace it and failure must leave the caller's string alone.
    std::string out = "unchanged";
    EXPECT_TRUE(RegReadString(s, "Software\\JavaSoft\\Java Runtime Environment\\1.4", "RuntimeLib", out));
    EXPECT_EQ(out, "/jre/libjvm.so");
    out = "unchanged";
    EXPECT_FALSE(RegReadString(s, "K", "B", out));
    EXPECT_FALSE(RegReadString(s, "Missing", "B", out));
    EXPECT_EQ(out, "unchanged");
}

}
