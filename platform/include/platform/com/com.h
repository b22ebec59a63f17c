// Component layer core: result codes, GUIDs, wide strings, the task allocator, IUnknown,
// class factories and creation of objects by class id through the machine settings root.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// ---- Result codes ----------------------------------------------------------------------
using HRESULT = int32_t;

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

constexpr HRESULT MakeHResult(uint32_t v) { return static_cast<HRESULT>(v); }

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = MakeHResult(0x80004001u);
constexpr HRESULT E_NOINTERFACE = MakeHResult(0x80004002u);
constexpr HRESULT E_POINTER = MakeHResult(0x80004003u);
constexpr HRESULT E_FAIL = MakeHResult(0x80004005u);
constexpr HRESULT E_UNEXPECTED = MakeHResult(0x8000FFFFu);
constexpr HRESULT E_OUTOFMEMORY = MakeHResult(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = MakeHResult(0x80070057u);
constexpr HRESULT OLE_E_ADVISENOTSUPPORTED = MakeHResult(0x80040003u);
constexpr HRESULT OLE_E_NOCONNECTION = MakeHResult(0x80040004u);
constexpr HRESULT DV_E_FORMATETC = MakeHResult(0x80040064u);
constexpr HRESULT DV_E_DVASPECT = MakeHResult(0x8004006Bu);
constexpr HRESULT CLASS_E_NOAGGREGATION = MakeHResult(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeHResult(0x80040111u);
constexpr HRESULT REGDB_E_CLASSNOTREG = MakeHResult(0x80040154u);
constexpr HRESULT SELFREG_E_CLASS = MakeHResult(0x80040201u);
constexpr HRESULT CO_E_CLASSSTRING = MakeHResult(0x800401F3u);
constexpr HRESULT CO_E_DLLNOTFOUND = MakeHResult(0x800401F8u);
constexpr HRESULT CO_E_ERRORINDLL = MakeHResult(0x800401F9u);

// ---- GUIDs -----------------------------------------------------------------------------
struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
static_assert(sizeof(GUID) == 16, "GUID is 16 bytes");

using IID = GUID;
using CLSID = GUID;

constexpr bool operator==(const GUID& a, const GUID& b)
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i])
            return false;
    return true;
}
constexpr bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }
bool operator<(const GUID& a, const GUID& b);

constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
constexpr GUID CLSID_NULL = GUID_NULL;

// "{0A3206D0-1916-11D3-A372-000000000000}", upper-case hexadecimal.
std::string GuidToString(const GUID& g);
// Reads the braced form (either case); false, and *g untouched, when the text is not one.
bool GuidFromString(std::string_view text, GUID* g);
// The 16 bytes as stored: Data1, Data2, Data3 little-endian, then Data4.
void GuidToBytes(const GUID& g, unsigned char out[16]);
GUID GuidFromBytes(const unsigned char in[16]);

// ---- Wide strings and the task allocator -----------------------------------------------
using OLECHAR = char16_t;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;

void* CoTaskMemAlloc(size_t size);
void* CoTaskMemRealloc(void* p, size_t size);
void CoTaskMemFree(void* p);

// A zero-terminated copy from the task allocator; null when it fails.
LPOLESTR CoTaskStrDup(std::u16string_view s);
size_t WideLength(LPCOLESTR s);               // 0 for null
std::u16string WideFromUtf8(std::string_view s);
std::string Utf8FromWide(std::u16string_view s);
std::string Utf8FromWide(LPCOLESTR s);        // "" for null

// ---- IUnknown and class factories ------------------------------------------------------
// Interfaces are structs of pure virtual functions in their fixed slot order; they have no
// virtual destructor: objects go away through Release.
struct IUnknown {
    virtual HRESULT QueryInterface(const IID& iid, void** out) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IUnknown() = default;
};

struct IClassFactory : IUnknown {
    virtual HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** out) = 0;
    virtual HRESULT LockServer(bool lock) = 0;

protected:
    ~IClassFactory() = default;
};

inline constexpr IID IID_IUnknown = {0x4ACF9DC7, 0xB51B, 0x4C91, {0x8D, 0x11, 0x8E, 0x11, 0xB6, 0xFD, 0x15, 0xEB}};
inline constexpr IID IID_IClassFactory = {0x81D7321B, 0x3FE3, 0x4461, {0x9E, 0xAD, 0x23, 0x6C, 0x03, 0x46, 0x7B, 0x85}};

// ---- Creation by class id --------------------------------------------------------------
constexpr uint32_t CLSCTX_INPROC_SERVER = 0x1;
constexpr uint32_t CLSCTX_INPROC_HANDLER = 0x2;
constexpr uint32_t CLSCTX_LOCAL_SERVER = 0x4;
constexpr uint32_t CLSCTX_ALL = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER;

// The four exports of an in-process server library (extern "C", default visibility).
using DllGetClassObjectFn = HRESULT (*)(const CLSID& clsid, const IID& iid, void** out);
using DllCanUnloadNowFn = HRESULT (*)();
using DllRegisterServerFn = HRESULT (*)();
using DllUnregisterServerFn = HRESULT (*)();

// The library path registered for a class: the default value of the machine settings root's
// "Software\Classes\CLSID\{id}\InprocServer32".
bool CoGetInprocServerPath(const CLSID& clsid, std::string* path);

// A class factory of this process, found before the machine root (the program's own
// classes and test stand-ins). The layer holds a reference until revoked.
HRESULT CoRegisterClassObject(const CLSID& clsid, IClassFactory* factory, uint32_t* cookie);
HRESULT CoRevokeClassObject(uint32_t cookie);

// The class object: a registered factory, else the library named by the machine root,
// loaded once with dlopen and kept loaded, asked through its DllGetClassObject.
// REGDB_E_CLASSNOTREG when the class is not registered for an in-process server,
// CO_E_DLLNOTFOUND when the library does not load, CO_E_ERRORINDLL without the export.
HRESULT CoGetClassObject(const CLSID& clsid, uint32_t context, void* reserved, const IID& iid,
                         void** out);
HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, uint32_t context, const IID& iid,
                         void** out);

// ---- Counted interface pointer ---------------------------------------------------------
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Takes over a reference the caller owns.
    static ComPtr Adopt(T* p)
    {
        ComPtr r;
        r.p_ = p;
        return r;
    }
    ComPtr(const ComPtr& o) : p_(o.p_) { if (p_) p_->AddRef(); }
    ComPtr(ComPtr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    ComPtr& operator=(ComPtr o) noexcept
    {
        T* t = p_;
        p_ = o.p_;
        o.p_ = t;
        return *this;
    }
    ~ComPtr() { reset(); }

    void reset()
    {
        if (T* t = p_) {
            p_ = nullptr;
            t->Release();
        }
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // For out arguments: releases the old pointer first.
    T** put()
    {
        reset();
        return &p_;
    }
    void** put_void() { return reinterpret_cast<void**>(put()); }
    T* detach()
    {
        T* t = p_;
        p_ = nullptr;
        return t;
    }

private:
    T* p_ = nullptr;
};
