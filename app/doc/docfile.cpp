// The model file a document keeps open: a locked descriptor, and saving that never loses it.
#include "app/doc/docfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

// Keeps a model file open under an exclusive lock and replaces its contents on saving. CDocFile
// owns the descriptor, and closing it gives up the lock. SaveDocFile normally writes a locked
// temporary file beside the target and renames it over the target; if none can be made there, it
// rewrites the existing file through a locked descriptor. The calls that make, write, sync, rename
// and cut files go through DocFileOps.
DocFileOps::~DocFileOps() = default;

ssize_t DocFileOps::Write(int fd, const void* data, size_t n) { return ::write(fd, data, n); }
int DocFileOps::Fsync(int fd) { return ::fsync(fd); }
int DocFileOps::Rename(const char* from, const char* to) { return ::rename(from, to); }
int DocFileOps::MakeTemp(char* name) { return ::mkostemp(name, O_CLOEXEC); }

DocFileOps& SystemDocFileOps()
{
    static DocFileOps ops;
    return ops;
}

namespace {

std::string Reason(int error) { return std::strerror(error); }

// Mode 0444 has no bit in common with 0222 and counts as read-only; 0644 does not.
bool NoWriteBits(const struct stat& st) { return (st.st_mode & 0222) == 0; }

// Takes the exclusive lock without waiting; false (errno set) when someone else holds it.
bool LockExclusive(int fd)
{
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

// Every byte through ops, however many calls it takes; false with errno set.
bool WriteAll(DocFileOps& ops, int fd, const std::string& image, off_t at)
{
    // Write takes no offset, so the position has to be set first.
    if (::lseek(fd, at, SEEK_SET) < 0)
        return false;
    const char* p = image.data();
    size_t left = image.size();
    while (left > 0) {
        const ssize_t n = ops.Write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            // A write that returns 0 sets no errno and would repeat forever, so it is turned into
            // an I/O error.
            errno = EIO;
            return false;
        }
        // A short write goes on where it stopped: after 4 of 10 bytes, 6 remain.
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

std::string FolderOf(const std::string& path)
{
    // "m" gives ".", "/m" gives "/" and "/a/m" gives "/a".
    const std::string::size_type slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const std::string::size_type slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

mode_t NewFileMode()
{
    // The mask can only be read by setting it, hence the second call that puts it back. A mask of
    // 022 turns 0666 into 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

[[noreturn]] void Fail(int error) { throw std::runtime_error(Reason(error)); }

// Where path leads through symbolic links: the file a save writes, which may be missing (a
// dangling link's target is created).
std::string FollowLinks(const std::string& given)
{
    std::string path = given;
    for (int depth = 0;; ++depth) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0) {
            if (errno == ENOENT)
                return path;
            Fail(errno);
        }
        if (!S_ISLNK(st.st_mode))
            return path;
        if (depth == 40)
            Fail(ELOOP);
        std::vector<char> buf(PATH_MAX);
        const ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
        if (n < 0)
            Fail(errno);
        if (n == 0 || static_cast<size_t>(n) == buf.size())
            Fail(n == 0 ? ENOENT : ENAMETOOLONG);
        const std::string target(buf.data(), static_cast<size_t>(n));
        path = target[0] == '/' ? target : FolderOf(path) + "/" + target;
    }
}

// The name of a save's temporary file without its six random characters: hidden, beside the
// document, and short enough for the folder however long the document's name is.
std::string TempPrefix(const std::string& path)
{
    const std::string name = NameOf(path).substr(0, NAME_MAX - 8);
    return "." + name + ".";
}

// Removes what a killed save of this document left: temporary files of its name that nobody
// holds (a save in progress keeps its temporary file locked).
void RemoveStaleTemps(const std::string& path)
{
    const std::string prefix = TempPrefix(path);
    DIR* dir = ::opendir(FolderOf(path).c_str());
    if (!dir)
        return;
    const int dfd = ::dirfd(dir);
    while (const struct dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        bool random = true;
        for (size_t i = prefix.size(); i < name.size(); ++i)
            random = random && std::isalnum(static_cast<unsigned char>(name[i]));
        if (!random)
            continue;
        const int fd = ::openat(dfd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat open, named;
        if (::fstat(fd, &open) == 0 && S_ISREG(open.st_mode) && open.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstatat(dfd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == open.st_dev && named.st_ino == open.st_ino)
            ::unlinkat(dfd, name.c_str(), 0);
        ::close(fd);
    }
    ::closedir(dir);
}

}  // namespace

// Takes over the descriptor. Device and inode are noted because they identify the file whichever
// path or link leads to it.
CDocFile::CDocFile(int fd, const std::string& path, bool readOnly) : fd(fd), path(path), readOnly(readOnly)
{
    struct stat st;
    if (::fstat(fd, &st) == 0) {
        device = st.st_dev;
        inode = st.st_ino;
    }
}

CDocFile::~CDocFile()
{
    ::close(fd);   // drops the lock
}

std::unique_ptr<CDocFile> CDocFile::Open(const std::string& path)
{
    // Only a regular file is a document: a pipe or a device would block or never end.
    const auto notRegular = [](const struct stat& st) { return S_ISDIR(st.st_mode) ? EISDIR : EINVAL; };
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        const int e = notRegular(st);
        throw DocFileError(Reason(e), e, false);
    }
    bool readOnly = IsReadOnlyFile(path);
    const int flags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = readOnly ? -1 : ::open(path.c_str(), O_RDWR | flags);
    if (fd < 0 && (readOnly || errno == EACCES || errno == EROFS || errno == EPERM)) {
        readOnly = true;
        fd = ::open(path.c_str(), O_RDONLY | flags);
    }
    if (fd < 0) {
        const int e = errno;
        throw DocFileError(Reason(e), e, false);
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int e = S_ISREG(st.st_mode) ? errno : notRegular(st);
        ::close(fd);
        throw DocFileError(Reason(e), e, false);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!LockExclusive(fd)) {
        const int e = errno;
        ::close(fd);
        throw DocFileError(Reason(e), e, e == EWOULDBLOCK);
    }
    return std::unique_ptr<CDocFile>(new CDocFile(fd, path, readOnly));
}

std::string CDocFile::ReadAll() const
{
    std::string data;
    std::vector<char> buf(65536);
    off_t at = 0;
    for (;;) {
        // Reads at an explicit offset, so the result does not depend on where earlier reads or
        // writes left the descriptor.
        const ssize_t n = ::pread(fd, buf.data(), buf.size(), at);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error("read failed");
        }
        if (n == 0)
            return data;
        data.append(buf.data(), static_cast<size_t>(n));
        at += n;
    }
}

bool CDocFile::Is(const std::string& other) const
{
    struct stat st;
    return ::stat(other.c_str(), &st) == 0 && st.st_dev == device && st.st_ino == inode;
}

bool SameFile(const std::string& a, const std::string& b)
{
    struct stat sa, sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool IsReadOnlyFile(const std::string& path)
{
    struct stat st;
    // A file that does not exist is not read-only, which lets SaveDocFile create it.
    if (::stat(path.c_str(), &st) != 0)
        return false;
    return NoWriteBits(st) || ::access(path.c_str(), W_OK) != 0;
}

std::unique_ptr<CDocFile> SaveDocFile(const std::string& givenPath, const std::string& image, CDocFile* kept,
                                      DocFileOps& ops)
{
    // A link stays a link: the file it leads to is the one replaced, or created.
    const std::string path = FollowLinks(givenPath);
    struct stat target;
    const bool exists = ::lstat(path.c_str(), &target) == 0;
    if (!exists && errno != ENOENT)
        Fail(errno);
    if (exists && S_ISDIR(target.st_mode))
        Fail(EISDIR);
    // A device, a pipe or a socket is not replaced by a regular file.
    if (exists && !S_ISREG(target.st_mode))
        throw std::runtime_error("not a regular file");
    const bool isKept = exists && kept && kept->Device() == target.st_dev && kept->Inode() == target.st_ino;
    if (exists && (IsReadOnlyFile(path) || (isKept && kept->ReadOnly())))
        throw std::runtime_error("file is read-only");

    // Another holder of the target keeps it locked: its document must not lose it to us. The
    // probe never waits, whatever stands at the path by now.
    if (exists && !isKept) {
        const int probe = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (probe >= 0) {
            struct stat st;
            const bool same = ::fstat(probe, &st) == 0 && S_ISREG(st.st_mode);
            const bool free = same && LockExclusive(probe);
            ::close(probe);
            if (!same)
                throw std::runtime_error("not a regular file");
            if (!free)
                throw std::runtime_error("file is in use by another document");
        }
    }

    RemoveStaleTemps(path);
    std::string temp = FolderOf(path) + "/" + TempPrefix(path) + "XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    const int fd = ops.MakeTemp(name.data());
    // Without a file of its own beside the target, a save would have to overwrite the document
    // in place, and a failure there would lose both copies: refused, so that Save As elsewhere
    // is the way out.
    if (fd < 0) {
        const int e = errno;
        throw std::runtime_error("no new file can be made in " + FolderOf(path) + ": " + Reason(e));
    }
    temp = name.data();
    auto fail = [&](int e) {
        ::close(fd);
        ::unlink(temp.c_str());
        Fail(e);
    };
    // Locked before it takes the target's place, so nobody opens it in between.
    if (!LockExclusive(fd))
        fail(errno);
    if (::fchmod(fd, exists ? (target.st_mode & 07777) : NewFileMode()) != 0)
        fail(errno);
    if (exists && (target.st_uid != ::geteuid() || target.st_gid != ::getegid()))
        (void)::fchown(fd, target.st_uid, target.st_gid);   // kept where the user may give it
    if (!WriteAll(ops, fd, image, 0))
        fail(errno);
    if (ops.Fsync(fd) != 0)
        fail(errno);
    if (ops.Rename(temp.c_str(), path.c_str()) != 0)
        fail(errno);
    const int dir = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return std::unique_ptr<CDocFile>(new CDocFile(fd, givenPath, false));
}
