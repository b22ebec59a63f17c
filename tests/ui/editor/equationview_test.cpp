// The editor view over stored rich text: load and save round trips, stored positions, runs,
// format runs, balance, the text limit and queued work of a view that is gone.
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMimeData>
#include <numeric>

#include "app/doc/velmoradoc.h"
#include "ui/resource.h"
#include "standin.h"

using namespace standin;

namespace {

// Loads made-up TWStorage records into a view, acts on it by selection, keys, mouse or commands,
// and compares what saveText(), GetFormatRun() and GetSel() give back. Stored text ends a line
// with CR LF while the widget holds one separator, so nearly all positions here are stored ones,
// converted by ToWidget() and ToStored(). Loading and setting the font can queue work for later;
// Dispatch() runs that queue, and tests call it before they look at anything the queued work may
// change.
const FontSpec kCourier = [] {
    FontSpec f = Font("Courier New", 200);
    f.pitchAndFamily = 49;
    return f;
}();
const FontSpec kArial = Font("Arial", 200);

// The storage is both what gets loaded and what saving must give back, so each one has to be in
// the form the view itself writes: one run per stretch of equal format, and no runs for Equations.
struct Fixture {
    const char* name;
    int kind;
    TWStorage storage;
};

// Builds new storages on each call. The order matters, because another test takes the last entry
// by its index 3: add new fixtures at the end.
std::vector<Fixture> Fixtures()
{
    std::vector<Fixture> out;
    {
        Fixture f{"equations with CR LF lines", IDR_EQUATIONS, {}};
        // Includes an empty line, where two CR LF pairs meet, and a text that ends in a line end.
        // A conversion that counts lines wrongly would lose or add one there.
        f.storage.text = "a = 1\r\nb = a * 2\r\n\r\nc' = -c\r\n";
        out.push_back(std::move(f));
    }
    {
        Fixture f{"notes differing in every attribute", IDR_NOTES, {}};
        f.storage.text = "plain face size colour set bold italic under\r\nnext line";
        FontSpec base = kArial;
        FontSpec face = base;
        face.face = "Times New Roman";
        face.pitchAndFamily = 18;
        FontSpec size = base;
        size.height = 280;
        FontSpec colour = base;
        colour.colour = 0x0000FF;
        FontSpec set = base;
        set.charSet = 77;
        FontSpec bold = base;
        bold.bold = true;
        FontSpec italic = base;
        italic.italic = true;
        FontSpec under = base;
        under.underline = true;
        // The lengths add up to 55, the size of the text with CR LF counted as two. Neighbouring
        // runs differ in at least one attribute, so none of them may merge when saved.
        f.storage.addStyleRun(base, 6);     // "plain "
        f.storage.addStyleRun(face, 5);     // "face "
        f.storage.addStyleRun(size, 5);     // "size "
        f.storage.addStyleRun(colour, 7);   // "colour "
        f.storage.addStyleRun(set, 4);      // "set "
        f.storage.addStyleRun(bold, 5);     // "bold "
        f.storage.addStyleRun(italic, 7);   // "italic "
        f.storage.addStyleRun(under, 5);    // "under"
        // The last run starts at the line end, so its 11 are 2 for CR LF and 9 for "next line".
        f.storage.addStyleRun(base, 11);    // CR LF "next line"
        out.push_back(std::move(f));
    }
    {
        Fixture f{"notes with an opaque object", IDR_NOTES, {}};
        f.storage.text = "see  here\r\n";
        f.storage.addStyleRun(kArial, int(f.storage.text.size()));
        // Position 4 is the second of the two blanks. The object takes the place of that
        // character, and the style run still covers it.
        f.storage.addObject(4, RCPtr<TWStorage::Object>(new TWStorage::OleObj(OpaqueBytes())));
        out.push_back(std::move(f));
    }
    {
        Fixture f{"equations with a reaction and an opaque object", IDR_EQUATIONS, {}};
        f.storage.text = "k = 1\r\n \r\nx = 2  \r\n";
        f.storage.addObject(7, Quorlin(1, "2A+B", "C"));
        // "x" is at 10, so 15 is the first of the two blanks after "x = 2". The second blank stays
        // ordinary text.
        f.storage.addObject(15, RCPtr<TWStorage::Object>(new TWStorage::OleObj(OpaqueBytes())));
        // The substances travel in the storage beside the text, and the comparison of bytes after
        // saving includes whatever Bytes() writes of them.
        f.storage.substances = {{"A", 1.5f}, {"B", 0}, {"C", 2}};
        out.push_back(std::move(f));
    }
    return out;
}

class ViewTest : public EditorTest {};

}  // namespace

