// The byte form of an in-memory storage, as embedded objects keep it in documents.
//   magic "VMSTG" 0 1 0; storage = class id (16) | state bits (u32) | element count (u32)
//   | elements; element = kind (u8: 1 storage, 2 stream) | name length (u16, 1..31)
//   | name (u16 each) | a storage, or stream size (u32) and its bytes. Little-endian.
#include <cstring>

#include "com/memnode.h"

namespace comstg {

namespace {

// Turns a Node tree into one byte string and back, and offers this as opening and saving storages
// in memory. Writing is a plain recursion through PutNode. Reading goes through Reader, which
// checks the remaining length before it takes bytes, and ReadNode, which rejects bad counts,
// names, kinds and nesting; Deserialize hands out a tree only when the whole input has been used
// up. A storage of another implementation is first copied into one of ours, then written the same
// way.
const unsigned char kMagic[8] = {'V', 'M', 'S', 'T', 'G', 0, 1, 0};
// Limits the recursion that input can cause. The root is depth 0, so 32 levels may lie below it.
constexpr int kMaxDepth = 32;
constexpr unsigned char kKindStorage = 1, kKindStream = 2;

void Put32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>(v >> (8 * i)));
}

void Put16(std::string& out, uint16_t v)
{
    out.push_back(static_cast<char>(v));
    out.push_back(static_cast<char>(v >> 8));
}

// An empty storage takes 24 bytes: 16 for the class id and 4 each for the state bits and the
// count. With the magic, an empty root makes 32.
void PutNode(std::string& out, const Node& n)
{
    unsigned char id[16];
    GuidToBytes(n.clsid, id);
    out.append(reinterpret_cast<const char*>(id), 16);
    Put32(out, n.stateBits);
    Put32(out, static_cast<uint32_t>(n.elements.size()));
    // The map yields elements in folded-name order, so the order in which they were created
    // doesn't show in the bytes.
    for (auto& [key, e] : n.elements) {
        out.push_back(static_cast<char>(e.stream ? kKindStream : kKindStorage));
        Put16(out, static_cast<uint16_t>(e.name.size()));
        for (char16_t c : e.name)
            Put16(out, c);
        if (e.stream) {
            Put32(out, static_cast<uint32_t>(e.stream->size()));
            out += *e.stream;
        } else {
            PutNode(out, *e.storage);
        }
    }
}

// Borrows the bytes, which must outlive it. A take that fails consumes nothing and leaves its
// output alone.
class Reader {
public:
    Reader(const unsigned char* p, size_t n) : p_(p), end_(p + n) {}
    size_t left() const { return static_cast<size_t>(end_ - p_); }
    bool take(void* out, size_t n)
    {
        if (left() < n)
            return false;
        std::memcpy(out, p_, n);
        p_ += n;
        return true;
    }
    bool u8(unsigned char* v) { return take(v, 1); }
    bool u16(uint16_t* v)
    {
        unsigned char b[2];
        if (!take(b, 2))
            return false;
        *v = static_cast<uint16_t>(b[0] | b[1] << 8);
        return true;
    }
    bool u32(uint32_t* v)
    {
        unsigned char b[4];
        if (!take(b, 4))
            return false;
        *v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        return true;
    }

private:
    const unsigned char* p_;
    const unsigned char* end_;
};

