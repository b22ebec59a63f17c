// Embedded-object interfaces of the component layer: OLE object, client site, view object
// drawing into a DrawContext, data object, advise sinks and the advise holder.
#pragma once

#include "platform/com/com.h"
#include "platform/com/comstorage.h"
#include "platform/draw/draw.h"

struct IMoniker;         // only passed on, never called
struct IOleContainer;    // only passed on, never called
struct IEnumOLEVERB;     // not offered: EnumVerbs answers E_NOTIMPL
struct IEnumSTATDATA;    // not offered: EnumAdvise answers E_NOTIMPL
struct DVTARGETDEVICE;   // target devices are not described; always null here

struct RECTL {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};
struct SIZEL {
    int32_t cx = 0, cy = 0;
};

// ---- Constants -------------------------------------------------------------------------
constexpr uint32_t DVASPECT_CONTENT = 1;
constexpr uint32_t DVASPECT_THUMBNAIL = 2;
constexpr uint32_t DVASPECT_ICON = 4;
constexpr uint32_t DVASPECT_DOCPRINT = 8;

constexpr uint32_t ADVF_NODATA = 1;
constexpr uint32_t ADVF_PRIMEFIRST = 2;
constexpr uint32_t ADVF_ONLYONCE = 4;
constexpr uint32_t ADVF_DATAONSTOP = 64;

constexpr int32_t OLEIVERB_PRIMARY = 0;
constexpr int32_t OLEIVERB_SHOW = -1;
constexpr int32_t OLEIVERB_OPEN = -2;
constexpr int32_t OLEIVERB_HIDE = -3;

constexpr uint32_t USERCLASSTYPE_FULL = 1;
constexpr uint32_t USERCLASSTYPE_SHORT = 2;
constexpr uint32_t USERCLASSTYPE_APPNAME = 3;

constexpr uint32_t OLECLOSE_SAVEIFDIRTY = 0;
constexpr uint32_t OLECLOSE_NOSAVE = 1;
constexpr uint32_t OLECLOSE_PROMPTSAVE = 2;

constexpr uint32_t TYMED_NULL = 0;
constexpr uint32_t TYMED_HGLOBAL = 1;
constexpr uint32_t TYMED_ISTREAM = 4;
constexpr uint32_t TYMED_ISTORAGE = 8;

constexpr uint32_t DATADIR_GET = 1;
constexpr uint32_t DATADIR_SET = 2;

// ---- Data transfer ---------------------------------------------------------------------
struct FORMATETC {
    CLIPFORMAT cfFormat = 0;
    DVTARGETDEVICE* ptd = nullptr;
    uint32_t dwAspect = DVASPECT_CONTENT;
    int32_t lindex = -1;
    uint32_t tymed = TYMED_NULL;
};

// One medium; with TYMED_HGLOBAL, data points to bytes owned by pUnkForRelease (or by the
// receiver when that is null, freed with CoTaskMemFree).
struct STGMEDIUM {
    uint32_t tymed = TYMED_NULL;
    void* data = nullptr;
    IStream* pstm = nullptr;
    IStorage* pstg = nullptr;
    IUnknown* pUnkForRelease = nullptr;
};
// Releases what the medium holds and clears it.
void ReleaseStgMedium(STGMEDIUM* medium);

struct IEnumFORMATETC : IUnknown {
    virtual HRESULT Next(uint32_t count, FORMATETC* formats, uint32_t* fetched) = 0;
    virtual HRESULT Skip(uint32_t count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumFORMATETC** out) = 0;

protected:
    ~IEnumFORMATETC() = default;
};

struct IAdviseSink;

