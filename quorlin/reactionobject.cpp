// The reaction object's interfaces but storage, and its class factory.
#include "quorlin/reactionobject.h"

#include <new>

#include "platform/draw/draw_qt.h"
#include "quorlin/reactiondraw.h"
#include "quorlin/server.h"

// Each object holds a server reference for its lifetime, which keeps DllCanUnloadNow at S_FALSE.
// The result of creating the advise holder is not reported; without a holder, Advise, Unadvise and
// EnumAdvise answer E_FAIL.
ReactionObject::ReactionObject()
{
    AddServerReference();
    CreateOleAdviseHolder(adviseHolder.put());
}

ReactionObject::~ReactionObject()
{
    ReleaseServerReference();
    reaction.reset();
    adviseHolder.reset();
    site.reset();
    viewSink.reset();
}

// Every interface base has its own part of the object, so each cast must name the interface asked
// for. IUnknown always goes through IReactionObject, because COM compares IUnknown pointers to
// tell whether two interfaces belong to one object.
HRESULT ReactionObject::QueryInterface(const IID& iid, void** out)
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IReactionObject)
        *out = static_cast<IReactionObject*>(this);
    else if (iid == IID_IOleObject)
        *out = static_cast<IOleObject*>(this);
    else if (iid == IID_IViewObject || iid == IID_IViewObject2)
        *out = static_cast<IViewObject2*>(this);
    else if (iid == IID_IPersistStorage)
        *out = static_cast<IPersistStorage*>(this);
    else if (iid == IID_IDataObject)
        *out = static_cast<IDataObject*>(this);
    else {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The pointer handed out carries a reference that the caller must release.
    AddRef();
    return S_OK;
}

// ---- IReactionObject ------------------------------------------------------------------

void ReactionObject::SetReaction(const quorlin::rxn& r)
{
    // The copy takes its own references before the old record lets go of its sides.
    auto copy = std::make_unique<quorlin::rxn>(r);
    reaction = std::move(copy);
}

// The object does not call this itself when SetReaction replaces the record; whoever changes the
// reaction calls it to have the container repaint.
void ReactionObject::NotifyViewChange()
{
    if (!viewSink)
        return;
    ComPtr<IAdviseSink> sink = viewSink;   // the sink may advise again while it is told
    // An index of -1 stands for the whole content, the only aspect SetAdvise accepts.
    sink->OnViewChange(DVASPECT_CONTENT, -1);
    if (viewAdvf & ADVF_ONLYONCE)
        viewSink.reset();
}

// ---- IOleObject -----------------------------------------------------------------------

HRESULT ReactionObject::SetClientSite(IOleClientSite* s)
{
    site.reset();
    if (s)
        s->AddRef();
    // Adopt takes over the reference added above without adding another; the same pattern serves
    // the view sink.
    site = ComPtr<IOleClientSite>::Adopt(s);
    return S_OK;
}

// Having no site is not an error: the caller gets null with S_OK, and otherwise a reference of its
// own.
HRESULT ReactionObject::GetClientSite(IOleClientSite** out)
{
    if (!out)
        return E_POINTER;
    *out = site.get();
    if (*out)
        (*out)->AddRef();
    return S_OK;
}

// The save option is ignored and nothing is stored here; a container that wants the record kept
// must call Save itself.
HRESULT ReactionObject::Close(uint32_t)
{
    if (adviseHolder)
        adviseHolder->SendOnClose();
    return S_OK;
}

HRESULT ReactionObject::GetMoniker(uint32_t, uint32_t, IMoniker** out)
{
    // COM expects output pointers to be null on failure, so this is cleared even though the call
    // is not supported.
    if (out)
        *out = nullptr;
    return E_NOTIMPL;
}

HRESULT ReactionObject::GetClipboardData(uint32_t, IDataObject** out)
{
    if (out)
        *out = nullptr;
    return E_NOTIMPL;
}

HRESULT ReactionObject::DoVerb(int32_t verb, const void*, IOleClientSite*, int32_t, void*, const RECTL*)
{
    // Opening is the host's work, so without a callback the verb counts as unsupported; this is
    // tested before the missing record, and E_NOTIMPL wins when both are absent.
    if (verb != OLEIVERB_PRIMARY || !callback)
        return E_NOTIMPL;
    if (!reaction)
        return E_UNEXPECTED;
    // The host receives only the number, so it must find the reaction by that in its own list.
    callback->OpenReaction(reaction->number);
    return S_OK;
}

HRESULT ReactionObject::EnumVerbs(IEnumOLEVERB** out)
{
    if (out)
        *out = nullptr;
    return E_NOTIMPL;
}

HRESULT ReactionObject::GetUserClassID(CLSID* clsid)
{
    if (!clsid)
        return E_POINTER;
    *clsid = CLSID_ReactionObject;
    return S_OK;
}

