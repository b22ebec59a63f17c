// Creation by class id through an in-memory machine root and the test server library,
// saving and loading objects through storages, and the advise holder.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "platform/com/comole.h"
#include "platform/core/settings.h"
#include "test_server.h"

namespace {

// Classes are registered in an in-memory machine root, as the server's registration writes them.
class ClassCreation : public ::testing::Test {
protected:
    // The class is written into root_ before root_ becomes the machine root, so the first creation
    // by id already finds the path of the test library.
    void SetUp() override
    {
        Register(CLSID_TestCounter, VELMORA_COM_TEST_SERVER);
        SetMachineSettings(&root_);
    }
    // Takes the root away while root_ still exists. Without this, the component layer would keep a
    // pointer to a destroyed store and later lookups would go through it.
    void TearDown() override { SetMachineSettings(nullptr); }

    // Writes the path as the default value, the one with the empty name, of the class's
    // InprocServer32 key. A failing ASSERT_TRUE leaves only this helper, so the calling test goes
    // on.
    void Register(const CLSID& clsid, const std::string& path)
    {
        ASSERT_TRUE(root_.WriteString("Software\\Classes\\CLSID\\" + GuidToString(clsid) +
                                          "\\InprocServer32", "", path));
    }

    static HRESULT CanUnloadNow()
    {
        // RTLD_NOLOAD gives a handle only if the library is already in the process, so asking
        // never loads it, and a library that is not there gives E_UNEXPECTED. fn is called after
        // dlclose, which relies on the load made for the class object still holding the library.
        void* h = dlopen(VELMORA_COM_TEST_SERVER, RTLD_NOW | RTLD_NOLOAD);
        if (!h)
            return E_UNEXPECTED;
        auto fn = reinterpret_cast<DllCanUnloadNowFn>(dlsym(h, "DllCanUnloadNow"));
        dlclose(h);   // only drops the reference RTLD_NOLOAD took
        return fn ? fn() : E_UNEXPECTED;
    }

    MemorySettingsStore root_;
};

// A client site that only counts references.
struct Site final : IOleClientSite {
    // Starts at one for the test that owns the site. Release only counts down and deletes nothing,
    // so the count can still be read after the last outside reference is gone.
    int refs = 1;
    HRESULT QueryInterface(const IID& iid, void** out) override
    {
        *out = (iid == IID_IUnknown || iid == IID_IOleClientSite) ? this : nullptr;
        if (!*out)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    uint32_t AddRef() override { return ++refs; }
    uint32_t Release() override { return --refs; }
    HRESULT SaveObject() override { return S_OK; }
    HRESULT GetMoniker(uint32_t, uint32_t, IMoniker**) override { return E_NOTIMPL; }
    HRESULT GetContainer(IOleContainer**) override { return E_NOTIMPL; }
    HRESULT ShowObject() override { return S_OK; }
    HRESULT OnShowWindow(bool) override { return S_OK; }
    HRESULT RequestNewObjectLayout() override { return S_OK; }
};

}  // namespace

TEST_F(ClassCreation, RegisteredClassIsCreatedFromItsLibrary)
{
    ComPtr<ITestCounter> counter;
    ASSERT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC_SERVER, IID_ITestCounter,
                               counter.put_void()), S_OK);
    ASSERT_TRUE(counter);
    counter->Set(41);
    EXPECT_EQ(counter->Get(), 41);
    EXPECT_EQ(CanUnloadNow(), S_FALSE) << "the library is loaded and holds a live object";
    ComPtr<IPersistStorage> persist;
    ASSERT_EQ(counter->QueryInterface(IID_IPersistStorage, persist.put_void()), S_OK);
    // Both pointers hold the same Counter, so both must be reset before its destructor lowers the
    // server's live count to zero.
    counter.reset();
    persist.reset();
    EXPECT_EQ(CanUnloadNow(), S_OK);

    // The class object itself, and the server's own answer to an interface it lacks.
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(CoGetClassObject(CLSID_TestCounter, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               factory.put_void()), S_OK);
    // Starts as a non-null value, so the null check below proves that the failing call cleared it.
    void* p = &p;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IStorage, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    // The factory is still held here. The server counts Counter objects and locks, not factories,
    // so S_OK speaks only of the refused object.
    EXPECT_EQ(CanUnloadNow(), S_OK) << "a refused interface destroys the object again";
}

