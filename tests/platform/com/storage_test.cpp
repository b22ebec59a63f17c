// In-memory storages: streams, sub-storages, class id, format and user type, and their bytes.
#include <gtest/gtest.h>

#include "platform/com/comstorage.h"

namespace {

// Exercises the storage interfaces against contents held wholly in memory. Small helpers create a
// storage, write or read one stream, and pass a storage through its byte form, and the tests
// combine them to check naming, access modes, lifetimes and copying. The last test works on the
// byte form directly and damages it in several ways. Each test builds its own storages, so none
// depends on another having run.
const CLSID kClass = {0x11223344, 0x5566, 0x7788, {1, 2, 3, 4, 5, 6, 7, 8}};

// Uses EXPECT because an ASSERT can only stand in a function that returns void. On failure the
// caller gets whatever pointer the call left.
ComPtr<IStorage> NewStorage()
{
    ComPtr<IStorage> s;
    EXPECT_EQ(StgCreateOnMemory(s.put()), S_OK);
    return s;
}

// STGM_CREATE replaces a stream of the same name, so tests can call this again to overwrite. The
// stream is released on return, before anyone reads it back.
void WriteStream(IStorage* stg, LPCOLESTR name, const std::string& bytes)
{
    ComPtr<IStream> s;
    ASSERT_EQ(stg->CreateStream(name, STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_WRITE, 0, 0, s.put()), S_OK);
    uint32_t written = 0;
    ASSERT_EQ(s->Write(bytes.data(), static_cast<uint32_t>(bytes.size()), &written), S_OK);
    EXPECT_EQ(written, bytes.size());
}

// The stream's whole content, or "<hr>" when it does not open.
std::string ReadStream(IStorage* stg, LPCOLESTR name)
{
    ComPtr<IStream> s;
    HRESULT hr = stg->OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, s.put());
    if (FAILED(hr))
        return "<" + std::to_string(hr) + ">";
    std::string out;
    char buf[7];   // small on purpose: several reads, the last one short
    uint32_t n = 0;
    do {
        EXPECT_EQ(s->Read(buf, sizeof buf, &n), S_OK);
        // A short read still returns S_OK, so the count alone ends the loop. The 12 bytes of
        // "nested bytes" arrive as 7 and 5, while "payload" fills the buffer exactly and needs one
        // more read that gives 0.
        out.append(buf, n);
    } while (n == sizeof buf);
    return out;
}

// Saves to bytes and builds a second storage from them. The bytes are destroyed on return, so the
// new storage has to hold its own copy of everything read later.
ComPtr<IStorage> Reopen(IStorage* stg)
{
    std::string bytes;
    EXPECT_EQ(StgSaveToMemory(stg, &bytes), S_OK);
    ComPtr<IStorage> r;
    EXPECT_EQ(StgOpenOnMemory(bytes.data(), bytes.size(), r.put()), S_OK);
    return r;
}

}  // namespace

TEST(MemStorage, KeepsStreamsClassFormatAndUserTypeThroughBytes)
{
    ComPtr<IStorage> stg = NewStorage();
    // The length 9 is given because the text starts with a zero byte, at which a plain literal
    // would end.
    WriteStream(stg.get(), u"A", std::string("\0\1\2header", 9) + "2A+B");
    WriteStream(stg.get(), u"Empty", "");
    {
        ComPtr<IStorage> sub;
        ASSERT_EQ(stg->CreateStorage(u"Sub", STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, 0, sub.put()), S_OK);
        WriteStream(sub.get(), u"inner", "nested bytes");
        ASSERT_EQ(WriteClassStg(sub.get(), IID_IStorage), S_OK);
    }
    ASSERT_EQ(WriteClassStg(stg.get(), kClass), S_OK);
    CLIPFORMAT fmt = RegisterClipboardFormat("Velmora.Quorlin");
    ASSERT_EQ(WriteFmtUserTypeStg(stg.get(), fmt, u"Velmora Chemical Reaction"), S_OK);

    // Goes through bytes twice, so anything lost or changed by loading and saving again shows up
    // too. The inner storage is a temporary that lives until the whole statement is done.
    ComPtr<IStorage> back = Reopen(Reopen(stg.get()).get());
    ASSERT_TRUE(back);
    EXPECT_EQ(ReadStream(back.get(), u"A"), std::string("\0\1\2header", 9) + "2A+B");
    EXPECT_EQ(ReadStream(back.get(), u"Empty"), "");
    CLSID id;
    ASSERT_EQ(ReadClassStg(back.get(), &id), S_OK);
    EXPECT_EQ(id, kClass);
    CLIPFORMAT readFmt = 0;
    LPOLESTR userType = nullptr;
    ASSERT_EQ(ReadFmtUserTypeStg(back.get(), &readFmt, &userType), S_OK);
    EXPECT_EQ(readFmt, fmt);
    EXPECT_EQ(GetClipboardFormatName(readFmt), "Velmora.Quorlin");
    ASSERT_NE(userType, nullptr);
    EXPECT_EQ(std::u16string(userType), u"Velmora Chemical Reaction");
    CoTaskMemFree(userType);

    ComPtr<IStorage> sub;
    // Names are found without regard to case, so SUB opens the storage made as Sub.
    ASSERT_EQ(back->OpenStorage(u"SUB", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, sub.put()), S_OK);
    EXPECT_EQ(ReadStream(sub.get(), u"inner"), "nested bytes");
    ASSERT_EQ(ReadClassStg(sub.get(), &id), S_OK);
    EXPECT_EQ(id, IID_IStorage);
    STATSTG st;
    ASSERT_EQ(sub->Stat(&st, STATFLAG_DEFAULT), S_OK);
    EXPECT_EQ(std::u16string(st.pwcsName), u"Sub");   // the spelling it was made with
    EXPECT_EQ(st.type, STGTY_STORAGE);
    // Stat hands over the name in task memory, and the caller frees it.
    CoTaskMemFree(st.pwcsName);
}

