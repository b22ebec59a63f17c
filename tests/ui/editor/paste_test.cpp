// Pasting into the editors: the formats taken and refused, the Equations font restored after
// rich text, and reaction copies renumbered through the generator.
#include <QApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QUrl>

#include "ui/editor/richeditcallback.h"
#include "ui/resource.h"
#include "standin.h"

using namespace standin;

namespace {

// Builds clipboard data by hand or by copying from a view, pastes it into an Equations or a Notes
// view and checks the text, the formats and the objects that result. Equations takes rich text in
// but queues a restoring of its one font, while Notes keeps the pasted look. Pasted reactions are
// numbered by queued work too, so Dispatch() must run before numbers, callbacks or final fonts are
// checked. The last tests call the callback object and StreamIn() directly.
const FontSpec kCourier = Font("Courier New", 200);
const FontSpec kArial = Font("Arial", 200);

class PasteTest : public EditorTest {
protected:
    // Our own clipboard form of "x y" with y bold, copied from a Notes view.
    std::unique_ptr<QMimeData> OursFromNotes()
    {
        View src(nullptr, IDR_NOTES);
        src.SetDefaultFont(kArial);
        TWStorage s;
        s.text = "x y";
        FontSpec bold = kArial;
        bold.bold = true;
        s.addStyleRun(kArial, 2);
        s.addStyleRun(bold, 1);
        src.loadText(s);
        src.SetSel(0, 3);
        return std::unique_ptr<QMimeData>(src.createMimeDataFromSelection());
    }
};

}  // namespace

