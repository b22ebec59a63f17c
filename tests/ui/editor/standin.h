// A stand-in reaction object served by a factory of the test process, an editor view that
// exposes its paste entry points, and helpers for stored rich text.
#pragma once

#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/storage/tagstream.h"
#include "app/storage/twstorage.h"
#include "ui/editor/equationview.h"
#include "engine/quorlin.h"
#include "ui/frame/mainframe.h"
#include "platform/com/comimpl.h"
#include "platform/com/comreaction.h"
#include "platform/widgets/msgbox.h"
#include "reaction_standin.h"
#include "platform/core/settings.h"

namespace standin {

// Lets editor tests run with reaction objects made inside the test process, without the server
// library. EditorTest registers the factory under the reaction class id, so code that creates or
// loads such an object gets a Reaction, which keeps its data in a storage stream, paints a plain
// box and passes its primary verb on to the callback. The counters are shared by all the objects,
// and SetUp sets back only the draw count, so the other two carry over from one test to the next.
// The free functions build records and byte strings to feed to the editor or to compare.
inline int g_draws = 0;      // Draw calls of every stand-in
inline int g_live = 0;       // stand-ins alive
inline int g_verbs = 0;      // primary verbs carried out

// Keeps its reaction in stream "A" (number, side texts, kf, kr) and draws a grey box with
// its header through the drawing interface.
class Reaction final
    : public comimpl::Counted<Reaction, ReactionPart, OleObjectPart, IViewObject2, IPersistStorage> {
public:
    Reaction() { ++g_live; }
    // Each cast picks the base whose function table the caller expects. IUnknown is answered with
    // the same pointer as IReactionObject every time, since COM tells objects apart by that
    // pointer. IViewObject2 extends IViewObject, so one cast serves both. A refused request sets
    // the result to null, and a granted one adds a reference that the caller must release.
    HRESULT QueryInterface(const IID& iid, void** out) override
    {
        if (iid == IID_IUnknown || iid == IID_IReactionObject)
            *out = static_cast<IReactionObject*>(this);
        else if (iid == IID_IOleObject)
            *out = static_cast<IOleObject*>(this);
        else if (iid == IID_IViewObject || iid == IID_IViewObject2)
            *out = static_cast<IViewObject2*>(this);
        else if (iid == IID_IPersistStorage)
            *out = static_cast<IPersistStorage*>(this);
        else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }

    // IReactionObject
    void NotifyViewChange() override { ++notified; }

    // IOleObject
    HRESULT DoVerb(int32_t verb, const void*, IOleClientSite*, int32_t, void*, const RECTL*) override
    {
        // Verb 0 is the primary verb, the one a double click carries out. Other verbs, or an
        // object without a callback or a reaction, are refused and not counted.
        if (verb != 0 || !callback || !rxn)
            return E_NOTIMPL;
        callback->OpenReaction(rxn->number);
        ++g_verbs;
        return S_OK;
    }
    HRESULT GetUserClassID(CLSID* clsid) override
    {
        *clsid = CLSID_ReactionObject;
        return S_OK;
    }
    // The name is allocated as task memory, and the caller frees it with CoTaskMemFree.
    HRESULT GetUserType(uint32_t, LPOLESTR* out) override
    {
        *out = CoTaskStrDup(u"Chemical Reaction");
        return S_OK;
    }
    HRESULT GetExtent(uint32_t, SIZEL* size) override
    {
        // In hundredths of a millimetre, 2540 to the inch. At 96 dots per inch this makes a box of
        // 192 x 32 pixels.
        size->cx = 5080;   // two inches by a third of an inch
        size->cy = 847;
        return S_OK;
    }

    // IViewObject2
    HRESULT Draw(uint32_t, int32_t, void*, const DVTARGETDEVICE*, DrawContext*, DrawContext* dc, const RECTL* bounds,
                 const RECTL*, ViewContinueFn, uintptr_t) override
    {
        // A call without a context or bounds fails before the counter, so g_draws counts only
        // calls that painted.
        if (!dc || !bounds)
            return E_INVALIDARG;
        ++g_draws;
        DrawRect r{bounds->left, bounds->top, bounds->right, bounds->bottom};
        dc->FillRect(r, MakeColour(208, 208, 208));
        dc->SetFont(DrawFont::Point("Courier New", 100, dc->DpiY()));
        // Without a reaction the box stays empty; the text is clipped to the box.
        if (rxn)
            dc->TextOut(r.left, r.top, Header(), &r);
        return S_OK;
    }
    HRESULT GetColorSet(uint32_t, int32_t, void*, const DVTARGETDEVICE*, DrawContext*, void**) override
    {
        return E_NOTIMPL;
    }
    HRESULT Freeze(uint32_t, int32_t, void*, uint32_t*) override { return E_NOTIMPL; }
    HRESULT Unfreeze(uint32_t) override { return E_NOTIMPL; }
    // Accepts the sink but keeps no pointer to it, so it sends no change notices.
    HRESULT SetAdvise(uint32_t, uint32_t, IAdviseSink*) override { return S_OK; }
    HRESULT GetAdvise(uint32_t*, uint32_t*, IAdviseSink**) override { return E_NOTIMPL; }
    HRESULT GetExtent(uint32_t, int32_t, const DVTARGETDEVICE*, SIZEL*) override { return E_NOTIMPL; }

    // IPersistStorage
    HRESULT GetClassID(CLSID* clsid) override
    {
        *clsid = CLSID_ReactionObject;
        return S_OK;
    }
    HRESULT IsDirty() override { return S_FALSE; }
    HRESULT InitNew(IStorage*) override { return S_OK; }
    // Reads what Save writes: four 32-bit integers, two floats, then both side texts without
    // terminators. For "2A+B" and "C" the lengths are 4 and 1, and the stream has 16 + 8 + 4 + 1 =
    // 29 bytes. The first integer is not used. An object that already has a reaction refuses to
    // load another.
    HRESULT Load(IStorage* storage) override
    {
        if (rxn)
            return E_UNEXPECTED;
        IStream* s = nullptr;
        HRESULT hr = storage->OpenStream(u"A", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &s);
        if (FAILED(hr))
            return hr;
        int32_t head[4] = {};
        float k[2] = {};
        std::string left, right;
        hr = s->Read(head, sizeof head, nullptr);
        if (SUCCEEDED(hr))
            hr = s->Read(k, sizeof k, nullptr);
        left.resize(uint32_t(head[2]));
        right.resize(uint32_t(head[3]));
        // A read is skipped once an earlier one has failed, and also for an empty side, which has
        // no bytes in the stream.
        if (SUCCEEDED(hr) && !left.empty())
            hr = s->Read(left.data(), uint32_t(left.size()), nullptr);
        if (SUCCEEDED(hr) && !right.empty())
            hr = s->Read(right.data(), uint32_t(right.size()), nullptr);
        // Released before the result is checked, so the failing path does not leak the stream.
        s->Release();
        if (FAILED(hr))
            return hr;
        try {
            // The reaction is built aside and moved in at the end. If a side does not parse, the
            // exception becomes E_FAIL, no exception crosses the COM interface, and the object
            // still has no reaction.
            auto r = std::make_unique<quorlin::rxn>();
            r->number = head[1];
            r->right = quorlin::parse(right);
            r->left = quorlin::parse(left);
            r->kf = k[0];
            r->kr = k[1];
            rxn = std::move(r);
        } catch (const std::exception&) {
            return E_FAIL;
        }
        return S_OK;
    }
    // Needs an object that has a reaction, since both sides are read through it.
    HRESULT Save(IStorage* storage, bool) override
    {
        IStream* s = nullptr;
        HRESULT hr = storage->CreateStream(u"A", STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_WRITE, 0, 0, &s);
        if (FAILED(hr))
            return hr;
        const std::string left = rxn->left->text(), right = rxn->right->text();
        // The lengths go ahead of the texts because Load sizes its buffers from them.
        const int32_t head[4] = {0, rxn->number, int32_t(left.size()), int32_t(right.size())};
        const float k[2] = {rxn->kf, rxn->kr};
        s->Write(head, sizeof head, nullptr);
        s->Write(k, sizeof k, nullptr);
        s->Write(left.data(), uint32_t(left.size()), nullptr);
        hr = s->Write(right.data(), uint32_t(right.size()), nullptr);
        s->Release();
        return hr;
    }
    HRESULT SaveCompleted(IStorage*) override { return S_OK; }
    HRESULT HandsOffStorage() override { return S_OK; }

    // Counts the calls of NotifyViewChange, for tests to read.
    int notified = 0;

private:
    friend comimpl::Counted<Reaction, ReactionPart, OleObjectPart, IViewObject2, IPersistStorage>;
    // Private, so outside code cannot delete the object directly. Its life ends through the
    // reference counting of the befriended base, and g_live falls by one.
    ~Reaction() { --g_live; }
};

using Factory = StaticFactory<Reaction, IReactionObject>;

// The paste and copy entry points of the view, for tests.
class View : public CEquationView {
public:
    using CEquationView::CEquationView;
    using CEquationView::canInsertFromMimeData;
    using CEquationView::createMimeDataFromSelection;
    using CEquationView::insertFromMimeData;
};

// The default rates suit tests that look only at the number and the sides.
inline quorlin::rxn Rxn(int number, const char* left, const char* right, float kf = 1, float kr = 0)
{
    quorlin::rxn r;
    r.number = number;
    r.left = quorlin::parse(left);
    r.right = quorlin::parse(right);
    r.kf = kf;
    r.kr = kr;
    return r;
}

// Wraps the reaction in a counted record, ready for TWStorage::addObject.
inline RCPtr<TWStorage::Object> Quorlin(int number, const char* left, const char* right)
{
    return RCPtr<TWStorage::Object>(new TWStorage::Quorlin(Rxn(number, left, right)));
}

// The bytes of a storage of a class nobody serves, with a user type and one stream.
inline std::string OpaqueBytes()
{
    IStorage* s = nullptr;
    EXPECT_EQ(StgCreateOnMemory(&s), S_OK);
    // No factory is registered here for this class id, so a loader has to keep the bytes as they
    // are and cannot create the object.
    const CLSID foreign = {0x1BADF00D, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
    WriteClassStg(s, foreign);
    WriteFmtUserTypeStg(s, RegisterClipboardFormat("Foreign.Picture"), u"Foreign Picture");
    IStream* st = nullptr;
    EXPECT_EQ(s->CreateStream(u"Contents", STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_WRITE, 0, 0, &st), S_OK);
    // The length is given because the data has a zero byte in it; measured as a C string it would
    // end after three bytes.
    st->Write("\x01\x02\x03\x00\xff", 5, nullptr);
    // The stream is released before the storage is written to memory, and the storage only after
    // its bytes are copied.
    st->Release();
    std::string bytes;
    EXPECT_EQ(StgSaveToMemory(s, &bytes), S_OK);
    s->Release();
    return bytes;
}

// The storage as its record's bytes: equal storages give equal bytes.
inline std::string Bytes(const TWStorage& s)
{
    std::ostringstream out;
    TagWriter root(out);
    s.save(root, 0);
    // The record is finished before the text is taken, so that the result is complete.
    root.finish();
    return out.str();
}

// The pitch and family value is fixed, so two specs from here differ only in the arguments.
inline FontSpec Font(const char* face, int height, uint32_t colour = 0, int charSet = 0)
{
    FontSpec f;
    f.face = face;
    f.height = height;
    f.colour = colour;
    f.charSet = charSet;
    f.pitchAndFamily = 34;
    return f;
}

// The stand-in served by class id, messages and beeps recorded.
class EditorTest : public ::testing::Test {
protected:
    // The settings and the class must be in place before a test creates a view with objects. The
    // message handler answers OK at once, so no box waits for a user.
    void SetUp() override
    {
        SetMachineSettings(&root);
        ASSERT_EQ(CoRegisterClassObject(CLSID_ReactionObject, &factory, &cookie), S_OK);
        SetMessageBoxHandler([this](const std::string& text, unsigned) {
            messages.push_back(text);
            return IDOK;
        });
        CMainFrame::beep = [this] { ++beeps; };
        g_draws = 0;
    }
    void TearDown() override
    {
        // Messages still queued are run while the class is registered and the handlers work. After
        // that everything that points into this fixture is taken away: the factory, the settings
        // store and the two handlers that captured this.
        AppQueue().DispatchMessages();
        CoRevokeClassObject(cookie);
        SetMachineSettings(nullptr);
        SetMessageBoxHandler(nullptr);
        CMainFrame::beep = [] {};
    }
    // Delivers the queued messages now, for tests that check the effect of posted work.
    static void Dispatch() { AppQueue().DispatchMessages(); }

    MemorySettingsStore root;
    // Registered by address, so it has to live until TearDown revokes the cookie.
    Factory factory;
    uint32_t cookie = 0;
    std::vector<std::string> messages;
    int beeps = 0;
};

}  // namespace standin
