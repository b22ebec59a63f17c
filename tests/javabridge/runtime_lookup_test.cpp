// Finding the runtime library: beside the program, then the machine root's runtime keys, then
// the installed runtime; the three failures' texts. Stub libraries stand in for runtimes, so no
// virtual machine starts; each test runs in a process of its own.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "javabridge/jref.h"
#include "javabridge/jvm.h"
#include "platform/core/settings.h"

namespace {

// The two stubs fail in different ways, and the error text tells which one was loaded: this one
// lacks JNI_CreateJavaVM and is reported with its path, while the other has it and returns -1.
const std::string kNoEntry = std::string(VELMORA_TESTLIB_DIR) + "/libjvmstub_noentry.so";
const std::string kFails = std::string(VELMORA_TESTLIB_DIR) + "/libjvmstub_fails.so";

std::string StartError(const Java::RuntimeSearch& search)
{
    try {
        Java::CreateJavaVM("qf.jar", search);
    } catch (const Java::Exception& e) {
        return e.what();
    }
    // Matches none of the expected texts, so an unexpected success fails the comparison.
    return "started";
}

class RuntimeLookup : public ::testing::Test {
protected:
    // All three places to search point into the temporary folder or the in-memory store, so a
    // runtime installed on the test machine cannot change the outcome. The installed path does not
    // exist until a test replaces it.
    void SetUp() override
    {
        search.homeFolder = dir.path().toStdString() + "/";
        search.machine = &machine;
        search.installed = {dir.path().toStdString() + "/none/libjvm.so"};
    }
    void Key(const std::string& version, const std::string& lib)
    {
        machine.WriteString("Software\\JavaSoft\\Java Runtime Environment\\" + version, "RuntimeLib", lib);
    }
    void OwnRuntime(const std::string& lib)
    {
        // copy_file does not create folders, so the one that OwnRuntimePath points into has to
        // exist first.
        std::filesystem::create_directories(search.homeFolder + "jre/lib/client");
        std::filesystem::copy_file(lib, Java::OwnRuntimePath(search.homeFolder));
    }

    QTemporaryDir dir;
    MemorySettingsStore machine;
    Java::RuntimeSearch search;
};

}  // namespace

TEST_F(RuntimeLookup, TheProgramsOwnRuntimeWinsAndTheKeysAreNotRead)
{
    OwnRuntime(kNoEntry);
    // If this key were read and used, the text would be "Error -1 creating Java Virtual Machine"
    // instead.
    Key("1.4", kFails);
    EXPECT_EQ(StartError(search), "JNI entry points not found in " + Java::OwnRuntimePath(search.homeFolder));
}

TEST_F(RuntimeLookup, OnlyTheKeyPresentIsUsed)
{
    Key("1.4.2_05", kNoEntry);
    EXPECT_EQ(StartError(search), "JNI entry points not found in " + kNoEntry);
}

TEST_F(RuntimeLookup, KeysAreTriedInOrderAndAMissingFileIsSkipped)
{
    // The first three keys are passed over: a path with no file, an empty string and a number
    // where a string belongs. 1.4.2_08 is then the first usable one, and 1.4.2_07 behind it would
    // give the other stub's error if the order were wrong.
    Key("1.4", search.homeFolder + "missing.so");
    Key("1.4.2_10", "");
    machine.WriteInt("Software\\JavaSoft\\Java Runtime Environment\\1.4.2_09", "RuntimeLib", 7);
    Key("1.4.2_08", kNoEntry);
    Key("1.4.2_07", kFails);
    EXPECT_EQ(StartError(search), "JNI entry points not found in " + kNoEntry);
}

TEST_F(RuntimeLookup, TheInstalledRuntimeComesLast)
{
    // The first path has no file behind it, so the search goes on to the second.
    search.installed = {search.homeFolder + "none.so", kNoEntry};
    EXPECT_EQ(StartError(search), "JNI entry points not found in " + kNoEntry);
}

TEST_F(RuntimeLookup, WithoutAnyRuntimeTheUserIsToldToInstallOne)
{
    EXPECT_EQ(StartError(search), "Please install Java Runtime Environment 1.4.2 from the openjdk-17-jre:i386 package.");
}

TEST_F(RuntimeLookup, AFailedCreationSaysItsResultAndALaterAttemptRepeatsIt)
{
    Key("1.4.2_01", kFails);
    EXPECT_EQ(StartError(search), "Error -1 creating Java Virtual Machine");
    // One virtual machine a process: the second attempt is not made, its text is the first's.
    Key("1.4.2_01", kNoEntry);
    // A real second attempt would load the other stub and complain about missing entry points.
    EXPECT_EQ(StartError(search), "Error -1 creating Java Virtual Machine");
}

TEST(ClassPathURLTest, OneFileGivesItsFolderOtherwiseTheWholePath)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    const std::string file = folder + "/qf.jar";
    std::filesystem::create_directories(folder + "/Java");
    { FILE* f = std::fopen(file.c_str(), "w"); std::fclose(f); }
    EXPECT_EQ(Java::ClassPathURL(file), "file://" + folder + "/");
    EXPECT_EQ(Java::ClassPathURL(folder + "/Java"), "file://" + folder + "/Java/");
    EXPECT_EQ(Java::ClassPathURL(file + ":" + folder + "/Java"), "file://" + file + ":" + folder + "/Java/");
}

TEST(RuntimeKeysTest, ElevenKeysFromTheGeneralOneDown)
{
    const auto& keys = Java::RuntimeKeys();
    ASSERT_EQ(keys.size(), 11u);
    EXPECT_EQ(keys.front(), "Software\\JavaSoft\\Java Runtime Environment\\1.4");
    // After the general key the update numbers run down from 10 to 01, so update n stands at index
    // 11 - n: 05 at index 6 and 01 at index 10, the last. The lookup takes the first usable key,
    // so this order decides which runtime wins.
    EXPECT_EQ(keys[1], "Software\\JavaSoft\\Java Runtime Environment\\1.4.2_10");
    EXPECT_EQ(keys[6], "Software\\JavaSoft\\Java Runtime Environment\\1.4.2_05");
    EXPECT_EQ(keys.back(), "Software\\JavaSoft\\Java Runtime Environment\\1.4.2_01");
}