TEST_F(ClassCreation, FailuresCarryTheirResult)
{
    // The ids in this test differ only in their last byte, 10 to 13, which is enough to give each
    // its own key. This one has no key at all during the first loop.
    const CLSID unknown = {0xDEADBEEF, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    const CLSID missingLib = {0xDEADBEEF, 1, 2, {3, 4, 5, 6, 7, 8, 9, 11}};
    const CLSID noExport = {0xDEADBEEF, 1, 2, {3, 4, 5, 6, 7, 8, 9, 12}};
    Register(missingLib, "/nonexistent/libnothing.so");
    // The math library loads but exports no DllGetClassObject, so this case fails one step later
    // than a missing file and has its own result.
    Register(noExport, "libm.so.6");
    struct Case {
        const CLSID* clsid;
        // The last case names a registered class, but its key offers only an in-process library,
        // so a request for a local server finds nothing.
        uint32_t context;
        HRESULT expect;
    } cases[] = {
        {&unknown, CLSCTX_INPROC_SERVER, REGDB_E_CLASSNOTREG},
        {&missingLib, CLSCTX_INPROC_SERVER, CO_E_DLLNOTFOUND},
        {&noExport, CLSCTX_INPROC_SERVER, CO_E_ERRORINDLL},
        {&CLSID_TestCounter, CLSCTX_LOCAL_SERVER, REGDB_E_CLASSNOTREG},
    };
    for (const Case& c : cases) {
        void* out = &out;
        EXPECT_EQ(CoCreateInstance(*c.clsid, nullptr, c.context, IID_IUnknown, &out), c.expect)
            << GuidToString(*c.clsid);
        EXPECT_EQ(out, nullptr);
    }
    // A key without its default value, or with bytes instead of a path, registers nothing.
    const CLSID bytesValue = {0xDEADBEEF, 1, 2, {3, 4, 5, 6, 7, 8, 9, 13}};
    ASSERT_TRUE(root_.CreateKey("Software\\Classes\\CLSID\\" + GuidToString(unknown) + "\\InprocServer32"));
    // The bytes spell a path that does work as a string value, so the refusal can only come from
    // the kind of the value.
    ASSERT_TRUE(root_.WriteBytes("Software\\Classes\\CLSID\\" + GuidToString(bytesValue) + "\\InprocServer32",
                                 "", VELMORA_COM_TEST_SERVER));
    for (const CLSID* id : {&unknown, &bytesValue}) {
        void* out = &out;
        EXPECT_EQ(CoCreateInstance(*id, nullptr, CLSCTX_ALL, IID_IUnknown, &out), REGDB_E_CLASSNOTREG);
        EXPECT_EQ(out, nullptr);
    }
}

TEST_F(ClassCreation, ObjectSavesIntoBytesAndLoadsBack)
{
    ComPtr<ITestCounter> counter;
    ASSERT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC_SERVER, IID_ITestCounter,
                               counter.put_void()), S_OK);
    counter->Set(7);
    ComPtr<IPersistStorage> persist;
    ASSERT_EQ(counter->QueryInterface(IID_IPersistStorage, persist.put_void()), S_OK);
    std::string bytes;
    {
        // Adopt takes over the reference that comes with the returned pointer instead of adding
        // one. The inner scope ends this storage after the save, so what is loaded below can come
        // only from bytes.
        ComPtr<IStorage> stg = ComPtr<IStorage>::Adopt(OpenHGlobalStorage(nullptr));
        ASSERT_TRUE(stg);
        // Counter::Save writes its format and its value but no class id. OleSave adds the id,
        // which OleLoad needs below to know what to create.
        ASSERT_EQ(OleSave(persist.get(), stg.get(), false), S_OK);
        ASSERT_EQ(StgSaveToMemory(stg.get(), &bytes), S_OK);
    }
    ComPtr<IStorage> stg = ComPtr<IStorage>::Adopt(OpenHGlobalStorage(&bytes));
    ASSERT_TRUE(stg);
    // The server wrote its format by name in its own module; here it gets this module's number.
    CLIPFORMAT fmt = 0;
    LPOLESTR type = nullptr;
    ASSERT_EQ(ReadFmtUserTypeStg(stg.get(), &fmt, &type), S_OK);
    EXPECT_EQ(fmt, RegisterClipboardFormat(kTestCounterFormat));
    EXPECT_EQ(std::u16string(type), kTestCounterUserType);
    CoTaskMemFree(type);

    // Declared before the object that will refer to it, so it is destroyed after that object even
    // if the test stops early.
    Site site;
    ComPtr<IOleObject> loaded;
    ASSERT_EQ(OleLoad(stg.get(), IID_IOleObject, &site, loaded.put_void()), S_OK);
    EXPECT_EQ(site.refs, 2) << "the loaded object holds the client site";
    ComPtr<ITestCounter> back;
    ASSERT_EQ(loaded->QueryInterface(IID_ITestCounter, back.put_void()), S_OK);
    EXPECT_EQ(back->Get(), 7);
    // loaded and back are two references to one object. The site is given up when the second one
    // goes, which takes its count from 2 to 1.
    loaded.reset();
    back.reset();
    EXPECT_EQ(site.refs, 1);

    // A storage whose class nobody serves stays unloaded.
    ASSERT_EQ(WriteClassStg(stg.get(), CLSID_NULL), S_OK);
    // Only the class id was overwritten. The counter's stream is still in the storage, so the
    // failure is about the class and not the data.
    void* out = &out;
    EXPECT_EQ(OleLoad(stg.get(), IID_IOleObject, nullptr, &out), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(out, nullptr);
}

