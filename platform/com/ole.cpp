// Loading embedded objects from storages, releasing media, and the OLE advise holder.
#include <atomic>
#include <vector>

#include "platform/com/comimpl.h"
#include "platform/com/comole.h"

// Creates embedded objects from storages, releases transfer media and keeps the list of sinks told
// about an object's rename, save and close. OleLoad reads the class id, creates the object, loads
// it and only then gives it the client site. The advise holder owns one reference per connection
// and notifies from a counted copy of its list.
HRESULT OleLoad(IStorage* storage, const IID& iid, IOleClientSite* site, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!storage)
        return E_INVALIDARG;
    CLSID clsid;
    HRESULT hr = ReadClassStg(storage, &clsid);
    if (FAILED(hr))
        return hr;
    ComPtr<IUnknown> object;
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                          IID_IUnknown, object.put_void());
    if (FAILED(hr))
        return hr;
    ComPtr<IPersistStorage> persist;
    hr = object->QueryInterface(IID_IPersistStorage, persist.put_void());
    if (FAILED(hr))
        return hr;
    hr = persist->Load(storage);
    if (FAILED(hr))
        return hr;
    // The site is optional, as is IOleObject: an object without it still loads, and the result of
    // SetClientSite does not affect the outcome.
    if (site) {
        ComPtr<IOleObject> ole;
        if (SUCCEEDED(object->QueryInterface(IID_IOleObject, ole.put_void())))
            ole->SetClientSite(site);
    }
    // Asked for last, so the caller gets a pointer only to an object that has loaded.
    return object->QueryInterface(iid, out);
}

// A stream or storage pointer is released whatever tymed says. Memory is freed here only when
// pUnkForRelease is null; otherwise releasing that object is how its provider frees the data. The
// medium is then reset, so no released pointer stays in it.
void ReleaseStgMedium(STGMEDIUM* medium)
{
    if (!medium)
        return;
    if (medium->pstm)
        medium->pstm->Release();
    if (medium->pstg)
        medium->pstg->Release();
    if (medium->pUnkForRelease)
        medium->pUnkForRelease->Release();
    else if (medium->tymed == TYMED_HGLOBAL)
        CoTaskMemFree(medium->data);
    *medium = STGMEDIUM{};
}

namespace {

class AdviseHolder final : public comimpl::Counted<AdviseHolder, IOleAdviseHolder> {
public:
    HRESULT QueryInterface(const IID& iid, void** out) override
    {
        return comimpl::Answer<IOleAdviseHolder>(this, iid, out, {IID_IUnknown, IID_IOleAdviseHolder});
    }

    HRESULT Advise(IAdviseSink* sink, uint32_t* connection) override
    {
        if (connection)
            *connection = 0;
        if (!sink || !connection)
            return E_INVALIDARG;
        sink->AddRef();
        // Numbers start at 1, while 0 is what a failed call stores. A sink advised twice gets two
        // connections and hears each event twice.
        sinks_.push_back({next_, sink});
        *connection = next_++;
        return S_OK;
    }
    HRESULT Unadvise(uint32_t connection) override
    {
        for (auto it = sinks_.begin(); it != sinks_.end(); ++it)
            if (it->first == connection) {
                IAdviseSink* sink = it->second;
                // Erased before the Release, which can run the sink's own code; if that calls back
                // into this holder, the list is already consistent and the iterator no longer
                // used.
                sinks_.erase(it);
                sink->Release();
                return S_OK;
            }
        return OLE_E_NOCONNECTION;
    }
    HRESULT EnumAdvise(IEnumSTATDATA** out) override
    {
        if (out)
            *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT SendOnRename(IMoniker* moniker) override
    {
        // What a sink returns is ignored, and the call succeeds with no sinks at all.
        Send([moniker](IAdviseSink* s) { s->OnRename(moniker); });
        return S_OK;
    }
    HRESULT SendOnSave() override
    {
        Send([](IAdviseSink* s) { s->OnSave(); });
        return S_OK;
    }
    HRESULT SendOnClose() override
    {
        Send([](IAdviseSink* s) { s->OnClose(); });
        return S_OK;
    }

private:
    friend comimpl::Counted<AdviseHolder, IOleAdviseHolder>;
    // Gives back the references of sinks that were never unadvised.
    ~AdviseHolder()
    {
        for (auto& e : sinks_)
            e.second->Release();
    }

    // A sink may unadvise itself or others while it is told: walk a counted copy.
    template <class F>
    void Send(F f)
    {
        std::vector<IAdviseSink*> copy;
        for (auto& e : sinks_) {
            // The extra reference keeps a sink alive until its turn, even if an earlier one
            // unadvises it. A sink removed during the round is still told this once; one added is
            // not told until the next event.
            e.second->AddRef();
            copy.push_back(e.second);
        }
        for (IAdviseSink* s : copy) {
            f(s);
            s->Release();
        }
    }

    std::vector<std::pair<uint32_t, IAdviseSink*>> sinks_;
    uint32_t next_ = 1;
};

}  // namespace

HRESULT CreateOleAdviseHolder(IOleAdviseHolder** out)
{
    if (!out)
        return E_INVALIDARG;
    *out = new AdviseHolder;
    return S_OK;
}
