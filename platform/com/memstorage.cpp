// In-memory streams and storages: direct mode, commit and revert do nothing; an open stream
// keeps its bytes alive even when its element is destroyed.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "com/memnode.h"
#include "platform/com/comimpl.h"

namespace comstg {

namespace {

// Implements COM streams and storages over a tree of nodes held in memory. Storage and stream
// objects are thin handles: each has its own access mode, and a stream its own position, while the
// node or byte string behind them is shared through shared_ptr. A change made through one handle
// is therefore seen at once by the others on the same element. Creating and opening meet in Wrap,
// which makes the handle; copying and moving go through CopyElement, which uses only the COM
// interfaces of the destination.
inline constexpr IID IID_IMemStorage = {0x32C3C5B1, 0x6849, 0x472F, {0xA1, 0x0B, 0x4E, 0xEF, 0x7D, 0x78, 0x64, 0x61}};

// Only a to z are folded. Accented and other letters keep their case, so names that differ only
// there are distinct elements.
char16_t Fold(char16_t c)
{
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// The low two bits hold the access: read 0, write 1, read-write 2. Testing against the opposite
// mode lets read-write pass both checks.
bool CanRead(uint32_t mode) { return (mode & 3) != STGM_WRITE; }
bool CanWrite(uint32_t mode) { return (mode & 3) != STGM_READ; }

class MemStream final : public comimpl::Counted<MemStream, IStream> {
public:
    MemStream(std::shared_ptr<std::string> data, std::u16string name, uint32_t mode)
        : data_(std::move(data)), name_(std::move(name)), mode_(mode) {}

    HRESULT QueryInterface(const IID& iid, void** out) override
    {
        return comimpl::Answer<IStream>(this, iid, out, {IID_IUnknown, IID_ISequentialStream, IID_IStream});
    }

    HRESULT Read(void* buffer, uint32_t size, uint32_t* read) override
    {
        if (read)
            *read = 0;
        if (!buffer && size)
            return STG_E_INVALIDPOINTER;
        if (!CanRead(mode_))
            return STG_E_ACCESSDENIED;
        // A position beyond the end is legal and counts as nothing available. Reading is then a
        // success with 0 bytes, so callers must look at the count: with 10 bytes, position 8 and a
        // request for 5, 2 bytes come back with S_OK.
        uint64_t avail = pos_ < data_->size() ? data_->size() - pos_ : 0;
        uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(size, avail));
        if (n)
            std::memcpy(buffer, data_->data() + pos_, n);
        pos_ += n;
        if (read)
            *read = n;
        return S_OK;
    }
    HRESULT Write(const void* bytes, uint32_t size, uint32_t* written) override
    {
        if (written)
            *written = 0;
        if (!bytes && size)
            return STG_E_INVALIDPOINTER;
        if (!CanWrite(mode_))
            return STG_E_ACCESSDENIED;
        // The write is refused whole, never cut short. Seek keeps pos_ within INT64_MAX, so adding
        // a 32-bit size cannot wrap the unsigned sum.
        if (pos_ + size > kMaxStreamSize)
            return STG_E_MEDIUMFULL;
        if (pos_ + size > data_->size())
            data_->resize(static_cast<size_t>(pos_ + size));
        if (size)
            std::memcpy(&(*data_)[static_cast<size_t>(pos_)], bytes, size);
        pos_ += size;
        if (written)
            *written = size;
        return S_OK;
    }
    HRESULT Seek(int64_t move, uint32_t origin, uint64_t* newPosition) override
    {
        int64_t base;
        switch (origin) {
        case STREAM_SEEK_SET: base = 0; break;
        case STREAM_SEEK_CUR: base = static_cast<int64_t>(pos_); break;
        case STREAM_SEEK_END: base = static_cast<int64_t>(data_->size()); break;
        default: return STG_E_INVALIDFUNCTION;
        }
        // base is never negative, so adding a negative move cannot overflow and only the sign of
        // the sum needs checking. A positive move is compared by subtraction because the sum
        // itself could overflow. With 10 bytes, a move of -3 from the end lands on 7; landing past
        // the end is allowed.
        if ((move < 0 && base + move < 0) || (move > 0 && move > INT64_MAX - base))
            return STG_E_INVALIDFUNCTION;
        pos_ = static_cast<uint64_t>(base + move);
        if (newPosition)
            *newPosition = pos_;
        return S_OK;
    }
    HRESULT SetSize(uint64_t size) override
    {
        if (!CanWrite(mode_))
            return STG_E_ACCESSDENIED;
        if (size > kMaxStreamSize)
            return STG_E_MEDIUMFULL;
        // The position stays where it was, even when it now lies past the end. Clones and other
        // handles see the new size too.
        data_->resize(static_cast<size_t>(size));
        return S_OK;
    }
    HRESULT CopyTo(IStream* dest, uint64_t size, uint64_t* read, uint64_t* written) override
    {
        if (read)
            *read = 0;
        if (written)
            *written = 0;
        if (!dest)
            return STG_E_INVALIDPOINTER;
        if (!CanRead(mode_))
            return STG_E_ACCESSDENIED;
        uint64_t avail = pos_ < data_->size() ? data_->size() - pos_ : 0;
        uint64_t n = std::min(size, avail);
        // Copy out first: dest may be a clone of this stream.
        std::string chunk = data_->substr(static_cast<size_t>(pos_), static_cast<size_t>(n));
        // The position moves by what was read, before the write and whatever its result. The read
        // and written counts can therefore differ when dest fails.
        pos_ += n;
        if (read)
            *read = n;
        uint32_t w = 0;
        // Write and SetSize hold a stream to 2^30 bytes, so the count fits in 32 bits.
        HRESULT hr = dest->Write(chunk.data(), static_cast<uint32_t>(n), &w);
        if (written)
            *written = w;
        return hr;
    }
    HRESULT Commit(uint32_t) override { return S_OK; }
    HRESULT Revert() override { return S_OK; }
    HRESULT LockRegion(uint64_t, uint64_t, uint32_t) override { return STG_E_INVALIDFUNCTION; }
    HRESULT UnlockRegion(uint64_t, uint64_t, uint32_t) override { return STG_E_INVALIDFUNCTION; }
    HRESULT Stat(STATSTG* stat, uint32_t flag) override
    {
        if (!stat)
            return STG_E_INVALIDPOINTER;
        *stat = STATSTG{};
        if (!(flag & STATFLAG_NONAME)) {
            // Allocated for the caller, who frees it with CoTaskMemFree. STATFLAG_NONAME spares
            // both the allocation and that duty.
            stat->pwcsName = CoTaskStrDup(name_);
            if (!stat->pwcsName)
                return STG_E_INSUFFICIENTMEMORY;
        }
        stat->type = STGTY_STREAM;
        stat->cbSize = data_->size();
        stat->grfMode = mode_;
        return S_OK;
    }
    HRESULT Clone(IStream** out) override
    {
        if (!out)
            return STG_E_INVALIDPOINTER;
        // The clone shares the bytes and starts at the same position; from then on the two
        // positions move apart.
        auto* c = new MemStream(data_, name_, mode_);
        c->pos_ = pos_;
        *out = c;
        return S_OK;
    }

private:
    friend comimpl::Counted<MemStream, IStream>;
    ~MemStream() = default;

    std::shared_ptr<std::string> data_;
    std::u16string name_;
    uint32_t mode_;
    uint64_t pos_ = 0;
};

// Walks the subtree depth first and compares node addresses, so two handles on one storage count
// as the same. CopyTo and MoveElementTo use it to refuse a destination inside the source.
bool Reaches(const Node& from, const Node* target)
{
    if (&from == target)
        return true;
    for (auto& [key, e] : from.elements)
        if (e.storage && Reaches(*e.storage, target))
            return true;
    return false;
}

// Writes one element into dest, replacing an element of the same name because of STGM_CREATE. A
// storage is wrapped in a read-only handle and its CopyTo called, which comes back here for each
// child, so the whole subtree is copied. When a step fails, what was already written stays in
// dest.
HRESULT CopyElement(const Element& e, IStorage* dest, LPCOLESTR name)
{
    if (e.stream) {
        IStream* s = nullptr;
        HRESULT hr = dest->CreateStream(name, STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_WRITE, 0, 0, &s);
        if (FAILED(hr))
            return hr;
        std::string bytes = *e.stream;
        hr = s->Write(bytes.data(), static_cast<uint32_t>(bytes.size()), nullptr);
        s->Release();
        return hr;
    }
    IStorage* sub = nullptr;
    HRESULT hr = dest->CreateStorage(name, STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0, &sub);
    if (FAILED(hr))
        return hr;
    IStorage* src = NewStorage(e.storage, STGM_READ | STGM_SHARE_EXCLUSIVE);
    hr = src->CopyTo(0, nullptr, nullptr, sub);
    src->Release();
    sub->Release();
    return hr;
}

class MemStorage final : public comimpl::Counted<MemStorage, IStorage> {
public:
    MemStorage(std::shared_ptr<Node> node, uint32_t mode) : node_(std::move(node)), mode_(mode) {}

