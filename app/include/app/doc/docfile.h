// The model file a document keeps open: a locked descriptor, and saving that never loses it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>

// The calls by which a save changes files; tests replace them to fail where they choose.
class DocFileOps {
public:
    virtual ~DocFileOps();
    virtual ssize_t Write(int fd, const void* data, size_t n);
    virtual int Fsync(int fd);
    virtual int Rename(const char* from, const char* to);
    // mkostemp: a new file from the template, its name written back.
    virtual int MakeTemp(char* name);
};
// The real calls.
DocFileOps& SystemDocFileOps();

// Why a file could not be opened: errno, and whether another holder keeps it locked.
class DocFileError : public std::runtime_error {
public:
    DocFileError(const std::string& what, int error, bool locked)
        : std::runtime_error(what), error(error), locked(locked) {}
    int error;
    bool locked;
};

// An open model file: its descriptor holds an exclusive advisory lock (flock) for as long as
// the object lives, so no other document or instance opens it meanwhile.
class CDocFile {
public:
    ~CDocFile();
    CDocFile(const CDocFile&) = delete;
    CDocFile& operator=(const CDocFile&) = delete;

    // Read-write, or read-only when the file may not be written; DocFileError otherwise (also
    // for anything but a regular file, without waiting on it).
    static std::unique_ptr<CDocFile> Open(const std::string& path);

    // The whole file from its start; runtime_error "read failed".
    std::string ReadAll() const;
    // Whether this descriptor stands for the file now at path (same device and inode).
    bool Is(const std::string& path) const;

    int Descriptor() const { return fd; }
    bool ReadOnly() const { return readOnly; }
    const std::string& Path() const { return path; }
    dev_t Device() const { return device; }
    ino_t Inode() const { return inode; }

private:
    friend std::unique_ptr<CDocFile> SaveDocFile(const std::string&, const std::string&, CDocFile*,
                                                 DocFileOps&);
    CDocFile(int fd, const std::string& path, bool readOnly);

    int fd;
    std::string path;
    bool readOnly;
    dev_t device = 0;
    ino_t inode = 0;
};

// Whether two paths reach the same existing file (device and inode); false when either is
// missing.
bool SameFile(const std::string& a, const std::string& b);

// Whether a file exists at path but may not be written (no write permission bit for anyone,
// or no write access for this process).
bool IsReadOnlyFile(const std::string& path);

// Writes the whole image to path and returns the file to keep, open and locked. The image goes
// to a temporary file beside the target (".NAME.XXXXXX"), is flushed to disk and renamed over
// the target, keeping its permissions: a save replaces the file, so other hard links to it keep
// the old content. A symbolic link stays: the file it leads to is replaced, or created when
// missing. A directory, device, pipe or socket at the path is refused, as is a target that
// another holder keeps locked, and a folder where no temporary file can be made ("no new file
// can be made in FOLDER: REASON"; the document is never rewritten in place). Temporary files of
// the same name that a killed save left are removed first. kept is the document's current file
// or null; it is left open, and the caller closes it once it takes the returned file. Any
// failure throws runtime_error with the reason and leaves every file as it was (the temporary
// file is removed).
std::unique_ptr<CDocFile> SaveDocFile(const std::string& path, const std::string& image, CDocFile* kept,
                                      DocFileOps& ops = SystemDocFileOps());
