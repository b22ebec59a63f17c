// A virtual machine for one test (each test runs in a process of its own): the flowchart
// archive and the tests' classes on its class path, its console output collected so that a
// test fails on a warning of the JNI checks.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>

#include "app/core/appsettings.h"
#include "javabridge/bridge.h"
#include "javabridge/jvm.h"
#include "ui/java/flowchartcommands.h"

class VMTest : public ::testing::Test {
protected:
    static std::string Bin() { return VELMORA_BIN_DIR; }
    static std::string TestLib() { return VELMORA_TESTLIB_DIR; }

    void SetUp() override
    {
        Java::SetConsoleSink([this](const std::string& s) {
            std::lock_guard<std::mutex> g(consoleLock);
            console += s;
        });
    }
    void TearDown() override
    {
        bridge.reset();
        std::lock_guard<std::mutex> g(consoleLock);
        EXPECT_EQ(console.find("WARNING"), std::string::npos) << console;
        EXPECT_EQ(console.find("FATAL"), std::string::npos) << console;
    }
    // The environment over qf.jar (or another archive) and the tests' classes.
    Java::Bridge& Start(const std::string& archive = std::string())
    {
        Java::RuntimeSearch search;
        search.homeFolder = Bin() + "/";
        const std::string jar = archive.empty() ? Bin() + "/qf.jar" : archive;
        bridge.reset(new Java::Bridge(jar + ":" + TestLib() + "/jtest.jar", search, settings, FlowchartCommandMap()));
        return *bridge;
    }
    JNIEnv* Env() { return bridge->Env(); }

    AppSettings settings;
    std::unique_ptr<Java::Bridge> bridge;
    std::mutex consoleLock;
    std::string console;
};
