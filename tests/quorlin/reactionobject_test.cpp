// The reaction object and its factory as the built server gives them: the interface table,
// every operation's result with and without a reaction record, verbs, view advice, user
// types and the counter that keeps the library loaded.
#include <functional>

#include "platform/draw/draw_record.h"
#include "server_fixture.h"

using namespace qtest;

namespace {

// An advise sink that counts what it is told.
class Sink final : public IAdviseSink {
public:
    // Follows the COM rule: a refused interface leaves null in the out pointer, and a granted one
    // carries a new reference.
    HRESULT QueryInterface(const IID& iid, void** out) override
    {
        *out = (iid == IID_IUnknown || iid == IID_IAdviseSink) ? this : nullptr;
        if (!*out)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    uint32_t AddRef() override { return ++refs; }
    // Never deletes at zero, because the sinks are locals or members owned by the test. The plain
    // count lets a test read how many references the object holds: 1 means that it holds none.
    uint32_t Release() override { return --refs; }
    void OnDataChange(const FORMATETC*, const STGMEDIUM*) override {}
    // Keeps the arguments of the last call beside the count, so a test can check both how often
    // and with what the sink was told.
    void OnViewChange(uint32_t aspect, int32_t index) override
    {
        ++viewChanges;
        lastAspect = aspect;
        lastIndex = index;
    }
    void OnRename(IMoniker*) override {}
    void OnSave() override {}
    void OnClose() override { ++closes; }

    uint32_t refs = 1;   // the test's own
    int viewChanges = 0;
    int closes = 0;
    uint32_t lastAspect = 0;
    int32_t lastIndex = 0;
};

// The parts of one object that the operation table calls; the sink outlives the object.
struct Parts {
    // Must stay the first member. Members are destroyed in reverse order, so the interface
    // pointers below go first, and an object that still holds this sink can release it while it
    // exists.
    Sink sink;
    ComPtr<IReactionObject> object;
    ComPtr<IOleObject> ole;
    ComPtr<IViewObject2> view;
    ComPtr<IPersistStorage> persist;
    ComPtr<IDataObject> data;
    ComPtr<IStorage> storage;
    RecordingDrawContext dc;
};

// One row of the operation table: a call and the status it must give on an object with a reaction
// record and on one without. Where the two differ, the operation depends on the record: Save needs
// one, while Load answers E_UNEXPECTED if there already is one and reports the missing stream
// otherwise. Draw without a context gives E_INVALIDARG both times, so the argument is judged
// before the record.
struct Op {
    const char* name;
    std::function<HRESULT(Parts&)> call;
    HRESULT withRecord;
    HRESULT withoutRecord;
};

// Frees the string here so that the table row can return just the status. For a form that is
// refused the pointer is null, and CoTaskMemFree does nothing with null.
HRESULT UserType(Parts& p, uint32_t form)
{
    LPOLESTR s = nullptr;
    const HRESULT hr = p.ole->GetUserType(form, &s);
    CoTaskMemFree(s);
    return hr;
}

const RECTL kBounds{0, 0, 300, 100};

// ORDER IOleObject, IViewObject2, IPersistStorage, IDataObject: the interfaces' slot order.
const Op kOps[] = {
    {"SetClientSite", [](Parts& p) { return p.ole->SetClientSite(nullptr); }, S_OK, S_OK},
    {"GetClientSite", [](Parts& p) { IOleClientSite* s = nullptr; return p.ole->GetClientSite(&s); }, S_OK, S_OK},
    {"SetHostNames", [](Parts& p) { return p.ole->SetHostNames(u"Velmora", u"Equations"); }, S_OK, S_OK},
    {"Close", [](Parts& p) { return p.ole->Close(OLECLOSE_NOSAVE); }, S_OK, S_OK},
    {"SetMoniker", [](Parts& p) { return p.ole->SetMoniker(0, nullptr); }, E_NOTIMPL, E_NOTIMPL},
    {"GetMoniker", [](Parts& p) { IMoniker* m = nullptr; return p.ole->GetMoniker(0, 0, &m); }, E_NOTIMPL, E_NOTIMPL},
    {"InitFromData", [](Parts& p) { return p.ole->InitFromData(nullptr, true, 0); }, E_NOTIMPL, E_NOTIMPL},
    {"GetClipboardData", [](Parts& p) { IDataObject* d = nullptr; return p.ole->GetClipboardData(0, &d); }, E_NOTIMPL, E_NOTIMPL},
    {"DoVerb 0 without a callback", [](Parts& p) { return p.ole->DoVerb(0, nullptr, nullptr, 0, nullptr, nullptr); }, E_NOTIMPL, E_NOTIMPL},
    {"DoVerb 1", [](Parts& p) { return p.ole->DoVerb(1, nullptr, nullptr, 0, nullptr, nullptr); }, E_NOTIMPL, E_NOTIMPL},
    {"EnumVerbs", [](Parts& p) { IEnumOLEVERB* e = nullptr; return p.ole->EnumVerbs(&e); }, E_NOTIMPL, E_NOTIMPL},
    {"Update", [](Parts& p) { return p.ole->Update(); }, E_NOTIMPL, E_NOTIMPL},
    {"IsUpToDate", [](Parts& p) { return p.ole->IsUpToDate(); }, E_NOTIMPL, E_NOTIMPL},
    {"GetUserClassID", [](Parts& p) { CLSID c; return p.ole->GetUserClassID(&c); }, S_OK, S_OK},
    {"GetUserType 1", [](Parts& p) { return UserType(p, 1); }, S_OK, S_OK},
    {"GetUserType 2", [](Parts& p) { return UserType(p, 2); }, S_OK, S_OK},
    {"GetUserType 3", [](Parts& p) { return UserType(p, 3); }, S_OK, S_OK},
    {"GetUserType 4", [](Parts& p) { return UserType(p, 4); }, E_INVALIDARG, E_INVALIDARG},
    {"GetUserType 0", [](Parts& p) { return UserType(p, 0); }, E_INVALIDARG, E_INVALIDARG},
    {"SetExtent", [](Parts& p) { SIZEL s{100, 100}; return p.ole->SetExtent(DVASPECT_CONTENT, &s); }, E_NOTIMPL, E_NOTIMPL},
    {"GetExtent", [](Parts& p) { SIZEL s; return p.ole->GetExtent(DVASPECT_CONTENT, &s); }, S_OK, E_UNEXPECTED},
    {"GetExtent of the icon", [](Parts& p) { SIZEL s; return p.ole->GetExtent(DVASPECT_ICON, &s); }, S_OK, E_UNEXPECTED},
    {"Advise", [](Parts& p) { uint32_t c = 0; return p.ole->Advise(&p.sink, &c); }, S_OK, S_OK},
    {"Unadvise of no connection", [](Parts& p) { return p.ole->Unadvise(99); }, OLE_E_NOCONNECTION, OLE_E_NOCONNECTION},
    {"EnumAdvise", [](Parts& p) { IEnumSTATDATA* e = nullptr; return p.ole->EnumAdvise(&e); }, E_NOTIMPL, E_NOTIMPL},
    {"GetMiscStatus", [](Parts& p) { uint32_t s = 0; return p.ole->GetMiscStatus(DVASPECT_CONTENT, &s); }, E_NOTIMPL, E_NOTIMPL},
    {"SetColorScheme", [](Parts& p) { return p.ole->SetColorScheme(nullptr); }, E_NOTIMPL, E_NOTIMPL},

    {"Draw", [](Parts& p) { return p.view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, &p.dc, &kBounds, nullptr, nullptr, 0); }, S_OK, E_UNEXPECTED},
    {"Draw of the thumbnail", [](Parts& p) { return p.view->Draw(DVASPECT_THUMBNAIL, -1, nullptr, nullptr, nullptr, &p.dc, &kBounds, nullptr, nullptr, 0); }, S_OK, E_UNEXPECTED},
    {"Draw without a context", [](Parts& p) { return p.view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, nullptr, &kBounds, nullptr, nullptr, 0); }, E_INVALIDARG, E_INVALIDARG},
    {"GetColorSet", [](Parts& p) { void* c = nullptr; return p.view->GetColorSet(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, &c); }, E_NOTIMPL, E_NOTIMPL},
    {"Freeze", [](Parts& p) { uint32_t f = 0; return p.view->Freeze(DVASPECT_CONTENT, -1, nullptr, &f); }, E_NOTIMPL, E_NOTIMPL},
    {"Unfreeze", [](Parts& p) { return p.view->Unfreeze(1); }, E_NOTIMPL, E_NOTIMPL},
    {"SetAdvise of the content", [](Parts& p) { return p.view->SetAdvise(DVASPECT_CONTENT, 0, &p.sink); }, S_OK, S_OK},
    {"SetAdvise of the icon", [](Parts& p) { return p.view->SetAdvise(DVASPECT_ICON, 0, &p.sink); }, DV_E_DVASPECT, DV_E_DVASPECT},
    {"GetAdvise", [](Parts& p) { uint32_t a = 0, f = 0; return p.view->GetAdvise(&a, &f, nullptr); }, S_OK, S_OK},
    {"IViewObject2::GetExtent", [](Parts& p) { SIZEL s; return p.view->GetExtent(DVASPECT_CONTENT, -1, nullptr, &s); }, E_NOTIMPL, E_NOTIMPL},

