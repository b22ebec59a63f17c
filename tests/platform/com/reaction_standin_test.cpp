// A stand-in reaction object served by a factory of this process: created by class id,
// filled through IReactionObject, drawing into a recording DrawContext.
#include <gtest/gtest.h>

#include "engine/quorlin.h"
#include "platform/com/comimpl.h"
#include "platform/com/comole.h"
#include "platform/com/comreaction.h"
#include "platform/draw/draw_record.h"
#include "platform/core/settings.h"
#include "reaction_standin.h"

namespace {

// Implements a reaction object that can also be drawn, and lets a test reach it through the
// component layer alone. The reaction itself is kept by the ReactionPart base, and Draw turns it
// into a filled rectangle with the header text on top. QueryInterface links the two sides, so a
// caller fills the object through IReactionObject and draws it through IViewObject2. One advise
// sink at most is held, and it is told when the view changes.
class StandIn final : public comimpl::Counted<StandIn, standin::ReactionPart, IViewObject2> {
public:
    HRESULT QueryInterface(const IID& iid, void** out) override
    {
        // IUnknown is answered through one fixed base, so a caller asking twice gets the same
        // address, which is how COM compares objects.
        if (iid == IID_IUnknown || iid == IID_IReactionObject)
            *out = static_cast<IReactionObject*>(this);
        else if (iid == IID_IViewObject || iid == IID_IViewObject2)
            *out = static_cast<IViewObject2*>(this);
        else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }

    void NotifyViewChange() override
    {
        // No sink is a normal state. The -1 stands for the whole content and not one part of it.
        if (sink_)
            sink_->OnViewChange(DVASPECT_CONTENT, -1);
    }

    HRESULT Draw(uint32_t, int32_t, void*, const DVTARGETDEVICE*, DrawContext*, DrawContext* dc,
                 const RECTL* bounds, const RECTL*, ViewContinueFn, uintptr_t) override
    {
        // rxn stays null until a reaction is set, so drawing an unfilled object is refused before
        // anything reaches dc.
        if (!dc || !bounds || !rxn)
            return E_INVALIDARG;
        DrawRect r{bounds->left, bounds->top, bounds->right, bounds->bottom};
        // The background goes first, since filling after the text would cover it.
        dc->FillRect(r, MakeColour(208, 208, 208));
        dc->TextOut(r.left, r.top, Header(), &r);
        return S_OK;
    }
    HRESULT GetColorSet(uint32_t, int32_t, void*, const DVTARGETDEVICE*, DrawContext*, void**) override
    {
        return E_NOTIMPL;
    }
    HRESULT Freeze(uint32_t, int32_t, void*, uint32_t*) override { return E_NOTIMPL; }
    HRESULT Unfreeze(uint32_t) override { return E_NOTIMPL; }
    HRESULT SetAdvise(uint32_t aspects, uint32_t, IAdviseSink* sink) override
    {
        if (aspects != DVASPECT_CONTENT)
            return DV_E_DVASPECT;
        // The new sink gets its reference before the old one loses its own. If both are the same
        // object, the other order could destroy it in between. A null sink just ends the
        // connection.
        if (sink)
            sink->AddRef();
        if (sink_)
            sink_->Release();
        sink_ = sink;
        return S_OK;
    }
    HRESULT GetAdvise(uint32_t*, uint32_t*, IAdviseSink**) override { return E_NOTIMPL; }
    HRESULT GetExtent(uint32_t, int32_t, const DVTARGETDEVICE*, SIZEL*) override { return E_NOTIMPL; }

private:
    // The destructor is private so that nobody deletes the object directly; the counting base
    // needs this friendship to do it on the last Release.
    friend comimpl::Counted<StandIn, standin::ReactionPart, IViewObject2>;
    ~StandIn()
    {
        if (sink_)
            sink_->Release();
    }

    IAdviseSink* sink_ = nullptr;
};

using StandInFactory = standin::StaticFactory<StandIn, IReactionObject>;

}  // namespace

TEST(ReactionStandIn, CreatedByClassIdAndDrawsIntoARecording)
{
    // With an empty machine root, the registered factory is the only thing that can serve the
    // class.
    MemorySettingsStore emptyRoot;
    SetMachineSettings(&emptyRoot);
    StandInFactory factory;
    uint32_t cookie = 0;
    ASSERT_EQ(CoRegisterClassObject(CLSID_ReactionObject, &factory, &cookie), S_OK);

    ComPtr<IReactionObject> obj;
    ASSERT_EQ(CoCreateInstance(CLSID_ReactionObject, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IReactionObject, obj.put_void()), S_OK);
    EXPECT_EQ(obj->GetReaction(), nullptr);
    quorlin::rxn r;
    r.number = 3;
    r.left = quorlin::parse("2A + B");
    r.right = quorlin::parse("C");
    r.kf = 1.5f;
    obj->SetReaction(r);
    ASSERT_NE(obj->GetReaction(), nullptr);
    EXPECT_EQ(obj->GetReaction()->number, 3);

    ComPtr<IViewObject> view;
    ComPtr<IViewObject2> view2;
    ASSERT_EQ(obj->QueryInterface(IID_IViewObject, view.put_void()), S_OK);
    ASSERT_EQ(obj->QueryInterface(IID_IViewObject2, view2.put_void()), S_OK);
    // Both ids are answered with the IViewObject2 pointer, so the addresses must agree.
    EXPECT_EQ(static_cast<void*>(view.get()), static_cast<void*>(view2.get()));

    RecordingDrawContext dc(96, 96);
    RECTL bounds{10, 20, 210, 60};
    ASSERT_EQ(view2->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, &dc, &bounds, nullptr,
                          nullptr, 0), S_OK);
    ASSERT_EQ(dc.Texts().size(), 1u);
    // The text is rebuilt from the parsed terms, so "2A + B" comes back without its blanks, after
    // the number 3 that was set above.
    EXPECT_EQ(dc.Texts()[0], "3: 2A+B <--> C");
    EXPECT_EQ(dc.Count(DrawOp::FillRect), 1);

    ASSERT_EQ(CoRevokeClassObject(cookie), S_OK);
    void* none = &none;
    EXPECT_EQ(CoCreateInstance(CLSID_ReactionObject, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IReactionObject, &none), REGDB_E_CLASSNOTREG)
        << "once revoked, only the machine root could serve it";
    EXPECT_EQ(none, nullptr);
    // Must come before emptyRoot goes out of scope, or the settings would point to a destroyed
    // store.
    SetMachineSettings(nullptr);
}
