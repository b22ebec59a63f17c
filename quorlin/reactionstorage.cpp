// The reaction object in its storage: user type and format, and stream "A" with the record.
//
// Stream "A", little-endian, no padding: 0 (not read), number, left length, right length (32
// bits each), kf, kr (IEEE single), then the left and the right side text, no terminators.
#include <cstring>
#include <exception>
#include <string>

#include "quorlin/reactionobject.h"
#include "quorlin/server.h"

namespace {

// Six fields of four bytes: the unread one, number, two lengths, kf and kr.
constexpr uint32_t kHeaderSize = 24;
const OLECHAR kStreamName[] = u"A";

// Stored byte by byte, so the stream is the same whatever the machine's byte order: 0x01020304
// becomes 04 03 02 01. Get32 is the exact inverse.
void Put32(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

uint32_t Get32(const unsigned char* p)
{
    // Each byte is widened to unsigned before the shift; as a plain int, 0x80 shifted by 24 would
    // run into the sign bit.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Copies the bit pattern and not the value: 1.0f becomes 0x3F800000. A cast would drop the
// fraction of a rate constant.
uint32_t FloatBits(float f)
{
    uint32_t v;
    static_assert(sizeof v == sizeof f, "float is 32 bits");
    std::memcpy(&v, &f, sizeof v);
    return v;
}

float BitsFloat(uint32_t v)
{
    float f;
    std::memcpy(&f, &v, sizeof f);
    return f;
}

// A write that stores fewer bytes than asked fails.
HRESULT WriteAll(IStream* s, const void* data, uint32_t size)
{
    uint32_t written = 0;
    const HRESULT hr = s->Write(data, size, &written);
    // A stream may report success for a short write, so the count is compared too; a failure code
    // from the stream itself is passed on unchanged.
    if (SUCCEEDED(hr) && written != size)
        return STG_E_MEDIUMFULL;
    return hr;
}

// A read that delivers fewer bytes than asked fails.
HRESULT ReadAll(IStream* s, void* buffer, uint32_t size)
{
    uint32_t read = 0;
    // An empty side asks for no bytes; the stream is then not called, and read stays 0 and
    // matches.
    const HRESULT hr = size ? s->Read(buffer, size, &read) : S_OK;
    if (SUCCEEDED(hr) && read != size)
        return E_FAIL;
    return hr;
}

}  // namespace

HRESULT ReactionObject::GetClassID(CLSID* clsid)
{
    if (!clsid)
        return E_POINTER;
    *clsid = CLSID_ReactionObject;
    return S_OK;
}

HRESULT ReactionObject::Save(IStorage* storage, bool)
{
    if (!reaction)
        return E_UNEXPECTED;
    if (!storage)
        return E_INVALIDARG;
    try {
        WriteFmtUserTypeStg(storage, RegisterClipboardFormat(kReactionProgID), u"Velmora Chemical Reaction");
        ComPtr<IStream> stream;
        // STGM_CREATE replaces a stream from an earlier save, so a shorter record leaves no old
        // bytes behind it.
        HRESULT hr = storage->CreateStream(kStreamName, STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_WRITE, 0, 0,
                                           stream.put());
        if (FAILED(hr))
            return hr;
        const std::string left = reaction->left ? reaction->left->text() : std::string();
        const std::string right = reaction->right ? reaction->right->text() : std::string();
        unsigned char header[kHeaderSize];
        Put32(header, 0);
        Put32(header + 4, static_cast<uint32_t>(reaction->number));
        // The lengths are byte counts and the only mark of where the left text ends. For "2A+B"
        // and "C" they are 4 and 1, and the stream has 24 + 4 + 1 = 29 bytes.
        Put32(header + 8, static_cast<uint32_t>(left.size()));
        Put32(header + 12, static_cast<uint32_t>(right.size()));
        Put32(header + 16, FloatBits(reaction->kf));
        Put32(header + 20, FloatBits(reaction->kr));
        hr = WriteAll(stream.get(), header, kHeaderSize);
        if (SUCCEEDED(hr))
            hr = WriteAll(stream.get(), left.data(), static_cast<uint32_t>(left.size()));
        if (SUCCEEDED(hr))
            hr = WriteAll(stream.get(), right.data(), static_cast<uint32_t>(right.size()));
        return hr;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT ReactionObject::Load(IStorage* storage)
{
    // Loading is for a fresh object only: once a record has been set or loaded, it is not
    // overwritten.
    if (reaction)
        return E_UNEXPECTED;
    if (!storage)
        return E_INVALIDARG;
    ComPtr<IStream> stream;
    HRESULT hr = storage->OpenStream(kStreamName, nullptr, STGM_SHARE_EXCLUSIVE | STGM_READ, 0, stream.put());
    if (FAILED(hr))
        return hr;
    STATSTG stat;
    // Only the size is wanted; STATFLAG_NONAME spares the name, which would otherwise have to be
    // freed.
    hr = stream->Stat(&stat, STATFLAG_NONAME);
    if (FAILED(hr))
        return hr;
    unsigned char header[kHeaderSize];
    hr = ReadAll(stream.get(), header, kHeaderSize);
    if (FAILED(hr))
        return hr;
    // The lengths are added in 64 bits below: two of 0x80000000 would wrap to a total of 24 in 32
    // bits and pass the test. Bytes beyond the total are accepted and ignored.
    const uint32_t leftLength = Get32(header + 8);
    const uint32_t rightLength = Get32(header + 12);
    // The header is not trusted: both sides must be in the stream before room is made for them.
    if (uint64_t(kHeaderSize) + leftLength + rightLength > stat.cbSize)
        return E_FAIL;
    try {
        std::string left(leftLength, '\0'), right(rightLength, '\0');
        hr = ReadAll(stream.get(), left.data(), leftLength);
        if (SUCCEEDED(hr))
            hr = ReadAll(stream.get(), right.data(), rightLength);
        if (FAILED(hr))
            return hr;
        // Filled apart and moved into the object as the last step, so a side that fails to parse
        // leaves reaction null and Load can be tried again.
        auto r = std::make_unique<quorlin::rxn>();
        r->number = static_cast<int32_t>(Get32(header + 4));
        r->right = quorlin::parse(right);
        r->left = quorlin::parse(left);
        r->kf = BitsFloat(Get32(header + 16));
        r->kr = BitsFloat(Get32(header + 20));
        reaction = std::move(r);
    } catch (const std::exception&) {
        // Running out of memory ends here as well, as E_FAIL, whereas Save reports it as
        // E_OUTOFMEMORY.
        return E_FAIL;
    }
    return S_OK;
}
