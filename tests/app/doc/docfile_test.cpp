// The kept-open model file: locking, read-only files, same-file tests and saves that fail.
#include "app/doc/docfile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <string>

namespace {

// Owns a fresh directory for one test: made in the constructor, removed with all its contents in
// the destructor. Declare it before the documents and files that use it, so that they are
// destroyed first and the directory goes last.
class TempDir {
public:
    TempDir()
    {
        // An unset TMPDIR and an empty one both fall back to /tmp; an empty base would otherwise
        // put the directory at the root.
        const char* base = std::getenv("TMPDIR");
        std::string name = std::string(base && *base ? base : "/tmp") + "/docfileXXXXXX";
        // mkdtemp replaces the six X characters in place, so it needs the string's own writable
        // buffer; path then copies the finished name.
        path = ::mkdtemp(&name[0]);
    }
    // rm can unlink entries only from directories it may write to, so write permission is given
    // back first. The single quotes keep a path with spaces in one piece.
    ~TempDir() { std::system(("chmod -R u+w '" + path + "'; rm -rf '" + path + "'").c_str()); }
    std::string File(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

// Replaces whatever the file held. The stream is a temporary that dies at the end of the
// statement, which flushes and closes it, so the bytes can be read as soon as this returns.
void Put(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Reads through a plain stream that asks for no lock, so a test can look at a file while a
// CDocFile holds it. A missing file reads as an empty string.
std::string Get(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Counts names, those with a leading dot included, because a save's temporary file starts with
// one. A subdirectory counts as one, whatever it contains.
int FilesIn(const std::string& dir)
{
    std::string cmd = "ls -A '" + dir + "' | wc -l";
    FILE* p = ::popen(cmd.c_str(), "r");
    // Stays -1 when the command can't be run or prints no number, which matches no count a test
    // expects.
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
        // Short writes make the save loop over the rest of its data: a 50-byte image needs at
        // least eight calls, seven of 7 bytes and one of 1.
        return DocFileOps::Write(fd, data, n < 7 ? n : 7);
    }
    int Fsync(int fd) override { return Fails() ? -1 : DocFileOps::Fsync(fd); }
    int Rename(const char* a, const char* b) override { return Fails() ? -1 : DocFileOps::Rename(a, b); }
    // Stands outside the counter: making the temporary file neither uses up a call nor fails by
    // number, only by noTemp.
    int MakeTemp(char* name) override
    {
        if (noTemp) {
            errno = EACCES;
            return -1;
        }
        return DocFileOps::MakeTemp(name);
    }
    // Shared by Write, Fsync and Rename, so one number picks a point anywhere along the save.
    // Public so that a test can also check that none of them was reached.
    int calls = 0;
    bool noTemp = false;

private:
    // Counts before comparing, so the first call is number 1 and a failAt of 0 never matches. Just
    // one call fails; later ones go through. errno is set here because the caller takes its reason
    // from it.
    bool Fails()
    {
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
        // Both opens happen in one process, so the lock has to belong to the opening itself: a
        // lock owned by the process would let this second one through.
        CDocFile::Open(d.File("m.vlx"));
        FAIL() << "opened twice";
    } catch (const DocFileError& e) {
        EXPECT_TRUE(e.locked);
    }
    // Destroying the object is what gives up the lock. The open that follows drops its result at
    // once and so leaves the file free again.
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
    // A file without write permission is no error on opening; the refusal comes only when a save
    // is tried, and the content stays readable until then.
    EXPECT_TRUE(f->ReadOnly());
    EXPECT_EQ(f->ReadAll(), "old");
    try {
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
        // The system's error number is kept apart from the locked flag, so a caller can tell a
        // missing file from one that is in use.
        EXPECT_EQ(e.error, ENOENT);
        EXPECT_FALSE(e.locked);
    }
}

TEST(DocFile, SameFileComparesDeviceAndInodeNotCase)
{
    TempDir d;
    Put(d.File("a.vlx"), "x");
    // Needs a file system that tells case apart; on one that doesn't, this would overwrite a.vlx
    // and the two names would be one file.
    Put(d.File("A.vlx"), "y");
    EXPECT_FALSE(SameFile(d.File("a.vlx"), d.File("A.vlx")));
    ASSERT_EQ(::symlink(d.File("a.vlx").c_str(), d.File("link.vlx").c_str()), 0);
    EXPECT_TRUE(SameFile(d.File("link.vlx"), d.File("a.vlx")));
    EXPECT_TRUE(SameFile(d.path + "/./a.vlx", d.File("a.vlx")));
    // A path that can't be looked up is the same file as nothing, and the question itself raises
    // no error.
    EXPECT_FALSE(SameFile(d.File("a.vlx"), d.File("missing.vlx")));
    auto f = CDocFile::Open(d.File("a.vlx"));
    EXPECT_TRUE(f->Is(d.File("link.vlx")));
    EXPECT_FALSE(f->Is(d.File("A.vlx")));
}

TEST(DocFile, SaveInPlaceReplacesContentKeepsPermissionsAndLock)
{
    TempDir d;
    const std::string p = d.File("m.vlx");
    // The old content is longer than the new on purpose: 100 bytes against 5, so writing over it
    // without cutting would leave 95 old characters behind.
    Put(p, std::string(100, 'o'));
    ::chmod(p.c_str(), 0640);
    auto kept = CDocFile::Open(p);
    auto next = SaveDocFile(p, "short", kept.get());
    ASSERT_TRUE(next);
    // The save puts a new file under the name and returns an object that already holds it. Moving
    // it into kept drops the hold on the replaced file only now, so the name is not left unlocked
    // in between.
    kept = std::move(next);
    EXPECT_EQ(Get(p), "short");   // no stale bytes beyond the new end
    struct stat st;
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
    // Each pass moves the failure one call further until a save gets past its last call. With
    // 7-byte writes the 50-byte image takes calls 1 to 8, so with one flush and one rename after
    // them the first success comes at n = 11.
    for (int n = 1;; ++n) {
        FailingOps ops(n);
        try {
            auto next = SaveDocFile(p, image, kept.get(), ops);
            EXPECT_GT(n, 3);   // a handful of writes, the flush and the rename came first
            EXPECT_EQ(Get(p), image);
            break;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), std::strerror(ENOSPC));
            EXPECT_EQ(Get(p), old) << "call " << n;
            EXPECT_EQ(FilesIn(d.path), 1) << "call " << n;
            // The kept object must still stand for the file at this path, which also lets the next
            // pass save with it again.
            EXPECT_TRUE(kept->Is(p));
            EXPECT_THROW(CDocFile::Open(p), DocFileError);
        }
        // Ends the otherwise unbounded loop if no save ever succeeds.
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
    // Saving under a new name leaves the caller's hold on the old file alone; it ends only when
    // the caller drops its object, and then the old file can be opened again.
    kept.reset();
    EXPECT_NO_THROW(CDocFile::Open(d.File("old.vlx")));
}

TEST(DocFile, TargetHeldByAnotherDocumentIsRefused)
{
    TempDir d;
    Put(d.File("other.vlx"), "theirs");
    auto theirs = CDocFile::Open(d.File("other.vlx"));
    // nullptr says that the caller holds no file itself, so the lock found on the target counts as
    // another document's.
    EXPECT_THROW(SaveDocFile(d.File("other.vlx"), "mine", nullptr), std::runtime_error);
    EXPECT_EQ(Get(d.File("other.vlx")), "theirs");
}

TEST(DocFile, WithoutRoomBesideItTheSaveIsRefusedAndTheFileKept)
{
    TempDir d;
    const std::string p = d.File("m.vlx");
    Put(p, "0123456789");
    auto kept = CDocFile::Open(p);
    // With 0 no counted call fails, so ops serves as a plain counter and only the temporary file
    // is denied.
    FailingOps ops(0);
    ops.noTemp = true;
    const std::string refusal = "no new file can be made in " + d.path + ": " + std::strerror(EACCES);
    // Covers a file that exists and is held by the caller, and a name that doesn't exist yet. Both
    // lie in the same directory, so the refusal is the same, and there is no falling back to
    // writing over the old file.
    for (const std::string& target : {p, d.File("new.vlx")}) {
        try {
            SaveDocFile(target, "abc", kept.get(), ops);
            ADD_FAILURE() << target << " was written";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), refusal);
        }
    }
    EXPECT_EQ(ops.calls, 0);   // not a byte written anywhere
    EXPECT_EQ(Get(p), "0123456789");
    EXPECT_EQ(FilesIn(d.path), 1);
    EXPECT_TRUE(kept->Is(p));
    EXPECT_THROW(CDocFile::Open(p), DocFileError);   // still held
}

TEST(DocFile, SavingThroughALinkReplacesTheFileItLeadsTo)
{
    TempDir d;
    Put(d.File("real.vlx"), "old");
    ASSERT_EQ(::symlink(d.File("real.vlx").c_str(), d.File("link.vlx").c_str()), 0);
    auto kept = SaveDocFile(d.File("link.vlx"), "new", nullptr);
    ASSERT_TRUE(kept);
    struct stat st;
    // lstat looks at the link itself where stat would follow it; a rename onto the link's own name
    // would have turned it into a regular file.
    ASSERT_EQ(::lstat(d.File("link.vlx").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(Get(d.File("real.vlx")), "new");
    EXPECT_TRUE(kept->Is(d.File("link.vlx")));
    EXPECT_EQ(FilesIn(d.path), 2);
}

TEST(DocFile, ADanglingLinkGetsItsTargetCreated)
{
    TempDir d;
    ASSERT_EQ(::mkdir(d.File("sub").c_str(), 0755), 0);
    // A relative link, through a second link: both stay links.
    ASSERT_EQ(::symlink("sub/real.vlx", d.File("one.vlx").c_str()), 0);
    ASSERT_EQ(::symlink("one.vlx", d.File("two.vlx").c_str()), 0);
    // The way goes from two.vlx to one.vlx to sub/real.vlx. The last target is relative, so it has
    // to be read from the directory of the link that holds it.
    auto kept = SaveDocFile(d.File("two.vlx"), "new", nullptr);
    ASSERT_TRUE(kept);
    struct stat st;
    for (const char* link : {"one.vlx", "two.vlx"}) {
        ASSERT_EQ(::lstat(d.File(link).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << link;
    }
    EXPECT_EQ(Get(d.File("sub/real.vlx")), "new");
    EXPECT_TRUE(kept->Is(d.File("two.vlx")));
    // The object keeps the name it was asked for, not the one the links lead to.
    EXPECT_EQ(kept->Path(), d.File("two.vlx"));
    EXPECT_EQ(FilesIn(d.File("sub")), 1);

    // A loop of links is an error, not a file.
    ASSERT_EQ(::symlink("b.vlx", d.File("a.vlx").c_str()), 0);
    ASSERT_EQ(::symlink("a.vlx", d.File("b.vlx").c_str()), 0);
    try {
        SaveDocFile(d.File("a.vlx"), "x", nullptr);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), std::strerror(ELOOP));
    }
}

namespace {

// The save's error text, or "" when it succeeded; a save that waits on the path is a failure.
std::string SaveError(const std::string& path, const std::function<void()>& release)
{
    // Runs on its own thread so that a save blocked on a pipe shows up as a timeout instead of
    // hanging the whole test run.
    auto save = std::async(std::launch::async, [path]() -> std::string {
        try {
            SaveDocFile(path, "new", nullptr);
            return "";
        } catch (const std::runtime_error& e) {
            return e.what();
        }
    });
    if (save.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "the save of " << path << " waits";
        // get() below waits for the thread, so a blocked save must first be let go; otherwise the
        // failure just noted would turn into a hang.
        release();
    }
    return save.get();
}

}  // namespace

TEST(DocFile, WhatIsNotARegularFileIsRefusedWithoutWaiting)
{
    TempDir d;
    ASSERT_EQ(::mkfifo(d.File("pipe").c_str(), 0644), 0);
    ASSERT_EQ(::symlink(d.File("pipe").c_str(), d.File("to-pipe.vlx").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/null", d.File("to-null.vlx").c_str()), 0);
    ASSERT_EQ(::mkdir(d.File("folder.vlx").c_str(), 0755), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    const std::string sockPath = d.File("sock");
    // sun_path is a short fixed array, so a long TMPDIR stops the test here, before the copy could
    // run past its end.
    ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
    std::strcpy(addr.sun_path, sockPath.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

    // A writer opened late lets a reader blocked on the pipe go on.
    const auto release = [&] {
        // O_NONBLOCK makes this open fail at once when nobody is reading the pipe, instead of
        // waiting in turn; hence the check of w.
        const int w = ::open(d.File("pipe").c_str(), O_WRONLY | O_NONBLOCK);
        if (w >= 0)
            ::close(w);
    };
    const struct {
        const char* name;
        std::string error;
    } cases[] = {
        {"pipe", "not a regular file"},
        {"to-pipe.vlx", "not a regular file"},
        {"to-null.vlx", "not a regular file"},
        {"sock", "not a regular file"},
        {"folder.vlx", std::strerror(EISDIR)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SaveError(d.File(c.name), release), c.error) << c.name;
    ::close(sock);
    struct stat st;
    // A refused save must leave the thing itself alone: the pipe is still a pipe, the link still a
    // link and the device still a device.
    ASSERT_EQ(::stat(d.File("pipe").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(::lstat(d.File("to-null.vlx").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(FilesIn(d.path), 5);   // no temporary file left anywhere
}

TEST(DocFile, OpeningWhatIsNotARegularFileIsRefusedWithoutWaiting)
{
    TempDir d;
    ASSERT_EQ(::mkfifo(d.File("pipe").c_str(), 0444), 0);   // read-only: opened for reading only
    auto open = std::async(std::launch::async, [&]() -> int {
        try {
            CDocFile::Open(d.File("pipe"));
            return 0;
        } catch (const DocFileError& e) {
            return e.error;
        }
    });
    if (open.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "opening a pipe waits";
        ::chmod(d.File("pipe").c_str(), 0644);
        // Opening for writing needs the permission just added, since the pipe was made read-only.
        const int w = ::open(d.File("pipe").c_str(), O_WRONLY | O_NONBLOCK);
        open.wait();
        ::close(w);
    }
    EXPECT_EQ(open.get(), EINVAL);
    try {
        CDocFile::Open("/dev/zero");   // would read for ever
        ADD_FAILURE();
    } catch (const DocFileError& e) {
        EXPECT_EQ(e.error, EINVAL);
    }
    try {
        CDocFile::Open(d.path);
        ADD_FAILURE();
    } catch (const DocFileError& e) {
        EXPECT_EQ(e.error, EISDIR);
    }
}

TEST(DocFile, AKilledSavesTemporaryFileGoesAtTheNextSave)
{
    TempDir d;
    const std::string p = d.File("m.vlx");
    Put(p, "old");
    // Leftovers are known by name: a dot, the document's file name, another dot and six
    // characters. The two removed below fit that; .toolong1 has eight characters after the last
    // dot, and .other.vlx belongs to another file.
    Put(d.File(".m.vlx.Ab3dE9"), "half a save");         // left by a killed save
    Put(d.File(".m.vlx.Zz0000"), "another");
    Put(d.File(".other.vlx.Ab3dE9"), "another document's");
    Put(d.File(".m.vlx.toolong1"), "not ours");
    Put(d.File(".m.vlx.held01"), "a save going on");
    const int held = ::open(d.File(".m.vlx.held01").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    // The name fits the pattern, but a lock held through another descriptor marks the file as in
    // use, so the cleanup must pass it by.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // Its name fits too, with six characters at the end, but a directory is no save's temporary
    // file.
    ASSERT_EQ(::mkdir(d.File(".m.vlx.dir000").c_str(), 0755), 0);

    auto kept = SaveDocFile(p, "new", nullptr);
    EXPECT_EQ(Get(p), "new");
    struct stat st;
    EXPECT_NE(::lstat(d.File(".m.vlx.Ab3dE9").c_str(), &st), 0);
    EXPECT_NE(::lstat(d.File(".m.vlx.Zz0000").c_str(), &st), 0);
    for (const char* stays : {".other.vlx.Ab3dE9", ".m.vlx.toolong1", ".m.vlx.held01", ".m.vlx.dir000"})
        EXPECT_EQ(::lstat(d.File(stays).c_str(), &st), 0) << stays;
    ::close(held);

    // A name too long for the temporary file's dot and suffix still saves, and its leftovers go.
    const std::string longName(250, 'n');
    // With a NAME_MAX of 255 the name is cut to 247 characters; dot, 247, dot and six make exactly
    // 255. All 250 would give 258, which the file system refuses.
    const std::string leftover = "." + longName.substr(0, NAME_MAX - 8) + ".Qw12er";
    Put(d.File(leftover), "half");
    // Taken with the leftover in place and before the new file exists: one goes and one comes, so
    // the count must end up equal.
    const int before = FilesIn(d.path);
    EXPECT_TRUE(SaveDocFile(d.File(longName), "long", nullptr));
    EXPECT_EQ(Get(d.File(longName)), "long");
    EXPECT_EQ(FilesIn(d.path), before);   // the new file in, the leftover out
}

TEST(DocFile, ASaveReplacesTheFileSoHardLinksKeepTheOldContent)
{
    TempDir d;
    const std::string p = d.File("m.vlx");
    Put(p, "old");
    // Both names lead to one inode until the save puts a new file under p. Writing into the old
    // file instead would show "new" under both names.
    ASSERT_EQ(::link(p.c_str(), d.File("hard.vlx").c_str()), 0);
    auto kept = SaveDocFile(p, "new", nullptr);
    EXPECT_EQ(Get(p), "new");
    EXPECT_EQ(Get(d.File("hard.vlx")), "old");
}
