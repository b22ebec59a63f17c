// Class id, format and user type of storages, the format-name table, and OleSave.
#include <QString>
#include <mutex>
#include <vector>

#include "platform/com/comstorage.h"

namespace {

// Reads and writes what a storage says about its content: class id, clipboard format and user
// type, the last two in one small stream. Format names get numbers from a process-wide table
// behind a mutex, in order of registration. Because a number therefore depends on that order, the
// stream keeps the name of a registered format, and reading registers it again. OleSave puts the
// class id and the object's own data into a storage and commits it.
constexpr CLIPFORMAT kFirstRegistered = 0xC000;
constexpr uint32_t kNoUserType = 0xFFFFFFFFu;
const OLECHAR kFmtStream[] = u"\u0001Format";

struct FormatTable {
    std::mutex lock;
    std::vector<std::string> names;   // number kFirstRegistered + index
};

FormatTable& Formats()
{
    static FormatTable t;
    return t;
}

// Lowest byte first on any host: 0x0102 becomes 02 01 00 00.
void Put32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>(v >> (8 * i)));
}

bool Get32(const std::string& in, size_t* pos, uint32_t* v)
{
    // *pos must not exceed the size, or the unsigned difference wraps. On failure *pos stays put.
    if (in.size() - *pos < 4)
        return false;
    *v = 0;
    for (int i = 0; i < 4; ++i)
        *v |= uint32_t(static_cast<unsigned char>(in[*pos + i])) << (8 * i);
    *pos += 4;
    return true;
}

HRESULT ReadAll(IStream* s, std::string* out)
{
    out->clear();
    char buf[4096];
    for (;;) {
        uint32_t n = 0;
        HRESULT hr = s->Read(buf, sizeof buf, &n);
        if (FAILED(hr))
            return hr;
        out->append(buf, n);
        // A short read marks the end. A stream of exactly 4096 bytes takes a second read, which
        // returns 0.
        if (n < sizeof buf)
            return S_OK;
    }
}

}  // namespace

CLIPFORMAT RegisterClipboardFormat(const std::string& name)
{
    if (name.empty())
        return 0;
    FormatTable& t = Formats();
    std::lock_guard<std::mutex> g(t.lock);
    // QString compares with Unicode case rules, not just ASCII. The first spelling registered is
    // the one kept and later returned.
    QString q = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    for (size_t i = 0; i < t.names.size(); ++i)
        if (q.compare(QString::fromStdString(t.names[i]), Qt::CaseInsensitive) == 0)
            return static_cast<CLIPFORMAT>(kFirstRegistered + i);
    // CLIPFORMAT numbers end at 0xFFFF, which leaves room for 0x4000 = 16384 names; after that the
    // result is 0, as for an empty name.
    if (t.names.size() >= 0x10000u - kFirstRegistered)
        return 0;
    t.names.push_back(name);
    return static_cast<CLIPFORMAT>(kFirstRegistered + t.names.size() - 1);
}

std::string GetClipboardFormatName(CLIPFORMAT format)
{
    FormatTable& t = Formats();
    std::lock_guard<std::mutex> g(t.lock);
    if (format < kFirstRegistered || size_t(format - kFirstRegistered) >= t.names.size())
        return "";
    return t.names[format - kFirstRegistered];
}

HRESULT WriteClassStg(IStorage* storage, const CLSID& clsid)
{
    return storage ? storage->SetClass(clsid) : E_INVALIDARG;
}

HRESULT ReadClassStg(IStorage* storage, CLSID* clsid)
{
    if (!storage || !clsid)
        return E_INVALIDARG;
    STATSTG st;
    // No name is asked for, so the Stat result holds no string to free.
    HRESULT hr = storage->Stat(&st, STATFLAG_NONAME);
    if (FAILED(hr))
        return hr;
    *clsid = st.clsid;
    return S_OK;
}

