// Saving in the program when the document's folder takes no new file: the save is refused with
// the folder named, the file stays as it was, and Save As elsewhere still works.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "app/doc/docfile.h"
#include "app_fixture.h"
#include "ui/frame/mainframe.h"
#include "ui/resource.h"

namespace {

using DocSaveTest = AppFixture;

// A folder full to new files (no inode left, or no right to create one): no temporary file
// can be made in it; elsewhere the real calls.
class FolderWithoutRoom : public DocFileOps {
public:
    explicit FolderWithoutRoom(const std::string& folder) : folder(folder) {}
    int MakeTemp(char* name) override
    {
        if (std::string(name).rfind(folder, 0) == 0) {
            errno = ENOSPC;
            return -1;
        }
        return DocFileOps::MakeTemp(name);
    }
    std::string folder;
};

std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST_F(DocSaveTest, AFolderWithoutRoomRefusesTheSaveAndSaveAsElsewhereWorks)
{
    ASSERT_TRUE(Start());
    CVelmoraDoc* doc = app->DocTemplate().Documents()[0];
    std::string chosen = Home() + "full/m.vlx";
    WriteFile("full/keep", "");
    WriteFile("other/keep", "");
    app->chooseFile = [&](bool save, const std::string&) { return save ? chosen : std::string(); };
    app->MainFrame()->RouteCommand(ID_FILE_SAVE);
    ASSERT_TRUE(messages.empty());
    const std::string saved = Bytes(chosen);
    ASSERT_FALSE(saved.empty());

    FolderWithoutRoom ops(Home() + "full/");
    doc->SetFileOps(&ops);
    doc->SetModifiedFlag(true);
    app->MainFrame()->RouteCommand(ID_FILE_SAVE);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Can't save file " + chosen + " (no new file can be made in " + Home() + "full: " +
                               std::strerror(ENOSPC) + ")");
    EXPECT_EQ(Bytes(chosen), saved);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetTitle(), "m.vlx");

    chosen = Home() + "other/m.vlx";
    app->MainFrame()->RouteCommand(ID_FILE_SAVE_AS);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(doc->ModelFile()->Is(chosen));
    EXPECT_EQ(Bytes(Home() + "full/m.vlx"), saved);
    doc->SetFileOps(nullptr);
}
