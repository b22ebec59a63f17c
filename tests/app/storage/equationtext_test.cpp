// Equation text with reactions expanded, the line-end and Mac translation, and OffsetMap.
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/core/applocale.h"
#include "app/storage/offsetmap.h"
#include "app/storage/twstorage.h"

namespace {

// Checks how TWStorage turns text with embedded objects into equation text, and how positions in
// the result lead back to the stored text. A '#' stands where an object sits, and the object is
// registered under the index of that character, so index and string must agree in each test.
// makeEquationText fills an OffsetMap as it puts generated lines in place of a reaction's '#'.
// translateText edits the storage itself, so object keys and style run lengths have to move with
// the text.
RCPtr<TWStorage::Object> Reaction(int n, float kf)
{
    quorlin::rxn r;
    r.number = n;
    r.left = quorlin::parse("2A+B");
    r.right = quorlin::parse("C");
    r.kf = kf;
    r.kr = 0.1f;
    return RCPtr<TWStorage::Object>(new TWStorage::Quorlin(r));
}

RCPtr<TWStorage::Object> Ole() { return RCPtr<TWStorage::Object>(new TWStorage::OleObj("bytes")); }

TEST(OffsetMap, GeneratedTextOfTenCharacters)
{
    // "ab" + object + "cd": the object's place 2 becomes 10 generated characters.
    OffsetMap m;
    // The first insert takes out ten characters at 2, which shifts positions from 12 on by -10.
    // The second gives one back for the object, a net shift of -9: 12 becomes 3 and 13 becomes 4.
    m.insert(2, -10);
    m.insert(2, 1);
    EXPECT_EQ(m.map(0, false), 0);
    EXPECT_EQ(m.map(1, false), 1);
    EXPECT_EQ(m.map(12, false), 3);
    EXPECT_EQ(m.map(13, false), 4);
    // Position 5 lies inside the generated text and has no counterpart of its own. The flag picks
    // the side of the object: false gives its start, 2, and true the place after it, 3.
    EXPECT_EQ(m.map(5, false), 2);
    EXPECT_EQ(m.map(5, true), 3);
}

TEST(OffsetMap, IdentityInsertionsAndErrors)
{
    OffsetMap m;
    EXPECT_EQ(m.map(0, false), 0);
    EXPECT_EQ(m.map(123456, true), 123456);
    // A shift of zero must not split the single range that a new map starts with.
    m.insert(4, 0);
    EXPECT_EQ(m.ranges().size(), 1u);
    m.insert(4, 2);
    EXPECT_EQ(m.map(3, false), 3);
    EXPECT_EQ(m.map(4, false), 6);
    m.insert(4, 1);   // a range that starts at p grows
    EXPECT_EQ(m.map(4, false), 7);
    EXPECT_EQ(m.ranges().size(), 2u);
    // A removal reaching past the end of its range.
    OffsetMap r;
    r.insert(10, -5);   // {0,10,0}, {15, .., -5}
    try {
        // Taking 3 away at 8 would reach 11, but the first range ends at 10.
        r.insert(8, -3);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "internal error in OffsetMap::insert");
    }
}

TEST(EquationText, WithoutReactionsTheTextAndTheIdentity)
{
    TWStorage s;
    s.text = "x = 1\r\n#\r\n";
    // Five characters and a CR LF precede the '#', hence 7. An OLE object generates nothing, so
    // its '#' stays in the equation text.
    s.addObject(7, Ole());
    OffsetMap m;
    EXPECT_EQ(s.makeEquationText(&m), s.text);
    EXPECT_EQ(m.ranges().size(), 1u);
    EXPECT_EQ(m.map(9, false), 9);
}