struct IDataObject : IUnknown {
    virtual HRESULT GetData(const FORMATETC* format, STGMEDIUM* medium) = 0;
    virtual HRESULT GetDataHere(const FORMATETC* format, STGMEDIUM* medium) = 0;
    virtual HRESULT QueryGetData(const FORMATETC* format) = 0;
    virtual HRESULT GetCanonicalFormatEtc(const FORMATETC* in, FORMATETC* out) = 0;
    virtual HRESULT SetData(const FORMATETC* format, STGMEDIUM* medium, bool release) = 0;
    virtual HRESULT EnumFormatEtc(uint32_t direction, IEnumFORMATETC** out) = 0;
    virtual HRESULT DAdvise(const FORMATETC* format, uint32_t advf, IAdviseSink* sink,
                            uint32_t* connection) = 0;
    virtual HRESULT DUnadvise(uint32_t connection) = 0;
    virtual HRESULT EnumDAdvise(IEnumSTATDATA** out) = 0;

protected:
    ~IDataObject() = default;
};

// ---- Advise sinks and the advise holder ------------------------------------------------
struct IAdviseSink : IUnknown {
    virtual void OnDataChange(const FORMATETC* format, const STGMEDIUM* medium) = 0;
    virtual void OnViewChange(uint32_t aspect, int32_t index) = 0;
    virtual void OnRename(IMoniker* moniker) = 0;
    virtual void OnSave() = 0;
    virtual void OnClose() = 0;

protected:
    ~IAdviseSink() = default;
};

struct IOleAdviseHolder : IUnknown {
    // Connections are numbered from 1; the holder keeps a reference on each sink.
    virtual HRESULT Advise(IAdviseSink* sink, uint32_t* connection) = 0;
    virtual HRESULT Unadvise(uint32_t connection) = 0;
    virtual HRESULT EnumAdvise(IEnumSTATDATA** out) = 0;
    virtual HRESULT SendOnRename(IMoniker* moniker) = 0;
    virtual HRESULT SendOnSave() = 0;
    virtual HRESULT SendOnClose() = 0;

protected:
    ~IOleAdviseHolder() = default;
};

HRESULT CreateOleAdviseHolder(IOleAdviseHolder** out);

// ---- Objects and their containers ------------------------------------------------------
struct IOleClientSite : IUnknown {
    virtual HRESULT SaveObject() = 0;
    virtual HRESULT GetMoniker(uint32_t assign, uint32_t which, IMoniker** out) = 0;
    virtual HRESULT GetContainer(IOleContainer** out) = 0;
    virtual HRESULT ShowObject() = 0;
    virtual HRESULT OnShowWindow(bool show) = 0;
    virtual HRESULT RequestNewObjectLayout() = 0;

protected:
    ~IOleClientSite() = default;
};

struct IOleObject : IUnknown {
    virtual HRESULT SetClientSite(IOleClientSite* site) = 0;
    virtual HRESULT GetClientSite(IOleClientSite** out) = 0;
    virtual HRESULT SetHostNames(LPCOLESTR containerApp, LPCOLESTR containerObject) = 0;
    virtual HRESULT Close(uint32_t saveOption) = 0;
    virtual HRESULT SetMoniker(uint32_t which, IMoniker* moniker) = 0;
    virtual HRESULT GetMoniker(uint32_t assign, uint32_t which, IMoniker** out) = 0;
    virtual HRESULT InitFromData(IDataObject* data, bool creation, uint32_t reserved) = 0;
    virtual HRESULT GetClipboardData(uint32_t reserved, IDataObject** out) = 0;
    // message and parent are the host's (an event and a window), passed through unread.
    virtual HRESULT DoVerb(int32_t verb, const void* message, IOleClientSite* site,
                           int32_t index, void* parent, const RECTL* position) = 0;
    virtual HRESULT EnumVerbs(IEnumOLEVERB** out) = 0;
    virtual HRESULT Update() = 0;
    virtual HRESULT IsUpToDate() = 0;
    virtual HRESULT GetUserClassID(CLSID* clsid) = 0;
    // The string comes from the task allocator; the caller frees it.
    virtual HRESULT GetUserType(uint32_t form, LPOLESTR* userType) = 0;
    virtual HRESULT SetExtent(uint32_t aspect, SIZEL* size) = 0;
    // In HIMETRIC (0.01 mm).
    virtual HRESULT GetExtent(uint32_t aspect, SIZEL* size) = 0;
    virtual HRESULT Advise(IAdviseSink* sink, uint32_t* connection) = 0;
    virtual HRESULT Unadvise(uint32_t connection) = 0;
    virtual HRESULT EnumAdvise(IEnumSTATDATA** out) = 0;
    virtual HRESULT GetMiscStatus(uint32_t aspect, uint32_t* status) = 0;
    virtual HRESULT SetColorScheme(const void* palette) = 0;

protected:
    ~IOleObject() = default;
};

