// The model file a document keeps open: a locked descriptor, and saving that never loses it.
#include "app/doc/docfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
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
int DocFileOps::Ftruncate(int fd, off_t length) { return ::ftruncate(fd, length); }
// The name is changed in place: mkostemp fills in the trailing X characters, so the caller needs a
// writable, terminated buffer.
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
    bool readOnly = IsReadOnlyFile(path);
    int fd = readOnly ? -1 : ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    // errno is looked at only after an open that was tried and failed. Refused write access falls
    // back to reading; other errors, such as a missing file, do not.
    if (fd < 0 && (readOnly || errno == EACCES || errno == EROFS || errno == EPERM)) {
        readOnly = true;
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0) {
        const int e = errno;
        throw DocFileError(Reason(e), e, false);
    }
    struct stat st;
    // A directory can be opened for reading, so it has to be turned away here.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        const int e = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        throw DocFileError(Reason(e), e, false);
    }
    if (!LockExclusive(fd)) {
        // Saved before close, which may overwrite errno. The last argument of the exception is
        // true just when another holder has the lock.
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

// Returns the newly held file, or null when kept itself was rewritten and stays in use. Every
// failure is thrown.
std::unique_ptr<CDocFile> SaveDocFile(const std::string& givenPath, const std::string& image, CDocFile* kept,
                                      DocFileOps& ops)
{
    struct stat target;
    const bool exists = ::stat(givenPath.c_str(), &target) == 0;
    // A link stays a link: the file it leads to is the one replaced.
    std::string path = givenPath;
    if (exists) {
        if (char* real = ::realpath(givenPath.c_str(), nullptr)) {
            path = real;
            std::free(real);
        }
    }
    const bool isKept = exists && kept && kept->Device() == target.st_dev && kept->Inode() == target.st_ino;
    // Checked explicitly because a rename needs write access to the folder, not to the file it
    // replaces.
    if (exists && (IsReadOnlyFile(path) || (isKept && kept->ReadOnly())))
        throw std::runtime_error("file is read-only");
    if (exists && S_ISDIR(target.st_mode))
        throw std::runtime_error(Reason(EISDIR));

    // Another holder of the target keeps it locked: its document must not lose it to us.
    if (exists && !isKept) {
        // A flock belongs to one opening of a file, so this probe would also collide with our own
        // descriptor; that is why the kept file is left out.
        const int probe = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (probe >= 0) {
            const bool free = LockExclusive(probe);
            ::close(probe);
            if (!free)
                throw std::runtime_error("file is in use by another document");
        }
    }

    // Made in the target's folder because a rename cannot cross file systems: "/a/m" gives
    // "/a/.m.XXXXXX".
    std::string temp = FolderOf(path) + "/." + NameOf(path) + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    const int fd = ops.MakeTemp(name.data());
    if (fd >= 0) {
        temp = name.data();
        // Never returns. It receives errno by value, so close and unlink cannot change the
        // reported reason.
        auto fail = [&](int e) {
            ::close(fd);
            ::unlink(temp.c_str());
            throw std::runtime_error(Reason(e));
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
        // The contents must reach the disk before the rename, or a crash could leave the target's
        // name on incomplete data.
        if (ops.Fsync(fd) != 0)
            fail(errno);
        if (ops.Rename(temp.c_str(), path.c_str()) != 0)
            fail(errno);
        // Syncing the folder makes the rename itself durable. A failure here is not reported, as
        // the new file is already in place.
        const int dir = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
        return std::unique_ptr<CDocFile>(new CDocFile(fd, givenPath, false));
    }

    // No file can be made beside the target: rewrite the existing one in place, now that the
    // whole image is at hand.
    const int tempError = errno;
    if (!exists)
        throw std::runtime_error(Reason(tempError));
    std::unique_ptr<CDocFile> opened;
    int wfd;
    // Uses the descriptor that already holds the lock; opening the file again and locking it would
    // be refused.
    if (isKept) {
        wfd = kept->Descriptor();
    } else {
        wfd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (wfd < 0)
            throw std::runtime_error(Reason(errno));
        if (!LockExclusive(wfd)) {
            const int e = errno;
            ::close(wfd);
            throw std::runtime_error(Reason(e));
        }
        opened.reset(new CDocFile(wfd, givenPath, false));
    }
    // Writes first and cuts afterwards, so the old contents are not emptied beforehand. A 60-byte
    // image over a 100-byte file leaves 40 old bytes for Ftruncate to remove.
    if (!WriteAll(ops, wfd, image, 0) || ops.Ftruncate(wfd, static_cast<off_t>(image.size())) != 0 ||
        ops.Fsync(wfd) != 0)
        throw std::runtime_error(Reason(errno));
    return opened;
}