    // Shares ownership, so the node outlives this handle for as long as the caller keeps the
    // result.
    std::shared_ptr<Node> node() const { return node_; }

    HRESULT QueryInterface(const IID& iid, void** out) override
    {
        return comimpl::Answer<IStorage>(this, iid, out, {IID_IUnknown, IID_IStorage, IID_IMemStorage});
    }

    HRESULT CreateStream(LPCOLESTR name, uint32_t mode, uint32_t, uint32_t, IStream** out) override
    {
        return Create(name, mode, true, reinterpret_cast<void**>(out));
    }
    HRESULT OpenStream(LPCOLESTR name, void*, uint32_t mode, uint32_t, IStream** out) override
    {
        return Open(name, mode, true, reinterpret_cast<void**>(out));
    }
    HRESULT CreateStorage(LPCOLESTR name, uint32_t mode, uint32_t, uint32_t, IStorage** out) override
    {
        return Create(name, mode, false, reinterpret_cast<void**>(out));
    }
    HRESULT OpenStorage(LPCOLESTR name, IStorage*, uint32_t mode, const OLECHAR* const*, uint32_t,
                        IStorage** out) override
    {
        return Open(name, mode, false, reinterpret_cast<void**>(out));
    }
    // Adds this storage's elements to dest: same-named ones are replaced, others in dest stay.
    // Exclusions are not supported and are refused. Class id and state bits are set last, so after
    // a failed element dest keeps its old ones.
    HRESULT CopyTo(uint32_t excludeCount, const IID*, const OLECHAR* const* excludeNames,
                   IStorage* dest) override
    {
        if (!dest)
            return STG_E_INVALIDPOINTER;
        if (excludeCount || excludeNames)
            return STG_E_INVALIDFUNCTION;
        if (!CanRead(mode_))
            return STG_E_ACCESSDENIED;
        // Null for another implementation of IStorage, in which case the test for a copy into
        // itself is skipped.
        std::shared_ptr<Node> target = NodeOf(dest);
        if (target && Reaches(*node_, target.get()))
            return STG_E_ACCESSDENIED;   // a copy into itself would never end
        // The snapshot shares the streams and subtrees and so keeps them alive if writing to dest
        // drops them from the tree, as can happen when dest is an ancestor of this storage.
        std::vector<Element> elements;
        for (auto& [key, e] : node_->elements)
            elements.push_back(e);
        for (const Element& e : elements) {
            HRESULT hr = CopyElement(e, dest, e.name.c_str());
            if (FAILED(hr))
                return hr;
        }
        HRESULT hr = dest->SetClass(node_->clsid);
        if (SUCCEEDED(hr))
            hr = dest->SetStateBits(node_->stateBits, 0xFFFFFFFFu);
        return hr;
    }
    // Copies the element, then erases the source if flags say STGMOVE_MOVE; any other value leaves
    // it in place. A failed copy leaves the source untouched.
    HRESULT MoveElementTo(LPCOLESTR name, IStorage* dest, LPCOLESTR newName, uint32_t flags) override
    {
        if (!dest)
            return STG_E_INVALIDPOINTER;
        if (!ValidName(name) || !ValidName(newName))
            return STG_E_INVALIDNAME;
        auto it = node_->elements.find(name);
        if (it == node_->elements.end())
            return STG_E_FILENOTFOUND;
        if (flags == STGMOVE_MOVE && !CanWrite(mode_))
            return STG_E_ACCESSDENIED;
        Element e = it->second;
        std::shared_ptr<Node> target = NodeOf(dest);
        if (e.storage && target && Reaches(*e.storage, target.get()))
            return STG_E_ACCESSDENIED;
        HRESULT hr = CopyElement(e, dest, newName);
        if (SUCCEEDED(hr) && flags == STGMOVE_MOVE) {
            // The copy may have replaced the source entry, so it is looked up afresh and erased
            // only if it still holds the same data. Moving "A" to "a" within one storage replaces
            // the entry during the copy; erasing by name alone would then delete the result.
            auto again = node_->elements.find(name);
            if (again != node_->elements.end() && again->second.stream == e.stream &&
                again->second.storage == e.storage)
                node_->elements.erase(again);
        }
        return hr;
    }
    HRESULT Commit(uint32_t) override { return S_OK; }
    HRESULT Revert() override { return S_OK; }
    HRESULT EnumElements(uint32_t, void*, uint32_t, IEnumSTATSTG** out) override
    {
        if (out)
            *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT DestroyElement(LPCOLESTR name) override
    {
        if (!ValidName(name))
            return STG_E_INVALIDNAME;
        if (!CanWrite(mode_))
            return STG_E_ACCESSDENIED;
        // Only the tree's entry goes. Handles still open on the element share its data and go on
        // working.
        return node_->elements.erase(name) ? S_OK : STG_E_FILENOTFOUND;
    }
    HRESULT RenameElement(LPCOLESTR oldName, LPCOLESTR newName) override
    {
        if (!ValidName(oldName) || !ValidName(newName))
            return STG_E_INVALIDNAME;
        if (!CanWrite(mode_))
            return STG_E_ACCESSDENIED;
        auto it = node_->elements.find(oldName);
        if (it == node_->elements.end())
            return STG_E_FILENOTFOUND;
        std::u16string to(newName);
        auto other = node_->elements.find(to);
        // Names compare without case, so renaming "data" to "Data" finds the element itself; that
        // is a change of spelling, not a clash.
        if (other != node_->elements.end() && other != it)
            return STG_E_FILEALREADYEXISTS;
        Element e = it->second;
        e.name = to;
        // A map key cannot be changed in place, so the entry is taken out and put back under the
        // new name. The copy in e shares the data, which keeps open handles attached to it.
        node_->elements.erase(it);
        node_->elements[to] = std::move(e);
        return S_OK;
    }
    HRESULT SetElementTimes(LPCOLESTR, const void*, const void*, const void*) override { return S_OK; }
    HRESULT SetClass(const CLSID& clsid) override
    {
        if (!CanWrite(mode_))
            return STG_E_ACCESSDENIED;
        node_->clsid = clsid;
        return S_OK;
    }
    HRESULT SetStateBits(uint32_t bits, uint32_t mask) override
    {
        if (!CanWrite(mode_))
            return STG_E_ACCESSDENIED;
        // Only the bits in mask change: old 0x8, bits 0x5 and mask 0x3 give 0x8 | 0x1 = 0x9.
        // CopyTo passes a full mask to replace them all.
        node_->stateBits = (node_->stateBits & ~mask) | (bits & mask);
        return S_OK;
    }
    HRESULT Stat(STATSTG* stat, uint32_t flag) override
    {
        if (!stat)
            return STG_E_INVALIDPOINTER;
        *stat = STATSTG{};
        if (!(flag & STATFLAG_NONAME)) {
            stat->pwcsName = CoTaskStrDup(name_);
            if (!stat->pwcsName)
                return STG_E_INSUFFICIENTMEMORY;
        }
        stat->type = STGTY_STORAGE;
        stat->grfMode = mode_;
        stat->clsid = node_->clsid;
        stat->grfStateBits = node_->stateBits;
        return S_OK;
    }

    // Taken from the element when the handle is made; a storage made by NewStorage has none.
    std::u16string name_;

private:
    friend comimpl::Counted<MemStorage, IStorage>;
    ~MemStorage() = default;

    HRESULT Create(LPCOLESTR name, uint32_t mode, bool stream, void** out)
    {
        if (!out)
            return STG_E_INVALIDPOINTER;
        *out = nullptr;
        if (!ValidName(name))
            return STG_E_INVALIDNAME;
        if (!CanWrite(mode_))
            return STG_E_ACCESSDENIED;
        std::u16string key(name);
        auto it = node_->elements.find(key);
        if (it != node_->elements.end()) {
            // Without STGM_CREATE an existing name is an error. With it the old element is
            // dropped, be it a stream or a storage, and a new empty one takes its place.
            if (!(mode & STGM_CREATE))
                return STG_E_FILEALREADYEXISTS;
            node_->elements.erase(it);
        }
        Element e;
        e.name = key;
        if (stream)
            e.stream = std::make_shared<std::string>();
        else
            e.storage = std::make_shared<Node>();
        // The map and the new handle share one byte string or node, so what is written through the
        // handle lands in the tree.
        node_->elements[key] = e;
        return Wrap(e, mode, out);
    }
    HRESULT Open(LPCOLESTR name, uint32_t mode, bool stream, void** out)
    {
        if (!out)
            return STG_E_INVALIDPOINTER;
        *out = nullptr;
        if (!ValidName(name))
            return STG_E_INVALIDNAME;
        // A read-only storage gives out no writable child, so write access cannot be gained by
        // going down the tree.
        if (CanWrite(mode) && !CanWrite(mode_))
            return STG_E_ACCESSDENIED;
        auto it = node_->elements.find(name);
        // An element of the other kind is reported as not found, the same as a missing name.
        if (it == node_->elements.end() || (stream ? !it->second.stream : !it->second.storage))
            return STG_E_FILENOTFOUND;
        return Wrap(it->second, mode, out);
    }
    // The result is stored as an IStream or IStorage pointer, the type the caller's out variable
    // has. Storing the derived pointer through void would be wrong wherever the two addresses
    // differ.
    static HRESULT Wrap(const Element& e, uint32_t mode, void** out)
    {
        if (e.stream) {
            *out = static_cast<IStream*>(new MemStream(e.stream, e.name, mode));
        } else {
            auto* s = new MemStorage(e.storage, mode);
            s->name_ = e.name;
            *out = static_cast<IStorage*>(s);
        }
        return S_OK;
    }

    std::shared_ptr<Node> node_;
    uint32_t mode_;
};

}  // namespace

// Orders the element map by folded characters, then by length: "ab" and "AB" are equal, and "ab"
// comes before "ABC". The map's lookups rest on this, so the folding must stay the same for both
// sides.
bool NameLess::operator()(const std::u16string& a, const std::u16string& b) const
{
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        char16_t x = Fold(a[i]), y = Fold(b[i]);
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

bool ValidName(LPCOLESTR name)
{
    if (!name)
        return false;
    size_t n = WideLength(name);
    if (n == 0 || n > STG_MAX_NAME)
        return false;
    // These four characters are refused; control characters pass, which the format stream in
    // stghelpers.cpp needs for its leading U+0001.
    for (size_t i = 0; i < n; ++i)
        if (name[i] == u'\\' || name[i] == u'/' || name[i] == u':' || name[i] == u'!')
            return false;
    return true;
}

// Only MemStorage answers to the private interface id, so success proves the type and allows the
// downcast. The Release gives back the reference that QueryInterface took.
std::shared_ptr<Node> NodeOf(IStorage* storage)
{
    void* p = nullptr;
    if (!storage || FAILED(storage->QueryInterface(IID_IMemStorage, &p)))
        return nullptr;
    auto* s = static_cast<MemStorage*>(static_cast<IStorage*>(p));
    std::shared_ptr<Node> n = s->node();
    s->Release();
    return n;
}

IStorage* NewStorage(std::shared_ptr<Node> node, uint32_t mode)
{
    return new MemStorage(std::move(node), mode);
}

}  // namespace comstg

HRESULT StgCreateOnMemory(IStorage** out)
{
    if (!out)
        return STG_E_INVALIDPOINTER;
    *out = comstg::NewStorage(std::make_shared<comstg::Node>(),
                              STGM_READWRITE | STGM_SHARE_EXCLUSIVE);
    return S_OK;
}
