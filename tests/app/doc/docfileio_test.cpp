// The document file: items, opening every kind of file, and saves that fail.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "app/storage/tagdump.h"
#include "app/storage/tagstream.h"
#include "doc_support.h"
#include "storage/raw_doc.h"
#include "platform/core/strings.h"
#include "doc_access.h"

using namespace doc_test;

namespace {

// The same font goes into the opens here, so a document without a stored font must come out with
// exactly this one.
const FontSpec kFont = AppSettings::DefaultFontSpec();

// For opens that must fail: a success is reported as a test failure here, and the caller only has
// to compare the message returned.
std::string Open(CVelmoraDoc& doc, const std::string& path)
{
    std::string error;
    EXPECT_FALSE(doc.OnOpenDocument(path, kFont, error));
    return error;
}

// Fails the n-th write (and every one after it while n stays).
class FailNthWrite : public DocFileOps {
public:
    explicit FailNthWrite(int n) : n(n) {}
    ssize_t Write(int fd, const void* p, size_t len) override
    {
        // errno is set before -1 is returned because the message of the failed save is built from
        // it.
        if (++writes == n) {
            errno = ENOSPC;
            return -1;
        }
        // At most five bytes go out per call, so even a small image takes many writes and a
        // failure can fall in the middle of it.
        return DocFileOps::Write(fd, p, len < 5 ? len : 5);
    }
    int n;
    int writes = 0;
};

}  // namespace

TEST(DocumentFile, NewDocumentBytesAndResaveKeepThem)
{
    TempDir d;
    Put(d.File("a.txt"), "a=1\r\n");
    std::string error;
    {
        CVelmoraDoc doc;
        doc.SetWindows(new CHeadlessWindows(doc));
        ASSERT_TRUE(doc.NewModel(false, kFont, error));
        EXPECT_EQ(doc.EditorEquations().text, LoadAppString(332));
        // Spells out the text that the string resource must hold, so a change to the resource is
        // noticed as well as a change to how it is loaded.
        EXPECT_EQ(doc.EditorEquations().text, "METHOD RK4\r\n\r\nSTARTTIME = 0\r\nSTOPTIME=10\r\nDT = 0.02\r\n\r\n");
        doc.LoadEquations(PlainText("a=1\r\n"));
        // The block ends right after this save; destroying the document releases a.vlx, which the
        // loop below opens again.
        ASSERT_TRUE(doc.OnSaveDocument(d.File("a.vlx"), error)) << error;
    }
    const std::string first = Get(d.File("a.vlx"));
    // Fixes the size of this document's image: a format change that writes and reads back
    // consistently would pass the comparisons below, but not this.
    EXPECT_EQ(first.size(), 192u);
    for (const char* next : {"b.vlx", "c.vlx"}) {
        CVelmoraDoc doc;
        doc.SetWindows(new CHeadlessWindows(doc));
        // b.vlx is made from a.vlx, and c.vlx from b.vlx, so a difference that shows only after a
        // second round of loading and saving is caught too.
        ASSERT_TRUE(doc.OnOpenDocument(d.File(next[0] == 'b' ? "a.vlx" : "b.vlx"), kFont, error)) << error;
        ASSERT_TRUE(doc.OnSaveDocument(d.File(next), error)) << error;
        EXPECT_EQ(Get(d.File(next)), first) << next;
    }
}

TEST(DocumentFile, EmptyRootOpensWithEveryDefault)
{
    TempDir d;
    // No items, then the trailer: the root directory at offset 13.
    const std::string empty = DocumentMagic() + std::string("\x00\x1a", 2) + std::string(7, '\0');
    // Two and seven bytes follow the magic, so 22 also confirms that the magic is 13 bytes long,
    // which is what puts the directory at offset 13. The two-byte piece gets an explicit length
    // because its leading zero would end a plain literal.
    ASSERT_EQ(empty.size(), 22u);
    Put(d.File("e.vlx"), empty);
    Doc t;
    std::string error;
    ASSERT_TRUE(t.doc.OnOpenDocument(d.File("e.vlx"), kFont, error)) << error;
    EXPECT_TRUE(t.doc.KeepsModelFile());
    // With no items in the file, each setting has to come from its default: both flags on, the
    // font passed in, empty texts and an empty rectangle.
    EXPECT_TRUE(t.doc.StopOnException());
    EXPECT_TRUE(t.doc.FastExecution());
    EXPECT_EQ(FontSpec::Compare(t.doc.ModelFont(), kFont), 0);
    EXPECT_EQ(t.doc.EditorEquations().text, "");
    EXPECT_EQ(t.doc.DisplayFlags(), 15);
    EXPECT_EQ(DocTestAccess::StoredModelState(t.doc), "");
    EXPECT_TRUE(t.doc.SavedRect(DW_EQUATIONS) == TagRect());
    EXPECT_FALSE(t.doc.GetModel());
    EXPECT_TRUE(t.windows->IsOpen(DW_EQUATIONS));   // nothing else was open
}