// Fills n as it goes, so after a failure n is half built and the caller has to drop the tree, as
// Deserialize does.
bool ReadNode(Reader& r, Node& n, int depth)
{
    if (depth > kMaxDepth)
        return false;
    unsigned char id[16];
    uint32_t count;
    if (!r.take(id, 16) || !r.u32(&n.stateBits) || !r.u32(&count))
        return false;
    n.clsid = GuidFromBytes(id);
    // Every element takes at least 7 bytes: no count can promise more than the bytes hold.
    if (count > r.left() / 7)
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        unsigned char kind;
        uint16_t len;
        if (!r.u8(&kind) || !r.u16(&len) || len == 0 || len > STG_MAX_NAME)
            return false;
        Element e;
        for (uint16_t k = 0; k < len; ++k) {
            uint16_t c;
            if (!r.u16(&c))
                return false;
            e.name.push_back(static_cast<char16_t>(c));
        }
        // The count uses the map's own comparison, so "Data" and "data" clash here; otherwise the
        // later one would silently replace the earlier.
        if (!ValidName(e.name.c_str()) || n.elements.count(e.name))
            return false;
        if (kind == kKindStream) {
            uint32_t size;
            // Checked before the allocation, so a false size can't reserve more memory than the
            // input has bytes.
            if (!r.u32(&size) || size > r.left())
                return false;
            e.stream = std::make_shared<std::string>(size, '\0');
            if (size && !r.take(&(*e.stream)[0], size))
                return false;
        } else if (kind == kKindStorage) {
            e.storage = std::make_shared<Node>();
            if (!ReadNode(r, *e.storage, depth + 1))
                return false;
        } else {
            return false;
        }
        // The key is copied from e.name before the assignment moves e's contents out.
        n.elements[e.name] = std::move(e);
    }
    return true;
}

}  // namespace

std::string Serialize(const Node& root)
{
    std::string out(reinterpret_cast<const char*>(kMagic), sizeof kMagic);
    PutNode(out, root);
    return out;
}

HRESULT Deserialize(const unsigned char* data, size_t size, std::shared_ptr<Node>* root)
{
    if (!data || size < sizeof kMagic || std::memcmp(data, kMagic, sizeof kMagic) != 0)
        return STG_E_INVALIDHEADER;
    Reader r(data + sizeof kMagic, size - sizeof kMagic);
    auto n = std::make_shared<Node>();
    // Bytes left over after the root also make the input corrupt. *root is set on success only.
    if (!ReadNode(r, *n, 0) || r.left() != 0)
        return STG_E_DOCFILECORRUPT;
    *root = std::move(n);
    return S_OK;
}

}  // namespace comstg

// The tree holds copies of the bytes, so the caller may free data once this returns.
HRESULT StgOpenOnMemory(const void* data, size_t size, IStorage** out)
{
    if (!out)
        return STG_E_INVALIDPOINTER;
    *out = nullptr;
    std::shared_ptr<comstg::Node> root;
    HRESULT hr = comstg::Deserialize(static_cast<const unsigned char*>(data), size, &root);
    if (FAILED(hr))
        return hr;
    *out = comstg::NewStorage(std::move(root), STGM_READWRITE | STGM_SHARE_EXCLUSIVE);
    return S_OK;
}

HRESULT StgSaveToMemory(IStorage* storage, std::string* bytes)
{
    if (!storage || !bytes)
        return STG_E_INVALIDPOINTER;
    std::shared_ptr<comstg::Node> node = comstg::NodeOf(storage);
    if (!node) {
        // Another implementation: copy it into one of ours first.
        IStorage* copy = nullptr;
        HRESULT hr = StgCreateOnMemory(&copy);
        if (FAILED(hr))
            return hr;
        hr = storage->CopyTo(0, nullptr, nullptr, copy);
        if (SUCCEEDED(hr))
            node = comstg::NodeOf(copy);
        // node shares ownership of the tree, so it outlives the temporary storage released here.
        copy->Release();
        if (FAILED(hr))
            return hr;
    }
    *bytes = comstg::Serialize(*node);
    return S_OK;
}

// Null bytes ask for a new empty storage; bytes that can't be read give a null result, without the
// error code.
IStorage* OpenHGlobalStorage(const std::string* bytes)
{
    IStorage* s = nullptr;
    HRESULT hr = bytes ? StgOpenOnMemory(bytes->data(), bytes->size(), &s) : StgCreateOnMemory(&s);
    return SUCCEEDED(hr) ? s : nullptr;
}
