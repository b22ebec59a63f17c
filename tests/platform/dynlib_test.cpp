// Shared libraries: loading, export lookup and the loader's text for a library that fails.
#include <fstream>
#include <string>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/dynlib.h"

// Loads the system maths library and checks its lookups, where an unknown or null name gives null,
// then checks that failed loads report why.
TEST(DynLib, LoadsALibraryAndFindsItsExports)
{
    const platform::DynLib lib("libm.so.6");
    ASSERT_TRUE(lib.IsLoaded()) << lib.Error();
    EXPECT_EQ(lib.Error(), "");
    EXPECT_NE(lib.Symbol("cos"), nullptr);
    EXPECT_EQ(lib.Symbol("no_such_export_here"), nullptr);
    EXPECT_EQ(lib.Symbol(nullptr), nullptr);
    const platform::DynLib copy = lib;
    EXPECT_EQ(copy.Symbol("cos"), lib.Symbol("cos"));
}

TEST(DynLib, AFailedLoadKeepsTheLoadersText)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string corrupt = dir.filePath("corrupt.so").toStdString();
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // load.
    std::ofstream(corrupt) << "not a shared object\n";
    const std::string missing = dir.filePath("missing.so").toStdString();
    for (const std::string& path : {corrupt, missing}) {
        const platform::DynLib lib(path);
        EXPECT_FALSE(lib.IsLoaded()) << path;
        // The message must contain the path that failed, for a corrupt file and a missing one
        // alike.
        EXPECT_NE(lib.Error().find(path), std::string::npos) << lib.Error();
        EXPECT_EQ(lib.Symbol("cos"), nullptr);
    }
}
