// Structured storage of the component layer: streams, storages, persistence, and in-memory
// storages that turn into bytes and back, with their class id, format and user type.
#pragma once

#include <string>

#include "platform/com/com.h"

// ---- Result codes ----------------------------------------------------------------------
constexpr HRESULT STG_E_INVALIDFUNCTION = MakeHResult(0x80030001u);
constexpr HRESULT STG_E_FILENOTFOUND = MakeHResult(0x80030002u);
constexpr HRESULT STG_E_ACCESSDENIED = MakeHResult(0x80030005u);
constexpr HRESULT STG_E_INSUFFICIENTMEMORY = MakeHResult(0x80030008u);
constexpr HRESULT STG_E_INVALIDPOINTER = MakeHResult(0x80030009u);
constexpr HRESULT STG_E_FILEALREADYEXISTS = MakeHResult(0x80030050u);
constexpr HRESULT STG_E_INVALIDPARAMETER = MakeHResult(0x80030057u);
constexpr HRESULT STG_E_MEDIUMFULL = MakeHResult(0x80030070u);
constexpr HRESULT STG_E_INVALIDHEADER = MakeHResult(0x800300FBu);
constexpr HRESULT STG_E_INVALIDNAME = MakeHResult(0x800300FCu);
constexpr HRESULT STG_E_DOCFILECORRUPT = MakeHResult(0x80030109u);

// ---- Modes and flags -------------------------------------------------------------------
constexpr uint32_t STGM_READ = 0x0;
constexpr uint32_t STGM_WRITE = 0x1;
constexpr uint32_t STGM_READWRITE = 0x2;
constexpr uint32_t STGM_SHARE_EXCLUSIVE = 0x10;
constexpr uint32_t STGM_CREATE = 0x1000;
constexpr uint32_t STGM_DIRECT = 0x0;
constexpr uint32_t STGM_TRANSACTED = 0x10000;

constexpr uint32_t STGTY_STORAGE = 1;
constexpr uint32_t STGTY_STREAM = 2;

constexpr uint32_t STATFLAG_DEFAULT = 0;
constexpr uint32_t STATFLAG_NONAME = 1;

constexpr uint32_t STREAM_SEEK_SET = 0;
constexpr uint32_t STREAM_SEEK_CUR = 1;
constexpr uint32_t STREAM_SEEK_END = 2;

constexpr uint32_t STGMOVE_MOVE = 0;
constexpr uint32_t STGMOVE_COPY = 1;

constexpr uint32_t STGC_DEFAULT = 0;

// Element names: 1 to 31 characters, none of '\\', '/', ':', '!'; compared without case.
constexpr size_t STG_MAX_NAME = 31;

// What Stat tells; pwcsName comes from the task allocator (null with STATFLAG_NONAME).
struct STATSTG {
    LPOLESTR pwcsName = nullptr;
    uint32_t type = 0;
    uint64_t cbSize = 0;
    uint32_t grfMode = 0;
    CLSID clsid = CLSID_NULL;
    uint32_t grfStateBits = 0;
};

struct IEnumSTATSTG;   // not offered: EnumElements answers E_NOTIMPL

// ---- Interfaces ------------------------------------------------------------------------
struct ISequentialStream : IUnknown {
    // A read at the end succeeds with fewer bytes (*read may be null).
    virtual HRESULT Read(void* buffer, uint32_t size, uint32_t* read) = 0;
    virtual HRESULT Write(const void* data, uint32_t size, uint32_t* written) = 0;

protected:
    ~ISequentialStream() = default;
};

struct IStream : ISequentialStream {
    virtual HRESULT Seek(int64_t move, uint32_t origin, uint64_t* newPosition) = 0;
    virtual HRESULT SetSize(uint64_t size) = 0;
    virtual HRESULT CopyTo(IStream* dest, uint64_t size, uint64_t* read, uint64_t* written) = 0;
    virtual HRESULT Commit(uint32_t flags) = 0;
    virtual HRESULT Revert() = 0;
    virtual HRESULT LockRegion(uint64_t offset, uint64_t size, uint32_t lockType) = 0;
    virtual HRESULT UnlockRegion(uint64_t offset, uint64_t size, uint32_t lockType) = 0;
    virtual HRESULT Stat(STATSTG* stat, uint32_t flag) = 0;
    virtual HRESULT Clone(IStream** out) = 0;

protected:
    ~IStream() = default;
};

