// The rich text storage's objects with the built reaction server: the storage a reaction is
// loaded from, and live objects taken in as reactions or as the bytes of their storage.
#include <gtest/gtest.h>

#include "app/storage/twstorage.h"
#include "platform/com/comimpl.h"
#include "platform/com/comole.h"
#include "platform/com/comreaction.h"
#include "platform/core/settings.h"

namespace {

// VELMORA_BIN_DIR has to be a string literal, since it is joined to the file name by the compiler.
const char* const kServer = VELMORA_BIN_DIR "/libquorlin.so";

quorlin::rxn Reaction(int n, const std::string& a, const std::string& b, float kf, float kr)
{
    quorlin::rxn r;
    r.number = n;
    r.left = quorlin::parse(a);
    r.right = quorlin::parse(b);
    r.kf = kf;
    r.kr = kr;
    return r;
}

// An object of another program: it keeps one number in its stream "N".
class Foreign final : public comimpl::Counted<Foreign, IPersistStorage> {
public:
    HRESULT QueryInterface(const IID& iid, void** out) override
    {
        // IReactionObject is not among the interfaces answered, which is how this object differs
        // from a reaction when a storage takes it in.
        return comimpl::Answer<IPersistStorage>(this, iid, out, {IID_IUnknown, IID_IPersist, IID_IPersistStorage});
    }
    HRESULT GetClassID(CLSID* c) override
    {
        *c = kClass;
        return S_OK;
    }
    HRESULT IsDirty() override { return S_FALSE; }
    HRESULT InitNew(IStorage*) override { return S_OK; }
    // The object is never loaded again here; the tests look at the storage it saved.
    HRESULT Load(IStorage*) override { return E_NOTIMPL; }
    HRESULT Save(IStorage* s, bool) override
    {
        // Lets a test turn an object that could be stored into one that cannot, without another
        // class.
        if (failSave)
            return E_FAIL;
        ComPtr<IStream> st;
        // STGM_CREATE replaces a stream of the same name, and a stream inside a storage has to be
        // opened for exclusive use. No class id is written here; that is left to whoever saves the
        // object.
        HRESULT hr = s->CreateStream(u"N", STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_WRITE, 0, 0, st.put());
        return SUCCEEDED(hr) ? st->Write("\x2A", 1, nullptr) : hr;
    }
    HRESULT SaveCompleted(IStorage*) override { return S_OK; }
    HRESULT HandsOffStorage() override { return S_OK; }

    static constexpr CLSID kClass = {0x5EEDF00D, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    bool failSave = false;

private:
    // The destructor is private, so the object cannot stand on the stack or be deleted directly;
    // the counting base needs this friendship to destroy it.
    friend comimpl::Counted<Foreign, IPersistStorage>;
    ~Foreign() = default;
};

// Gives every test a private settings store in which the reaction server is registered, so that
// COM finds the built library without touching the machine's settings.
class TWObjectsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetMachineSettings(&root);
        ASSERT_TRUE(root.WriteString("Software\\Classes\\CLSID\\" + GuidToString(CLSID_ReactionObject) +
                                         "\\InprocServer32", "", kServer));
    }
    // The store is a member of the fixture and dies right after this, so the global pointer to it
    // must be dropped first.
    void TearDown() override { SetMachineSettings(nullptr); }

    MemorySettingsStore root;
};

}  // namespace

