// The reaction object in its storage: stream "A" byte for byte, the format and user type, and
// Load's distrust of what the stream announces.
#include <cstdio>

#include "alloc_watch.h"
#include "server_fixture.h"

using namespace qtest;

namespace {

std::string Hex(const std::string& bytes)
{
    std::string out;
    char b[3];
    // Going through unsigned char keeps a byte such as 0x80 from being sign-extended; as a
    // negative int it would print as FFFFFF80 and be cut to "FF" by the 3-byte buffer, which holds
    // two digits and the terminator.
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, "%02X", c);
        out += b;
    }
    return out;
}

// Reads the stream to its end in 64-byte pieces. A stream that cannot be opened fails the running
// test and gives an empty string, the same result as a stream without bytes.
std::string StreamA(IStorage* storage)
{
    ComPtr<IStream> s;
    EXPECT_EQ(storage->OpenStream(u"A", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, s.put()), S_OK);
    std::string out;
    if (!s)
        return out;
    char buffer[64];
    uint32_t got = 0;
    // A Read at the end can succeed with zero bytes, so the result code alone would not stop the
    // loop.
    while (SUCCEEDED(s->Read(buffer, sizeof buffer, &got)) && got > 0)
        out.append(buffer, got);
    return out;
}

// A storage whose stream "A" holds bytes.
ComPtr<IStorage> StorageWith(const std::string& bytes)
{
    ComPtr<IStorage> storage;
    EXPECT_EQ(StgCreateOnMemory(storage.put()), S_OK);
    ComPtr<IStream> s;
    EXPECT_EQ(storage->CreateStream(u"A", STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_WRITE, 0, 0, s.put()), S_OK);
    uint32_t written = 0;
    EXPECT_EQ(s->Write(bytes.data(), uint32_t(bytes.size()), &written), S_OK);
    // The stream pointer is released on return, so its exclusive handle is gone before a test
    // opens "A" again.
    return storage;
}

// The 24-byte header: 0, number, left length, right length, kf 1.0, kr 0.0.
std::string Header(uint32_t number, uint32_t left, uint32_t right)
{
    // Puts the low byte first whatever the host's byte order: 0x3F800000 becomes 00 00 80 3F.
    auto le = [](uint32_t v) {
        std::string s(4, '\0');
        for (int i = 0; i < 4; ++i)
            s[size_t(i)] = static_cast<char>(v >> (8 * i));
        return s;
    };
    return le(0) + le(number) + le(left) + le(right) + le(0x3F800000) + le(0);
}

class StorageTest : public ServerTest {
protected:
    HRESULT Load(IReactionObject* object, IStorage* storage)
    {
        return As<IPersistStorage>(object, IID_IPersistStorage)->Load(storage);
    }
};

}  // namespace

TEST_F(StorageTest, SaveWritesTheRecordByteForByteAndLoadGivesItBack)
{
    struct Row {
        quorlin::rxn r;
        const char* stream;
    };
    // 1.5f is 0x3FC00000 and so reads 0000C03F; -2 is FEFFFFFF in two's complement. "2A + B" is
    // stored without its blanks, which is why its left length is 4. No separator stands between
    // the sides, so the left length alone tells where the right one starts.
    const Row rows[] = {
        {Rxn(1, "A", "2B", 1.5f, 0), "00000000" "01000000" "01000000" "02000000" "0000C03F" "00000000" "413242"},
        {Rxn(3, "2A + B", "C", 0.25f, 2), "00000000" "03000000" "04000000" "01000000" "0000803E" "00000040" "32412B42" "43"},
        {Rxn(-2, "A", "A", -1, 100), "00000000" "FEFFFFFF" "01000000" "01000000" "000080BF" "0000C842" "4141"},
    };
    for (const Row& row : rows) {
        ComPtr<IReactionObject> object = NewObject(row.r);
        ComPtr<IStorage> storage;
        ASSERT_EQ(StgCreateOnMemory(storage.put()), S_OK);
        // OleSave writes the class id into the storage before it calls the object's Save;
        // ReadClassStg reads it back below.
        ASSERT_EQ(OleSave(As<IPersistStorage>(object.get(), IID_IPersistStorage).get(), storage.get(), false), S_OK);
        EXPECT_EQ(Hex(StreamA(storage.get())), row.stream) << row.r.number;

        CLSID clsid = CLSID_NULL;
        ASSERT_EQ(ReadClassStg(storage.get(), &clsid), S_OK);
        EXPECT_EQ(clsid, CLSID_ReactionObject);
        CLIPFORMAT format = 0;
        LPOLESTR userType = nullptr;
        ASSERT_EQ(ReadFmtUserTypeStg(storage.get(), &format, &userType), S_OK);
        EXPECT_EQ(GetClipboardFormatName(format), "Velmora.Quorlin");
        EXPECT_EQ(format, RegisterClipboardFormat("Velmora.Quorlin")) << "one format table for program and server";
        EXPECT_EQ(Utf8FromWide(userType), "Velmora Chemical Reaction");
        // ReadFmtUserTypeStg allocates the string for its caller, who has to free it.
        CoTaskMemFree(userType);

        ComPtr<IReactionObject> back = NewObject();
        ASSERT_EQ(Load(back.get(), storage.get()), S_OK);
        const quorlin::rxn* got = back->GetReaction();
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->number, row.r.number);
        EXPECT_EQ(got->left->text(), row.r.left->text());
        EXPECT_EQ(got->right->text(), row.r.right->text());
        EXPECT_EQ(got->kf, row.r.kf);
        EXPECT_EQ(got->kr, row.r.kr);
        EXPECT_EQ(Load(back.get(), storage.get()), E_UNEXPECTED) << "a second Load";
        // The same address shows that the refused Load did not put a new record in place of the
        // first.
        EXPECT_EQ(back->GetReaction(), got) << "keeps the first record";
    }
}