TEST(DocumentFile, BadFilesGiveTheirMessages)
{
    TempDir d;
    MessageBoxes boxes;
    // The magic alone marks the file as a document, but nothing follows it to say where the
    // directory is, so reading stops with an error instead of falling back to plain text.
    Put(d.File("magic.vlx"), DocumentMagic());
    Doc a;
    EXPECT_EQ(Open(a.doc, d.File("magic.vlx")), "Can't open " + d.File("magic.vlx") + " (int too large)");
    EXPECT_FALSE(a.doc.KeepsModelFile());

    // A directory offset beyond the end of the file.
    std::string damaged = DocumentMagic() + std::string("\x00", 1) + std::string("\x7e", 1) + std::string(7, '\0');
    Put(d.File("bad.vlx"), damaged);
    Doc b;
    const std::string e = Open(b.doc, d.File("bad.vlx"));
    // Searching backwards from position 0 can match only at the start, so this checks the prefix;
    // the reason in brackets is searched for separately.
    EXPECT_EQ(e.rfind("Can't open " + d.File("bad.vlx") + " (", 0), 0u) << e;
    EXPECT_NE(e.find("corrupt file"), std::string::npos) << e;
    EXPECT_FALSE(b.doc.KeepsModelFile());
    // A failed open must not leave windows behind for a document that has no content.
    EXPECT_FALSE(b.windows->HasAnyWindow());

    Doc c;
    EXPECT_EQ(Open(c.doc, d.File("missing.vlx")), "Can't open file " + d.File("missing.vlx"));
    // The reasons come back through the error string, and showing them is left to the caller, so
    // no message box may have appeared on the way.
    EXPECT_TRUE(boxes.texts.empty());
}

TEST(DocumentFile, ShortOrUnmarkedFilesArePlainText)
{
    TempDir d;
    // One byte short of the 13-byte magic, so the file can't be a document even though all it has
    // agrees with one.
    const std::string twelve = DocumentMagic().substr(0, 12);
    // Three ways to be unmarked: too short, ordinary text, and 14 bytes that are long enough but
    // start with the second character of the magic.
    for (const std::string& bytes : {twelve, std::string("x=1\ny=2\r"), DocumentMagic().substr(1) + "zz"}) {
        Put(d.File("p.txt"), bytes);
        Doc t;
        std::string error;
        ASSERT_TRUE(t.doc.OnOpenDocument(d.File("p.txt"), kFont, error)) << error;
        EXPECT_FALSE(t.doc.KeepsModelFile());   // untitled: saving asks for a name
        EXPECT_TRUE(t.windows->IsOpen(DW_EQUATIONS));
        EXPECT_FALSE(t.doc.GetModel());
    }
    Put(d.File("p.txt"), "x=1\ny=2\r");
    Doc t;
    std::string error;
    ASSERT_TRUE(t.doc.OnOpenDocument(d.File("p.txt"), kFont, error));
    // A lone line feed and a lone carriage return each become a full CR LF pair, so the text has
    // one kind of line end whatever the file used.
    EXPECT_EQ(t.doc.EditorEquations().text, "x=1\r\ny=2\r\n");
}

