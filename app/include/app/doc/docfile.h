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
    virtual int Ftruncate(int fd, off_t length);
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

    // Read-write, or read-only when the file may not be written; DocFileError otherwise.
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
// to a temporary file beside the target, is flushed to disk and renamed over the target, keeping
// the target's permissions; where no file can be made beside it the target is rewritten in place
// (only an existing one). kept is the document's current file or null; it is left open, and the
// caller closes it once it takes the returned file. Null means kept itself was rewritten in
// place and stays the file. A target that another holder keeps locked is refused. Any failure throws runtime_error with the
// reason and leaves every file as it was (a temporary file is removed).
std::unique_ptr<CDocFile> SaveDocFile(const std::string& path, const std::string& image, CDocFile* kept,
                                      DocFileOps& ops = SystemDocFileOps());