// The round trip for each fixture, with the queued work run between load and save so that an
// update which altered the text or the objects would show.
TEST_F(ViewTest, LoadThenSaveGivesTheSameStorage)
{
    for (const Fixture& f : Fixtures()) {
        SCOPED_TRACE(f.name);
        View v(nullptr, f.kind);
        v.SetDefaultFont(f.kind == IDR_NOTES ? kArial : kCourier);
        v.loadText(f.storage);
        Dispatch();
        TWStorage saved;
        v.saveText(saved);
        EXPECT_EQ(saved.text, f.storage.text);
        EXPECT_EQ(Bytes(saved), Bytes(f.storage));
        if (f.kind == IDR_EQUATIONS) {
            // Equations text has one view font, so there is no formatting to store.
            EXPECT_TRUE(saved.runs.empty());
        } else {
            int sum = 0;
            for (size_t i = 0; i < saved.runs.size(); ++i) {
                sum += saved.runs[i].length;
                if (i > 0) {
                    // Two neighbours that compare equal should have been saved as a single run.
                    EXPECT_NE(FontSpec::Compare(saved.runs[i].style->first, saved.runs[i - 1].style->first), 0)
                        << "one run per uniform stretch";
                }
            }
            // The runs must cover the text exactly, with both characters of a line end and the
            // object's character counted.
            EXPECT_EQ(sum, int(saved.text.size()));
            // The runs one at a time, as the format bar reads them, are the same runs.
            std::vector<int> stepped, stored;
            FontSpec run;
            // GetFormatRun() returns the length of the run that starts at pos, and 0 at the end of
            // the text, which ends the loop. Adding n moves to the start of the next run.
            for (int pos = 0, n; (n = v.GetFormatRun(pos, run)) > 0; pos += n)
                stepped.push_back(n);
            for (const auto& r : saved.runs)
                stored.push_back(r.length);
            EXPECT_EQ(stepped, stored);
        }
    }
}

// An object takes one character in the widget as in storage. What differs is how it lives: the
// reaction is created as a live object, while one without a server is only carried along with its
// data.
TEST_F(ViewTest, ObjectsAreOneCharacterAndUnservedOnesKeepTheirBytes)
{
    const Fixture f = Fixtures()[3];
    View v(nullptr, IDR_EQUATIONS);
    v.SetDefaultFont(kCourier);
    v.loadText(f.storage);
    EXPECT_EQ(v.GetTextLength(), int(f.storage.text.size()));
    // U+FFFC is the Unicode object replacement character, which the widget's text shows in place
    // of each object.
    EXPECT_EQ(v.toPlainText().count(QChar(0xFFFC)), 2);
    ASSERT_EQ(v.GetObjectCount(), 2);
    REOBJECT reaction, opaque;
    ASSERT_TRUE(v.GetObject(0, reaction));
    ASSERT_TRUE(v.GetObject(1, opaque));
    EXPECT_EQ(reaction.cp, 7);
    EXPECT_TRUE(reaction.poleobj) << "the reaction is a live object of its class";
    EXPECT_EQ(opaque.cp, 15);
    EXPECT_FALSE(opaque.poleobj);
    EXPECT_TRUE(opaque.kept) << "an object nobody serves stays as it was stored";
    EXPECT_EQ(opaque.label, "Foreign Picture");
    // Number 1 is already taken in the generator, though no Dispatch() was called after the load.
    EXPECT_TRUE(v.Generator()->has(1));

    // Both draw when the view paints: the reaction itself, the other as a placeholder.
    v.resize(500, 200);
    const QImage shot = v.viewport()->grab().toImage();
    EXPECT_GT(g_draws, 0);
    // The two drawings are told apart by an exact grey: 208 comes from the reaction and 224 from
    // the placeholder. Changing either fill colour means changing this scan.
    bool grey208 = false, grey224 = false;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb p = shot.pixel(x, y);
            grey208 = grey208 || p == qRgb(208, 208, 208);
            grey224 = grey224 || p == qRgb(224, 224, 224);
        }
    EXPECT_TRUE(grey208) << "the reaction's own drawing";
    EXPECT_TRUE(grey224) << "the placeholder";
}