TEST(MemStorage, FormatWithoutUserTypeAndStorageWithoutFormat)
{
    ComPtr<IStorage> stg = NewStorage();
    CLIPFORMAT fmt = 0;
    LPOLESTR type = nullptr;
    EXPECT_EQ(ReadFmtUserTypeStg(stg.get(), &fmt, &type), STG_E_FILENOTFOUND);
    // A null user type is allowed and reads back as null, not as an empty string.
    ASSERT_EQ(WriteFmtUserTypeStg(stg.get(), RegisterClipboardFormat("velmora.QUORLIN"), nullptr), S_OK);
    ASSERT_EQ(ReadFmtUserTypeStg(stg.get(), &fmt, &type), S_OK);
    EXPECT_EQ(fmt, RegisterClipboardFormat("Velmora.Quorlin")) << "names compare without case";
    EXPECT_EQ(type, nullptr);
    EXPECT_EQ(RegisterClipboardFormat(""), 0);
    // Registered formats have numbers from 0xC000 up, and zero means that registration failed, as
    // for the empty name above.
    EXPECT_GE(RegisterClipboardFormat("Velmora.Quorlin"), 0xC000);
    EXPECT_NE(RegisterClipboardFormat("Velmora.Other"), RegisterClipboardFormat("Velmora.Quorlin"));
}

TEST(MemStorage, CreateAndOpenRules)
{
    ComPtr<IStorage> stg = NewStorage();
    WriteStream(stg.get(), u"Data", "first version");
    ComPtr<IStream> s;
    // Without STGM_CREATE an existing name is an error, and "data" already counts as "Data".
    EXPECT_EQ(stg->CreateStream(u"data", STGM_SHARE_EXCLUSIVE | STGM_WRITE, 0, 0, s.put()), STG_E_FILEALREADYEXISTS);
    EXPECT_FALSE(s);
    WriteStream(stg.get(), u"DATA", "2nd");
    EXPECT_EQ(ReadStream(stg.get(), u"Data"), "2nd") << "STGM_CREATE replaces";
    EXPECT_EQ(ReadStream(stg.get(), u"Missing"), "<" + std::to_string(STG_E_FILENOTFOUND) + ">");
    ComPtr<IStorage> sub;
    EXPECT_EQ(stg->OpenStorage(u"Data", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, sub.put()), STG_E_FILENOTFOUND)
        << "a stream is no storage";

    // An empty name, four names with a forbidden character, and one of 32 characters, just over
    // the limit of 31.
    const OLECHAR* bad[] = {u"", u"a/b", u"a\\b", u"a:b", u"a!b", u"12345678901234567890123456789012"};
    for (const OLECHAR* name : bad)
        EXPECT_EQ(stg->CreateStream(name, STGM_CREATE | STGM_WRITE, 0, 0, s.put()), STG_E_INVALIDNAME)
            << Utf8FromWide(name);
    EXPECT_EQ(stg->CreateStream(nullptr, STGM_CREATE | STGM_WRITE, 0, 0, s.put()), STG_E_INVALIDNAME);
    EXPECT_EQ(stg->CreateStream(u"1234567890123456789012345678901", STGM_CREATE | STGM_WRITE, 0, 0, s.put()), S_OK)
        << "31 characters are allowed";
}

