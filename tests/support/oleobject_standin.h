// Parts shared by the tests' stand-in objects: the client-site half of an embedded object and
// a factory of the test process that nobody counts. Header-only: the test server library
// includes it too.
#pragma once

#include "platform/com/comole.h"

namespace standin {

// IOleObject with its client site held and counted; the verb, the user class and type and
// the extent are the object's own.
class OleObjectPart : public IOleObject {
public:
    HRESULT SetClientSite(IOleClientSite* s) override
    {
        if (s)
            s->AddRef();
        if (site_)
            site_->Release();
        site_ = s;
        return S_OK;
    }
    HRESULT GetClientSite(IOleClientSite** out) override
    {
        *out = site_;
        if (site_)
            site_->AddRef();
        return S_OK;
    }
    HRESULT SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
    HRESULT Close(uint32_t) override { return S_OK; }
    HRESULT SetMoniker(uint32_t, IMoniker*) override { return E_NOTIMPL; }
    HRESULT GetMoniker(uint32_t, uint32_t, IMoniker**) override { return E_NOTIMPL; }
    HRESULT InitFromData(IDataObject*, bool, uint32_t) override { return E_NOTIMPL; }
    HRESULT GetClipboardData(uint32_t, IDataObject**) override { return E_NOTIMPL; }
    HRESULT EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
    HRESULT Update() override { return E_NOTIMPL; }
    HRESULT IsUpToDate() override { return E_NOTIMPL; }
    HRESULT SetExtent(uint32_t, SIZEL*) override { return E_NOTIMPL; }
    HRESULT Advise(IAdviseSink*, uint32_t*) override { return E_NOTIMPL; }
    HRESULT Unadvise(uint32_t) override { return E_NOTIMPL; }
    HRESULT EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
    HRESULT GetMiscStatus(uint32_t, uint32_t*) override { return E_NOTIMPL; }
    HRESULT SetColorScheme(const void*) override { return E_NOTIMPL; }

protected:
    ~OleObjectPart()
    {
        if (site_)
            site_->Release();
    }

private:
    IOleClientSite* site_ = nullptr;
};

// A factory that lives as long as the test and is not counted: creates an Object and answers
// through its Primary interface.
template <class Object, class Primary>
struct StaticFactory final : IClassFactory {
    HRESULT QueryInterface(const IID& iid, void** out) override
    {
        *out = (iid == IID_IUnknown || iid == IID_IClassFactory) ? this : nullptr;
        return *out ? S_OK : E_NOINTERFACE;
    }
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }
    HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** out) override
    {
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        auto* o = new Object;
        const HRESULT hr = static_cast<Primary*>(o)->QueryInterface(iid, out);
        static_cast<Primary*>(o)->Release();
        return hr;
    }
    HRESULT LockServer(bool) override { return S_OK; }
};

}  // namespace standin
