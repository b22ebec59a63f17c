// An in-process server for the component layer's tests: one class, the four exports.
// (Its own shared library: the .cc suffix keeps it out of the test executable's sources.)
#include <atomic>
#include <cstring>

#include "oleobject_standin.h"
#include "platform/com/comimpl.h"
#include "test_server.h"

namespace {

// Serves a counter object whose number can be saved to a storage and loaded again. A caller enters
// through DllGetClassObject, gets a factory, and has it create counters. Constructors, destructors
// and LockServer keep one shared count, which DllCanUnloadNow reads to tell whether the library
// may go. It is atomic, so objects may come and go on several threads.
std::atomic<int> g_live{0};   // objects and locks

class Counter final : public comimpl::Counted<Counter, ITestCounter, IPersistStorage, standin::OleObjectPart> {
public:
    // Paired with the destructor: every counter raises the live count once and lowers it once.
    Counter() { ++g_live; }

    HRESULT QueryInterface(const IID& iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        // Each id is cast to its own base, because the bases lie at different addresses inside the
        // object. IUnknown goes through ITestCounter every time, so the identity stays the same.
        if (iid == IID_IUnknown || iid == IID_ITestCounter)
            *out = static_cast<ITestCounter*>(this);
        else if (iid == IID_IPersist || iid == IID_IPersistStorage)
            *out = static_cast<IPersistStorage*>(this);
        else if (iid == IID_IOleObject)
            *out = static_cast<IOleObject*>(this);
        else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }

    int Get() override { return value_; }
    void Set(int v) override { value_ = v; }

    HRESULT GetClassID(CLSID* clsid) override
    {
        *clsid = CLSID_TestCounter;
        return S_OK;
    }
    HRESULT IsDirty() override { return S_FALSE; }
    HRESULT InitNew(IStorage*) override { return S_OK; }
    HRESULT Load(IStorage* storage) override
    {
        IStream* s = nullptr;
        HRESULT hr = storage->OpenStream(kTestCounterStream, nullptr,
                                         STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &s);
        if (FAILED(hr))
            return hr;
        int32_t v = 0;
        uint32_t n = 0;
        hr = s->Read(&v, sizeof v, &n);
        s->Release();
        // A stream shorter than the four bytes of the value reads without error but is refused
        // here. value_ changes only after a full read, so a failed load keeps the old number.
        if (SUCCEEDED(hr) && n != sizeof v)
            hr = E_FAIL;
        if (SUCCEEDED(hr))
            value_ = v;
        return hr;
    }
    HRESULT Save(IStorage* storage, bool) override
    {
        // The format is registered by name, since its number may differ from module to module.
        WriteFmtUserTypeStg(storage, RegisterClipboardFormat(kTestCounterFormat),
                            kTestCounterUserType);
        IStream* s = nullptr;
        // STGM_CREATE lets the object be saved repeatedly into the same storage.
        HRESULT hr = storage->CreateStream(kTestCounterStream,
                                           STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_WRITE, 0, 0, &s);
        if (FAILED(hr))
            return hr;
        int32_t v = value_;
        hr = s->Write(&v, sizeof v, nullptr);
        s->Release();
        return hr;
    }
    HRESULT SaveCompleted(IStorage*) override { return S_OK; }
    HRESULT HandsOffStorage() override { return S_OK; }

    HRESULT DoVerb(int32_t, const void*, IOleClientSite*, int32_t, void*, const RECTL*) override
    {
        return E_NOTIMPL;
    }
    HRESULT GetUserClassID(CLSID* clsid) override { return GetClassID(clsid); }
    HRESULT GetUserType(uint32_t form, LPOLESTR* out) override
    {
        *out = nullptr;
        if (form != USERCLASSTYPE_FULL)
            return E_INVALIDARG;
        *out = CoTaskStrDup(kTestCounterUserType);
        return *out ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT GetExtent(uint32_t, SIZEL*) override { return E_NOTIMPL; }

private:
    // Lets the counting base reach the private destructor on the last Release.
    friend comimpl::Counted<Counter, ITestCounter, IPersistStorage, standin::OleObjectPart>;
    ~Counter() { --g_live; }

    int value_ = 0;
};

class Factory final : public comimpl::Counted<Factory, IClassFactory> {
public:
    HRESULT QueryInterface(const IID& iid, void** out) override
    {
        return comimpl::Answer<IClassFactory>(this, iid, out, {IID_IUnknown, IID_IClassFactory});
    }
    HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** out) override
    {
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        auto* c = new Counter;
        // The new object starts with a reference of its own and a successful query adds the
        // caller's. Releasing the first leaves the caller as sole owner, or destroys the object if
        // the interface was refused.
        HRESULT hr = c->QueryInterface(iid, out);
        static_cast<ITestCounter*>(c)->Release();
        return hr;
    }
    HRESULT LockServer(bool lock) override
    {
        g_live += lock ? 1 : -1;
        return S_OK;
    }
};

}  // namespace

// extern "C" keeps the plain names and default visibility exports them, and a lookup with dlsym
// needs both.
#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** out)
{
    *out = nullptr;
    if (clsid != CLSID_TestCounter)
        return CLASS_E_CLASSNOTAVAILABLE;
    auto* f = new Factory;
    // Same pattern as in CreateInstance: after the Release, only a successful query keeps the
    // factory alive.
    HRESULT hr = f->QueryInterface(iid, out);
    f->Release();
    return hr;
}

EXPORT HRESULT DllCanUnloadNow()
{
    return g_live == 0 ? S_OK : S_FALSE;
}

// Writes nothing; the tests put the class's key into their own root.
EXPORT HRESULT DllRegisterServer()
{
    return S_OK;
}

EXPORT HRESULT DllUnregisterServer()
{
    return S_OK;
}