TEST(MemStorage, StreamAccessSeekAndSize)
{
    ComPtr<IStorage> stg = NewStorage();
    WriteStream(stg.get(), u"S", "abcdef");
    ComPtr<IStream> r;
    ASSERT_EQ(stg->OpenStream(u"S", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, r.put()), S_OK);
    // Starts at 99 so that the zero below shows the refused write clearing the count.
    uint32_t n = 99;
    EXPECT_EQ(r->Write("x", 1, &n), STG_E_ACCESSDENIED);
    EXPECT_EQ(n, 0u);
    uint64_t pos = 0;
    // Two back from the end of six bytes is position 4, leaving "ef" to read although eight bytes
    // are asked for.
    EXPECT_EQ(r->Seek(-2, STREAM_SEEK_END, &pos), S_OK);
    EXPECT_EQ(pos, 4u);
    char buf[8] = {};
    EXPECT_EQ(r->Read(buf, 8, &n), S_OK);
    EXPECT_EQ(std::string(buf, n), "ef");
    // A position before the start is refused, unlike one past the end, which is accepted below.
    EXPECT_EQ(r->Seek(-1, STREAM_SEEK_SET, &pos), STG_E_INVALIDFUNCTION);

    ComPtr<IStream> w;
    ASSERT_EQ(stg->OpenStream(u"S", nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, w.put()), S_OK);
    // Moving past the end does not change the size; the write does. Z lands at position 8, so the
    // stream grows from 6 to 9 bytes and positions 6 and 7 are filled in.
    ASSERT_EQ(w->Seek(8, STREAM_SEEK_SET, nullptr), S_OK);
    ASSERT_EQ(w->Write("Z", 1, nullptr), S_OK);
    EXPECT_EQ(ReadStream(stg.get(), u"S"), std::string("abcdef\0\0Z", 9)) << "a gap reads as zeros";
    ASSERT_EQ(w->SetSize(3), S_OK);
    STATSTG st;
    ASSERT_EQ(w->Stat(&st, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(st.cbSize, 3u);
    EXPECT_EQ(st.pwcsName, nullptr);
    // Two to the power of 40 bytes is refused by the size alone.
    EXPECT_EQ(w->SetSize(uint64_t(1) << 40), STG_E_MEDIUMFULL);
}

TEST(MemStorage, OpenStreamOutlivesItsElement)
{
    ComPtr<IStorage> stg = NewStorage();
    WriteStream(stg.get(), u"S", "kept");
    ComPtr<IStream> r;
    ASSERT_EQ(stg->OpenStream(u"S", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, r.put()), S_OK);
    // Destroying takes the name out of the storage, but the open stream keeps its data, even after
    // the storage itself is released.
    ASSERT_EQ(stg->DestroyElement(u"S"), S_OK);
    EXPECT_EQ(stg->DestroyElement(u"S"), STG_E_FILENOTFOUND);
    stg.reset();
    char buf[8];
    uint32_t n = 0;
    EXPECT_EQ(r->Read(buf, sizeof buf, &n), S_OK);
    EXPECT_EQ(std::string(buf, n), "kept");
}

TEST(MemStorage, RenameMoveAndCopy)
{
    ComPtr<IStorage> stg = NewStorage();
    WriteStream(stg.get(), u"One", "1");
    WriteStream(stg.get(), u"Two", "2");
    // The new name clashes with "Two" when case is ignored. The refused rename leaves "One" as it
    // was, which the next line relies on.
    EXPECT_EQ(stg->RenameElement(u"One", u"two"), STG_E_FILEALREADYEXISTS);
    ASSERT_EQ(stg->RenameElement(u"One", u"Uno"), S_OK);
    EXPECT_EQ(ReadStream(stg.get(), u"Uno"), "1");
    ASSERT_EQ(WriteClassStg(stg.get(), kClass), S_OK);

    ComPtr<IStorage> other = NewStorage();
    ASSERT_EQ(stg->MoveElementTo(u"Two", other.get(), u"Dos", STGMOVE_MOVE), S_OK);
    EXPECT_EQ(ReadStream(other.get(), u"Dos"), "2");
    EXPECT_EQ(ReadStream(stg.get(), u"Two"), "<" + std::to_string(STG_E_FILENOTFOUND) + ">");

    ComPtr<IStorage> sub;
    ASSERT_EQ(stg->CreateStorage(u"Sub", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, sub.put()), S_OK);
    // A storage copied into itself or its own child would meet its own copy on the way, so both
    // are refused.
    EXPECT_EQ(stg->CopyTo(0, nullptr, nullptr, stg.get()), STG_E_ACCESSDENIED);
    EXPECT_EQ(stg->CopyTo(0, nullptr, nullptr, sub.get()), STG_E_ACCESSDENIED) << "into its own child";
    // Copying merges: the "Dos" already in the target stays, and the class id comes along with the
    // elements.
    ASSERT_EQ(stg->CopyTo(0, nullptr, nullptr, other.get()), S_OK);
    EXPECT_EQ(ReadStream(other.get(), u"Uno"), "1");
    EXPECT_EQ(ReadStream(other.get(), u"Dos"), "2");
    CLSID id;
    ASSERT_EQ(ReadClassStg(other.get(), &id), S_OK);
    EXPECT_EQ(id, kClass);
}

TEST(MemStorage, ReadOnlyStorageRefusesChanges)
{
    ComPtr<IStorage> stg = NewStorage();
    ComPtr<IStorage> sub;
    ASSERT_EQ(stg->CreateStorage(u"Sub", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, sub.put()), S_OK);
    ComPtr<IStorage> ro;
    // Access belongs to the opened pointer and not to the element: sub is still open for writing
    // on the same storage while ro is refused.
    ASSERT_EQ(stg->OpenStorage(u"Sub", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, ro.put()), S_OK);
    ComPtr<IStream> s;
    EXPECT_EQ(ro->CreateStream(u"x", STGM_CREATE | STGM_WRITE, 0, 0, s.put()), STG_E_ACCESSDENIED);
    EXPECT_EQ(ro->SetClass(kClass), STG_E_ACCESSDENIED);
    EXPECT_EQ(WriteFmtUserTypeStg(ro.get(), 0, u"x"), STG_E_ACCESSDENIED);
}

TEST(MemStorage, MalformedBytesAreRefused)
{
    ComPtr<IStorage> stg = NewStorage();
    WriteStream(stg.get(), u"A", "payload");
    ComPtr<IStorage> sub;
    ASSERT_EQ(stg->CreateStorage(u"Sub", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, sub.put()), S_OK);
    WriteStream(sub.get(), u"B", "more");
    sub.reset();
    std::string good;
    ASSERT_EQ(StgSaveToMemory(stg.get(), &good), S_OK);

    ComPtr<IStorage> r;
    EXPECT_EQ(StgOpenOnMemory(nullptr, 0, r.put()), STG_E_INVALIDHEADER);
    EXPECT_EQ(StgOpenOnMemory("garbage!garbage!", 16, r.put()), STG_E_INVALIDHEADER);
    EXPECT_FALSE(r);
    // Every cut of a good storage, and every extra byte, is refused without a crash.
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_TRUE(FAILED(StgOpenOnMemory(good.data(), n, r.put()))) << n;
    std::string longer = good + "x";
    EXPECT_EQ(StgOpenOnMemory(longer.data(), longer.size(), r.put()), STG_E_DOCFILECORRUPT);
    // An element count far beyond the bytes.
    std::string huge = good;
    // Overwrites byte 31, so the count can no longer agree with the few bytes that are there.
    huge[8 + 16 + 4 + 3] = '\x7F';
    EXPECT_EQ(StgOpenOnMemory(huge.data(), huge.size(), r.put()), STG_E_DOCFILECORRUPT);
    // A stream size beyond the bytes: flip each byte once; nothing may crash.
    for (size_t i = 8; i < good.size(); ++i) {
        std::string bad = good;
        bad[i] = static_cast<char>(bad[i] ^ 0xFF);
        StgOpenOnMemory(bad.data(), bad.size(), r.put());
    }
    EXPECT_EQ(OpenHGlobalStorage(&longer), nullptr);
    // Null asks for a new, empty storage, while bytes that do not load give a null pointer. The
    // returned raw pointer carries a reference, so it is released by hand.
    IStorage* fresh = OpenHGlobalStorage(nullptr);
    ASSERT_NE(fresh, nullptr);
    fresh->Release();
    IStorage* again = OpenHGlobalStorage(&good);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(ReadStream(again, u"A"), "payload");
    again->Release();
}