    {"GetClassID", [](Parts& p) { CLSID c; return p.persist->GetClassID(&c); }, S_OK, S_OK},
    {"IsDirty", [](Parts& p) { return p.persist->IsDirty(); }, S_FALSE, S_FALSE},
    {"InitNew", [](Parts& p) { return p.persist->InitNew(p.storage.get()); }, S_OK, S_OK},
    {"Load of a storage without stream A", [](Parts& p) { return p.persist->Load(p.storage.get()); }, E_UNEXPECTED, STG_E_FILENOTFOUND},
    {"Save", [](Parts& p) { return p.persist->Save(p.storage.get(), false); }, S_OK, E_UNEXPECTED},
    {"SaveCompleted", [](Parts& p) { return p.persist->SaveCompleted(nullptr); }, S_OK, S_OK},
    {"HandsOffStorage", [](Parts& p) { return p.persist->HandsOffStorage(); }, S_OK, S_OK},

    {"GetData", [](Parts& p) { FORMATETC f; STGMEDIUM m; return p.data->GetData(&f, &m); }, E_NOTIMPL, E_NOTIMPL},
    {"GetDataHere", [](Parts& p) { FORMATETC f; STGMEDIUM m; return p.data->GetDataHere(&f, &m); }, E_NOTIMPL, E_NOTIMPL},
    {"QueryGetData", [](Parts& p) { FORMATETC f; return p.data->QueryGetData(&f); }, E_NOTIMPL, E_NOTIMPL},
    {"GetCanonicalFormatEtc", [](Parts& p) { FORMATETC a, b; return p.data->GetCanonicalFormatEtc(&a, &b); }, E_NOTIMPL, E_NOTIMPL},
    {"SetData", [](Parts& p) { FORMATETC f; STGMEDIUM m; return p.data->SetData(&f, &m, false); }, E_NOTIMPL, E_NOTIMPL},
    {"EnumFormatEtc", [](Parts& p) { IEnumFORMATETC* e = nullptr; return p.data->EnumFormatEtc(DATADIR_GET, &e); }, E_NOTIMPL, E_NOTIMPL},
    {"DAdvise", [](Parts& p) { FORMATETC f; uint32_t c = 0; return p.data->DAdvise(&f, 0, &p.sink, &c); }, E_NOTIMPL, E_NOTIMPL},
    {"DUnadvise", [](Parts& p) { return p.data->DUnadvise(1); }, E_NOTIMPL, E_NOTIMPL},
    {"EnumDAdvise", [](Parts& p) { IEnumSTATDATA* e = nullptr; return p.data->EnumDAdvise(&e); }, E_NOTIMPL, E_NOTIMPL},
};