// Notes whose n style runs are all one run record.
std::string OneRunManyTimes(int n)
{
    raw_doc::RawDoc d;
    // Each call appends an item and returns where it starts; records refer to their items by that
    // position, so what is referred to must be built first.
    const int face = d.string("Arial");
    const int font = d.record({{0, face}});
    const int styles = d.record({{0, font}});
    // The position is taken before the bytes are appended, because afterwards it would point
    // behind the item.
    const int length = d.at();
    d.bytes += "\xFE" + raw_doc::varint(1);
    const int style = d.at();
    d.bytes += "\xFE" + raw_doc::varint(0);
    const int run = d.record({{0, length}, {1, style}});
    // The keys run from 0 to n - 1 but all carry the position of the same run. The file grows by
    // one small entry per run, while a reader that follows each entry builds a whole run every
    // time.
    std::vector<std::pair<int, int>> runs;
    for (int i = 0; i < n; ++i)
        runs.emplace_back(i, run);
    // One character for each run, so the text is as long as the runs together and a mismatch of
    // lengths is not what gets the file refused.
    const int text = d.string(std::string(static_cast<size_t>(n), 'x'));
    // Item 11 of the root holds the notes, so the repeated runs are met while an ordinary text is
    // loaded.
    return d.root({{11, d.record({{0, text}, {3, d.record(runs)}, {4, styles}})}});
}

TEST(DocumentFile, ItemsReachedOverAndOverAreRefusedWhenOpening)
{
    TempDir d;
    MessageBoxes boxes;
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"one run record under every run", OneRunManyTimes(20000)},
        {"one string of 64 KB under every object", raw_doc::OneStringManyTimes(500)},
    };
    for (const auto& c : cases) {
        // The same name can be written again for the second case because a refused open keeps no
        // hold on the file.
        Put(d.File("r.vlx"), c.bytes);
        Doc t;
        EXPECT_EQ(Open(t.doc, d.File("r.vlx")), "Can't open " + d.File("r.vlx") + " (corrupt file)") << c.what;
        EXPECT_FALSE(t.doc.KeepsModelFile());
    }
    EXPECT_TRUE(boxes.texts.empty());
}

TEST(DocumentFile, FileHeldByAnotherDocumentIsRefusedAndFoundByInode)
{
    TempDir d;
    Doc first;
    first.doc.LoadEquations(PlainText("x=1\r\n"));
    std::string error;
    ASSERT_TRUE(first.doc.OnSaveDocument(d.File("m.vlx"), error)) << error;
    Doc second;
    // The first document holds the file through its save alone, without ever having opened it. The
    // message gives no reason in brackets, the same as for a missing file.
    EXPECT_EQ(Open(second.doc, d.File("m.vlx")), "Can't open file " + d.File("m.vlx"));
    ASSERT_EQ(::symlink(d.File("m.vlx").c_str(), d.File("link.vlx").c_str()), 0);
    EXPECT_TRUE(first.doc.ModelFile()->Is(d.File("link.vlx")));
    EXPECT_FALSE(first.doc.ModelFile()->Is(d.File("M.vlx")));
}

TEST(DocumentFile, SavingOverAReadOnlyFile)
{
    TempDir d;
    Put(d.File("ro.vlx"), "old");
    ::chmod(d.File("ro.vlx").c_str(), 0444);
    Doc t;
    std::string error;
    EXPECT_FALSE(t.doc.OnSaveDocument(d.File("ro.vlx"), error));
    EXPECT_EQ(error, "Can't save file " + d.File("ro.vlx") + " (file is read-only)");
    EXPECT_EQ(Get(d.File("ro.vlx")), "old");

    // Opened read-only, then saved in place: the same message, the file kept.
    {
        // Lives only in this block, so the file is free again before it is made read-only and
        // reopened.
        Doc keep;
        keep.doc.LoadEquations(PlainText("x=1\r\n"));
        ASSERT_TRUE(keep.doc.OnSaveDocument(d.File("m.vlx"), error)) << error;
    }
    const std::string stored = Get(d.File("m.vlx"));
    ::chmod(d.File("m.vlx").c_str(), 0444);
    Doc reopened;
    ASSERT_TRUE(reopened.doc.OnOpenDocument(d.File("m.vlx"), kFont, error)) << error;
    // The document opens normally from a read-only file and keeps it; saving then fails without a
    // change to the stored bytes.
    EXPECT_TRUE(reopened.doc.ModelFile()->ReadOnly());
    EXPECT_FALSE(reopened.doc.OnSaveDocument(d.File("m.vlx"), error));
    EXPECT_EQ(error, "Can't save file " + d.File("m.vlx") + " (file is read-only)");
    EXPECT_EQ(Get(d.File("m.vlx")), stored);
}