TEST_F(StorageTest, ASaveReplacesAnEarlierStream)
{
    ComPtr<IStorage> storage = StorageWith(std::string(100, 'x'));
    ComPtr<IReactionObject> object = NewObject(Rxn(1, "A", "2B", 1.5f, 0));
    ASSERT_EQ(As<IPersistStorage>(object.get(), IID_IPersistStorage)->Save(storage.get(), true), S_OK);
    // 24 header bytes, one for "A" and two for "2B" make 27; a Save that wrote over the old bytes
    // without cutting the stream would leave 100.
    EXPECT_EQ(StreamA(storage.get()).size(), 27u);
}

TEST_F(StorageTest, LoadTrustsNothingTheStreamAnnounces)
{
    struct Row {
        const char* what;
        std::string bytes;
        HRESULT result;
    };
    // The announced lengths decide where the sides are cut: 2 and 1 over "A+B" give "A+" and "B".
    // In the last row 1 + 0xFFFFFFFF is 0 in 32 bits, so a check of the plain sum against the
    // stream size would pass. The row before it announces 256 MiB with two bytes behind the
    // header.
    const Row rows[] = {
        {"a whole record", Header(1, 1, 2) + "A2B", S_OK},
        {"bytes after the record", Header(1, 1, 2) + "A2Bxyz", S_OK},
        {"\"A+\" as a side", Header(1, 2, 1) + "A+B", E_FAIL},
        {"2.5A as a side", Header(1, 4, 1) + "2.5AB", E_FAIL},
        {"an empty side", Header(1, 0, 1) + "B", E_FAIL},
        {"a left length of 5 with 2 bytes", Header(1, 5, 1) + "AB", E_FAIL},
        {"the right side one byte short", Header(1, 1, 2) + "A2", E_FAIL},
        {"a 10-byte header", Header(1, 1, 1).substr(0, 10), E_FAIL},
        {"an empty stream", std::string(), E_FAIL},
        {"a header alone", Header(1, 1, 1), E_FAIL},
        {"a left length past any stream", Header(1, 0x10000000, 1) + "AB", E_FAIL},
        {"lengths whose sum wraps at 32 bits", Header(1, 1, 0xFFFFFFFF) + "AB", E_FAIL},
    };
    for (const Row& row : rows) {
        ComPtr<IReactionObject> object = NewObject();
        ComPtr<IStorage> storage = StorageWith(row.bytes);
        // Declared after the object and the storage, so that building them falls outside its
        // lifetime, and read before the second Load further down.
        AllocationWatch watch;
        EXPECT_EQ(Load(object.get(), storage.get()), row.result) << row.what;
        EXPECT_LT(watch.Largest(), 4096u) << row.what << ": no room made for what the header announces";
        if (row.result == S_OK) {
            ASSERT_NE(object->GetReaction(), nullptr) << row.what;
            EXPECT_EQ(object->GetReaction()->right->text(), "2B");
        } else {
            // A record left behind by the failed Load would also make the next one return
            // E_UNEXPECTED, as a second Load does after a good one.
            EXPECT_EQ(object->GetReaction(), nullptr) << row.what << ": no record";
            // The object is as new: a good stream still loads.
            EXPECT_EQ(Load(object.get(), StorageWith(Header(4, 1, 1) + "AB").get()), S_OK) << row.what;
        }
    }
}

TEST_F(StorageTest, StorageFailuresComeBackAsTheyAre)
{
    ComPtr<IStorage> storage;
    ASSERT_EQ(StgCreateOnMemory(storage.put()), S_OK);
    ComPtr<IReactionObject> object = NewObject(Rxn(1, "A", "B"));
    ComPtr<IPersistStorage> persist = As<IPersistStorage>(object.get(), IID_IPersistStorage);

    ComPtr<IStorage> sub;
    ASSERT_EQ(storage->CreateStorage(u"sub", STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0, sub.put()), S_OK);
    // The writable handle is exclusive and has to go before the same substorage can be opened for
    // reading.
    sub.reset();
    ComPtr<IStorage> readOnly;
    ASSERT_EQ(storage->OpenStorage(u"sub", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, readOnly.put()), S_OK);
    EXPECT_EQ(persist->Save(readOnly.get(), false), STG_E_ACCESSDENIED);
    EXPECT_EQ(persist->Save(nullptr, false), E_INVALIDARG);

    ComPtr<IReactionObject> empty = NewObject();
    ComPtr<IPersistStorage> emptyPersist = As<IPersistStorage>(empty.get(), IID_IPersistStorage);
    // The root storage still has no stream "A" here, because the two saves above were given the
    // read-only substorage and null.
    EXPECT_EQ(emptyPersist->Load(storage.get()), STG_E_FILENOTFOUND) << "no stream A";
    EXPECT_EQ(emptyPersist->Save(storage.get(), false), E_UNEXPECTED) << "no record";
    ComPtr<IStream> none;
    EXPECT_EQ(storage->OpenStream(u"A", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, none.put()), STG_E_FILENOTFOUND)
        << "an object without a record writes nothing";
}