TEST_F(TWObjectsTest, AReactionMakesTheStorageOfANewReactionObject)
{
    const TWStorage::Quorlin q(Reaction(3, "2A + B", "C", 0.25f, 2));
    // makeStorage hands over a raw pointer with one reference; Adopt takes that reference and adds
    // none.
    ComPtr<IStorage> storage = ComPtr<IStorage>::Adopt(q.makeStorage());
    ASSERT_TRUE(storage);
    CLSID clsid = CLSID_NULL;
    ASSERT_EQ(ReadClassStg(storage.get(), &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_ReactionObject);

    ComPtr<IReactionObject> loaded;
    // OleLoad takes the class id from the storage, creates that object through the registered
    // server and has it load itself, so the record passes through the saved form and back.
    ASSERT_EQ(OleLoad(storage.get(), IID_IReactionObject, nullptr, loaded.put_void()), S_OK);
    const quorlin::rxn* r = loaded->GetReaction();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->number, 3);
    // The text is written from the parsed side, so the spaces of "2A + B" are gone.
    EXPECT_EQ(r->left->text(), "2A+B");
    EXPECT_EQ(r->right->text(), "C");
    EXPECT_EQ(r->kf, 0.25f);
    EXPECT_EQ(r->kr, 2.0f);
    EXPECT_NE(r->left.get(), q.left.get()) << "loaded from its storage, parsed again";

    // The live object comes back into a storage as a reaction of its own.
    TWStorage s;
    // Four characters; position 1 is the blank that stands for the object.
    s.text = "x \r\n";
    ASSERT_TRUE(s.addOleObject(1, loaded.get()));
    auto* back = dynamic_cast<TWStorage::Quorlin*>(s.objects.at(1).get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->number, 3);
    // Taking in a live object copies its record but shares the parsed sides, unlike the way
    // through a storage above, where they were parsed anew.
    EXPECT_EQ(back->left.get(), r->left.get()) << "a copy of the object's record";
    EXPECT_FALSE(s.addOleObject(1, loaded.get())) << "the place is taken";
    EXPECT_FALSE(s.addOleObject(9, loaded.get())) << "outside the text";
}

TEST_F(TWObjectsTest, WithoutTheServerAReactionMakesNoStorage)
{
    // Removes the class with the server path below it. Making the storage needs the server, and
    // its absence is reported as a null pointer, not as an exception.
    ASSERT_TRUE(root.DeleteKey("Software\\Classes\\CLSID\\" + GuidToString(CLSID_ReactionObject)));
    const TWStorage::Quorlin q(Reaction(1, "A", "B", 1, 0));
    EXPECT_EQ(q.makeStorage(), nullptr);
}

TEST_F(TWObjectsTest, AReactionObjectWithoutItsRecordIsLeftOut)
{
    ComPtr<IReactionObject> empty;
    // Created but never loaded, so the object holds no reaction.
    ASSERT_EQ(CoCreateInstance(CLSID_ReactionObject, nullptr, CLSCTX_INPROC_SERVER, IID_IReactionObject,
                               empty.put_void()),
              S_OK);
    TWStorage s;
    s.text = " ";
    EXPECT_FALSE(s.addOleObject(0, empty.get()));
    EXPECT_TRUE(s.objects.empty());
}

TEST_F(TWObjectsTest, OtherObjectsAreKeptAsTheBytesOfTheirStorage)
{
    ComPtr<Foreign> foreign = ComPtr<Foreign>::Adopt(new Foreign);
    TWStorage s;
    s.text = "ab";
    ASSERT_TRUE(s.addOleObject(1, foreign.get()));
    // The object does not answer as a reaction, so it is kept in the general form, as bytes.
    auto* ole = dynamic_cast<TWStorage::OleObj*>(s.objects.at(1).get());
    ASSERT_NE(ole, nullptr);

    ComPtr<IStorage> storage = ComPtr<IStorage>::Adopt(ole->makeStorage());
    ASSERT_TRUE(storage);
    CLSID clsid = CLSID_NULL;
    ASSERT_EQ(ReadClassStg(storage.get(), &clsid), S_OK);
    // Foreign's Save wrote nothing but the stream "N", so the class id was added while the object
    // was taken in. Without it the storage could not be matched to a program again.
    EXPECT_EQ(clsid, Foreign::kClass);
    ComPtr<IStream> n;
    ASSERT_EQ(storage->OpenStream(u"N", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, n.put()), S_OK);
    char c = 0;
    ASSERT_EQ(n->Read(&c, 1, nullptr), S_OK);
    EXPECT_EQ(c, '\x2A');

    // Position 0 is free and inside the text, so the failing Save is the one reason left for the
    // refusal.
    foreign->failSave = true;
    EXPECT_FALSE(s.addOleObject(0, foreign.get())) << "an object that cannot save is left out";
    EXPECT_EQ(s.objects.size(), 1u);
    // Bytes that do not form a storage give a null pointer when the object is asked for one.
    EXPECT_EQ(TWStorage::OleObj("not a storage").makeStorage(), nullptr);
    EXPECT_FALSE(s.addOleObject(0, nullptr));
}