class ReactionObjectTest : public ServerTest {
protected:
    // Asks the object for its interfaces once, so that a table row can call straight through the
    // one it needs. Each pointer holds its own reference, and the object lives until the Parts are
    // gone. The checks in here are EXPECT because gtest's ASSERT macros cannot be used in a
    // function that returns a value.
    std::unique_ptr<Parts> PartsOf(ComPtr<IReactionObject> object)
    {
        auto p = std::make_unique<Parts>();
        p->object = object;
        p->ole = As<IOleObject>(object.get(), IID_IOleObject);
        p->view = As<IViewObject2>(object.get(), IID_IViewObject2);
        p->persist = As<IPersistStorage>(object.get(), IID_IPersistStorage);
        p->data = As<IDataObject>(object.get(), IID_IDataObject);
        // A fresh, empty storage in memory. Since it has no stream A, the Load row fails in a
        // known way, and Save can write without touching the disk.
        EXPECT_EQ(StgCreateOnMemory(p->storage.put()), S_OK);
        return p;
    }
};

}  // namespace

TEST_F(ReactionObjectTest, EveryOperationAnswersWithAndWithoutARecord)
{
    for (const Op& op : kOps) {
        for (bool record : {true, false}) {
            // A new object for each row and each state. Rows such as Advise, SetAdvise, InitNew
            // and Close may change the object, and sharing one would make results depend on the
            // order of the table.
            std::unique_ptr<Parts> p = PartsOf(record ? NewObject(Rxn(1, "A", "2B", 1.5f, 0)) : NewObject());
            ASSERT_TRUE(p->object);
            EXPECT_EQ(op.call(*p), record ? op.withRecord : op.withoutRecord)
                << op.name << (record ? " with a record" : " without a record");
            // Checked after every row, not just the Draw rows: a failing Draw must give up before
            // it has painted the box.
            if (!record) {
                EXPECT_EQ(p->dc.Calls().size(), 0u) << op.name << ": nothing is drawn without a record";
            }
            p.reset();
        }
    }
    // The library's count is back at zero, so no row left a reference behind. A sink or interface
    // pointer that kept an object alive would show here, though not which row caused it.
    EXPECT_EQ(server.canUnloadNow(), S_OK) << "every object of the table is gone";
}