// Layout: version, number, name length, name, type length, type in UTF-16, lowest byte first. A
// format named "Abc" with user type "Hi" gives 1, 0, 3, "Abc", 2 and four bytes of text, 23 bytes
// in all. ReadFmtUserTypeStg must be kept in step with it.
HRESULT WriteFmtUserTypeStg(IStorage* storage, CLIPFORMAT format, LPCOLESTR userType)
{
    if (!storage)
        return E_INVALIDARG;
    std::string name = GetClipboardFormatName(format);
    std::string data;
    Put32(data, 1);                                          // version
    Put32(data, name.empty() ? format : 0);                  // a number without a name
    Put32(data, static_cast<uint32_t>(name.size()));
    data += name;
    if (userType) {
        size_t n = WideLength(userType);
        Put32(data, static_cast<uint32_t>(n));
        for (size_t i = 0; i < n; ++i) {
            data.push_back(static_cast<char>(userType[i]));
            data.push_back(static_cast<char>(userType[i] >> 8));
        }
    } else {
        // Marks a null user type, so that it reads back as null; an empty one is stored with
        // length 0.
        Put32(data, kNoUserType);
    }
    IStream* s = nullptr;
    HRESULT hr = storage->CreateStream(kFmtStream, STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_WRITE,
                                       0, 0, &s);
    if (FAILED(hr))
        return hr;
    hr = s->Write(data.data(), static_cast<uint32_t>(data.size()), nullptr);
    s->Release();
    return hr;
}

HRESULT ReadFmtUserTypeStg(IStorage* storage, CLIPFORMAT* format, LPOLESTR* userType)
{
    if (format)
        *format = 0;
    if (userType)
        *userType = nullptr;
    if (!storage)
        return E_INVALIDARG;
    IStream* s = nullptr;
    HRESULT hr = storage->OpenStream(kFmtStream, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &s);
    if (FAILED(hr))
        return hr;
    std::string data;
    hr = ReadAll(s, &data);
    s->Release();
    if (FAILED(hr))
        return hr;
    size_t pos = 0;
    uint32_t version, number, nameLen, typeLen;
    // Each length is checked against the bytes left before it is used. Subtracting from the size
    // avoids the overflow that pos + nameLen could bring on a 32-bit size_t.
    if (!Get32(data, &pos, &version) || version != 1 || !Get32(data, &pos, &number) ||
        !Get32(data, &pos, &nameLen) || data.size() - pos < nameLen)
        return STG_E_DOCFILECORRUPT;
    std::string name = data.substr(pos, nameLen);
    pos += nameLen;
    if (!Get32(data, &pos, &typeLen) ||
        (typeLen != kNoUserType && (data.size() - pos) / 2 < typeLen))
        return STG_E_DOCFILECORRUPT;
    if (format)
        *format = name.empty() ? static_cast<CLIPFORMAT>(number) : RegisterClipboardFormat(name);
    if (userType && typeLen != kNoUserType) {
        std::u16string t;
        for (uint32_t i = 0; i < typeLen; ++i, pos += 2)
            t.push_back(static_cast<char16_t>(static_cast<unsigned char>(data[pos]) |
                                              static_cast<unsigned char>(data[pos + 1]) << 8));
        *userType = CoTaskStrDup(t);
        if (!*userType)
            return E_OUTOFMEMORY;
    }
    return S_OK;
}

// The steps run in order and the first failure ends them, so nothing is committed unless both the
// class id and the object's data were written. SaveCompleted is not called here; that stays with
// the caller.
HRESULT OleSave(IPersistStorage* object, IStorage* storage, bool sameAsLoad)
{
    if (!object || !storage)
        return E_INVALIDARG;
    CLSID clsid;
    HRESULT hr = object->GetClassID(&clsid);
    if (SUCCEEDED(hr))
        hr = WriteClassStg(storage, clsid);
    if (SUCCEEDED(hr))
        hr = object->Save(storage, sameAsLoad);
    if (SUCCEEDED(hr))
        hr = storage->Commit(STGC_DEFAULT);
    return hr;
}