TEST(DocumentFile, FullDiskKeepsTheDocumentModifiedAndItsFile)
{
    TempDir d;
    Doc t;
    t.doc.LoadEquations(PlainText("x=1\r\n"));
    std::string error;
    ASSERT_TRUE(t.doc.OnSaveDocument(d.File("m.vlx"), error));
    const std::string old = Get(d.File("m.vlx"));
    // Kept only to compare addresses: a failed save must leave the document with the very same
    // file object, not with a new one for the same path.
    const CDocFile* kept = t.doc.ModelFile();
    t.doc.LoadEquations(PlainText("x=2\r\ny=3\r\n"));
    t.doc.SetModifiedFlag(true);
    // Moves the failing write forward until a save has fewer than n writes and goes through. Each
    // earlier pass must leave the document as it was, or the next one would start from a different
    // state.
    for (int n = 1; n < 200; ++n) {
        FailNthWrite ops(n);
        t.doc.SetFileOps(&ops);
        if (t.doc.OnSaveDocument(d.File("m.vlx"), error)) {
            EXPECT_GT(n, 20);   // the image went out in many small writes first
            break;
        }
        EXPECT_EQ(error, "Can't save file " + d.File("m.vlx") + " (" + std::strerror(ENOSPC) + ")");
        EXPECT_TRUE(t.doc.IsModified());
        EXPECT_EQ(Get(d.File("m.vlx")), old) << "write " << n;
        EXPECT_EQ(t.doc.ModelFile(), kept);
        Doc other;
        EXPECT_EQ(Open(other.doc, d.File("m.vlx")), "Can't open file " + d.File("m.vlx"));   // still locked
    }
    // The ops object of the last pass is gone with its scope, so the document must not go on using
    // it.
    t.doc.SetFileOps(nullptr);
    // Also catches a loop that ran out at 200 without success, since the flag would still be set
    // then.
    EXPECT_FALSE(t.doc.IsModified());
    EXPECT_NE(Get(d.File("m.vlx")), old);
}

namespace {

// Fails one step of a save: making the temporary file, the n-th write, the flush or the rename.
class FailOneStep : public DocFileOps {
public:
    enum Step { TEMPORARY, WRITE, FLUSH, RENAME };
    // nth matters only for WRITE, counting from 1; the other steps are failed on every call and
    // pass 0.
    FailOneStep(Step step, int nth) : step(step), nth(nth) {}
    ssize_t Write(int fd, const void* p, size_t len) override
    {
        // The step is tested first, so writes are counted only when a write is the step to fail.
        if (step == WRITE && ++writes == nth)
            return Fail(ENOSPC);
        return DocFileOps::Write(fd, p, len < kChunk ? len : kChunk);
    }
    // Flush and rename report different errors, EIO and EXDEV, so the message shows that the
    // reason came from the step that failed.
    int Fsync(int fd) override { return step == FLUSH ? Fail(EIO) : DocFileOps::Fsync(fd); }
    int Rename(const char* a, const char* b) override { return step == RENAME ? Fail(EXDEV) : DocFileOps::Rename(a, b); }
    int MakeTemp(char* name) override { return step == TEMPORARY ? Fail(ENOSPC) : DocFileOps::MakeTemp(name); }

    // The test divides the image size by this to learn how many writes a save takes, so both must
    // use the same value.
    static constexpr size_t kChunk = 64;   // a write of the image in many calls

private:
    static int Fail(int e)
    {
        errno = e;
        return -1;
    }
    Step step;
    int nth;
    int writes = 0;
};

// Counts each name but the directory's own two entries, hidden temporary files included. A
// directory that can't be opened gives 0, which doesn't match the two files expected.
int FilesIn(const std::string& dir)
{
    int n = 0;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(d))
            n += std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0;
        ::closedir(d);
    }
    return n;
}

}  // namespace

