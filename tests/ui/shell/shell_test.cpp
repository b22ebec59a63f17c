// The command line, the log file, the desktop files and the single-instance hand-over.
#include <QFile>
#include <QtTest/QTest>
#include <atomic>
#include <QTemporaryDir>
#include <cstdio>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

#include "ui/shell/commandline.h"
#include "ui/shell/logfile.h"
#include "ui/shell/shell.h"
#include "app_fixture.h"

namespace {

// Checks the parts of start-up that reach outside the program: its arguments, the log that takes
// over its output, the desktop files, and the passing of a file to an instance already running.
// Several of these change state shared by the whole process, namely descriptors 1 and 2 and
// environment variables, so the old values are saved first and put back at the end. The hand-over
// test plays both sides in one process, with a thread as the client and the main thread serving
// events.
TEST(CommandLineTest, Forms)
{
    using C = CCommandLineInfo;
    const struct {
        QStringList args;
        C::Shell command;
        const char* file;
        const char* printer;
    } cases[] = {
        {{}, C::FileNew, "", ""},
        {{"m.vlx"}, C::FileOpen, "m.vlx", ""},
        {{"--open", "m.vlx"}, C::FileOpenShell, "m.vlx", ""},
        {{"--print", "m.vlx"}, C::FilePrint, "m.vlx", ""},
        {{"--print-to", "Office", "m.vlx"}, C::FilePrintTo, "m.vlx", "Office"},
        {{"--print"}, C::Invalid, "", ""},
        {{"--print-to", "Office"}, C::Invalid, "", ""},
        {{"a.vlx", "b.vlx"}, C::Invalid, "", ""},
        {{"--frobnicate"}, C::Invalid, "", ""},
        {{"--run-script", "s.py"}, C::FileRunScript, "s.py", ""},
        {{"--run-script", "s.py", "m.vlx"}, C::FileRunScript, "s.py", ""},
        {{"--run-script"}, C::Invalid, "", ""},
        {{"--run-script", "s.py", "m.vlx", "x"}, C::Invalid, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const C info = ParseCommandLine(c.args);
        EXPECT_EQ(info.command, c.command);
        EXPECT_EQ(info.fileName, c.file);
        EXPECT_EQ(info.printerName, c.printer);
        // An error text is present exactly when the form is rejected.
        EXPECT_EQ(info.error.empty(), c.command != C::Invalid);
    }
    EXPECT_EQ(ParseCommandLine({"--run-script", "s.py", "m.vlx"}).modelName, "m.vlx");
    EXPECT_EQ(ParseCommandLine({"--run-script", "s.py"}).modelName, "");
}

// The marker keeps a file that cannot be opened apart from an empty one.
std::string ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<missing>");
}

// The first instance's log is locked: a second one leaves it alone.
TEST(LogFileTest, TruncatesOnlyAnUnlockedLog)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("qf.log").toStdString();
    {
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old run\n");
    }
    // Text still buffered here would otherwise be written to the log after the switch and spoil
    // the comparison.
    std::fflush(stdout);
    std::fflush(stderr);
    // Copies of the real outputs, needed because the redirection replaces descriptors 1 and 2.
    const int savedOut = dup(1), savedErr = dup(2);
    ASSERT_TRUE(RedirectToLog(path));
    std::printf("to stdout\n");
    // stdout is buffered when it goes to a file and stderr is not; without this flush the two
    // lines could land in reverse order.
    std::fflush(stdout);
    std::fprintf(stderr, "to stderr\n");
    const bool second = RedirectToLog(path);
    std::fflush(stdout);
    std::fflush(stderr);
    // The real outputs return before the checks, so that failure messages do not end up in the
    // log.
    dup2(savedOut, 1);
    dup2(savedErr, 2);
    close(savedOut);
    close(savedErr);
    EXPECT_FALSE(second);
    EXPECT_EQ(ReadAll(QString::fromStdString(path)), "to stdout\nto stderr\n");
    // A missing folder is reported as failure.
    EXPECT_FALSE(RedirectToLog(dir.filePath("missing/qf.log").toStdString()));
}

TEST(ShellTest, DesktopEntryAndMimeType)
{
    QTemporaryDir dir;
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    // Points the data folder at the temporary one, so the user's own entries are not touched.
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    // The space in the path shows that Exec puts the program in quotes.
    ASSERT_TRUE(RegisterShellFileTypes("/opt/velmora app/velmora"));
    const std::string entry = ReadAll(dir.filePath("applications/velmora.desktop"));
    EXPECT_NE(entry.find("Exec=\"/opt/velmora app/velmora\" --open %f\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("MimeType=application/x-velmora-document;\n"), std::string::npos);
    EXPECT_NE(entry.find("Velmora.Document"), std::string::npos);
    const std::string mime = ReadAll(dir.filePath("mime/packages/velmora.xml"));
    EXPECT_NE(mime.find("<mime-type type=\"application/x-velmora-document\">"), std::string::npos) << mime;
    EXPECT_NE(mime.find("<glob pattern=\"*.vlx\"/>"), std::string::npos);
    EXPECT_NE(mime.find("<comment>Velmora Document</comment>"), std::string::npos);
    // Written again at every start.
    QFile::remove(dir.filePath("applications/velmora.desktop"));
    ASSERT_TRUE(RegisterShellFileTypes("/usr/bin/velmora"));
    EXPECT_NE(ReadAll(dir.filePath("applications/velmora.desktop")).find("Exec=\"/usr/bin/velmora\""),
              std::string::npos);
    qputenv("XDG_DATA_HOME", saved);
}

// Gives each run a display name of its own, made from the process id, and a data folder inside the
// test's home.
class HandOverTest : public AppFixture {
protected:
    void SetUp() override
    {
        // The base comes first here because home is its member. TearDown also calls the base
        // first, so the program is taken down while the replaced variables still apply.
        AppFixture::SetUp();
        savedDisplay = qgetenv("DISPLAY");
        // A display of our own, so no instance of a real session answers.
        qputenv("DISPLAY", QByteArray("handover-") + QByteArray::number(getpid()));
        savedData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    }
    void TearDown() override
    {
        AppFixture::TearDown();
        qputenv("DISPLAY", savedDisplay);
        qputenv("XDG_DATA_HOME", savedData);
    }
    QByteArray savedDisplay, savedData;
};

TEST_F(HandOverTest, OpenGoesToTheRunningInstance)
{
    EXPECT_FALSE(HandOverToRunningInstance(Home() + "none.vlx"));  // nobody listens yet
    WriteFile("handed.vlx", "z = 3\r\n");
    AppStartOptions o;
    o.homeFolder = Home();
    o.redirectLog = false;
    o.shell = true;
    app = std::make_unique<CVelmoraApp>(o);
    ASSERT_TRUE(app->InitInstance({}));
    // done is read while the client thread runs, so it is atomic; handed is a plain bool because
    // it is read only after join.
    std::atomic<bool> done{false};
    bool handed = false;
    // The call waits for an answer that the main thread gives from its event loop, so it needs a
    // thread of its own.
    std::thread client([&] {
        handed = HandOverToRunningInstance(Home() + "handed.vlx");
        done = true;
    });
    // The client gives up on its own after a few seconds; until then serve it.
    while (!done)
        QTest::qWait(5);
    client.join();
    EXPECT_TRUE(handed);
    // The document from start-up plus the one handed over.
    ASSERT_EQ(app->DocTemplate().Documents().size(), 2u);
    EXPECT_EQ(app->DocTemplate().Documents()[1]->EditorEquations().text, "z = 3\r\n");
}

}  // namespace
