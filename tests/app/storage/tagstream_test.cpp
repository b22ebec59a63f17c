// Tag stream: varints, items, directories, pooled strings and damaged streams.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <stdexcept>

#include "app/storage/tagstream.h"

namespace {

// Takes ints so that zeros and values above 0x7F can be written without casts; each is cut to one
// byte.
std::string bytes(std::initializer_list<int> b)
{
    std::string s;
    for (int c : b)
        s += static_cast<char>(c);
    return s;
}

std::string varint(int32_t v)
{
    std::ostringstream o;
    TagWriter::writeVarint(o, v);
    return o.str();
}

// Decodes s as the value of an int item of a one-item root record.
int32_t readVarint(const std::string& s)
{
    std::string doc = bytes({0xFE}) + s;           // the int item at offset 0
    const size_t dir = doc.size();
    // For s = 0A the whole stream is FE 0A, the directory 02 00 00, then the trailer 04 and seven
    // zeros: the directory is at 2, and 2 as a varint is 04.
    doc += bytes({0x02, 0x00, 0x00});              // one entry: id 0, offset 0
    doc += varint(static_cast<int32_t>(dir));
    // Three bytes of directory and eight of trailer, whatever the length of s.
    while (doc.size() < dir + 3 + 8)
        doc += '\0';
    std::istringstream d(doc);
    TagReader r(d);
    // The default is a value that no case expects, so an item that was not found cannot pass for a
    // decoded one.
    return r.readInt(0, 12345);
}

// Runs f on a root writer and returns the finished stream. The finish is made here, so f must
// finish just the nested writers it opens.
template <class F>
std::string writeRoot(F f)
{
    std::ostringstream o;
    TagWriter w(o);
    f(w);
    w.finish();
    return o.str();
}

struct VarintCase {
    int32_t value;
    std::string encoded;
};

TEST(TagVarint, ExamplesRoundTrip)
{
    // The values sit on both sides of each change of length. One byte holds the value times 2 and
    // covers -64 to 63; two bytes hold it times 4 plus 1, for -8192 to 8191; four hold it times 8
    // plus 3, for -2^28 to 2^28 - 1. The low byte comes first: 64 x 4 + 1 = 257 is 01 01, and 8192
    // x 8 + 3 = 65539 is 03 00 01 00.
    const VarintCase cases[] = {
        {0, bytes({0x00})},
        {1, bytes({0x02})},
        {5, bytes({0x0A})},
        {63, bytes({0x7E})},
        {64, bytes({0x01, 0x01})},
        {-1, bytes({0xFE})},
        {-64, bytes({0x80})},
        {-65, bytes({0xFD, 0xFE})},
        {8191, bytes({0xFD, 0x7F})},
        {-8192, bytes({0x01, 0x80})},
        {8192, bytes({0x03, 0x00, 0x01, 0x00})},
        {-8193, bytes({0xFB, 0xFF, 0xFE, 0xFF})},
        {268435455, bytes({0xFB, 0xFF, 0xFF, 0x7F})},
        {-268435456, bytes({0x03, 0x00, 0x00, 0x80})},
    };
    for (const VarintCase& c : cases) {
        EXPECT_EQ(varint(c.value), c.encoded) << c.value;
        EXPECT_EQ(readVarint(c.encoded), c.value) << c.value;
    }
}

TEST(TagVarint, OutOfRangeIsTooLarge)
{
    // The first two values are one step outside the four-byte form on either side; there is no
    // longer form to fall back on.
    for (int32_t v : {268435456, -268435457, INT32_MAX, INT32_MIN}) {
        std::ostringstream o;
        try {
            TagWriter::writeVarint(o, v);
            ADD_FAILURE() << v;
        } catch (const std::range_error& e) {
            EXPECT_STREQ(e.what(), "int too large");
        }
    }
    // A first byte xxxxx111 cannot be read.
    for (int b : {0x07, 0x0F, 0xFF}) {
        try {
            // Three more bytes follow, enough for the longest form, so the error comes from the
            // first byte and not from data that ran out.
            readVarint(bytes({b, 0, 0, 0}));
            ADD_FAILURE() << b;
        } catch (const std::range_error& e) {
            EXPECT_STREQ(e.what(), "int too large");
        }
    }
}

TEST(TagStream, EmptyRootAndOneInt)
{
    // Nine zeros: a directory with count 0 at offset 0, then the eight-byte trailer that points to
    // offset 0.
    EXPECT_EQ(writeRoot([](TagWriter&) {}), bytes({0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // FE 0A is the int 5; 02 06 00 is a directory of one entry, id 3 at offset 0; 04 in the
    // trailer says that the directory starts at 2.
    EXPECT_EQ(writeRoot([](TagWriter& w) { w.writeInt(3, 5); }),
              bytes({0xFE, 0x0A, 0x02, 0x06, 0x00, 0x04, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(TagStream, EveryTypeRoundTripsAndAbsentGiveDefaults)
{
    matrix<float> m;
    m.resize(2, 3);
    for (int i = 0; i < 6; ++i)
        m.data[i] = i * 0.5f;
    const std::string s = writeRoot([&](TagWriter& w) {
        w.writeInt(0, -70000);
        w.writeFloat(1, 1.25f);
        w.writeDouble(2, 0.1);
        // The explicit length keeps the zero byte in the middle; the item has to store a length
        // and not rely on a terminator.
        w.writeString(3, std::string("a\0b", 3));
        w.writeBool(4, true);
        w.writeRect(5, TagRect{-1, 2, 300, 40000});
        w.writeFloatMatrix(6, m);
        TagWriter n(w, 7);
        n.writeInt(0, 9);
        n.finish();
        w.writeString(8, "");
    });
    std::istringstream in(s);
    TagReader r(in);
    EXPECT_EQ(r.readInt(0, 0), -70000);
    EXPECT_EQ(r.readFloat(1, 0), 1.25f);
    EXPECT_EQ(r.readDouble(2, 0), 0.1);
    EXPECT_EQ(r.readString(3), std::string("a\0b", 3));
    EXPECT_TRUE(r.readBool(4, false));
    TagRect rc;
    ASSERT_TRUE(r.readRect(5, rc));
    EXPECT_EQ(rc, (TagRect{-1, 2, 300, 40000}));
    matrix<float> back;
    ASSERT_TRUE(r.readFloatMatrix(6, back));
    ASSERT_EQ(back.rows, 2);
    ASSERT_EQ(back.columns, 3);
    // A row takes 3 columns x 4 bytes = 12, so this is the largest number of rows whose bytes
    // still fit a signed 32-bit size.
    EXPECT_EQ(back.max_rows, 0x7FFFFFFF / 12);
    // 2 x 3 floats of 4 bytes each, compared bit for bit.
    EXPECT_EQ(0, std::memcmp(back.data, m.data, 24));
    EXPECT_EQ(TagReader(r, 7).readInt(0, 0), 9);
    // An empty string that is present reads the same as an absent one at id 20 below; readString
    // alone cannot tell them apart.
    EXPECT_EQ(r.readString(8), "");
    // Absent items.
    EXPECT_EQ(r.readInt(20, 17), 17);
    EXPECT_EQ(r.readFloat(20, 2.5f), 2.5f);
    EXPECT_EQ(r.readDouble(20, -3.0), -3.0);
    EXPECT_FALSE(r.readBool(20, false));
    EXPECT_EQ(r.readString(20), "");
    // For rects and matrices the result is a flag, and the caller's value stays untouched when the
    // item is absent, so callers can fill in defaults beforehand.
    TagRect keep{1, 2, 3, 4};
    EXPECT_FALSE(r.readRect(20, keep));
    EXPECT_EQ(keep, (TagRect{1, 2, 3, 4}));
    EXPECT_FALSE(r.readFloatMatrix(20, back));
    EXPECT_EQ(back.rows, 2);
    // Opening an absent record gives an empty reader instead of an error, so nested optional data
    // can be read straight through to its defaults.
    TagReader none(r, 20);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.readInt(0, 4), 4);
}

TEST(TagStream, SmallItemForms)
{
    // Empty string F8 00, bool 00 / 02, empty matrix only its codes.
    EXPECT_EQ(writeRoot([](TagWriter& w) { w.writeString(0, ""); }).substr(0, 2), bytes({0xF8, 0x00}));
    EXPECT_EQ(writeRoot([](TagWriter& w) { w.writeBool(0, true); }).substr(0, 2), bytes({0x00, 0x02}));
    EXPECT_EQ(writeRoot([](TagWriter& w) { w.writeBool(0, false); }).substr(0, 2), bytes({0x00, 0x00}));
    matrix<float> m;
    m.resize(0, 2);
    // The code 04, 0 rows as 00 and 2 columns as 04. The last 02 is already the count of the root
    // directory, which shows that no matrix data was written.
    EXPECT_EQ(writeRoot([&](TagWriter& w) { w.writeFloatMatrix(0, m); }).substr(0, 4),
              bytes({0x04, 0x00, 0x04, 0x02}));
}

TEST(TagStream, StringIsPooledAcrossRecords)
{
    const std::string text = "pooled text";
    const std::string s = writeRoot([&](TagWriter& w) {
        w.writeString(1, text);
        TagWriter n(w, 2);
        n.writeString(5, text);
        n.finish();
        w.writeString(3, text);
    });
    // The first and the last match are the same place, so the text is stored once although three
    // entries in two records name it.
    EXPECT_EQ(s.find(text), s.rfind(text));
    std::istringstream in(s);
    TagReader r(in);
    EXPECT_EQ(r.readString(1), text);
    EXPECT_EQ(r.readString(3), text);
    EXPECT_EQ(TagReader(r, 2).readString(5), text);
}

TEST(TagStream, DuplicateIdAndTypeMismatch)
{
    std::ostringstream o;
    TagWriter w(o);
    w.writeInt(7, 1);
    EXPECT_THROW(
        {
            try {
                w.writeString(7, "x");
            } catch (const std::logic_error& e) {
                EXPECT_STREQ(e.what(), "duplicate item id");
                // Rethrown so that the surrounding EXPECT_THROW sees the exception after its
                // message was checked.
                throw;
            }
        },
        std::logic_error);
    // A pooled string and a nested record under a taken id fail the same way.
    w.writeString(8, "x");
    EXPECT_THROW(w.writeString(7, "x"), std::logic_error);
    // Opening a nested writer under a taken id does not fail yet. The clash shows in finish, when
    // the record is entered in the parent.
    TagWriter n(w, 8);
    n.writeInt(7, 2);   // the same id in another record is allowed
    EXPECT_THROW(n.finish(), std::logic_error);
    // The failed attempts leave w usable: it takes another record and finishes as usual.
    TagWriter n2(w, 9);
    n2.finish();
    w.finish();

    std::istringstream in(o.str());
    TagReader r(in);
    try {
        // The default is for absent items; an item that is present with another type is an error.
        r.readDouble(7, 0);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "type mismatch");
    }
    EXPECT_THROW(TagReader(r, 7), std::runtime_error);
}

TEST(TagStream, UnfinishedWriterWritesNothing)
{
    std::ostringstream o;
    {
        TagWriter w(o);
        w.writeInt(0, 1);
        TagWriter n(w, 1);
        n.writeInt(0, 2);
    }
    // The two ints went out as they were written, the values 1 and 2. The destructors add no
    // directory and no trailer, so the result cannot be opened as a finished stream.
    EXPECT_EQ(o.str(), bytes({0xFE, 0x02, 0xFE, 0x04}));
}

TEST(TagStream, FailingStreamThrowsAtTheWriteNotInADestructor)
{
    // A stream buffer that refuses every byte, as a full disk does.
    struct Full : std::stringbuf {
        // The buffer has no room of its own, so each byte written comes here and is refused.
        int overflow(int) override { return traits_type::eof(); }
    } full;
    std::ostream o(&full);
    bool thrown = false;
    try {
        TagWriter w(o);
        TagWriter n(w, 1);
        // No exceptions were switched on for this stream, so the writer itself has to notice the
        // failed write. While the exception leaves the block both unfinished writers are
        // destroyed; if a destructor threw as well, the program would be terminated.
        n.writeInt(0, 1);
    } catch (const std::ios_base::failure&) {
        thrown = true;
    }
    EXPECT_TRUE(thrown);
}

}
