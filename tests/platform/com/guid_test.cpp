// GUID text and byte forms, and the wide-string helpers.
#include <cstring>
#include <gtest/gtest.h>

#include "platform/com/com.h"
#include "platform/com/comreaction.h"

// Checks the conversions of ids and strings against fixed results, and most of them in both
// directions. Ids go to text and to 16 bytes and come back through the matching parser, while
// strings go between UTF-8, UTF-16 and task memory. The tests share no state and can run in any
// order.
TEST(Guid, FormatsUpperCaseBraced)
{
    EXPECT_EQ(GuidToString(CLSID_ReactionObject), "{0A3206D0-1916-11D3-A372-000000000000}");
    EXPECT_EQ(GuidToString(IID_IReactionObject), "{E3335C70-19EF-11D3-A373-000000000000}");
    EXPECT_EQ(GuidToString(GUID_NULL), "{00000000-0000-0000-0000-000000000000}");
}

TEST(Guid, ParsesOnlyTheBracedForm)
{
    // The refused texts each break one rule: no braces, 11 or 13 digits at the end, a plus for a
    // dash, a G among the digits, a wrong closing bracket, and no text.
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"{0A3206D0-1916-11D3-A372-000000000000}", true},
        {"{0a3206d0-1916-11d3-a372-000000000000}", true},
        {"0A3206D0-1916-11D3-A372-000000000000", false},
        {"{0A3206D0-1916-11D3-A372-00000000000}", false},
        {"{0A3206D0-1916-11D3-A372-0000000000000}", false},
        {"{0A3206D0-1916-11D3-A372+000000000000}", false},
        {"{0A3206D0-1916-11D3-A37G-000000000000}", false},
        {"{0A3206D0-1916-11D3-A372-000000000000]", false},
        {"", false},
    };
    for (const Case& c : cases) {
        GUID g = IID_IUnknown;
        EXPECT_EQ(GuidFromString(c.text, &g), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(g, CLSID_ReactionObject) << c.text;
        else
            EXPECT_EQ(g, IID_IUnknown) << "left untouched: " << c.text;
    }
}

TEST(Guid, BytesAreLittleEndianFields)
{
    unsigned char b[16];
    GuidToBytes(IID_IReactionObject, b);
    // The first three fields are turned round, so E3335C70 becomes 70 5C 33 E3 and 19EF becomes EF
    // 19. The last eight bytes keep their order.
    const unsigned char expect[16] = {0x70, 0x5C, 0x33, 0xE3, 0xEF, 0x19, 0xD3, 0x11,
                                      0xA3, 0x73, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(b, expect, 16), 0);
    EXPECT_EQ(GuidFromBytes(b), IID_IReactionObject);
    EXPECT_TRUE(GUID_NULL < IID_IReactionObject);
    EXPECT_FALSE(IID_IReactionObject < IID_IReactionObject);
}

TEST(WideString, RoundTripsAndTaskCopies)
{
    std::string text = "Chemical Reaction \xC2\xB5m \xE2\x82\xAC";   // µ and the euro sign
    std::u16string w = WideFromUtf8(text);
    EXPECT_EQ(w, u"Chemical Reaction \u00B5m \u20AC");
    EXPECT_EQ(Utf8FromWide(w), text);
    LPOLESTR copy = CoTaskStrDup(w);
    ASSERT_NE(copy, nullptr);
    // Counts UTF-16 units without the terminator: 22 here, against 25 bytes of UTF-8.
    EXPECT_EQ(WideLength(copy), w.size());
    EXPECT_EQ(std::u16string(copy), w);
    CoTaskMemFree(copy);
    // The cast chooses the pointer overload; null counts as an empty string.
    EXPECT_EQ(Utf8FromWide(static_cast<LPCOLESTR>(nullptr)), "");
    EXPECT_EQ(WideLength(nullptr), 0u);
}