TEST(DocumentFile, EveryFailingStepOfASaveKeepsTheOldFileByteForByte)
{
    TempDir d;
    MessageBoxes boxes;
    Doc t;
    t.doc.LoadEquations(PlainText("x=1\r\n"));
    std::string error;
    ASSERT_TRUE(t.doc.OnSaveDocument(d.File("m.vlx"), error)) << error;
    Put(d.File("other.vlx"), "another file, kept as it is");
    // The 3000 spaces alone fill more than 46 chunks of 64 bytes, so the first, middle and last
    // write are well apart.
    t.doc.LoadEquations(PlainText(std::string(3000, ' ') + "x=2\r\ny=3\r\n"));
    t.doc.SetModifiedFlag(true);
    // Rounds up so that a part-filled last chunk counts as a write: 3100 bytes give (3100 + 63) /
    // 64 = 49, that is 48 full chunks and one of 28 bytes.
    const int writes = static_cast<int>((t.doc.MakeFileImage().size() + FailOneStep::kChunk - 1) / FailOneStep::kChunk);
    ASSERT_GT(writes, 40);
    const struct {
        const char* what;
        FailOneStep::Step step;
        int nth;
        int error;
    } cases[] = {
        {"temporary file", FailOneStep::TEMPORARY, 0, ENOSPC},
        {"first write", FailOneStep::WRITE, 1, ENOSPC},
        {"middle write", FailOneStep::WRITE, writes / 2, ENOSPC},
        {"last write", FailOneStep::WRITE, writes, ENOSPC},
        {"flush", FailOneStep::FLUSH, 0, EIO},
        {"rename", FailOneStep::RENAME, 0, EXDEV},
    };
    // Onto the document's own file, and Save As over another one.
    for (const char* target : {"m.vlx", "other.vlx"}) {
        const std::string path = d.File(target);
        const std::string old = Get(path);
        // The same object is expected for both targets: a failed Save As over other.vlx must leave
        // the document holding m.vlx.
        const CDocFile* kept = t.doc.ModelFile();
        for (const auto& c : cases) {
            FailOneStep ops(c.step, c.nth);
            t.doc.SetFileOps(&ops);
            EXPECT_FALSE(t.doc.OnSaveDocument(path, error)) << target << ", " << c.what;
            // Failing to make the temporary file has a text of its own that names the directory;
            // the other steps give the system's text alone.
            const std::string reason = c.step == FailOneStep::TEMPORARY
                                           ? "no new file can be made in " + d.path + ": " + std::strerror(c.error)
                                           : std::strerror(c.error);
            EXPECT_EQ(error, "Can't save file " + path + " (" + reason + ")") << c.what;
            EXPECT_EQ(Get(path), old) << target << ", " << c.what;
            EXPECT_EQ(FilesIn(d.path), 2) << target << ", " << c.what;   // no temporary file left
            EXPECT_TRUE(t.doc.IsModified());
            EXPECT_EQ(t.doc.ModelFile(), kept);
            EXPECT_TRUE(kept->Is(d.File("m.vlx")));
            Doc other;
            // A separate document tries the file after each failure; being refused shows that the
            // lock survived, not just the object.
            EXPECT_EQ(Open(other.doc, d.File("m.vlx")), "Can't open file " + d.File("m.vlx"));   // still held
        }
    }
    t.doc.SetFileOps(nullptr);
    ASSERT_TRUE(t.doc.OnSaveDocument(d.File("m.vlx"), error)) << error;
    // After all those failures an undisturbed save still writes the complete image, so no failure
    // has harmed the document itself.
    EXPECT_EQ(Get(d.File("m.vlx")), t.doc.MakeFileImage());
    EXPECT_TRUE(boxes.texts.empty());
}

TEST(DocumentFile, SaveAsMovesTheLockToTheNewFileOnlyOnSuccess)
{
    TempDir d;
    Doc t;
    t.doc.LoadEquations(PlainText("x=1\r\n"));
    std::string error;
    ASSERT_TRUE(t.doc.OnSaveDocument(d.File("old.vlx"), error));
    t.doc.SetPathName(d.File("old.vlx"));

    // The very first write fails, so the new name must not come into being, and the path and the
    // lock stay with old.vlx.
    FailNthWrite ops(1);
    t.doc.SetFileOps(&ops);
    EXPECT_FALSE(t.doc.OnSaveDocument(d.File("new.vlx"), error));
    EXPECT_EQ(t.doc.GetPathName(), d.File("old.vlx"));
    EXPECT_TRUE(t.doc.ModelFile()->Is(d.File("old.vlx")));
    struct stat st;
    EXPECT_NE(::stat(d.File("new.vlx").c_str(), &st), 0);   // no partial new file
    // Done while ops is still alive; the save below then uses the ordinary file calls.
    t.doc.SetFileOps(nullptr);

    ASSERT_TRUE(t.doc.OnSaveDocument(d.File("new.vlx"), error)) << error;
    EXPECT_EQ(t.doc.GetPathName(), d.File("new.vlx"));
    EXPECT_TRUE(t.doc.ModelFile()->Is(d.File("new.vlx")));
    Doc other;
    // Opening the old file from another document works only because the successful save gave up
    // its lock.
    EXPECT_TRUE(other.doc.OnOpenDocument(d.File("old.vlx"), kFont, error)) << error;   // released
    Doc third;
    EXPECT_EQ(Open(third.doc, d.File("new.vlx")), "Can't open file " + d.File("new.vlx"));
}