// In this text the "c" is at 11 in storage but at 10 in the widget, because the first line end
// counts two in one and one in the other.
TEST_F(ViewTest, StoredPositionsCountALineEndTwice)
{
    TWStorage s;
    s.text = "a = 1\r\nb = c\r\n";
    View v(nullptr, IDR_EQUATIONS);
    v.SetDefaultFont(kCourier);
    v.loadText(s);
    v.SelectRange(11, 1);
    EXPECT_EQ(v.textCursor().selectedText(), "c");
    int start, end;
    v.GetSel(start, end);
    EXPECT_EQ(start, 11);
    EXPECT_EQ(end, 12);
    // Three stored characters from 11 are "c", CR and LF. In the widget they are only two, the
    // letter and one separator.
    v.SelectRange(-1, 3);   // from the selection's start
    EXPECT_EQ(v.textCursor().selectedText(), QString("c") + QChar::ParagraphSeparator);
    // A length of -1 selects to the end of the text.
    v.SelectRange(0, -1);
    EXPECT_EQ(v.textCursor().selectedText().size(), v.toPlainText().size());
    EXPECT_EQ(v.GetTextLength(), 14);
    // These go to widget positions 0, 5, 6, 10 and 12 and back. Position 6, between CR and LF, is
    // left out: the widget has a single character there and so no place that matches it.
    for (int p : {0, 5, 7, 11, 14})
        EXPECT_EQ(v.ToStored(v.ToWidget(p)), p);
}

TEST_F(ViewTest, EveryFontFieldSurvivesTheWidget)
{
    FontSpec f;
    f.face = "Times New Roman";
    // 237 twips is 11.85 points, so a view that kept sizes in whole points would not give it back.
    f.height = 237;
    f.bold = true;
    f.italic = true;
    f.underline = true;
    f.colour = 0x00123456;
    f.pitchAndFamily = 18;
    f.charSet = 77;
    TWStorage s;
    s.text = "xyz";
    s.addStyleRun(kArial, 1);
    s.addStyleRun(f, 2);
    View v(nullptr, IDR_NOTES);
    v.SetDefaultFont(kArial);
    v.loadText(s);
    FontSpec back;
    EXPECT_EQ(v.GetFormatRun(1, back), 2);
    EXPECT_EQ(back, f);
    // Asked after the other run, so "back" must be overwritten completely: a field left from the
    // first answer would break the comparison below.
    EXPECT_EQ(v.GetFormatRun(0, back), 1);
    EXPECT_EQ(back, kArial);
    EXPECT_EQ(v.GetFormatRun(3, back), 0) << "the end of the text";
}

// The seven are face, height, bold, italic, underline, colour and character set.
TEST_F(ViewTest, FormatRunsCompareSevenAttributesOnly)
{
    // Pitch and family alone do not split a run; the run takes its first character's.
    FontSpec a = kArial, b = kArial;
    b.pitchAndFamily = 0;
    TWStorage s;
    s.text = "abcd";
    s.addStyleRun(a, 2);
    s.addStyleRun(b, 2);
    View v(nullptr, IDR_NOTES);
    v.SetDefaultFont(kArial);
    v.loadText(s);
    TWStorage saved;
    v.saveText(saved);
    ASSERT_EQ(saved.runs.size(), 1u);
    EXPECT_EQ(saved.runs[0].length, 4);
    // 34 is the value of the first run's font. The 0 of the second is lost in the merge.
    EXPECT_EQ(saved.runs[0].style->first.pitchAndFamily, 34);
}

// Stored lengths may not fit the text. Loading has to bound each one before adding it to a
// position, and what no run covers gets the default font, here kArial.
TEST_F(ViewTest, RunsAreCutAtTheTextAndANegativeLengthEndsThem)
{
    FontSpec bold = kArial;
    bold.bold = true;
    struct Case {
        std::vector<int> lengths;
        std::vector<int> expect;   // saved run lengths
    } cases[] = {
        {{2, 1000}, {2, 4}},                 // past the text: cut at its length
        {{2, 2147483647, 5}, {2, 4}},        // past the int range
        {{1, -1, 3}, {1, 5}},                // a negative length stops; the rest keeps the default
        {{0, 3}, {6}},                       // a zero run is skipped
        {{2}, {2, 4}},                       // runs shorter than the text
    };
    for (const Case& c : cases) {
        TWStorage s;
        s.text = "abcdef";
        for (size_t i = 0; i < c.lengths.size(); ++i) {
            // Bold and Arial alternate, starting with bold, so that neighbouring runs stay
            // distinct. The real length is written into the record afterwards, which brings
            // negative and huge values to loadText() whatever addStyleRun() accepts.
            s.addStyleRun(i % 2 ? kArial : bold, 1);
            s.runs.back().length = c.lengths[i];
        }
        View v(nullptr, IDR_NOTES);
        v.SetDefaultFont(kArial);
        v.loadText(s);
        TWStorage saved;
        v.saveText(saved);
        std::vector<int> got;
        for (const auto& r : saved.runs)
            got.push_back(r.length);
        EXPECT_EQ(got, c.expect) << c.lengths.size();
    }
}