struct IStorage : IUnknown {
    virtual HRESULT CreateStream(LPCOLESTR name, uint32_t mode, uint32_t reserved1,
                                 uint32_t reserved2, IStream** out) = 0;
    virtual HRESULT OpenStream(LPCOLESTR name, void* reserved1, uint32_t mode, uint32_t reserved2,
                               IStream** out) = 0;
    virtual HRESULT CreateStorage(LPCOLESTR name, uint32_t mode, uint32_t reserved1,
                                  uint32_t reserved2, IStorage** out) = 0;
    virtual HRESULT OpenStorage(LPCOLESTR name, IStorage* priority, uint32_t mode,
                                const OLECHAR* const* exclude, uint32_t reserved,
                                IStorage** out) = 0;
    // Copies every element, the class id and the state bits into dest (exclusions unsupported).
    virtual HRESULT CopyTo(uint32_t excludeCount, const IID* excludeIids,
                           const OLECHAR* const* excludeNames, IStorage* dest) = 0;
    virtual HRESULT MoveElementTo(LPCOLESTR name, IStorage* dest, LPCOLESTR newName,
                                  uint32_t flags) = 0;
    virtual HRESULT Commit(uint32_t flags) = 0;
    virtual HRESULT Revert() = 0;
    virtual HRESULT EnumElements(uint32_t reserved1, void* reserved2, uint32_t reserved3,
                                 IEnumSTATSTG** out) = 0;
    virtual HRESULT DestroyElement(LPCOLESTR name) = 0;
    virtual HRESULT RenameElement(LPCOLESTR oldName, LPCOLESTR newName) = 0;
    virtual HRESULT SetElementTimes(LPCOLESTR name, const void* created, const void* accessed,
                                    const void* modified) = 0;
    virtual HRESULT SetClass(const CLSID& clsid) = 0;
    virtual HRESULT SetStateBits(uint32_t bits, uint32_t mask) = 0;
    virtual HRESULT Stat(STATSTG* stat, uint32_t flag) = 0;

protected:
    ~IStorage() = default;
};

struct IPersist : IUnknown {
    virtual HRESULT GetClassID(CLSID* clsid) = 0;

protected:
    ~IPersist() = default;
};

struct IPersistStorage : IPersist {
    virtual HRESULT IsDirty() = 0;
    virtual HRESULT InitNew(IStorage* storage) = 0;
    virtual HRESULT Load(IStorage* storage) = 0;
    virtual HRESULT Save(IStorage* storage, bool sameAsLoad) = 0;
    virtual HRESULT SaveCompleted(IStorage* storage) = 0;
    virtual HRESULT HandsOffStorage() = 0;

protected:
    ~IPersistStorage() = default;
};

inline constexpr IID IID_ISequentialStream = {0x3BD4C0CC, 0xAA76, 0x4BFE, {0xB3, 0xF6, 0x39, 0x05, 0xDA, 0xEE, 0x2A, 0x3B}};
inline constexpr IID IID_IStream = {0x21CBF416, 0x5F08, 0x4734, {0xB0, 0x8E, 0x1E, 0x5F, 0xD2, 0xE8, 0xA1, 0x4A}};
inline constexpr IID IID_IStorage = {0x873D97A0, 0x7D42, 0x47F1, {0x96, 0x99, 0x73, 0x65, 0xD4, 0x08, 0xBD, 0x90}};
inline constexpr IID IID_IPersist = {0xD2FD0CC1, 0x3104, 0x4757, {0x97, 0xC5, 0xAD, 0xD8, 0xB0, 0x1E, 0x3D, 0xAE}};
inline constexpr IID IID_IPersistStorage = {0x66D11666, 0xC963, 0x48BF, {0x9D, 0x98, 0x0B, 0xE1, 0xB3, 0x1C, 0x28, 0xF5}};

// ---- In-memory storages ----------------------------------------------------------------
// A new empty storage in memory, read-write.
HRESULT StgCreateOnMemory(IStorage** out);
// A storage read from bytes that StgSaveToMemory gave (a copy; the bytes are not kept).
// STG_E_INVALIDHEADER or STG_E_DOCFILECORRUPT when they are not such bytes.
HRESULT StgOpenOnMemory(const void* data, size_t size, IStorage** out);
// The whole storage (elements, class ids, state bits, nested storages) as bytes.
HRESULT StgSaveToMemory(IStorage* storage, std::string* bytes);

// The storage of an embedded object's block: a new empty storage when bytes is null, else
// the storage those bytes hold; null when they hold none. The caller releases it.
IStorage* OpenHGlobalStorage(const std::string* bytes);

// ---- Class id, format and user type of a storage ---------------------------------------
using CLIPFORMAT = uint16_t;

// A format number for a name, the same for equal names (without case) in this module;
// registered numbers start at 0xC000. 0 for an empty name.
CLIPFORMAT RegisterClipboardFormat(const std::string& name);
// The registered name, or "" for a number that was not registered here.
std::string GetClipboardFormatName(CLIPFORMAT format);

HRESULT WriteClassStg(IStorage* storage, const CLSID& clsid);
HRESULT ReadClassStg(IStorage* storage, CLSID* clsid);
// Format and user type travel by name in a stream of the storage, so that another module
// reading them gets its own number for the same format name.
HRESULT WriteFmtUserTypeStg(IStorage* storage, CLIPFORMAT format, LPCOLESTR userType);
// userType (may be null) gets a task-allocated copy, null when none was written.
HRESULT ReadFmtUserTypeStg(IStorage* storage, CLIPFORMAT* format, LPOLESTR* userType);

// Writes the object's class id into the storage, then lets the object save itself.
HRESULT OleSave(IPersistStorage* object, IStorage* storage, bool sameAsLoad);
