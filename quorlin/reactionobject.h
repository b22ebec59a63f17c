// The embeddable reaction object and its class factory.
#pragma once

#include <memory>

#include "engine/quorlin.h"
#include "platform/com/comimpl.h"
#include "platform/com/comole.h"
#include "platform/com/comreaction.h"

// One reaction inside the equations editor's rich text: keeps a copy of its record, draws it,
// keeps itself in its storage and tells its host through the callback. Without a record (never
// set, or after a failed Load) Save, Draw, GetExtent and the primary verb answer E_UNEXPECTED.
// ORDER ReactionObject interfaces: QueryInterface answers in this order.
class ReactionObject final : public comimpl::Counted<ReactionObject, IReactionObject, IOleObject,
                                                     IViewObject2, IPersistStorage, IDataObject> {
public:
    ReactionObject();

    // IUnknown: IUnknown and IReactionObject, IOleObject, IViewObject and IViewObject2,
    // IPersistStorage, IDataObject; IPersist is not offered.
    HRESULT QueryInterface(const IID& iid, void** out) override;

    // IReactionObject
    const quorlin::rxn* GetReaction() override { return reaction.get(); }
    void SetReaction(const quorlin::rxn& r) override;
    QuorlinCallback* GetCallback() override { return callback; }
    void SetCallback(QuorlinCallback* cb) override { callback = cb; }
    void NotifyViewChange() override;

    // IOleObject
    HRESULT SetClientSite(IOleClientSite* site) override;
    HRESULT GetClientSite(IOleClientSite** out) override;
    HRESULT SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
    HRESULT Close(uint32_t saveOption) override;
    HRESULT SetMoniker(uint32_t, IMoniker*) override { return E_NOTIMPL; }
    HRESULT GetMoniker(uint32_t, uint32_t, IMoniker** out) override;
    HRESULT InitFromData(IDataObject*, bool, uint32_t) override { return E_NOTIMPL; }
    HRESULT GetClipboardData(uint32_t, IDataObject** out) override;
    HRESULT DoVerb(int32_t verb, const void* message, IOleClientSite* site, int32_t index, void* parent,
                   const RECTL* position) override;
    HRESULT EnumVerbs(IEnumOLEVERB** out) override;
    HRESULT Update() override { return E_NOTIMPL; }
    HRESULT IsUpToDate() override { return E_NOTIMPL; }
    HRESULT GetUserClassID(CLSID* clsid) override;
    HRESULT GetUserType(uint32_t form, LPOLESTR* userType) override;
    HRESULT SetExtent(uint32_t, SIZEL*) override { return E_NOTIMPL; }
    HRESULT GetExtent(uint32_t aspect, SIZEL* size) override;
    HRESULT Advise(IAdviseSink* sink, uint32_t* connection) override;
    HRESULT Unadvise(uint32_t connection) override;
    HRESULT EnumAdvise(IEnumSTATDATA** out) override;
    HRESULT GetMiscStatus(uint32_t, uint32_t*) override { return E_NOTIMPL; }
    HRESULT SetColorScheme(const void*) override { return E_NOTIMPL; }

    // IViewObject2
    HRESULT Draw(uint32_t aspect, int32_t index, void* aspectInfo, const DVTARGETDEVICE* target,
                 DrawContext* targetInfo, DrawContext* draw, const RECTL* bounds, const RECTL* metafileBounds,
                 ViewContinueFn continueFn, uintptr_t continueArg) override;
    HRESULT GetColorSet(uint32_t, int32_t, void*, const DVTARGETDEVICE*, DrawContext*, void**) override
    {
        return E_NOTIMPL;
    }
    HRESULT Freeze(uint32_t, int32_t, void*, uint32_t*) override { return E_NOTIMPL; }
    HRESULT Unfreeze(uint32_t) override { return E_NOTIMPL; }
    HRESULT SetAdvise(uint32_t aspects, uint32_t advf, IAdviseSink* sink) override;
    HRESULT GetAdvise(uint32_t* aspects, uint32_t* advf, IAdviseSink** sink) override;
    HRESULT GetExtent(uint32_t, int32_t, const DVTARGETDEVICE*, SIZEL*) override { return E_NOTIMPL; }

    // IPersistStorage (reactionstorage.cpp): stream "A" holds the record.
    HRESULT GetClassID(CLSID* clsid) override;
    HRESULT IsDirty() override { return S_FALSE; }
    HRESULT InitNew(IStorage*) override { return S_OK; }
    HRESULT Load(IStorage* storage) override;
    HRESULT Save(IStorage* storage, bool sameAsLoad) override;
    HRESULT SaveCompleted(IStorage*) override { return S_OK; }
    HRESULT HandsOffStorage() override { return S_OK; }

    // IDataObject: nothing is offered.
    HRESULT GetData(const FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT GetDataHere(const FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT QueryGetData(const FORMATETC*) override { return E_NOTIMPL; }
    HRESULT GetCanonicalFormatEtc(const FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT SetData(const FORMATETC*, STGMEDIUM*, bool) override { return E_NOTIMPL; }
    HRESULT EnumFormatEtc(uint32_t, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT DAdvise(const FORMATETC*, uint32_t, IAdviseSink*, uint32_t*) override { return E_NOTIMPL; }
    HRESULT DUnadvise(uint32_t) override { return E_NOTIMPL; }
    HRESULT EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

private:
    friend comimpl::Counted<ReactionObject, IReactionObject, IOleObject, IViewObject2, IPersistStorage,
                            IDataObject>;
    ~ReactionObject();

    std::unique_ptr<quorlin::rxn> reaction;   // null until set or loaded
    QuorlinCallback* callback = nullptr;      // not counted: the host outlives its objects
    ComPtr<IOleAdviseHolder> adviseHolder;
    ComPtr<IOleClientSite> site;
    ComPtr<IAdviseSink> viewSink;
    uint32_t viewAdvf = 0;
};

// The class factory of ReactionObject. A factory alone does not keep the library loaded.
class ReactionFactory final : public comimpl::Counted<ReactionFactory, IClassFactory> {
public:
    HRESULT QueryInterface(const IID& iid, void** out) override;
    HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** out) override;
    HRESULT LockServer(bool lock) override;

private:
    friend comimpl::Counted<ReactionFactory, IClassFactory>;
    ~ReactionFactory() = default;
};

// The class object for clsid: CLASS_E_CLASSNOTAVAILABLE for any class but the reaction's.
HRESULT GetReactionClassObject(const CLSID& clsid, const IID& iid, void** out);