// The string is allocated with the COM task allocator and belongs to the caller, who frees it. An
// unknown form returns E_INVALIDARG with the output already null.
HRESULT ReactionObject::GetUserType(uint32_t form, LPOLESTR* userType)
{
    if (!userType)
        return E_POINTER;
    *userType = nullptr;
    const char16_t* text;
    switch (form) {
    case USERCLASSTYPE_FULL: text = u"Velmora Chemical Reaction"; break;
    case USERCLASSTYPE_SHORT: text = u"Chemical Reaction"; break;
    case USERCLASSTYPE_APPNAME: text = u"Velmora"; break;
    default: return E_INVALIDARG;
    }
    *userType = CoTaskStrDup(text);
    return *userType ? S_OK : E_OUTOFMEMORY;
}

// This is the IOleObject overload, which measures; the IViewObject2 overload of the same name
// answers E_NOTIMPL. The aspect is not looked at.
HRESULT ReactionObject::GetExtent(uint32_t, SIZEL* size)
{
    if (!size)
        return E_POINTER;
    if (!reaction)
        return E_UNEXPECTED;
    try {
        // Measured on the display, so that the container sizes the box as Draw fills it there.
        std::unique_ptr<InfoDrawContext> display = InfoDrawContext::Screen();
        // Null bounds make DrawReaction measure without painting; Draw passes the opposite pair,
        // bounds and no extent.
        DrawReaction(*reaction, callback, *display, size, nullptr);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT ReactionObject::Advise(IAdviseSink* sink, uint32_t* connection)
{
    return adviseHolder ? adviseHolder->Advise(sink, connection) : E_FAIL;
}

HRESULT ReactionObject::Unadvise(uint32_t connection)
{
    return adviseHolder ? adviseHolder->Unadvise(connection) : E_FAIL;
}

HRESULT ReactionObject::EnumAdvise(IEnumSTATDATA** out)
{
    return adviseHolder ? adviseHolder->EnumAdvise(out) : E_FAIL;
}

// ---- IViewObject2 ---------------------------------------------------------------------

HRESULT ReactionObject::Draw(uint32_t, int32_t, void*, const DVTARGETDEVICE*, DrawContext*, DrawContext* draw,
                             const RECTL* bounds, const RECTL*, ViewContinueFn, uintptr_t)
{
    // Only the drawing context and the bounds are used; aspect, target device and the continue
    // function are ignored, so a long drawing cannot be interrupted.
    if (!draw || !bounds)
        return E_INVALIDARG;
    if (!reaction)
        return E_UNEXPECTED;
    try {
        DrawReaction(*reaction, callback, *draw, nullptr, bounds);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT ReactionObject::SetAdvise(uint32_t aspects, uint32_t advf, IAdviseSink* sink)
{
    // An exact comparison, so a mask that combines content with another aspect is refused and the
    // present sink stays.
    if (aspects != DVASPECT_CONTENT)
        return DV_E_DVASPECT;
    // There is room for one view sink: a new one replaces the old, and null just ends the
    // connection, leaving viewAdvf at its last value.
    viewSink.reset();
    if (sink) {
        sink->AddRef();
        viewAdvf = advf;
    }
    viewSink = ComPtr<IAdviseSink>::Adopt(sink);
    return S_OK;
}

// Each output is optional. The flags are those of the last sink set, even if it has gone since;
// the sink comes with a reference for the caller, or as null.
HRESULT ReactionObject::GetAdvise(uint32_t* aspects, uint32_t* advf, IAdviseSink** sink)
{
    if (aspects)
        *aspects = DVASPECT_CONTENT;
    if (advf)
        *advf = viewAdvf;
    if (sink) {
        *sink = viewSink.get();
        if (*sink)
            (*sink)->AddRef();
    }
    return S_OK;
}

// ---- the factory ----------------------------------------------------------------------

HRESULT ReactionFactory::QueryInterface(const IID& iid, void** out)
{
    return comimpl::Answer<IClassFactory>(this, iid, out, {IID_IUnknown, IID_IClassFactory});
}

HRESULT ReactionFactory::CreateInstance(IUnknown* outer, const IID& iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // The object cannot be part of an outer one, since its interfaces answer QueryInterface and
    // count references for themselves.
    if (outer)
        return CLASS_E_NOAGGREGATION;
    ReactionObject* object;
    try {
        object = new ReactionObject;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    // A refused interface destroys the object again.
    const HRESULT hr = object->QueryInterface(iid, out);
    // Gives up the reference held since creation, so that after success the caller's is the only
    // one left.
    static_cast<IReactionObject*>(object)->Release();
    return hr;
}

// Locks share the counter with living objects: one lock and two objects make three references, and
// all must go before DllCanUnloadNow answers S_OK. Each lock needs its matching unlock.
HRESULT ReactionFactory::LockServer(bool lock)
{
    if (lock)
        AddServerReference();
    else
        ReleaseServerReference();
    return S_OK;
}

HRESULT GetReactionClassObject(const CLSID& clsid, const IID& iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (clsid != CLSID_ReactionObject)
        return CLASS_E_CLASSNOTAVAILABLE;
    ReactionFactory* factory;
    try {
        factory = new ReactionFactory;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    const HRESULT hr = factory->QueryInterface(iid, out);
    // As in CreateInstance, the caller's reference keeps the factory alive; if the interface was
    // refused, the factory is destroyed here.
    factory->Release();
    return hr;
}
