// A started program over a temporary home folder and in-memory user and machine settings,
// registering the built reaction server, with message boxes recorded and answered by the test.
#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "ui/shell/velmoraapp.h"
#include "platform/widgets/msgbox.h"
#include "platform/core/settings.h"

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        SetUserSettings(&store);
        SetMachineSettings(&machine);
        SetMessageBoxHandler([this](const std::string& text, unsigned type) {
            messages.push_back(text);
            return answer;
        });
    }
    void TearDown() override
    {
        Stop();
        SetMessageBoxHandler(nullptr);
        SetMachineSettings(nullptr);
        SetUserSettings(nullptr);
    }

    std::string Home() const { return home.path().toStdString() + "/"; }
    void WriteFile(const std::string& relative, const std::string& bytes)
    {
        const QString path = home.filePath(QString::fromStdString(relative));
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), qint64(bytes.size()));
    }

    // Starts the program with these arguments; returns what InitInstance returned.
    bool Start(const QStringList& args = {})
    {
        AppStartOptions o;
        o.homeFolder = Home();
        o.redirectLog = false;
        o.shell = false;
        o.reactionServer = reactionServer;
        app = std::make_unique<CVelmoraApp>(o);
        app->tickCount = [this] { return ticks; };
        return app->InitInstance(args);
    }
    // Closes as the user would, lets the idle pass end the frame, then exits.
    void Quit()
    {
        app->CloseApplication();
        for (int i = 0; i < 10 && !app->IsFinished(); ++i) {
            Flush();
            app->OnIdle(0);
        }
        Stop();
    }
    // Posted events and the frames that delete themselves later.
    static void Flush()
    {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void Stop()
    {
        if (!app)
            return;
        app->ExitInstance();
        app.reset();
        Flush();
        // The program's exit asks the loop to end; until an application loop has run, every
        // later modal dialog would return at once.
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }

    QTemporaryDir home;
    MemorySettingsStore store;
    MemorySettingsStore machine;   // class registrations
    std::string reactionServer = VELMORA_BIN_DIR "/libquorlin.so";
    std::unique_ptr<CVelmoraApp> app;
    std::vector<std::string> messages;
    int answer = IDOK;
    uint32_t ticks = 1000;
};