// Checks identity as well as success: an interface must come back at the same address each time it
// is asked for, and IViewObject is answered with the IViewObject2 part.
TEST_F(ReactionObjectTest, QueryInterfaceFollowsTheTable)
{
    ComPtr<IReactionObject> object = NewObject();
    ASSERT_TRUE(object);
    IUnknown* first = object.get();
    struct Row {
        const char* name;
        IID iid;
        // Index into the parts array below, or -1 for an interface that the object must refuse.
        // IPersist is one of these, although IPersistStorage extends it.
        int part;   // 0 IReactionObject, 1 IOleObject, 2 IViewObject2, 3 IPersistStorage, 4 IDataObject, -1 none
    };
    const Row rows[] = {
        {"IUnknown", IID_IUnknown, 0},           {"IReactionObject", IID_IReactionObject, 0},
        {"IOleObject", IID_IOleObject, 1},       {"IViewObject", IID_IViewObject, 2},
        {"IViewObject2", IID_IViewObject2, 2},   {"IPersistStorage", IID_IPersistStorage, 3},
        {"IDataObject", IID_IDataObject, 4},     {"IPersist", IID_IPersist, -1},
        {"IClassFactory", IID_IClassFactory, -1}, {"IOleClientSite", IID_IOleClientSite, -1},
        {"IStorage", IID_IStorage, -1},
    };
    void* parts[5] = {};
    for (int i = 0; i < 5; ++i) {
        const IID ids[] = {IID_IReactionObject, IID_IOleObject, IID_IViewObject2, IID_IPersistStorage, IID_IDataObject};
        ASSERT_EQ(first->QueryInterface(ids[i], &parts[i]), S_OK);
        // The reference is given back at once and only the address is kept for comparison. That
        // address stays valid because the test's own pointer keeps the object alive. The cast from
        // void* works because a COM interface starts with the methods of IUnknown.
        static_cast<IUnknown*>(parts[i])->Release();
    }
    // COM compares objects by their IUnknown pointer, so this address has to be stable. Here it
    // coincides with the IReactionObject part, which is why both rows expect index 0.
    EXPECT_EQ(parts[0], static_cast<void*>(first)) << "IReactionObject is the object's IUnknown";
    for (const Row& r : rows) {
        // Starts as a non-null value that is never followed, so that the null expected on refusal
        // must have been written by the call.
        void* out = reinterpret_cast<void*>(1);
        const HRESULT hr = first->QueryInterface(r.iid, &out);
        if (r.part < 0) {
            EXPECT_EQ(hr, E_NOINTERFACE) << r.name;
            EXPECT_EQ(out, nullptr) << r.name;
            continue;
        }
        ASSERT_EQ(hr, S_OK) << r.name;
        EXPECT_EQ(out, parts[r.part]) << r.name;
        // Each answer added a reference: the object lives on after the test's own goes.
        static_cast<IUnknown*>(out)->Release();
    }
    // A null out pointer is reported and not written through, even for an interface the object
    // has.
    EXPECT_EQ(first->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
}

TEST_F(ReactionObjectTest, SetReactionKeepsACopyWithItsOwnReferences)
{
    quorlin::rxn r = Rxn(3, "2A+B", "C", 0.25f, 2);
    // The counts are taken from r as it stands instead of being assumed to be 1, so the checks
    // below measure only what the object adds and drops.
    const int left = r.left.object()->ref_count(), right = r.right.object()->ref_count();
    ComPtr<IReactionObject> object = NewObject();
    ASSERT_EQ(object->GetReaction(), nullptr);
    object->SetReaction(r);
    const quorlin::rxn* kept = object->GetReaction();
    ASSERT_NE(kept, nullptr);
    // A different address shows that the object has its own record and does not point at the
    // caller's, which may go out of scope.
    EXPECT_NE(kept, &r);
    EXPECT_EQ(kept->number, 3);
    EXPECT_EQ(kept->left.get(), r.left.get()) << "the sides are shared, not parsed again";
    // One more reference per side for the copy. Fewer would leave the object with sides that
    // vanish along with r; more would never be given back.
    EXPECT_EQ(r.left.object()->ref_count(), left + 1);
    EXPECT_EQ(r.right.object()->ref_count(), right + 1);
    // Exact comparison of floats is right here, because the constants are copied and not converted
    // to text and back.
    EXPECT_EQ(kept->kf, 0.25f);
    EXPECT_EQ(kept->kr, 2.0f);

    // A new record lets go of the old sides.
    object->SetReaction(Rxn(4, "D", "E"));
    EXPECT_EQ(r.left.object()->ref_count(), left);
    EXPECT_EQ(r.right.object()->ref_count(), right);
    // The record is put back so that the object holds r's sides again; otherwise the counts after
    // the reset would already be at their old value and prove nothing about destruction.
    object->SetReaction(r);
    object.reset();
    EXPECT_EQ(r.left.object()->ref_count(), left) << "the object's destruction drops its sides";
    EXPECT_EQ(r.right.object()->ref_count(), right);
}

// The host is declared before both objects and so outlives them, which matters because they are
// given its plain address.
TEST_F(ReactionObjectTest, ThePrimaryVerbOpensTheReactionThroughTheCallback)
{
    Host host;
    ComPtr<IReactionObject> object = NewObject(Rxn(7, "A", "B"));
    ComPtr<IOleObject> ole = As<IOleObject>(object.get(), IID_IOleObject);
    EXPECT_EQ(ole->DoVerb(0, nullptr, nullptr, 0, nullptr, nullptr), E_NOTIMPL) << "no callback";
    object->SetCallback(&host);
    EXPECT_EQ(object->GetCallback(), &host);
    EXPECT_EQ(ole->DoVerb(1, nullptr, nullptr, 0, nullptr, nullptr), E_NOTIMPL);
    // Only verb 0 opens the reaction. OLEIVERB_OPEN is a different, negative verb and is refused
    // like verb 1, even with a callback set.
    EXPECT_EQ(ole->DoVerb(OLEIVERB_OPEN, nullptr, nullptr, 0, nullptr, nullptr), E_NOTIMPL);
    EXPECT_TRUE(host.opened.empty());
    EXPECT_EQ(ole->DoVerb(0, nullptr, nullptr, 0, nullptr, nullptr), S_OK);
    // The callback receives the number of the reaction in the record, once. The two refused verbs
    // before it have added nothing.
    EXPECT_EQ(host.opened, std::vector<int>{7});

    // Without its record the object opens nothing.
    ComPtr<IReactionObject> empty = NewObject();
    empty->SetCallback(&host);
    // With a callback but no record the answer is E_UNEXPECTED, whereas a missing callback gives
    // E_NOTIMPL. The host's list, checked next, shows that it was not called at all.
    EXPECT_EQ(As<IOleObject>(empty.get(), IID_IOleObject)->DoVerb(0, nullptr, nullptr, 0, nullptr, nullptr),
              E_UNEXPECTED);
    EXPECT_EQ(host.opened, std::vector<int>{7});
    object->SetCallback(nullptr);
    EXPECT_EQ(object->GetCallback(), nullptr);
}

// Both sinks are declared after the object and so are destroyed before it. The object must have
// let go of them by the end of the test, which the reference checks confirm.
TEST_F(ReactionObjectTest, ViewChangesReachTheSinkAndAnOnlyOnceSinkIsForgotten)
{
    ComPtr<IReactionObject> object = NewObject(Rxn(1, "A", "B"));
    ComPtr<IViewObject2> view = As<IViewObject2>(object.get(), IID_IViewObject2);
    object->NotifyViewChange();   // no sink: nothing

    Sink lasting;
    ASSERT_EQ(view->SetAdvise(DVASPECT_CONTENT, 0, &lasting), S_OK);
    EXPECT_EQ(lasting.refs, 2u) << "the object holds the sink";
    // A sink set without ADVF_ONLYONCE stays connected, so two notifications arrive as two calls,
    // each for the content aspect with index -1, the whole object.
    object->NotifyViewChange();
    object->NotifyViewChange();
    EXPECT_EQ(lasting.viewChanges, 2);
    EXPECT_EQ(lasting.lastAspect, DVASPECT_CONTENT);
    EXPECT_EQ(lasting.lastIndex, -1);

    Sink once;
    // The object keeps a single view sink, so setting a second one replaces the first instead of
    // joining it.
    ASSERT_EQ(view->SetAdvise(DVASPECT_CONTENT, ADVF_ONLYONCE, &once), S_OK);
    EXPECT_EQ(lasting.refs, 1u) << "the old sink is released";
    uint32_t aspects = 0, advf = 0;
    IAdviseSink* got = nullptr;
    ASSERT_EQ(view->GetAdvise(&aspects, &advf, &got), S_OK);
    EXPECT_EQ(aspects, DVASPECT_CONTENT);
    EXPECT_EQ(advf, ADVF_ONLYONCE);
    EXPECT_EQ(got, &once);
    // GetAdvise hands out a reference of its own. Before this release the count is 3: the test,
    // the object and got. Without it the later check for 1 would fail.
    got->Release();
    object->NotifyViewChange();
    object->NotifyViewChange();
    // The second notification finds no sink. Being told and being dropped belong together: the
    // object gives up its reference as part of the first notification.
    EXPECT_EQ(once.viewChanges, 1);
    EXPECT_EQ(once.refs, 1u) << "told once, then forgotten";
    // The aspects pointer may be null when the caller does not want them. got still points at the
    // old sink here, so the null expected next must have been written by this call.
    ASSERT_EQ(view->GetAdvise(nullptr, &advf, &got), S_OK);
    EXPECT_EQ(got, nullptr);

    // A null sink keeps the flags.
    ASSERT_EQ(view->SetAdvise(DVASPECT_CONTENT, 0, nullptr), S_OK);
    ASSERT_EQ(view->GetAdvise(nullptr, &advf, nullptr), S_OK);
    // The call above passed flags of 0 with its null sink, yet the earlier ADVF_ONLYONCE is still
    // reported: flags are stored only along with a sink.
    EXPECT_EQ(advf, ADVF_ONLYONCE);
    EXPECT_EQ(view->SetAdvise(DVASPECT_ICON, 0, &lasting), DV_E_DVASPECT);
    // An aspect other than content is refused before a reference is taken on the sink.
    EXPECT_EQ(lasting.refs, 1u);
}

// Sinks connected through IOleObject::Advise are separate from the view sink: they are told of a
// close, and they are removed by the connection number that Advise returned.
TEST_F(ReactionObjectTest, CloseTellsTheAdvisedSinksAndTheSiteIsCounted)
{
    ComPtr<IReactionObject> object = NewObject(Rxn(1, "A", "B"));
    ComPtr<IOleObject> ole = As<IOleObject>(object.get(), IID_IOleObject);
    Sink sink;
    uint32_t connection = 0;
    ASSERT_EQ(ole->Advise(&sink, &connection), S_OK);
    // Zero is kept free to mean no connection, so a caller can use it as the empty value.
    EXPECT_NE(connection, 0u);
    EXPECT_EQ(ole->Close(OLECLOSE_SAVEIFDIRTY), S_OK);
    EXPECT_EQ(sink.closes, 1);
    EXPECT_EQ(ole->Unadvise(connection), S_OK);
    // Closing again is allowed and succeeds. After Unadvise the sink's count stays at 1, and its
    // references are back to the test's own.
    EXPECT_EQ(ole->Close(OLECLOSE_SAVEIFDIRTY), S_OK);
    EXPECT_EQ(sink.closes, 1);
    EXPECT_EQ(sink.refs, 1u);

    ComPtr<IOleClientSite> none;
    // No site has been set, and that is not an error: the call succeeds and leaves the pointer
    // null, so callers must test the pointer and not just the status.
    ASSERT_EQ(ole->GetClientSite(none.put()), S_OK);
    EXPECT_FALSE(none);
}

TEST_F(ReactionObjectTest, UserTypesComeFromTheTaskAllocator)
{
    // The object pointer is a temporary that is gone after this statement. The object lives on
    // only through the reference that the queried interface holds.
    ComPtr<IOleObject> ole = As<IOleObject>(NewObject().get(), IID_IOleObject);
    const char* names[] = {"Velmora Chemical Reaction", "Chemical Reaction", "Velmora"};
    // Forms are numbered from 1 in the order full, short, application name, hence the index form -
    // 1. The neighbours 0 and 4 are outside the range and are refused.
    for (uint32_t form = 1; form <= 3; ++form) {
        LPOLESTR s = nullptr;
        ASSERT_EQ(ole->GetUserType(form, &s), S_OK);
        EXPECT_EQ(Utf8FromWide(s), names[form - 1]);
        CoTaskMemFree(s);   // the program frees what the server allocated
    }
    LPOLESTR s = reinterpret_cast<LPOLESTR>(1);
    EXPECT_EQ(ole->GetUserType(4, &s), E_INVALIDARG);
    // The out pointer is cleared on failure too, so a caller that frees it without looking at the
    // status frees null and not a stray address.
    EXPECT_EQ(s, nullptr);
    CLSID c = CLSID_NULL;
    ASSERT_EQ(ole->GetUserClassID(&c), S_OK);
    EXPECT_EQ(c, CLSID_ReactionObject);
}

// Follows the count that decides whether the library may be unloaded. One object makes it busy, a
// lock keeps it busy after the object has gone, and giving back the lock frees it. Each step is
// checked, since an error in either count could be hidden by the other.
TEST_F(ReactionObjectTest, ObjectsAndLocksKeepTheLibraryAndAFactoryAloneDoesNot)
{
    ASSERT_EQ(server.canUnloadNow(), S_OK);
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(server.getClassObject(CLSID_ReactionObject, IID_IClassFactory, factory.put_void()), S_OK);
    // A factory does not count, so a caller that wants the library to stay while it holds just a
    // factory has to use LockServer.
    EXPECT_EQ(server.canUnloadNow(), S_OK) << "a factory alone";

    ComPtr<IUnknown> object;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, object.put_void()), S_OK);
    EXPECT_EQ(server.canUnloadNow(), S_FALSE);
    ASSERT_EQ(factory->LockServer(true), S_OK);
    object.reset();
    EXPECT_EQ(server.canUnloadNow(), S_FALSE) << "the lock";
    ASSERT_EQ(factory->LockServer(false), S_OK);
    EXPECT_EQ(server.canUnloadNow(), S_OK);

    // A refused interface destroys the new object again.
    void* out = reinterpret_cast<void*>(1);
    // CreateInstance has to make the object before it can ask it for the interface. If that fails,
    // the object must be released again, or the count would stay up and the library could never be
    // unloaded.
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IPersist, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(server.canUnloadNow(), S_OK);
    // No aggregation.
    out = reinterpret_cast<void*>(1);
    // The factory serves merely as some non-null outer object. A request for aggregation is turned
    // down even though IUnknown, the only interface allowed for it in COM, is asked for.
    EXPECT_EQ(factory->CreateInstance(factory.get(), IID_IUnknown, &out), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(server.canUnloadNow(), S_OK);

    ComPtr<IUnknown> asUnknown;
    EXPECT_EQ(factory->QueryInterface(IID_IUnknown, asUnknown.put_void()), S_OK);
    // The factory answers for itself only and does not pass on the interfaces of the objects it
    // makes.
    EXPECT_EQ(factory->QueryInterface(IID_IReactionObject, &out), E_NOINTERFACE);
}

TEST_F(ReactionObjectTest, OnlyTheReactionClassIsServed)
{
    void* out = reinterpret_cast<void*>(1);
    // Any class id other than that of the reaction object will do here; it is the class that is
    // refused, since the interface asked for is a valid one.
    const CLSID other = {0x0A3206D1, 0x1916, 0x11D3, {0xA3, 0x72, 0, 0, 0, 0, 0, 0}};
    EXPECT_EQ(server.getClassObject(other, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(out, nullptr);
    out = reinterpret_cast<void*>(1);
    // The opposite case: the class is known but its factory lacks the interface. The different
    // status lets a caller tell a wrong class from a wrong interface.
    EXPECT_EQ(server.getClassObject(CLSID_ReactionObject, IID_IReactionObject, &out), E_NOINTERFACE)
        << "the class object is a factory";
    EXPECT_EQ(out, nullptr);
    // Neither refusal leaves anything counted, so failed requests do not hold the library in
    // memory.
    EXPECT_EQ(server.canUnloadNow(), S_OK);
}