TEST(EquationText, ReactionExpandsAndMapsBack)
{
    TWStorage s;
    s.text = "ab#cd";
    s.addObject(2, Reaction(1, 0.5f));
    s.substances = {{"A", 1}, {"B", 2}, {"Unused", 7}};
    OffsetMap m;
    const std::string eq = s.makeEquationText(&m);
    // The expected text comes from a generator filled by the same storage, so only the two lines
    // searched for below depend on its exact wording.
    std::unique_ptr<quorlin::generator> g(quorlin::generator::create());
    s.fillGenerator(*g);
    const std::string generated = g->generate(1);
    ASSERT_EQ(eq, "ab" + generated + "cd");
    EXPECT_NE(eq.find("INIT B = 2\n"), std::string::npos);
    EXPECT_NE(eq.find("K1f = 0.5\n"), std::string::npos);
    const int n = static_cast<int>(generated.size());
    EXPECT_EQ(m.map(2 + n, false), 3);
    EXPECT_EQ(m.map(3 + n, false), 4);
    EXPECT_EQ(m.map(5, false), 2);
    EXPECT_EQ(m.map(5, true), 3);
}

TEST(EquationText, GeneratedNumbersUseTheApplicationDecimalPoint)
{
    // The locale is shared by the whole program. It is put back before the first check, so a
    // failure cannot leave the decimal comma to later tests.
    const tokenizer::locale saved = AppLocale();
    SetAppLocale(tokenizer::locale{',', ';'});
    TWStorage s;
    s.text = "#";
    s.addObject(0, Reaction(1, 0.5f));
    OffsetMap m;
    const std::string eq = s.makeEquationText(&m);
    SetAppLocale(saved);
    EXPECT_NE(eq.find("K1f = 0,5\n"), std::string::npos) << eq;
    EXPECT_NE(eq.find("K1r = 0,1\n"), std::string::npos) << eq;
    EXPECT_EQ(eq.find('.'), std::string::npos);
    // This second call runs under the restored locale; a point and a comma are both one character,
    // so the lengths agree.
    EXPECT_EQ(eq.size(), s.makeEquationText().size());
}

TEST(TranslateText, LineEndsBecomeCrLf)
{
    TWStorage s;
    s.text = "a\rb\nc\r\n#d";
    s.addObject(7, Ole());
    FontSpec f;
    // The runs cover 3 + 6 = 9 characters. The lone CR gains an LF and the lone LF a CR, so they
    // become 4 + 7 = 11 and the '#' moves from 7 to 9.
    s.addStyleRun(f, 3);   // "a\rb"
    s.addStyleRun(f, 6);   // "\nc\r\n#d"
    s.translateText(false);
    EXPECT_EQ(s.text, "a\r\nb\r\nc\r\n#d");
    ASSERT_EQ(s.objects.count(9), 1u);
    EXPECT_EQ(s.text[9], '#');
    ASSERT_EQ(s.runs.size(), 2u);
    EXPECT_EQ(s.runs[0].length, 4);
    EXPECT_EQ(s.runs[0].length + s.runs[1].length, static_cast<int>(s.text.size()));
}

TEST(TranslateText, MacSymbolsOnlyFromTheMacCharacterSet)
{
    const std::string mac = "if x \xB3 0 then # \xAD\xB2\xC9\xD2\xD3\xD4\xD5";
    TWStorage s;
    s.text = mac;
    // The one byte before it that becomes ">=" grows by a character, which moves the object from
    // 14 to 15.
    s.addObject(14, Ole());
    s.translateText(true);
    EXPECT_EQ(s.text, "if x >= 0 then # <><=..\"\"''");
    ASSERT_EQ(s.objects.count(15), 1u);
    EXPECT_EQ(s.text[15], '#');

    TWStorage keep;
    keep.text = mac;
    keep.addObject(14, Ole());
    keep.translateText(false);
    EXPECT_EQ(keep.text, mac);
    EXPECT_EQ(keep.objects.count(14), 1u);

    TWStorage empty;
    empty.translateText(true);
    EXPECT_EQ(empty.text, "");
}

}
