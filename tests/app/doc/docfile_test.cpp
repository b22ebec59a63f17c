// The kept-open model file: locking, read-only files, same-file tests and saves that fail.
#include "app/doc/docfile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Owns one fresh directory for a test and removes it with everything inside when the test's scope
// ends, so tests can reuse short names such as m.vlx without meeting each other's files.
class TempDir {
public:
    TempDir()
    {
        // An unset TMPDIR and an empty one both fall back to /tmp.
        const char* base = std::getenv("TMPDIR");
        std::string name = std::string(base && *base ? base : "/tmp") + "/docfileXXXXXX";
        // mkdtemp writes over the six X characters in place, so it needs the string's own writable
        // buffer and not c_str().
        path = ::mkdtemp(&name[0]);
    }
    // Removing an entry needs write permission on its directory, so chmod gives that back before
    // rm runs.
    ~TempDir() { std::system(("chmod -R u+w '" + path + "'; rm -rf '" + path + "'").c_str()); }
    std::string File(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

void Put(const std::string& path, const std::string& bytes)
{
    // The stream is a temporary that closes at the end of this statement, so the bytes are in the
    // file before the caller goes on. Binary mode keeps "\r\n" as written.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Get(const std::string& path)
{
    // A file that can't be opened reads as "", the same as an empty one, so a test that cares
    // about existence has to check it separately.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Counts directory entries, names with a leading dot and links included, so a hidden temporary
// left behind shows up too. Returns -1 if the command can't be started or prints no number.
int FilesIn(const std::string& dir)
{
    std::string cmd = "ls -A '" + dir + "' | wc -l";
    FILE* p = ::popen(cmd.c_str(), "r");
    int n = -1;
    if (p) {
        if (std::fscanf(p, "%d", &n) != 1)
            n = -1;
        ::pclose(p);
    }
    return n;
}

// Writes at most a few bytes a call and fails the n-th mutating call (0: never).
class FailingOps : public DocFileOps {
public:
    explicit FailingOps(int failAt, int error = ENOSPC) : failAt(failAt), error(error) {}
    ssize_t Write(int fd, const void* data, size_t n) override
    {
        if (Fails())
            return -1;
        // Short counts force the saver to loop until everything is written: a 50-byte image takes
        // eight calls, seven of 7 bytes and one of 1.
        return DocFileOps::Write(fd, data, n < 7 ? n : 7);
    }
    int Fsync(int fd) override { return Fails() ? -1 : DocFileOps::Fsync(fd); }
    int Rename(const char* a, const char* b) override { return Fails() ? -1 : DocFileOps::Rename(a, b); }
    int Ftruncate(int fd, off_t n) override { return Fails() ? -1 : DocFileOps::Ftruncate(fd, n); }
    // MakeTemp stays outside the shared call count; it fails only through noTemp, which pushes a
    // save onto its path without a temporary.
    int MakeTemp(char* name) override
    {
        if (noTemp) {
            errno = EACCES;
            return -1;
        }
        return DocFileOps::MakeTemp(name);
    }
    int calls = 0;
    bool noTemp = false;

private:
    bool Fails()
    {
        // One counter serves Write, Fsync, Rename and Ftruncate, and it is raised before the
        // comparison. The first call is therefore number 1, failAt 0 never matches, and calls
        // after the failing one work again, which lets the saver clean up.
        if (++calls == failAt) {
            errno = error;
            return true;
        }
        return false;
    }
    int failAt;
    int error;
};

}  // namespace

TEST(DocFile, KeptFileIsLockedAgainstASecondOpen)
{
    TempDir d;
    Put(d.File("m.vlx"), "abc");
    auto first = CDocFile::Open(d.File("m.vlx"));
    EXPECT_FALSE(first->ReadOnly());
    try {
        // Both opens happen in one process, so the lock must conflict between two opens of a file
        // and not merely between two processes.
        CDocFile::Open(d.File("m.vlx"));
        FAIL() << "opened twice";
    } catch (const DocFileError& e) {
        EXPECT_TRUE(e.locked);
    }
    // The lock lives as long as the object; once it is gone, the open below succeeds and its own
    // result is dropped at once.
    first.reset();
    EXPECT_NO_THROW(CDocFile::Open(d.File("m.vlx")));
}

TEST(DocFile, ReadOnlyFileOpensReadOnlyAndRefusesSaving)
{
    TempDir d;
    const std::string p = d.File("ro.vlx");
    Put(p, "old");
    ::chmod(p.c_str(), 0444);
    auto f = CDocFile::Open(p);
    EXPECT_TRUE(f->ReadOnly());
    EXPECT_EQ(f->ReadAll(), "old");
    try {
        // The refusal is an exception with this exact text; the document's save message later puts
        // it in parentheses.
        SaveDocFile(p, "new", f.get());
        FAIL() << "saved over a read-only file";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "file is read-only");
    }
    EXPECT_EQ(Get(p), "old");
}

TEST(DocFile, MissingFileGivesItsReason)
{
    TempDir d;
    try {
        CDocFile::Open(d.File("none.vlx"));
        FAIL();
    } catch (const DocFileError& e) {
        // The error code keeps the system's reason, while locked tells a file held elsewhere from
        // one that can't be opened at all.
        EXPECT_EQ(e.error, ENOENT);
        EXPECT_FALSE(e.locked);
    }
}

TEST(DocFile, SameFileComparesDeviceAndInodeNotCase)
{
    TempDir d;
    Put(d.File("a.vlx"), "x");
    Put(d.File("A.vlx"), "y");
    EXPECT_FALSE(SameFile(d.File("a.vlx"), d.File("A.vlx")));
    ASSERT_EQ(::symlink(d.File("a.vlx").c_str(), d.File("link.vlx").c_str()), 0);
    EXPECT_TRUE(SameFile(d.File("link.vlx"), d.File("a.vlx")));
    EXPECT_TRUE(SameFile(d.path + "/./a.vlx", d.File("a.vlx")));
    // A path that leads to no file compares as different instead of throwing.
    EXPECT_FALSE(SameFile(d.File("a.vlx"), d.File("missing.vlx")));
    auto f = CDocFile::Open(d.File("a.vlx"));
    // Is compares the file held open with whatever the path leads to now, so a link to it counts
    // as the same file.
    EXPECT_TRUE(f->Is(d.File("link.vlx")));
    EXPECT_FALSE(f->Is(d.File("A.vlx")));
}

TEST(DocFile, SaveInPlaceReplacesContentKeepsPermissionsAndLock)
{
    TempDir d;
    const std::string p = d.File("m.vlx");
    Put(p, std::string(100, 'o'));
    ::chmod(p.c_str(), 0640);
    auto kept = CDocFile::Open(p);
    // A non-null result is a new object for the replaced file. The caller must keep it in place of
    // the old one, as the next lines do, or the lock on the new content is lost.
    auto next = SaveDocFile(p, "short", kept.get());
    ASSERT_TRUE(next);
    kept = std::move(next);
    EXPECT_EQ(Get(p), "short");   // no stale bytes beyond the new end
    struct stat st;
    // The replacement is a different file, so the mode has to be carried over; 0640 would show a
    // temporary's usual 0600 left in place.
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_TRUE(kept->Is(p));
    EXPECT_THROW(CDocFile::Open(p), DocFileError);   // still locked
    EXPECT_EQ(FilesIn(d.path), 1);
}

TEST(DocFile, EveryFailingWriteLeavesTheOldFileAndNoTemporary)
{
    TempDir d;
    const std::string p = d.File("m.vlx");
    const std::string old = "the old document";
    Put(p, old);
    auto kept = CDocFile::Open(p);
    const std::string image(50, 'n');
    // Each round lets one more call through before the failure, so every step of the save fails
    // once. The loop ends at the first n the save never reaches.
    for (int n = 1;; ++n) {
        FailingOps ops(n);
        try {
            auto next = SaveDocFile(p, image, kept.get(), ops);
            EXPECT_GT(n, 3);   // a handful of writes, the flush and the rename came first
            EXPECT_EQ(Get(p), image);
            break;
        } catch (const std::runtime_error& e) {
            // The text must come from the errno of the failed call, before any cleanup can change
            // it.
            EXPECT_STREQ(e.what(), std::strerror(ENOSPC));
            EXPECT_EQ(Get(p), old) << "call " << n;
            EXPECT_EQ(FilesIn(d.path), 1) << "call " << n;
            // A failed save leaves the caller's object usable and still holding its lock, so the
            // user can try again.
            EXPECT_TRUE(kept->Is(p));
            EXPECT_THROW(CDocFile::Open(p), DocFileError);
        }
        // Stops the loop if the save never succeeds.
        ASSERT_LT(n, 100);
    }
}

TEST(DocFile, SaveAsToANewNameMakesALockedFileWithTheUsersMode)
{
    TempDir d;
    Put(d.File("old.vlx"), "old");
    auto kept = CDocFile::Open(d.File("old.vlx"));
    auto next = SaveDocFile(d.File("new.vlx"), "new", kept.get());
    ASSERT_TRUE(next);
    EXPECT_TRUE(next->Is(d.File("new.vlx")));
    EXPECT_EQ(Get(d.File("old.vlx")), "old");
    EXPECT_THROW(CDocFile::Open(d.File("new.vlx")), DocFileError);
    // Once kept is gone nothing may hold old.vlx: the save must not have left a second lock on it.
    kept.reset();
    EXPECT_NO_THROW(CDocFile::Open(d.File("old.vlx")));
}

TEST(DocFile, TargetHeldByAnotherDocumentIsRefused)
{
    TempDir d;
    Put(d.File("other.vlx"), "theirs");
    auto theirs = CDocFile::Open(d.File("other.vlx"));
    // With nullptr the saver holds no file itself, so the lock it meets belongs to someone else.
    EXPECT_THROW(SaveDocFile(d.File("other.vlx"), "mine", nullptr), std::runtime_error);
    EXPECT_EQ(Get(d.File("other.vlx")), "theirs");
}

TEST(DocFile, WithoutRoomBesideItTheFileIsRewrittenInPlace)
{
    TempDir d;
    const std::string p = d.File("m.vlx");
    Put(p, "0123456789");
    auto kept = CDocFile::Open(p);
    FailingOps ops(0);
    ops.noTemp = true;
    // Without a temporary there is nothing to rename, so the bytes go into the file already held.
    // It must also be cut from 10 bytes to 3, or "3456789" would remain behind "abc".
    auto next = SaveDocFile(p, "abc", kept.get(), ops);
    EXPECT_FALSE(next);   // the kept file itself was rewritten
    EXPECT_EQ(Get(p), "abc");
    // A new name has no existing file to rewrite, so the save throws, and the count of 1 below
    // shows that no empty file was left.
    EXPECT_THROW(SaveDocFile(d.File("new.vlx"), "abc", kept.get(), ops), std::runtime_error);
    EXPECT_EQ(FilesIn(d.path), 1);
    Put(d.File("free.vlx"), "0123456789");
    next = SaveDocFile(d.File("free.vlx"), "xy", kept.get(), ops);
    ASSERT_TRUE(next);   // an existing file nobody holds: rewritten and kept from now on
    EXPECT_EQ(Get(d.File("free.vlx")), "xy");
    EXPECT_THROW(CDocFile::Open(d.File("free.vlx")), DocFileError);
}

TEST(DocFile, SavingThroughALinkReplacesTheFileItLeadsTo)
{
    TempDir d;
    Put(d.File("real.vlx"), "old");
    ASSERT_EQ(::symlink(d.File("real.vlx").c_str(), d.File("link.vlx").c_str()), 0);
    // The link must be followed first: a rename onto its own name would replace the link and leave
    // real.vlx with the old text.
    auto kept = SaveDocFile(d.File("link.vlx"), "new", nullptr);
    ASSERT_TRUE(kept);
    struct stat st;
    // lstat looks at the link itself, where stat would report the file behind it.
    ASSERT_EQ(::lstat(d.File("link.vlx").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(Get(d.File("real.vlx")), "new");
    EXPECT_TRUE(kept->Is(d.File("link.vlx")));
    EXPECT_EQ(FilesIn(d.path), 2);
}