namespace {

// A factory of this process, registered ahead of the machine root.
struct LocalFactory final : IClassFactory {
    int refs = 1;
    int created = 0;
    HRESULT QueryInterface(const IID& iid, void** out) override
    {
        *out = (iid == IID_IUnknown || iid == IID_IClassFactory) ? this : nullptr;
        if (!*out)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    uint32_t AddRef() override { return ++refs; }
    uint32_t Release() override { return --refs; }
    // Makes an in-memory storage, an interface the library's Counter does not answer to, so a
    // caller can tell which factory served the request.
    HRESULT CreateInstance(IUnknown*, const IID& iid, void** out) override
    {
        ++created;
        return StgCreateOnMemory(reinterpret_cast<IStorage**>(out)) == S_OK && iid == IID_IStorage
                   ? S_OK
                   : E_NOINTERFACE;
    }
    HRESULT LockServer(bool) override { return S_OK; }
};

}  // namespace

TEST_F(ClassCreation, ProcessFactoryComesFirstUntilRevoked)
{
    LocalFactory factory;
    uint32_t cookie = 0;
    // Registration takes one reference, from 1 to 2. The factory lives on the stack, so the revoke
    // below has to give that reference back before the test ends.
    ASSERT_EQ(CoRegisterClassObject(CLSID_TestCounter, &factory, &cookie), S_OK);
    EXPECT_EQ(factory.refs, 2);
    ComPtr<IStorage> made;
    ASSERT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC_SERVER, IID_IStorage,
                               made.put_void()), S_OK);
    EXPECT_EQ(factory.created, 1);
    ASSERT_EQ(CoRevokeClassObject(cookie), S_OK);
    EXPECT_EQ(factory.refs, 1);
    // The first revoke used up the cookie, and using it again is an error, not a silent success.
    EXPECT_EQ(CoRevokeClassObject(cookie), E_INVALIDARG);
    ComPtr<ITestCounter> counter;
    // The library's key was in the machine root all along and was only covered by the
    // registration.
    EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_INPROC_SERVER, IID_ITestCounter,
                               counter.put_void()), S_OK) << "the library serves it again";
}

namespace {

struct Sink final : IAdviseSink {
    int refs = 1;
    int closes = 0, saves = 0;
    // A borrowed pointer that takes no reference, so the sink does not keep the holder alive.
    IOleAdviseHolder* holder = nullptr;   // unadvised from inside OnClose when set
    uint32_t connection = 0;
    HRESULT QueryInterface(const IID& iid, void** out) override
    {
        *out = (iid == IID_IUnknown || iid == IID_IAdviseSink) ? this : nullptr;
        if (!*out)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    uint32_t AddRef() override { return ++refs; }
    uint32_t Release() override { return --refs; }
    void OnDataChange(const FORMATETC*, const STGMEDIUM*) override {}
    void OnViewChange(uint32_t, int32_t) override {}
    void OnRename(IMoniker*) override {}
    void OnSave() override { ++saves; }
    void OnClose() override
    {
        ++closes;
        if (holder)
            holder->Unadvise(connection);
    }
};

}  // namespace

TEST(AdviseHolder, TellsEverySinkAndLetsThemLeave)
{
    // The sinks stand outside the inner scope so that they outlive the holder and b's count can be
    // read after it is gone.
    Sink a, b;
    {
        ComPtr<IOleAdviseHolder> holder;
        ASSERT_EQ(CreateOleAdviseHolder(holder.put()), S_OK);
        uint32_t ca = 0, cb = 0;
        ASSERT_EQ(holder->Advise(&a, &ca), S_OK);
        ASSERT_EQ(holder->Advise(&b, &cb), S_OK);
        EXPECT_NE(ca, 0u);
        EXPECT_NE(ca, cb);
        EXPECT_EQ(a.refs, 2);
        a.holder = holder.get();
        a.connection = ca;
        // a removes itself while the holder is still going through its sinks. b must be neither
        // skipped nor told twice, so the walk has to bear a change of the list.
        ASSERT_EQ(holder->SendOnClose(), S_OK);
        EXPECT_EQ(a.closes, 1);
        EXPECT_EQ(b.closes, 1);
        EXPECT_EQ(a.refs, 1) << "a left while it was told";
        ASSERT_EQ(holder->SendOnSave(), S_OK);
        EXPECT_EQ(a.saves, 0);
        EXPECT_EQ(b.saves, 1);
        EXPECT_EQ(holder->Unadvise(ca), OLE_E_NOCONNECTION);
        // Nonzero before the call, so the zero below shows that a refused Advise clears the
        // cookie.
        uint32_t c = 5;
        EXPECT_EQ(holder->Advise(nullptr, &c), E_INVALIDARG);
        EXPECT_EQ(c, 0u);
    }
    EXPECT_EQ(b.refs, 1) << "the holder lets go of its sinks";
}