TEST(DocumentFile, EquationItemsByObjectsAndAbsentFlagsReadTrue)
{
    Doc t;
    TWStorage withObject = PlainText("ab#\r\n");
    // Position 2 is the # in "ab#", the character that stands for the object in the text.
    ASSERT_TRUE(withObject.addObject(2, ReactionObject()));
    t.doc.LoadEquations(withObject);
    const std::string image = t.doc.MakeFileImage();
    std::istringstream in(image);
    TagReader root(in);
    // Equations with objects are stored as a nested record under item 17 and the plain string
    // under item 0 is left out; the document below, without objects, shows the reverse.
    EXPECT_FALSE(TagReader(root, 17).empty());
    EXPECT_FALSE(root.find(0, TAG_STRING));

    Doc plain;
    plain.doc.LoadEquations(PlainText("x=1\r\n"));
    const std::string plainImage = plain.doc.MakeFileImage();
    std::istringstream pin(plainImage);
    TagReader proot(pin);
    EXPECT_TRUE(TagReader(proot, 17).empty());
    EXPECT_EQ(proot.readString(0), "x=1\r\n");

    // A root without items 3 and 4 turns both flags on.
    TempDir d;
    std::ostringstream out;
    out << DocumentMagic();
    {
        TagWriter w(out);
        w.writeString(0, "x=1");
        // Completes the file's directory, so it must come before the stream's content is taken.
        w.finish();
    }
    Put(d.File("f.vlx"), out.str());
    Doc f;
    // Both flags are turned off first, so that finding them on afterwards proves that loading set
    // them and not that they were never touched.
    f.doc.SetStopOnException(false);
    f.doc.SetFastExecution(false);
    std::string error;
    ASSERT_TRUE(f.doc.OnOpenDocument(d.File("f.vlx"), kFont, error)) << error;
    EXPECT_TRUE(f.doc.StopOnException());
    EXPECT_TRUE(f.doc.FastExecution());
}

TEST(DocumentFile, ReactionObjectsAndOpenWindowsSurviveARoundTrip)
{
    TempDir d;
    // On the heap so that it can be destroyed in the middle of the test; while it lives, its lock
    // would refuse the second document.
    auto t = std::make_unique<Doc>();
    TWStorage withReaction = PlainText("ab#\r\n");
    quorlin::rxn r;
    r.number = 1;
    r.left = quorlin::parse("2A");
    r.right = quorlin::parse("B");
    r.kf = 0.5f;
    r.kr = 0;
    ASSERT_TRUE(withReaction.addObject(2, RCPtr<TWStorage::Object>(new TWStorage::Quorlin(r))));
    t->doc.LoadEquations(withReaction);
    t->windows->OpenWindow(DW_NOTES);
    t->windows->SetNormalRect(DW_NOTES, TagRect{1, 2, 300, 400});
    t->windows->LoadView(DW_NOTES, PlainText("some notes"));
    std::string error;
    ASSERT_TRUE(t->doc.OnSaveDocument(d.File("r.vlx"), error)) << error;
    t.reset();   // closes the file

    Doc back;
    back.windows->openAll = false;
    // Only what the file marks opens.
    ASSERT_TRUE(back.doc.OnOpenDocument(d.File("r.vlx"), kFont, error)) << error;
    EXPECT_TRUE(back.windows->IsOpen(DW_NOTES));
    // The equations window stays closed although the document has equations, because the file
    // marks only the notes as open.
    EXPECT_FALSE(back.windows->IsOpen(DW_EQUATIONS));
    TagRect rect;
    ASSERT_TRUE(back.windows->GetNormalRect(DW_NOTES, rect));
    EXPECT_TRUE(rect == (TagRect{1, 2, 300, 400}));
    EXPECT_EQ(back.doc.Notes().text, "some notes");
    ASSERT_EQ(back.doc.EditorEquations().objects.size(), 1u);
    EXPECT_EQ(back.doc.EditorEquations().objects.begin()->first, 2);
    EXPECT_EQ(back.doc.EditorEquations().text, "ab#\r\n");
}