using ViewContinueFn = bool (*)(uintptr_t);

struct IViewObject : IUnknown {
    // Draws into draw within bounds (the drawing context's logical units).
    virtual HRESULT Draw(uint32_t aspect, int32_t index, void* aspectInfo,
                         const DVTARGETDEVICE* target, DrawContext* targetInfo, DrawContext* draw,
                         const RECTL* bounds, const RECTL* metafileBounds,
                         ViewContinueFn continueFn, uintptr_t continueArg) = 0;
    virtual HRESULT GetColorSet(uint32_t aspect, int32_t index, void* aspectInfo,
                                const DVTARGETDEVICE* target, DrawContext* targetInfo,
                                void** colorSet) = 0;
    virtual HRESULT Freeze(uint32_t aspect, int32_t index, void* aspectInfo, uint32_t* freeze) = 0;
    virtual HRESULT Unfreeze(uint32_t freeze) = 0;
    virtual HRESULT SetAdvise(uint32_t aspects, uint32_t advf, IAdviseSink* sink) = 0;
    virtual HRESULT GetAdvise(uint32_t* aspects, uint32_t* advf, IAdviseSink** sink) = 0;

protected:
    ~IViewObject() = default;
};

struct IViewObject2 : IViewObject {
    virtual HRESULT GetExtent(uint32_t aspect, int32_t index, const DVTARGETDEVICE* target,
                              SIZEL* size) = 0;

protected:
    ~IViewObject2() = default;
};

inline constexpr IID IID_IAdviseSink = {0x240CF20C, 0x36F8, 0x4D54, {0x9F, 0x45, 0xD4, 0x2D, 0x56, 0x9D, 0x34, 0xA4}};
inline constexpr IID IID_IOleAdviseHolder = {0xB67D730B, 0x315E, 0x4696, {0xBF, 0xE1, 0x5A, 0x65, 0x3A, 0x54, 0xCF, 0x26}};
inline constexpr IID IID_IOleClientSite = {0x8FFF86BC, 0x8A12, 0x4247, {0x99, 0x38, 0xF9, 0x98, 0x8F, 0x04, 0xCD, 0x67}};
inline constexpr IID IID_IOleObject = {0xEF2EF1B1, 0xE638, 0x4073, {0xA8, 0x0C, 0xE9, 0x12, 0x67, 0x65, 0x0F, 0x32}};
inline constexpr IID IID_IDataObject = {0xDF25E66F, 0xFE42, 0x4F79, {0x8F, 0x3C, 0x09, 0x18, 0x96, 0x0E, 0x8C, 0x5C}};
inline constexpr IID IID_IEnumFORMATETC = {0x703F7F50, 0xE7D6, 0x4DBA, {0x99, 0x1A, 0x8A, 0x07, 0x79, 0x52, 0x82, 0x10}};
inline constexpr IID IID_IViewObject = {0x0935302E, 0x4EC6, 0x46D6, {0xA9, 0x07, 0xD6, 0x94, 0x67, 0xB3, 0x02, 0xD7}};
inline constexpr IID IID_IViewObject2 = {0xEA8572E5, 0x10CA, 0x4F82, {0x87, 0x0C, 0xAC, 0x0E, 0x60, 0x44, 0xCC, 0x1F}};

// Creates the object named by the storage's class id, loads it from the storage, gives it
// the client site (may be null) and returns the interface asked for. REGDB_E_CLASSNOTREG
// for a class nobody serves: the caller keeps such an object's bytes as they are.
HRESULT OleLoad(IStorage* storage, const IID& iid, IOleClientSite* site, void** out);