// The order in which the data offers its formats decides, not how rich they are. A format that
// carries formatting leads to one queued font restore, plain text to none.
TEST_F(PasteTest, FirstAcceptableFormatInTheDatasOrder)
{
    const QString html = "<b style=\"font-family:'Times New Roman'; font-size:18pt\">H</b>";
    struct Case {
        const char* name;
        // Returns a new object that the loop takes into a unique_ptr. It is built inside the loop,
        // so a case that is not reached allocates nothing.
        std::function<QMimeData*()> make;
        bool taken;
        const char* text;      // the Equations window's text afterwards
        bool restoresFont;
    };
    const Case cases[] = {
        {"ours", [this] { return OursFromNotes().release(); }, true, "x y", true},
        {"html", [&] { auto* m = new QMimeData; m->setHtml(html); return m; }, true, "H", true},
        {"plain", [] { auto* m = new QMimeData; m->setText("p\nq"); return m; }, true, "p\r\nq", false},
        {"png only", [] { auto* m = new QMimeData; m->setData("image/png", "\x89PNG"); return m; }, false, "", false},
        {"uri-list only", [] { auto* m = new QMimeData; m->setUrls({QUrl("file:///models/a.vlx")}); return m; }, false, "",
         false},
        {"plain then html", [&] { auto* m = new QMimeData; m->setText("t"); m->setHtml(html); return m; }, true, "t",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QMimeData> data(c.make());
        View v(nullptr, IDR_EQUATIONS);
        v.SetDefaultFont(kCourier);
        // Empties the queue of the work that setting the font put there. The counts below then
        // belong to the paste alone.
        Dispatch();
        EXPECT_EQ(v.canInsertFromMimeData(data.get()), c.taken);
        EXPECT_EQ(AppQueue().Count(), 0) << "a mere query queues nothing";
        v.insertFromMimeData(data.get());
        EXPECT_EQ(v.GetWindowText(), c.text);
        EXPECT_EQ(AppQueue().Count(), c.restoresFont ? 1 : 0);
        Dispatch();
        if (c.taken) {
            // Whatever came in, the Equations text ends in the one view font.
            uint32_t mask = 0;
            const FontSpec f = v.GetCharFormat(0, v.GetTextLength(), &mask);
            // All bits set means that the whole range is uniform in each attribute of a run. Only
            // then do the values read from the font below hold for the entire text.
            EXPECT_EQ(mask & CFM_RUN, CFM_RUN);
            EXPECT_EQ(f.face, "Courier New");
            // The HTML case came in at 18 points, which would be 360 twips.
            EXPECT_EQ(f.height, 200);
            EXPECT_FALSE(f.bold);
        }
    }
}

// The same two sources as for Equations, but here nothing may reset the font afterwards: the "y"
// at position 2 stays bold and the "x" does not.
TEST_F(PasteTest, PastedRichTextKeepsItsLookInNotes)
{
    for (bool html : {false, true}) {
        SCOPED_TRACE(html ? "html" : "ours");
        std::unique_ptr<QMimeData> data;
        if (html) {
            data = std::make_unique<QMimeData>();
            data->setHtml("x <b>y</b>");
        } else {
            data = OursFromNotes();
        }
        View v(nullptr, IDR_NOTES);
        v.SetDefaultFont(kArial);
        v.insertFromMimeData(data.get());
        Dispatch();
        EXPECT_EQ(v.GetWindowText(), "x y");
        uint32_t mask = 0;
        EXPECT_FALSE(v.GetCharFormat(0, 1, &mask).bold);
        EXPECT_TRUE(v.GetCharFormat(2, 3, &mask).bold);
    }
}

// The image leaves no character behind, so "a" and "b" become neighbours, and the break becomes a
// stored line end.
TEST_F(PasteTest, PicturesInsideHtmlAreLeftOut)
{
    QMimeData m;
    m.setHtml("a<img src=\"data:image/png;base64,iVBORw0KGgo=\">b<br>c");
    View v(nullptr, IDR_NOTES);
    v.SetDefaultFont(kArial);
    v.insertFromMimeData(&m);
    EXPECT_EQ(v.GetWindowText(), "ab\r\nc");
    EXPECT_EQ(v.GetObjectCount(), 0);
}

// Follows one reaction through copy, paste, delete and undo. A number belongs to one object at a
// time: the copy arrives as 1, finds it taken and gets 2, and deleting it must free 2 without
// touching the original's 1.
TEST_F(PasteTest, CopyOfAReactionIsRenumberedAndDeletingItGivesOnlyItsNumberBack)
{
    TWStorage s;
    s.text = " \r\n";
    s.addObject(0, Quorlin(1, "A", "B"));
    View v(nullptr, IDR_EQUATIONS);
    v.SetDefaultFont(kCourier);
    v.loadText(s);
    Dispatch();
    ASSERT_TRUE(v.Generator()->has(1));

    v.SetSel(0, 1);
    std::unique_ptr<QMimeData> copy(v.createMimeDataFromSelection());
    // The first acceptable format is the one pasted, so our own form has to lead. Any other would
    // bring the object in without its record.
    ASSERT_EQ(copy->formats().first(), kRichTextMime);
    // Position 3 is the end of the text: one character for the object and two for the line end.
    v.SetSel(3, 3);
    v.insertFromMimeData(copy.get());
    Dispatch();
    ASSERT_EQ(v.GetObjectCount(), 2);
    REOBJECT pasted;
    ASSERT_TRUE(v.GetObject(1, pasted));
    ComPtr<IReactionObject> r;
    ASSERT_EQ(pasted.poleobj->QueryInterface(IID_IReactionObject, r.put_void()), S_OK);
    // Read from the live object. The saved storage is checked separately below, since the two
    // could disagree.
    EXPECT_EQ(r->GetReaction()->number, 2) << "the object keeps the number it was given";
    EXPECT_EQ(r->GetCallback(), &v);
    EXPECT_TRUE(v.Generator()->has(1));
    EXPECT_TRUE(v.Generator()->has(2));
    TWStorage saved;
    v.saveText(saved);
    ASSERT_EQ(saved.objects.size(), 2u);
    std::vector<int> numbers;
    for (const auto& [pos, o] : saved.objects)
        numbers.push_back(dynamic_cast<TWStorage::Quorlin*>(o.get())->number);
    EXPECT_EQ(numbers, (std::vector<int>{1, 2}));

    // Deleting the copy takes 2 out of the generator, and nothing else.
    v.SetSel(3, 4);
    v.OnCommand(ID_EDIT_CLEAR);
    Dispatch();
    EXPECT_TRUE(v.Generator()->has(1));
    EXPECT_FALSE(v.Generator()->has(2));
    // The pointer "r" keeps the object alive after its character is gone, so its callback can
    // still be read. It must be cleared, or the object could call a view it no longer belongs to.
    EXPECT_EQ(r->GetCallback(), nullptr);
    EXPECT_EQ(v.GetObjectCount(), 1);

    // Undo brings it back and numbers it again.
    v.OnCommand(ID_EDIT_UNDO);
    Dispatch();
    EXPECT_EQ(v.GetObjectCount(), 2);
    // Number 2 is free again at this point, so the restored object takes it back.
    EXPECT_TRUE(v.Generator()->has(2));
    EXPECT_TRUE(messages.empty());
}

// Only reactions hold numbers. Deleting the opaque object at position 1 must leave number 1 taken
// and 2 as the next.
TEST_F(PasteTest, OtherObjectsLeaveTheGeneratorAlone)
{
    TWStorage s;
    s.text = "  \r\n";
    s.addObject(0, Quorlin(1, "A", "B"));
    s.addObject(1, RCPtr<TWStorage::Object>(new TWStorage::OleObj(OpaqueBytes())));
    View v(nullptr, IDR_EQUATIONS);
    v.SetDefaultFont(kCourier);
    v.loadText(s);
    Dispatch();
    v.SetSel(1, 2);
    v.OnCommand(ID_EDIT_CLEAR);
    Dispatch();
    EXPECT_TRUE(v.Generator()->has(1));
    EXPECT_EQ(v.Generator()->nextNumber(), 2);
    EXPECT_EQ(v.GetObjectCount(), 1);
}

// An object of the reaction class can exist before it has a reaction. It is inserted and counted
// like others, but the update passes it over: no number is used and no callback is set.
TEST_F(PasteTest, AReactionWithoutItsRecordIsSkipped)
{
    View v(nullptr, IDR_EQUATIONS);
    v.SetDefaultFont(kCourier);
    ComPtr<IOleObject> empty;
    ASSERT_EQ(CoCreateInstance(CLSID_ReactionObject, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                               empty.put_void()), S_OK);
    EXPECT_TRUE(v.InsertObject(empty.get(), nullptr, v.GetClientSite().get()));
    Dispatch();   // the update must not read a record the object does not have
    EXPECT_EQ(v.GetObjectCount(), 1);
    EXPECT_EQ(v.Generator()->nextNumber(), 1);
    ComPtr<IReactionObject> r;
    ASSERT_EQ(empty->QueryInterface(IID_IReactionObject, r.put_void()), S_OK);
    EXPECT_EQ(r->GetCallback(), nullptr);
}

// Checks the COM rules by following the reference count: 1 after new, 2 after the first
// QueryInterface, back to 1 and then 0 by the two Release calls.
TEST_F(PasteTest, CallbackCountsAndRefusesWhatItDoesNotKnow)
{
    View v(nullptr, IDR_EQUATIONS);
    // Held by a plain pointer because its life is governed by its own count. A local object or a
    // unique_ptr would delete it a second time.
    auto* cb = new RichEditCallback(&v);
    void* p = nullptr;
    EXPECT_EQ(cb->QueryInterface(IID_IRichEditOleCallback, &p), S_OK);
    EXPECT_EQ(p, cb);
    EXPECT_EQ(cb->QueryInterface(IID_IOleObject, &p), E_NOINTERFACE);
    // A refused interface must set the pointer to null and add no reference. If it did add one,
    // the first Release would return 2.
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(cb->GetContextMenu(), E_NOTIMPL);
    EXPECT_EQ(cb->Release(), 1u);
    IStorage* stg = nullptr;
    EXPECT_EQ(cb->GetNewStorage(&stg), S_OK);
    ASSERT_NE(stg, nullptr);
    // The new storage comes with a reference that belongs to the caller.
    stg->Release();
    QMimeData files;
    files.setUrls({QUrl("file:///models/x")});
    // Starts with a value so that the check below shows the refusal clearing it.
    QString format = "x";
    EXPECT_EQ(cb->QueryAcceptData(&files, &format, true), E_FAIL);
    EXPECT_TRUE(format.isEmpty());
    EXPECT_EQ(cb->Release(), 0u);
}

// HTML structure has no counterpart in stored text, so table cells, list items and breaks must end
// up as plain lines separated by CR LF, in their original order.
TEST_F(PasteTest, TablesListsAndBreaksBecomeStoredLines)
{
    const char* htmls[] = {
        "<table><tr><td>a</td><td>b</td></tr></table><p>c</p>",
        "<ul><li>a</li><li>b</li></ul>c",
        "a<br>b<br/>c",
    };
    for (const char* html : htmls) {
        SCOPED_TRACE(html);
        QMimeData m;
        m.setHtml(html);
        View v(nullptr, IDR_NOTES);
        v.SetDefaultFont(kArial);
        v.insertFromMimeData(&m);
        const std::string text = v.GetWindowText();
        EXPECT_EQ(int(text.size()), v.GetTextLength());
        // None of the sources contains a "?", so one found here would have come from a structural
        // character that could not be converted.
        EXPECT_EQ(text.find('?'), std::string::npos);
        const size_t a = text.find('a'), b = text.find('b'), c = text.find('c');
        // Checking "c" alone is enough: npos is the largest value, so a missing "a" or "b" fails
        // one of the two comparisons below.
        ASSERT_NE(c, std::string::npos);
        EXPECT_LT(a, b);
        EXPECT_LT(b, c);
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n') {
                EXPECT_TRUE(i > 0 && text[i - 1] == '\r');
            }
        }
        TWStorage saved;
        v.saveText(saved);
        int sum = 0;
        for (const auto& r : saved.runs)
            sum += r.length;
        // The runs still cover all of the text, line ends included, after the structure was
        // flattened.
        EXPECT_EQ(sum, int(text.size()));
    }
    // Shift+Enter ends the paragraph like Enter.
    View v(nullptr, IDR_EQUATIONS);
    QKeyEvent x(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
    QKeyEvent shiftEnter(QEvent::KeyPress, Qt::Key_Return, Qt::ShiftModifier, "\r");
    QApplication::sendEvent(&v, &x);
    QApplication::sendEvent(&v, &shiftEnter);
    QApplication::sendEvent(&v, &x);
    EXPECT_EQ(v.GetWindowText(), "x\r\nx");
    // StreamIn() replaces the whole content, so nothing of "x\r\nx" remains. With true the string
    // is read as HTML, with false as plain text. The break inside the second paragraph gives a
    // line of its own.
    v.StreamIn("<p>p</p><p>q<br>r</p>", true);
    EXPECT_EQ(v.GetWindowText(), "p\r\nq\r\nr");
    v.StreamIn("s\r\nt", false);
    EXPECT_EQ(v.GetWindowText(), "s\r\nt");
}
