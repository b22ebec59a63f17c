// Rich text storage: its record, style sharing, load failures and the reactions' lines.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "app/storage/storedrecords.h"
#include "app/storage/tagstream.h"
#include "app/storage/twstorage.h"

namespace {

// Colour and character set are fixed, so two fonts made here are equal exactly when face, height
// and weight agree; the style sharing tests depend on this.
FontSpec Font(const std::string& face, int height, bool bold = false)
{
    FontSpec f;
    f.face = face;
    f.height = height;
    f.bold = bold;
    f.colour = 0x00FF8000;
    f.charSet = 77;
    return f;
}

// Both constants are exact in binary, so they can be compared with EXPECT_EQ after a round trip,
// and neither is 1.0, the value that an absent constant reads as.
quorlin::rxn Reaction(int n, const std::string& a, const std::string& b, float kf = 0.5f, float kr = 0.25f)
{
    quorlin::rxn r;
    r.number = n;
    r.left = quorlin::parse(a);
    r.right = quorlin::parse(b);
    r.kf = kf;
    r.kr = kr;
    return r;
}

RCPtr<TWStorage::Object> Q(int n, const std::string& a = "A", const std::string& b = "B")
{
    return RCPtr<TWStorage::Object>(new TWStorage::Quorlin(Reaction(n, a, b)));
}

// Returns -1 where there is no object and 0 where the object is no reaction; the reactions in
// these tests count from 1, so the results cannot be confused.
int NumberAt(const TWStorage& s, int position)
{
    auto it = s.objects.find(position);
    if (it == s.objects.end())
        return -1;
    auto q = dynamic_cast<const TWStorage::Quorlin*>(it->second.get());
    return q ? q->number : 0;
}

// Writes under root item 0 with f, reads item 0 back into a fresh storage.
std::string Write(const std::function<void(TagWriter&)>& f)
{
    std::ostringstream o;
    TagWriter w(o);
    f(w);
    w.finish();
    return o.str();
}

std::string Saved(const TWStorage& s)
{
    return Write([&](TagWriter& w) { s.save(w, 0); });
}

// The stream and the root reader stay alive until the load is done, since the nested reader works
// on them.
void Load(const std::string& bytes, TWStorage& s)
{
    std::istringstream in(bytes);
    TagReader root(in);
    s.load(TagReader(root, 0));
}

std::string LoadError(const std::string& bytes)
{
    try {
        TWStorage s;
        Load(bytes, s);
        return "";
    } catch (const std::exception& e) {
        return e.what();
    }
}

TEST(TWStorage, TextOnlyWritesItemZeroAlone)
{
    TWStorage s;
    s.text = "x = 1\r\n";
    const std::string bytes = Saved(s);
    std::istringstream in(bytes);
    TagReader root(in);
    TagReader rec(root, 0);
    // Runs, styles, objects and substances are left out altogether when empty, not written as
    // empty records.
    ASSERT_EQ(rec.entries().size(), 1u);
    TWStorage back;
    back.load(rec);
    EXPECT_EQ(back.text, s.text);
    EXPECT_TRUE(back.runs.empty() && back.styles.empty() && back.objects.empty() && back.substances.empty());
}

TEST(TWStorage, EqualFontsShareOneStyle)
{
    TWStorage s;
    s.text = "abcdef";
    s.addStyleRun(Font("Arial", 200), 2);
    s.addStyleRun(Font("Courier", 240, true), 2);
    s.addStyleRun(Font("Arial", 200), 2);
    // The styles are a map from a font to its index, and each run holds an iterator into it. Equal
    // fonts therefore lead to the same entry, which is what the comparison of run 0 with run 2
    // checks.
    ASSERT_EQ(s.styles.size(), 2u);
    EXPECT_EQ(s.runs[0].style, s.runs[2].style);
    EXPECT_EQ(s.runs[1].style->second, 1);

    std::istringstream in(Saved(s));
    TagReader root(in);
    TagReader rec(root, 0);
    // Item 4 holds the styles: two entries for three runs.
    EXPECT_EQ(TagReader(rec, 4).entries().size(), 2u);
    TWStorage back;
    back.load(rec);
    ASSERT_EQ(back.runs.size(), 3u);
    EXPECT_EQ(back.runs[2].style, back.runs[0].style);
    EXPECT_EQ(back.runs[1].style->first, Font("Courier", 240, true));
    EXPECT_EQ(back.runs[1].length, 2);
}

TEST(TWStorage, EverythingRoundTrips)
{
    TWStorage s;
    // The first line takes 7 characters and the blanks stand at 7 and 10, each followed by a line
    // end, which makes 13.
    s.text = std::string("k = 2\r\n \r\n \r\n", 13);
    s.addStyleRun(Font("Courier New", 200), 13);
    ASSERT_TRUE(s.addObject(7, Q(1, "2A+B", "C")));
    ASSERT_TRUE(s.addObject(10, RCPtr<TWStorage::Object>(new TWStorage::OleObj(std::string("\xD0\xCF\0x", 4)))));
    EXPECT_FALSE(s.addObject(10, Q(2)));
    // 13 is the length of the text, one past the last valid position.
    EXPECT_FALSE(s.addObject(13, Q(2)));
    s.substances = {{"A", 1.5f}, {"C", 0}};
    const std::string bytes = Saved(s);
    TWStorage back;
    Load(bytes, back);
    EXPECT_EQ(back.text, s.text);
    ASSERT_EQ(back.objects.size(), 2u);
    auto q = dynamic_cast<const TWStorage::Quorlin*>(back.objects[7].get());
    ASSERT_TRUE(q);
    EXPECT_EQ(q->number, 1);
    EXPECT_EQ(q->left->text(), "2A+B");
    EXPECT_EQ(q->right->text(), "C");
    EXPECT_EQ(q->kf, 0.5f);
    EXPECT_EQ(q->kr, 0.25f);
    auto ole = dynamic_cast<const TWStorage::OleObj*>(back.objects[10].get());
    ASSERT_TRUE(ole);
    EXPECT_EQ(ole->bytes, std::string("\xD0\xCF\0x", 4));
    ASSERT_EQ(back.substances.size(), 2u);
    EXPECT_EQ(back.substances[0].name, "A");
    EXPECT_EQ(back.substances[0].initial, 1.5f);
    // Saving what was loaded gives the same bytes, so indices and order survive as well as the
    // values compared above.
    EXPECT_EQ(Saved(back), bytes);
}

// A storage record made by hand: text, then whatever f adds.
std::string Record(const std::string& text, const std::function<void(TagWriter&)>& f)
{
    // Item 0 of the record is the text; f adds the others by number, such as 1 for objects, 3 for
    // runs and 4 for styles.
    return Write([&](TagWriter& root) {
        TagWriter w(root, 0);
        w.writeString(0, text);
        f(w);
        w.finish();
    });
}

// Writes run records of a length and a style index without checking either, so that tests can give
// bad ones. With styles = 3, indices 0 and 2 are good fonts and index 1 is a record without items.
void Runs(TagWriter& w, std::initializer_list<std::pair<int, int>> runs, int styles)
{
    TagWriter rr(w, 3);
    int i = 0;
    for (const auto& r : runs) {
        TagWriter run(rr, i++);
        run.writeInt(0, r.first);
        run.writeInt(1, r.second);
        run.finish();
    }
    rr.finish();
    TagWriter sr(w, 4);
    for (int s = 0; s < styles; ++s) {
        if (s == 1) {
            TagWriter empty(sr, s);   // index 1 present but without items
            empty.finish();
        } else {
            // The height grows with the index, so no two of these fonts are equal and share an
            // entry.
            WriteFontSpec(sr, s, Font("Arial", 100 + s));
        }
    }
    sr.finish();
}

void Objects(TagWriter& w, const std::function<void(TagWriter&)>& f)
{
    TagWriter o(w, 1);
    f(o);
    o.finish();
}

TEST(TWStorage, LoadFailuresAndSkips)
{
    EXPECT_EQ(LoadError(Record("abc", [](TagWriter& w) { Runs(w, {{1, 5}}, 3); })), "invalid style index");
    EXPECT_EQ(LoadError(Record("abc", [](TagWriter& w) { Runs(w, {{1, -1}}, 3); })), "invalid style index");
    // The first run is valid and the second names the empty style, which gets its own message
    // since the index itself is in range.
    EXPECT_EQ(LoadError(Record("abc", [](TagWriter& w) { Runs(w, {{1, 0}, {2, 1}}, 3); })), "missing style info");
    // The style index is good here; the negative length is what is refused.
    EXPECT_EQ(LoadError(Record("abc", [](TagWriter& w) { Runs(w, {{-4, 0}}, 3); })), "corrupt file");
    // An object outside the text.
    for (int position : {3, -1, 1000000}) {
        EXPECT_EQ(LoadError(Record("abc", [&](TagWriter& w) {
                      Objects(w, [&](TagWriter& o) {
                          TagWriter e(o, 0);
                          e.writeInt(0, position);
                          e.writeString(2, "bytes");
                          e.finish();
                      });
                  })),
                  "corrupt file")
            << position;
    }
    // A bad reaction side is the parser's error.
    EXPECT_NE(LoadError(Record("abc", [](TagWriter& w) {
                  Objects(w, [](TagWriter& o) {
                      TagWriter e(o, 0);
                      TagWriter q(e, 3);
                      q.writeString(1, "2+");
                      q.finish();
                      e.finish();
                  });
              })),
              "");

    // A reaction record without items is skipped; absent constants read 1.0; a taken position
    // keeps its first object.
    TWStorage s;
    // Entry 0 puts an empty reaction record at position 1, entry 1 a reaction without constants at
    // 2, entry 2 plain bytes at 2 again. Of the three, entry 1 alone remains, and the load raises
    // no error for the others.
    Load(Record("abc", [](TagWriter& w) {
             Objects(w, [](TagWriter& o) {
                 TagWriter e0(o, 0);
                 e0.writeInt(0, 1);
                 TagWriter none(e0, 3);
                 none.finish();
                 e0.finish();
                 TagWriter e1(o, 1);
                 e1.writeInt(0, 2);
                 TagWriter q(e1, 3);
                 q.writeInt(0, 4);
                 q.writeString(1, "A");
                 q.writeString(2, "B");
                 q.finish();
                 e1.finish();
                 TagWriter e2(o, 2);
                 e2.writeInt(0, 2);
                 e2.writeString(2, "other");
                 e2.finish();
             });
         }),
         s);
    ASSERT_EQ(s.objects.size(), 1u);
    auto q = dynamic_cast<const TWStorage::Quorlin*>(s.objects[2].get());
    ASSERT_TRUE(q);
    EXPECT_EQ(q->number, 4);
    EXPECT_EQ(q->kf, 1.0f);
    EXPECT_EQ(q->kr, 1.0f);
}

// Reaction n makes B followed by n, so the right side of a reaction shows which record it came
// from.
std::unique_ptr<quorlin::generator> Generator(std::initializer_list<int> numbers)
{
    std::unique_ptr<quorlin::generator> g(quorlin::generator::create());
    for (int n : numbers)
        g->add(Reaction(n, "A", "B" + std::to_string(n)));
    return g;
}

TEST(TWStorage, TakeReactionsRemovesADeletedReactionsLine)
{
    TWStorage s;
    s.text = "x = 1\r\n \r\n \r\n \r\ny = 2\r\n";
    s.addObject(7, Q(1));
    s.addObject(10, Q(2));
    s.addObject(13, Q(3));
    auto g = Generator({1, 3});
    g->setInitial("A", 4);
    s.takeReactions(*g);
    // Reaction 2 is not in the generator, so its blank at 10 goes together with the line end after
    // it, three characters, and reaction 3 moves from 13 to 10.
    EXPECT_EQ(s.text, "x = 1\r\n \r\n \r\ny = 2\r\n");
    EXPECT_EQ(NumberAt(s, 7), 1);
    EXPECT_EQ(NumberAt(s, 10), 3);
    EXPECT_EQ(s.objects.size(), 2u);
    // The substances come from the generator.
    ASSERT_EQ(s.substances.size(), 3u);
    EXPECT_EQ(s.substances[0].name, "A");
    EXPECT_EQ(s.substances[0].initial, 4);
}

TEST(TWStorage, TakeReactionsKeepsTheLastLineEnd)
{
    // The line feed ending the text stays.
    TWStorage s;
    s.text = "a\r\n \r\n";
    s.addObject(3, Q(1));
    s.takeReactions(*Generator({}));
    // Just the blank is removed here, where a line in the middle of a text would lose three
    // characters.
    EXPECT_EQ(s.text, "a\r\n\r\n");
    EXPECT_TRUE(s.objects.empty());
}

TEST(TWStorage, TakeReactionsPlacesNewOnesAfterTheNextLower)
{
    TWStorage s;
    s.text = "x = 1\r\n \r\n \r\ny = 2\r\n";
    s.addObject(7, Q(1));
    s.addObject(10, Q(3));
    auto g = Generator({1, 2, 3});
    s.takeReactions(*g);
    // Reaction 2 gets a line of its own behind that of reaction 1, at 10, and reaction 3 moves on
    // to 13.
    EXPECT_EQ(s.text, "x = 1\r\n \r\n \r\n \r\ny = 2\r\n");
    EXPECT_EQ(NumberAt(s, 7), 1);
    EXPECT_EQ(NumberAt(s, 10), 2);
    EXPECT_EQ(NumberAt(s, 13), 3);
    // Objects are replaced by the generator's records.
    auto q = dynamic_cast<const TWStorage::Quorlin*>(s.objects[13].get());
    // The object placed by hand had "B" on its right side.
    EXPECT_EQ(q->right->text(), "B3");

    TWStorage plain;
    plain.text = "a = 1\r\n";
    plain.takeReactions(*Generator({1, 2}));
    // With no lower reaction to follow, the first line goes to the start of the text; the second
    // then follows it at 3.
    EXPECT_EQ(plain.text, " \r\n \r\na = 1\r\n");
    EXPECT_EQ(NumberAt(plain, 0), 1);
    EXPECT_EQ(NumberAt(plain, 3), 2);

    // Before a line end the new line needs only its object.
    TWStorage blank;
    blank.text = "\r\nb = 1";
    blank.takeReactions(*Generator({1}));
    EXPECT_EQ(blank.text, " \r\nb = 1");
}

// Each run as its length and face, in text order.
std::vector<std::pair<int, std::string>> Runs(const TWStorage& s)
{
    std::vector<std::pair<int, std::string>> out;
    for (const TWStorage::StyleRun& r : s.runs)
        out.emplace_back(r.length, r.style->first.face);
    return out;
}

// The runs have to cover the text exactly, so this sum must equal its length after each edit.
int RunTotal(const TWStorage& s)
{
    int n = 0;
    for (const TWStorage::StyleRun& r : s.runs)
        n += r.length;
    return n;
}

TEST(TWStorage, TakeReactionsKeepsTheStyleRunsOnTheirText)
{
    typedef std::vector<std::pair<int, std::string>> RunList;
    // A removed reaction's line, styled alone and shared with its neighbours.
    TWStorage s;
    // 7 + 3 + 3 + 7 = 20 characters, which the four runs below also add up to.
    s.text = "a = 1\r\n \r\n \r\nb = 2\r\n";
    s.addStyleRun(Font("A", 200), 7);
    s.addStyleRun(Font("Own", 200), 3);
    s.addStyleRun(Font("Shared", 200), 5);   // the second reaction's line and "b ="
    s.addStyleRun(Font("C", 200), 5);
    s.addObject(7, Q(1));
    s.addObject(10, Q(2));
    s.takeReactions(*Generator({}));
    EXPECT_EQ(s.text, "a = 1\r\nb = 2\r\n");
    // "Own" covered nothing but a removed line and disappears, instead of staying with length 0.
    // "Shared" loses the three characters of its line and keeps 2 of 5. 7 + 2 + 5 is the new
    // length, 14.
    EXPECT_EQ(Runs(s), (RunList{{7, "A"}, {2, "Shared"}, {5, "C"}}));
    EXPECT_TRUE(s.objects.empty());

    // New lines take the style of the character before them; at the start, the first run's.
    TWStorage t;
    t.text = "a = 1\r\n \r\nb\r\n";
    t.addStyleRun(Font("A", 200), 7);
    t.addStyleRun(Font("R", 200), 3);
    t.addStyleRun(Font("B", 200), 3);
    t.addObject(7, Q(1));
    t.takeReactions(*Generator({1, 2}));
    EXPECT_EQ(t.text, "a = 1\r\n \r\n \r\nb\r\n");
    // The new line goes in at 10, behind the last character of "R", so that run grows from 3 to 6
    // and no run is added.
    EXPECT_EQ(Runs(t), (RunList{{7, "A"}, {6, "R"}, {3, "B"}}));
    TWStorage u;
    u.text = "a\r\n";
    u.addStyleRun(Font("A", 200), 3);
    u.takeReactions(*Generator({1}));
    EXPECT_EQ(u.text, " \r\na\r\n");
    EXPECT_EQ(Runs(u), (RunList{{6, "A"}}));
    for (const TWStorage* x : {&s, &t, &u})
        EXPECT_EQ(RunTotal(*x), static_cast<int>(x->text.size()));
}

TEST(TWStorage, ShiftObjectsChecksTheMap)
{
    TWStorage s;
    s.text = "0123456789";
    s.addObject(2, Q(1));
    s.addObject(5, Q(2));
    // Objects from position 3 on move by 2: 5 becomes 7, and the one at 2 stays.
    s.shiftObjects(3, 2);
    EXPECT_EQ(NumberAt(s, 7), 2);
    EXPECT_EQ(NumberAt(s, 2), 1);
    try {
        // This would take the object from 7 to 1, a free place but in front of the one at 2.
        // Objects must keep their order, so passing another is refused like landing on it.
        s.shiftObjects(7, -6);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "TWStorage map has been corrupted!");
    }
    TWStorage t;
    t.text = "0123";
    t.addObject(1, Q(1));
    // 1 - 2 is before the start of the text.
    EXPECT_THROW(t.shiftObjects(0, -2), std::runtime_error);
}

}

