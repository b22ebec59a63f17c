// Damaged tag streams and the document listing: clean errors, no reads past the data, no large
// allocations.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "app/storage/tagdump.h"
#include "app/storage/tagstream.h"
#include "raw_doc.h"

namespace {

using raw_doc::RawDoc;
using raw_doc::varint;
using raw_doc::OneRecordManyTimes;
using raw_doc::OneStringManyTimes;

// A document from raw item bytes after the magic and (id, offset) entries, offsets counted
// from the first item byte.
std::string rawDoc(const std::string& items, std::initializer_list<std::pair<int, int>> dir)
{
    // Entries hold offsets from the start of the stream, so the magic's length is added to the
    // caller's offsets. The magic is 13 bytes long: offset 0 is stored as 13, and -20 as -7, still
    // negative.
    const int base = static_cast<int>(DocumentMagic().size());
    std::string s = DocumentMagic() + items;
    const size_t p = s.size();
    // The directory is a count followed by an id and an offset for each entry, all as varints and
    // in the order given, so a test can hand in ids that do not ascend.
    s += varint(static_cast<int32_t>(dir.size()));
    for (const auto& e : dir)
        s += varint(e.first) + varint(e.second + base);
    const size_t q = s.size();
    // The trailer is always eight bytes: the directory's position as a varint, padded with zeros.
    // Readers find the directory from the end of the stream, so a different length here would make
    // them look in the wrong place.
    s += varint(static_cast<int32_t>(p));
    while (s.size() < q + 8)
        s += '\0';
    return s;
}

// The smallest document that reaches every item type, a record in a record, and a string (id 9)
// that holds a tag stream of its own. Ids are written out of order, with 0 after 1, 3 and 5, so
// the listing has to sort by id and not by position.
std::string sampleDocument()
{
    std::ostringstream state;
    // One byte comes before the inner stream's items. Offsets count it, so "Euler" is listed at 1
    // and not at 0.
    state.put(0x40);
    {
        TagWriter w(state);
        w.writeString(12, "Euler");
        TagWriter p(w, 1);
        p.writeString(0, "k");
        p.writeDouble(1, 2.5);
        // The nested writer is finished before its parent: finishing enters the record in the
        // parent's directory, which the parent's own finish then writes out.
        p.finish();
        w.finish();
    }
    std::ostringstream o;
    o << DocumentMagic();
    TagWriter w(o);
    TagWriter font(w, 1);
    font.writeString(0, "Arial");
    font.writeInt(1, 200);
    font.finish();
    w.writeBool(3, true);
    w.writeRect(5, TagRect{1, 2, 300, 400});
    w.writeString(0, "x' = -x\r\nINIT x = 1\r\n");
    TagWriter ds(w, 14);
    TagWriter d0(ds, 0);
    d0.writeString(0, "#d");
    matrix<float> m;
    m.resize(3, 2);
    for (int i = 0; i < 6; ++i)
        m.data[i] = static_cast<float>(i);
    d0.writeFloatMatrix(1, m);
    d0.finish();
    ds.finish();
    // The state's writer finished above, so these bytes are a complete stream with its own
    // directory and trailer.
    w.writeString(9, state.str());
    w.writeFloat(20, 0.5f);
    w.writeDouble(21, 1e300);
    w.finish();
    return o.str();
}

// The error of the listing, or "" when it succeeds.
std::string dumpError(const std::string& bytes)
{
    try {
        DumpDocument(bytes);
        return "";
    } catch (const std::exception& e) {
        return e.what();
    }
}

// No error at all is accepted too: a changed byte can fall inside a string's text or a number's
// value and leave a document that still lists. Any other message would come from somewhere else,
// such as a failed allocation or a library range check.
bool knownError(const std::string& e)
{
    return e.empty() || e == "corrupt file" || e == "int too large" || e == "type mismatch";
}

TEST(TagDamage, TruncatedDocumentAtEveryLength)
{
    const std::string doc = sampleDocument();
    // The undamaged document must list cleanly, or the errors counted below would prove nothing
    // about the damage.
    ASSERT_EQ(dumpError(doc), "");
    // Lengths start at the whole magic, because a shorter prefix is listed as plain text and never
    // reaches the tag reader.
    for (size_t n = DocumentMagic().size(); n < doc.size(); ++n) {
        const std::string e = dumpError(doc.substr(0, n));
        EXPECT_TRUE(knownError(e)) << n << ": " << e;
    }
    // Every single byte changed: still only the stream's own errors.
    for (size_t i = DocumentMagic().size(); i < doc.size(); ++i) {
        // The masks hit different parts of a varint. Take 0x0A, the value 5 in one byte: 0x01
        // gives 0x0B, whose low bits 011 announce four bytes; 0x80 gives 0x8A, the value -59; 0xFF
        // gives 0xF5, whose low bits 01 announce two bytes.
        for (int x : {0x01, 0x80, 0xFF}) {
            std::string d = doc;
            d[i] = static_cast<char>(d[i] ^ x);
            const std::string e = dumpError(d);
            EXPECT_TRUE(knownError(e)) << i << ": " << e;
        }
    }
}

TEST(TagDamage, BadSizesAndOffsetsAreCorrupt)
{
    struct Case {
        const char* what;
        std::string doc;
    };
    // A well-formed int item of two bytes: the code FE, then 02 for the value 1. Cases built on it
    // have nothing wrong but their directory.
    const std::string fe = "\xFE\x02";
    // The items start with a type code: F8 string, 04 float matrix, F6 record, FE int. 268435455
    // is the largest value a varint holds, claimed here with three bytes of text behind it. 65536
    // x 16384 x 4 is exactly 2^32, which becomes 0 in 32-bit arithmetic, so a size check has to
    // use a wider type or divide. In the case with ids 3 and 1 both offsets, 0 and 2, name good
    // items; the order alone is refused.
    const Case cases[] = {
        {"offset past the end", rawDoc(fe, {{0, 5000}})},
        {"negative offset", rawDoc(fe, {{0, -20}})},
        {"string of 2^28 - 1 bytes", rawDoc("\xF8" + varint(268435455) + "abc", {{0, 0}})},
        {"negative string length", rawDoc("\xF8" + varint(-5) + "abc", {{0, 0}})},
        {"2^20 x 2^20 matrix", rawDoc("\x04" + varint(1 << 20) + varint(1 << 20) + "abcd", {{0, 0}})},
        {"rows x columns x 4 is 2^32", rawDoc("\x04" + varint(65536) + varint(16384) + "abcd", {{0, 0}})},
        {"negative rows", rawDoc("\x04" + varint(-1) + varint(2) + "abcdabcd", {{0, 0}})},
        {"record count beyond the data", rawDoc("\xF6" + varint(100000), {{0, 0}})},
        {"ids not ascending", rawDoc(fe + fe, {{3, 0}, {1, 2}})},
        {"unknown type code", rawDoc("\x06\x02", {{0, 0}})},
        {"record naming itself", rawDoc(std::string("\xF6\x02\x00") + varint(13), {{0, 0}})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dumpError(c.doc), "corrupt file") << c.what;
}

TEST(TagDamage, TypedReadsOfDamagedItems)
{
    const std::string matrixItem = "\x04" + varint(1 << 20) + varint(1 << 20);
    std::istringstream in(rawDoc(matrixItem, {{0, 0}}));
    TagReader r(in);
    matrix<float> m;
    // A known 1x1 matrix goes in, so that a reader which resized or cleared it before checking the
    // claimed size would be caught.
    m.resize(1, 1);
    m.data[0] = 7;
    EXPECT_THROW(r.readFloatMatrix(0, m), std::runtime_error);
    // The matrix is left as it was.
    ASSERT_EQ(m.rows, 1);
    EXPECT_EQ(m.data[0], 7);

    // The same check through the typed string read: the length is compared with the data present
    // before any text is taken.
    std::istringstream s(rawDoc("\xF8" + varint(268435455), {{0, 0}}));
    TagReader rs(s);
    EXPECT_THROW(rs.readString(0), std::runtime_error);
}

TEST(TagDamage, StreamsTooShortForATrailer)
{
    // Lengths 0, 2 and 7 are all below the eight bytes of a trailer. The zero strings need an
    // explicit length, since a literal alone would end at its first zero.
    for (const std::string& s : {std::string(), std::string("\x00\x00", 2), std::string(7, '\0')}) {
        std::istringstream in(s);
        EXPECT_THROW(TagReader r(in), std::runtime_error) << s.size();
    }
    // A trailer pointing at itself reads its zero bytes as an empty directory.
    std::istringstream in(std::string(8, '\0'));
    EXPECT_TRUE(TagReader(in).empty());
}

// n string items whose bytes all run to the end of one block: each starts inside the one before.
std::string OverlappingStrings(int n)
{
    RawDoc d;
    // Taken before any byte is added, so string i starts at first + 5 * i.
    const int first = d.at();
    // Five header bytes for each string plus 4000 bytes of text at the end. With n = 2000 the
    // block has 14000 bytes; the first string claims 13995 of them and the last 4000, about 18
    // million bytes in all.
    const int block = 5 * n + 4000;
    for (int i = 0; i < n; ++i) {
        d.bytes += '\xF8';
        // A four-byte length, so that every header takes five bytes.
        const int32_t left = block - 5 * (i + 1);
        // The four-byte varint form is the value times 8 plus 3, low byte first: 13995 gives
        // 111963, stored as 5B B5 01 00. It is built by hand because the normal encoding would
        // shorten lengths up to 8191 to two bytes and break the spacing of five.
        const uint32_t w = static_cast<uint32_t>(left) * 8 + 3;
        for (int b = 0; b < 4; ++b)
            d.bytes += static_cast<char>((w >> (8 * b)) & 0xFF);
    }
    d.bytes += std::string(4000, 'o');
    std::vector<std::pair<int, int>> entries;
    for (int i = 0; i < n; ++i)
        entries.emplace_back(i, first + 5 * i);
    return d.root({{10, d.record(entries)}});
}

TEST(TagDamage, ItemsReachedOverAndOverAreRefused)
{
    struct Case {
        const char* what;
        std::string doc;
    };
    const Case cases[] = {
        {"one record under many entries", OneRecordManyTimes(2000)},
        {"one large string under many records", OneStringManyTimes(500)},
        {"strings whose bytes overlap", OverlappingStrings(2000)},
    };
    for (const Case& c : cases) {
        // The documents are small, so the refusal has to come from how much their entries claim
        // together, not from the size of the file.
        EXPECT_LT(c.doc.size(), 100000u) << c.what;
        EXPECT_EQ(dumpError(c.doc), "corrupt file") << c.what;
        // Walking the record as a reader of the document does: every entry in turn.
        std::istringstream in(c.doc);
        const TagReader root(in);
        try {
            for (const auto& top : root.entries()) {
                const TagReader list(root, top.first);
                // A std::function, so that the lambda can call itself through the reference it
                // captures; it descends as deep as the records nest.
                std::function<void(const TagReader&)> walk = [&](const TagReader& r) {
                    for (const auto& e : r.entries()) {
                        // The type is looked up by the entry's offset, while the reads and the
                        // nested reader take its id.
                        const int32_t type = r.typeAt(e.second);
                        if (type == TAG_RECORD)
                            walk(TagReader(r, e.first));
                        else if (type == TAG_STRING)
                            r.readString(e.first);
                    }
                };
                walk(list);
            }
            // Reached if the whole walk went through without an error, which is the failure this
            // test looks for.
            ADD_FAILURE() << c.what << " was read";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "corrupt file") << c.what;
        }
    }
}

TEST(TagDamage, PooledStringsAndRereadsStayReadable)
{
    // The writer shares equal strings: three equal objects of 100 KB and many short names.
    std::ostringstream o;
    // Three records that share this text claim 300 KB from a stream which stores it once. Honest
    // sharing like this must pass the limit that refuses the documents of the test above.
    const std::string big(100000, 'p');
    {
        TagWriter w(o);
        for (int i = 0; i < 3; ++i) {
            TagWriter r(w, i);
            r.writeString(2, big);
            r.finish();
        }
        TagWriter names(w, 10);
        for (int i = 0; i < 5000; ++i)
            names.writeString(i, "Arial");
        names.finish();
        w.finish();
    }
    std::istringstream in(o.str());
    const TagReader root(in);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(TagReader(root, i).readString(2), big);
    const TagReader names(root, 10);
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(names.readString(i), "Arial") << i;
    // Reading one entry again, or opening one record twice, is no repetition of the stream.
    for (int k = 0; k < 100; ++k) {
        // The hundred rereads add up to 10 MB through one root reader. A limit that counted each
        // read, and not each distinct entry, would refuse a valid document here.
        EXPECT_EQ(TagReader(root, 1).readString(2), big);
        EXPECT_EQ(names.readString(7), "Arial");
    }
}

TEST(TagDump, MagicAloneAndPlainText)
{
    // With nothing behind the magic, its own last eight bytes stand where the trailer is read, so
    // the error comes from taking them as varints.
    EXPECT_EQ(dumpError(DocumentMagic()), "int too large");
    EXPECT_EQ(DumpDocument(""), "plain text 0 bytes\n");
    // One byte short of the magic, so the bytes are no document and just their number is reported.
    EXPECT_EQ(DumpDocument(DocumentMagic().substr(0, 12)), "plain text 12 bytes\n");
    EXPECT_EQ(DumpDocument("x = 1\r\n"), "plain text 7 bytes\n");
}

TEST(TagDump, ListsItemsInIdOrderWithNestingAndTheModelState)
{
    const std::string doc = sampleDocument();
    const std::string out = DumpDocument(doc);
    // The number after @ is the item's offset, worked out from the sizes: "Arial" starts behind
    // the magic at 13 and takes 7 bytes (code, length, five letters), the int 200 takes 3 from 20,
    // the font's record 6 from 23, the bool 2 from 29 and the rect 7 from 31, which puts the text
    // at 38. Changing an earlier item in sampleDocument moves all that follow.
    const std::string expected =
        "magic\n"
        "0 string@38 \"x' = -x\\x0D\\x0AINIT x = 1\\x0D\\x0A\"\n"
        "1 record@23\n"
        "  0 string@13 \"Arial\"\n"
        "  1 int@20 200\n"
        "3 bool@29 1\n"
        "5 rect@31 1 2 300 400\n";
    EXPECT_EQ(out.substr(0, expected.size()), expected) << out;
    EXPECT_NE(out.find("9 string@"), std::string::npos);
    EXPECT_NE(out.find("\n  1 record@"), std::string::npos);
    // Offsets inside the state count from its own first byte: "Euler" fills 1 to 7 and "k" 8 to
    // 10, so the double is at 11. The deeper indent shows that string 9 was opened as a stream.
    EXPECT_NE(out.find("\n    1 double@11 2.5\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\n  12 string@1 \"Euler\"\n"), std::string::npos) << out;
    EXPECT_NE(out.find("    1 matrix@"), std::string::npos);
    EXPECT_NE(out.find(" 3x2 0 1 2 3 4 5\n"), std::string::npos);
    EXPECT_NE(out.find("20 float@"), std::string::npos);
    // Doubles are printed with 17 significant digits, enough to read the same value back, so 1e300
    // shows its rounding.
    EXPECT_NE(out.find(" 1.0000000000000001e+300\n"), std::string::npos) << out;
}

}
