// Plug-in libraries of the program folder: loaded in name order, a broken one reported.
#include <QAction>
#include <QMenu>

#include "app_fixture.h"
#include "engine/imethods.h"
#include "ui/frame/mainframe.h"

namespace {

using PluginsTest = AppFixture;

// Registering a plug-in changes the engine's list for the rest of the process: one test.
TEST_F(PluginsTest, SamplePluginAddsItsMethodAndAJunkLibraryIsReported)
{
    ASSERT_TRUE(QFile::copy(VELMORA_BIN_DIR "/libplugin.so", home.filePath("libplugin.so")));
    WriteFile("bad.so", "this is not a shared object\n");
    WriteFile("notes.txt", "not a library\n");
    ASSERT_TRUE(Start());

    ASSERT_EQ(messages.size(), 1u);
    const std::string head = "\"bad.so\" failed to load due to the following error:\n\n";
    ASSERT_EQ(messages[0].substr(0, head.size()), head);
    EXPECT_NE(messages[0].find("bad.so"), std::string::npos);
    EXPECT_GT(messages[0].size(), head.size());

    std::vector<std::string> titles;
    for (QAction* a : app->MainFrame()->MethodMenu()->actions())
        titles.push_back(a->text().toStdString());
    EXPECT_EQ(titles, std::vector<std::string>({"Euler's Method", "Runge-Kutta 2", "Runge-Kutta 4",
                                                "Auto-stepsize", "Rosenbrock (stiff)", "Inverse Euler"}));
    EXPECT_EQ(app->MainFrame()->MethodMenu()->actions().back()->data().toInt(), 2105);
    // Start-up went on: the new model is there.
    EXPECT_EQ(app->DocTemplate().Documents().size(), 1u);
}

}  // namespace