namespace {

TEST(TWStorage, ACopyHasItsOwnStyles)
{
    // Declared outside the block so that it outlives the source. Runs hold iterators into a map,
    // and a plain member-by-member copy would leave them pointing into the map of the source,
    // dangling once that is destroyed.
    auto copy = std::make_unique<TWStorage>();
    {
        TWStorage s;
        s.text = "ab";
        s.addStyleRun(Font("Arial", 200), 1);
        s.addStyleRun(Font("Courier", 200), 1);
        s.addObject(1, Q(1));
        *copy = s;
        TWStorage second(s);
        // Compares addresses, not fonts: an entry of the source would have an equal font and pass
        // a comparison by value.
        EXPECT_EQ(&second.runs[1].style->first, &second.styles.find(Font("Courier", 200))->first);
    }
    // The source is gone: the copy's runs still name its own entries.
    EXPECT_EQ(copy->runs[1].style->first, Font("Courier", 200));
    EXPECT_EQ(copy->runs[1].style, copy->styles.find(Font("Courier", 200)));
    EXPECT_EQ(NumberAt(*copy, 1), 1);
    TWStorage moved(std::move(*copy));
    // Moving has to keep the same rule: the runs name entries of the map that the new storage
    // owns.
    EXPECT_EQ(moved.runs[0].style, moved.styles.find(Font("Arial", 200)));
}

}