// The command looks outward from the caret for the nearest unclosed bracket on each side and
// selects both with what lies between. If there is none, or the two are of different kinds, it
// beeps and leaves the caret.
TEST_F(ViewTest, BalanceSelectsTheInnermostEnclosingPair)
{
    struct Case {
        const char* text;
        int caret;
        int start, length;   // -1: beeps
    } cases[] = {
        {"(a)", 2, 0, 3},
        {"(a[b)c]", 4, -1, 0},
        {"f(x) + g(y)", 5, -1, 0},
        {"{f(x) + g(y)}", 6, 0, 13},
        {"((a) + b)", 7, 0, 9},
        {"a\r\n(b\r\nc)", 7, 3, 6},     // stored positions across line ends
        {"no brackets", 3, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TWStorage s;
        s.text = c.text;
        View v(nullptr, IDR_EQUATIONS);
        v.loadText(s);
        v.SetSel(c.caret, c.caret);
        // The count is set to zero for each case, since exactly one beep or none is expected.
        beeps = 0;
        v.OnCommand(ID_EDIT_BALANCE);
        int start, end;
        v.GetSel(start, end);
        if (c.start < 0) {
            EXPECT_EQ(beeps, 1);
            EXPECT_EQ(start, c.caret);
            EXPECT_EQ(end, c.caret);
        } else {
            EXPECT_EQ(beeps, 0);
            EXPECT_EQ(start, c.start);
            EXPECT_EQ(end - start, c.length);
        }
    }
    EXPECT_EQ(CEquationView::FindMatchingBracket("x(a)", 0), 0) << "no bracket: itself";
    EXPECT_EQ(CEquationView::FindMatchingBracket("(a]", 0), -1);
    // From a closing bracket the search runs backwards: the ")" at 4 passes over the inner pair
    // and finds the "(" at 0.
    EXPECT_EQ(CEquationView::FindMatchingBracket("([a])", 4), 0);
}

// The limit counts stored characters, so a line end costs 2. Input that would pass the limit is
// refused as a whole with one message, and the text stays as it was.
TEST_F(ViewTest, TheTextLimitRefusesTypingAndPasting)
{
    View v(nullptr, IDR_EQUATIONS);
    v.SetDefaultFont(kCourier);
    v.SetLimitText(8);
    TWStorage s;
    s.text = "abc\r\nde";   // 7 stored characters
    v.loadText(s);
    v.SetSel(7, 7);
    QKeyEvent f(QEvent::KeyPress, Qt::Key_F, Qt::NoModifier, "f");
    // 7 + 1 = 8 just reaches the limit and is still accepted.
    QApplication::sendEvent(&v, &f);
    EXPECT_EQ(v.GetWindowText(), "abc\r\ndef");
    EXPECT_TRUE(messages.empty());
    QKeyEvent g(QEvent::KeyPress, Qt::Key_G, Qt::NoModifier, "g");
    QApplication::sendEvent(&v, &g);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    v.SetSel(0, 0);
    QApplication::sendEvent(&v, &enter);
    QMimeData plain;
    plain.setText("xy");
    v.insertFromMimeData(&plain);
    EXPECT_EQ(v.GetWindowText(), "abc\r\ndef");
    // One message each for the refused "g", the Enter and the pasted "xy".
    EXPECT_EQ(messages, std::vector<std::string>(3, "Too much text!"));
    // Replacing a selection of equal length fits.
    v.SetSel(0, 2);
    // The selected characters are taken off before the new ones are counted: 8 - 2 + 2 = 8.
    v.insertFromMimeData(&plain);
    EXPECT_EQ(v.GetWindowText(), "xyc\r\ndef");
}

// Queued calls can outlive the view that queued them, so destroying a view has to cancel its
// entries or make them harmless.
TEST_F(ViewTest, QueuedWorkOfADestroyedViewIsDropped)
{
    auto v = std::make_unique<View>(nullptr, IDR_EQUATIONS);
    v->SetDefaultFont(kCourier);   // queues the reactions' update
    EXPECT_TRUE(v->UpdatePending());
    v->QueueRestoreFont();
    const int queued = AppQueue().Count();
    // At least two: the reactions' update and the restoring of the font.
    EXPECT_GE(queued, 2);
    v.reset();
    Dispatch();   // must not touch the view that is gone
    EXPECT_EQ(AppQueue().Count(), 0);

    View live(nullptr, IDR_EQUATIONS);
    live.SetDefaultFont(kCourier);
    Dispatch();
    // The pending mark must go down once the update has run, or a view that checks it would not
    // queue the next one.
    EXPECT_FALSE(live.UpdatePending());
    View notes(nullptr, IDR_NOTES);
    // Compared with the count just before, so only what the Notes view adds is measured.
    const int before = AppQueue().Count();
    notes.SetDefaultFont(kArial);
    notes.QueueRestoreFont();
    EXPECT_EQ(AppQueue().Count(), before) << "no generator and no font restoring in Notes";
}

// Loading passes through the same widget as typing, yet it must leave the document unmodified and
// nothing to undo. The first key typed does mark it.
TEST_F(ViewTest, TypingMarksTheDocumentButLoadingDoesNot)
{
    // The Chemical Reactions dialog sets the display flags.
    struct FlagsHost : CDocHost {
        bool ChemicalReactionsDialog(CVelmoraDoc&, quorlin::generator&, int* flags, int) override
        {
            *flags = 3;
            // The answer is false, yet the flags written through the pointer are expected to hold
            // afterwards.
            return false;
        }
    } host;
    // The order of declaration matters: locals are destroyed in reverse, so the view goes before
    // the document it refers to, and the document before its host.
    CVelmoraDoc doc(&host);
    View v(&doc, IDR_EQUATIONS);
    TWStorage s;
    s.text = "a = 1\r\n";
    v.SetDefaultFont(kCourier);
    v.loadText(s);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_FALSE(v.document()->isUndoAvailable()) << "a load cannot be undone";
    QKeyEvent k(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
    QApplication::sendEvent(&v, &k);
    EXPECT_TRUE(doc.IsModified());
    // 15 is the view's starting value, read here so that the 3 below is seen to come from the
    // dialog.
    EXPECT_EQ(*v.GetDisplayFlags(), 15);
    doc.EditReactions(0);
    EXPECT_EQ(*v.GetDisplayFlags(), 3);
    EXPECT_EQ(*v.GetFont(), kCourier);
}

TEST_F(ViewTest, DoubleClickOnAReactionOpensIt)
{
    TWStorage s;
    s.text = "x = 1\r\n \r\n";
    s.addObject(7, Quorlin(4, "A", "B"));
    View v(nullptr, IDR_EQUATIONS);
    v.SetDefaultFont(kCourier);
    v.loadText(s);
    // Queued work has to be done before the positions on screen are measured.
    Dispatch();
    v.resize(500, 300);
    v.show();
    QApplication::processEvents();
    // The counter is global and may hold counts from earlier tests.
    g_verbs = 0;
    // The object's box: the cursor rectangle before and after its character.
    QTextCursor c(v.document());
    c.setPosition(v.ToWidget(7));
    const QRect left = v.cursorRect(c);
    c.setPosition(v.ToWidget(8));
    const QRect right = v.cursorRect(c);
    // Halfway between the caret places on both sides of the object's character, which lies inside
    // the object however wide it is drawn.
    const QPoint inside((left.left() + right.left()) / 2, left.center().y());
    ASSERT_TRUE(v.ObjectAtPoint(inside));
    // Sent to the viewport, because a scroll area gets its mouse events there and the point is in
    // viewport coordinates.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, inside, v.viewport()->mapToGlobal(inside), Qt::LeftButton,
                    Qt::LeftButton, {});
    QApplication::sendEvent(v.viewport(), &dbl);
    EXPECT_EQ(g_verbs, 1);
    // This point is near the corner, over the first line "x = 1".
    EXPECT_FALSE(v.ObjectAtPoint(QPoint(2, 2))) << "on text: no object";
}