TEST(DocumentFile, StyledTextAroundARemovedReactionSurvivesSaveAndReopen)
{
    TempDir d;
    FontSpec bold = kFont;
    bold.bold = true;
    FontSpec big = kFont;
    big.height = 400;
    std::string error;
    {
        Doc t;
        TWStorage eq;
        // The lines are 7, 3, 3 and 11 characters long, 24 in all. The two single spaces, at 7 and
        // 10, are the places of the reactions.
        eq.text = "k = 1\r\n \r\n \r\nx' = -k*x\r\n";
        eq.addStyleRun(bold, 10);   // "k = 1", the first reaction's line
        eq.addStyleRun(kFont, 3);  // the second reaction's line
        eq.addStyleRun(big, 11);
        ASSERT_TRUE(eq.addObject(7, ReactionObject()));
        quorlin::rxn second;
        second.number = 2;
        second.left = quorlin::parse("B");
        second.right = quorlin::parse("C");
        second.kf = 2;
        second.kr = 0;
        ASSERT_TRUE(eq.addObject(10, RCPtr<TWStorage::Object>(new TWStorage::Quorlin(second))));
        // The Chemical Reactions dialog deleted reaction 1.
        std::unique_ptr<quorlin::generator> g(quorlin::generator::create());
        g->add(second);
        // Reaction 1 is not in g, so its line goes, the three characters from 7 to 9. They lie in
        // the bold run, which shrinks from 10 to 7, and the second reaction moves from 10 to 7.
        eq.takeReactions(*g);
        t.doc.LoadEquations(eq);
        ASSERT_TRUE(t.doc.OnSaveDocument(d.File("s.vlx"), error)) << error;
    }
    Doc back;
    ASSERT_TRUE(back.doc.OnOpenDocument(d.File("s.vlx"), kFont, error)) << error;
    const TWStorage& eq = back.doc.EditorEquations();
    EXPECT_EQ(eq.text, "k = 1\r\n \r\nx' = -k*x\r\n");
    ASSERT_EQ(eq.objects.size(), 1u);
    EXPECT_EQ(eq.objects.begin()->first, 7);
    EXPECT_EQ(dynamic_cast<const TWStorage::Quorlin*>(eq.objects.begin()->second.get())->number, 2);
    ASSERT_EQ(eq.runs.size(), 3u);
    const int lengths[] = {7, 3, 11};
    const FontSpec* fonts[] = {&bold, &kFont, &big};
    int total = 0;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(eq.runs[i].length, lengths[i]) << i;
        EXPECT_EQ(FontSpec::Compare(eq.runs[i].style->first, *fonts[i]), 0) << i;
        total += eq.runs[i].length;
    }
    // The runs must cover the text exactly: 7 + 3 + 11 = 21, the 24 characters less the 3 removed.
    // A run left at its old length would shift all the styles after it.
    EXPECT_EQ(total, static_cast<int>(eq.text.size()));
}

TEST(DocumentFile, StoredGraphWindowsReopenCompiledAtTheirRectangles)
{
    TempDir d;
    std::string error;
    {
        Doc t;
        t.doc.LoadEquations(PlainText("k = 2\r\nx' = -k*x\r\ninit x = 1\r\n"));
        // Has to come before the parameter is looked up below, since k exists only in a compiled
        // model.
        ASSERT_TRUE(t.doc.CompileModel(true));
        GraphWindow* first = t.windows->CreateGraphWindow(TagRect{0, 0, 100, 80}, true, nullptr);
        GraphWindow* second = t.windows->CreateGraphWindow(TagRect{10, 20, 300, 200}, true, nullptr);
        first->NewPage();
        second->SetLock(true);
        t.windows->OpenWindow(DW_DATASETS);
        t.windows->SetNormalRect(DW_DATASETS, TagRect{4, 4, 50, 50});
        // Differs from the 2 in the equations, so reading 5 after reopening shows that the stored
        // model state was applied after compiling, not just the text.
        t.doc.FindParameter("k")->param() = 5;
        ASSERT_TRUE(t.doc.OnSaveDocument(d.File("g.vlx"), error)) << error;
        // The document's list holds the most recent window first; the record keeps that order.
        ASSERT_EQ(t.doc.GraphWindows().At(0), second);
    }
    Doc back;
    back.windows->openAll = false;
    ASSERT_TRUE(back.doc.OnOpenDocument(d.File("g.vlx"), kFont, error)) << error;
    ASSERT_TRUE(back.doc.GetModel());   // stored graph windows compile the model
    EXPECT_EQ(back.doc.FindParameter("k")->param(), 5.0);
    EXPECT_TRUE(back.windows->IsOpen(DW_DATASETS));
    EXPECT_FALSE(back.windows->IsOpen(DW_EQUATIONS));
    // The windows are made in the order of the record, so made[0] is the one created second, with
    // its lock, and made[1] is the first, with its extra page.
    ASSERT_EQ(back.windows->made.size(), 2u);
    const GraphWindow* a = back.windows->made[0];
    const GraphWindow* b = back.windows->made[1];
    EXPECT_TRUE(a->PlacementRect() == (TagRect{10, 20, 300, 200}));
    EXPECT_TRUE(a->Locked());
    EXPECT_TRUE(b->PlacementRect() == (TagRect{0, 0, 100, 80}));
    EXPECT_EQ(b->PageCount(), 2);
    // NewPage made the second page current before the save, so index 1 has to come back along with
    // the page count.
    EXPECT_EQ(b->CurrentIndex(), 1);
    EXPECT_TRUE(a->IsShown() && b->IsShown());
}

TEST(DocumentFile, SavingToAPathThatDiffersInCaseWritesThatPath)
{
    TempDir d;
    Doc t;
    t.doc.LoadEquations(PlainText("x=1\r\n"));
    std::string error;
    ASSERT_TRUE(t.doc.OnSaveDocument(d.File("a.vlx"), error)) << error;
    const std::string lower = Get(d.File("a.vlx"));
    // The text is changed so that the two files must differ; equal content could not show which of
    // them was written.
    t.doc.LoadEquations(PlainText("x=2\r\n"));
    ASSERT_TRUE(t.doc.OnSaveDocument(d.File("A.vlx"), error)) << error;
    EXPECT_EQ(Get(d.File("a.vlx")), lower);
    EXPECT_NE(Get(d.File("A.vlx")), lower);
    // The file held must be the one at the new spelling; taking the two paths for one would have
    // replaced a.vlx and kept the old name.
    EXPECT_TRUE(t.doc.ModelFile()->Is(d.File("A.vlx")));
    EXPECT_EQ(t.doc.GetPathName(), d.File("A.vlx"));
}

TEST(DocumentFile, MacCharacterSetTextIsTranslatedOnLoading)
{
    TempDir d;
    std::ostringstream out;
    out << DocumentMagic();
    {
        TagWriter w(out);
        FontSpec mac = kFont;
        // 77 is the Windows number for the Mac character set. It is stored with the model font,
        // and the notes below, which store no font of their own, are translated as well.
        mac.charSet = 77;
        WriteFontSpec(w, 1, mac);
        // In the Mac set the byte B3 is the single sign for greater or equal, which becomes the
        // two characters >=. The space after it also keeps the hex escape from running on into the
        // 0.
        w.writeString(0, "y = IF x \xB3 0 THEN 1 ELSE 2\r");
        // Writes a record nested in the root, so it has to be finished before the root is.
        TagWriter notes(w, 11);
        // D2 and D3 are the Mac set's curly double quotes; both become the plain quote character,
        // and the lone line feed becomes CR LF.
        notes.writeString(0, "\xD2quoted\xD3\n");
        notes.finish();
        w.finish();
    }
    Put(d.File("mac.vlx"), out.str());
    Doc t;
    std::string error;
    ASSERT_TRUE(t.doc.OnOpenDocument(d.File("mac.vlx"), kFont, error)) << error;
    // Only the texts are translated; the font keeps the character set it was stored with.
    EXPECT_EQ(t.doc.ModelFont().charSet, 77);
    EXPECT_EQ(t.doc.EditorEquations().text, "y = IF x >= 0 THEN 1 ELSE 2\r\n");
    EXPECT_EQ(t.doc.Notes().text, "\"quoted\"\r\n");
}
