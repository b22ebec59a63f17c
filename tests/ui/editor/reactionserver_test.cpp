// The program with the built reaction server: registered at start-up, offered by Insert
// Object, reaction objects loaded and drawn from a stored document, copied, deleted, expanded
// at compile, saved unchanged, and opened by a double click.
#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QMdiArea>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>

#include "app_fixture.h"
#include "app/doc/velmoradoc.h"
#include "app/storage/twstorage.h"
#include "engine/model.h"
#include "platform/com/comreaction.h"
#include "ui/doc/apphost.h"
#include "ui/doc/docframes.h"
#include "ui/editor/equationframe.h"
#include "ui/editor/equationview.h"
#include "ui/editor/insertobjectdlg.h"
#include "ui/frame/mainframe.h"
#include "ui/resource.h"
#include "doc_access.h"

namespace {

// Runs the whole program against the built reaction server and checks what the user and the
// settings store get to see. A test sets the fixture's settings, server path and stored model
// first and then calls Start, because registration happens there. Open loads a stored document,
// View finds its equation editor and Reaction asks the object in it for its reaction interface.
// Idle has to run between an action and its checks so that queued and idle work is finished. What
// the program reports gathers in the fixture's messages, which the tests compare as a whole list.
const std::string kClassKey = "Software\\Classes\\CLSID\\{0A3206D0-1916-11D3-A372-000000000000}";

// Both sides go through the engine's parser, so left and right must be valid reaction text such as
// "2A+B".
quorlin::rxn Rxn(int number, const char* left, const char* right, float kf, float kr)
{
    quorlin::rxn r;
    r.number = number;
    r.left = quorlin::parse(left);
    r.right = quorlin::parse(right);
    r.kf = kf;
    r.kr = kr;
    return r;
}

// The program's host with the reactions the Chemical Reactions dialog was opened at recorded.
class SpyHost : public CAppDocHost {
public:
    // Returns at once without showing a dialog, so a double click cannot leave the test waiting in
    // a modal loop.
    bool ChemicalReactionsDialog(CVelmoraDoc& doc, quorlin::generator&, int*, int reaction) override
    {
        opened.emplace_back(&doc, reaction);
        return false;
    }
    // The document pointers are only compared with others and are not owned here.
    std::vector<std::pair<CVelmoraDoc*, int>> opened;
};

// The string is built with an explicit size, so zero bytes in the file are kept. A file that
// cannot be opened fails the expectation and gives an empty string.
std::string FileBytes(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path;
    const QByteArray b = f.readAll();
    return std::string(b.constData(), size_t(b.size()));
}

class ReactionServerTest : public AppFixture {
protected:
    // A stored model whose equations hold reaction 1 on its own line.
    std::string WriteModel()
    {
        // In the text "k = 1\r\n \r\n" the first line takes positions 0 to 6, the space is at 7,
        // its line end is at 8 and 9, and the text ends at 10. The object is stored at 7, so it
        // stands on that space. The tests rely on these numbers when they select the object with 7
        // to 8 and paste at 10.
        const std::string path = Home() + "reactions.vlx";
        CVelmoraDoc doc;
        TWStorage equations = PlainText("k = 1\r\n \r\n");
        equations.addObject(7, RCPtr<TWStorage::Object>(new TWStorage::Quorlin(Rxn(1, "2A+B", "C", 0.5f, 0.1f))));
        // The amount of B differs from the others so that a later check on the generator can tell
        // it was really read.
        equations.substances = {{"A", 1}, {"B", 2}, {"C", 0}};
        doc.LoadEquations(equations);
        std::string error;
        EXPECT_TRUE(doc.OnSaveDocument(path, error)) << error;
        return path;
    }
    // The expectation only records a failure, since a function that returns a value cannot use
    // ASSERT. Callers therefore assert on the pointer themselves.
    CVelmoraDoc* Open(const std::string& path)
    {
        CVelmoraDoc* doc = app->OpenDocumentFileKind(&path, false);
        EXPECT_NE(doc, nullptr);
        Idle();
        return doc;
    }
    // Gives null when the document has no frames or no equations frame.
    static CEquationView* View(CVelmoraDoc* doc)
    {
        auto* frames = static_cast<CDocFrames*>(doc->Windows());
        return frames && frames->EquationsFrame() ? frames->EquationsFrame()->View() : nullptr;
    }
    void Idle()
    {
        // Idle work may post new messages, and those may lead to more idle work. Each pass
        // delivers the messages first and then idles, and three passes let such chains settle.
        for (int i = 0; i < 3; ++i) {
            Flush();
            app->OnIdle(0);
        }
    }
    // The result is empty if there is no object at the index, if its pointer is null, or if it
    // refuses the interface. Otherwise it holds a reference of its own from QueryInterface.
    static ComPtr<IReactionObject> Reaction(CEquationView* v, int index)
    {
        REOBJECT o;
        ComPtr<IReactionObject> r;
        if (v->GetObject(index, o) && o.poleobj)
            o.poleobj->QueryInterface(IID_IReactionObject, r.put_void());
        return r;
    }
    // The middle of the object's character in the view.
    static QPoint ObjectPoint(CEquationView* v, int stored)
    {
        // Stored positions and widget positions can differ, so both ends go through ToWidget. The
        // point lies halfway between the caret before the object and the caret after it: with
        // carets at x 20 and 120 it is at 70. This needs both carets on the same line.
        QTextCursor c(v->document());
        c.setPosition(v->ToWidget(stored));
        const QRect left = v->cursorRect(c);
        c.setPosition(v->ToWidget(stored + 1));
        const QRect right = v->cursorRect(c);
        return QPoint((left.left() + right.left()) / 2, (left.top() + left.bottom()) / 2);
    }
};

}  // namespace

TEST_F(ReactionServerTest, StartUpRegistersTheServerInAnEmptySettingsFolder)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The store has to be in place before Start, which writes the registration into it.
    IniSettingsStore ini(folder.filePath("Velmora-machine.ini").toStdString());
    SetMachineSettings(&ini);
    ASSERT_TRUE(Start());
    // The streamed part is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(ini.ReadString(kClassKey, ""), "Velmora Chemical Reaction");
    EXPECT_EQ(ini.ReadString(kClassKey + "\\InprocServer32", ""), reactionServer);
    EXPECT_EQ(ini.ReadString(kClassKey + "\\ProgID", ""), "Velmora.Quorlin");
    EXPECT_EQ(ini.ReadString("Software\\Classes\\Velmora.Quorlin", ""), "Velmora Chemical Reaction");
    EXPECT_EQ(ini.ReadString("Software\\Classes\\Velmora.Quorlin\\CLSID", ""), "{0A3206D0-1916-11D3-A372-000000000000}");
    // The program stops while its store still exists. The fixture's store is then put back,
    // because the local one is destroyed at the end of the test.
    Stop();
    SetMachineSettings(&machine);
}

TEST_F(ReactionServerTest, AMissingServerOrAStoreThatCannotWriteIsReportedAndStartUpGoesOn)
{
    reactionServer = Home() + "libquorlin.so";   // not in this folder
    ASSERT_TRUE(Start());
    EXPECT_EQ(messages, std::vector<std::string>{"Chemical Reaction server registration failed"});
    // A failed registration leaves no class key behind.
    EXPECT_FALSE(machine.KeyExists(kClassKey));
    ASSERT_NE(app->MainFrame(), nullptr);
    Stop();

    // Cleared so that the next comparison sees the second start's messages only.
    messages.clear();
    reactionServer = VELMORA_BIN_DIR "/libquorlin.so";
    // This time the server library is there and the store refuses the write, so the failure comes
    // from inside the server.
    machine.SetReadOnly(true);
    ASSERT_TRUE(Start());
    EXPECT_EQ(messages, (std::vector<std::string>{"error creating subkey", "Chemical Reaction server registration failed"}))
        << "the server's reason, then the program's";
    ASSERT_NE(app->MainFrame(), nullptr);
}

TEST_F(ReactionServerTest, InsertObjectOffersTheReactionAndANewOneShowsWithoutARecord)
{
    ASSERT_TRUE(Start());
    CVelmoraDoc* doc = app->DocTemplate().Documents().front();
    CEquationView* v = View(doc);
    ASSERT_NE(v, nullptr);
    app->MainFrame()->show();
    auto* frame = static_cast<CDocFrames*>(doc->Windows())->EquationsFrame();
    // The insert command goes to the active child window, so the equations frame must be made
    // active first. The events are processed before the check to let the activation take effect.
    app->MainFrame()->findChild<QMdiArea*>()->setActiveSubWindow(frame);
    QApplication::processEvents();
    ASSERT_EQ(app->MainFrame()->ActiveChild(), frame);
    v->SetSel(0, 0);
    std::vector<std::string> offered;
    // Answers the dialog once it is up.
    QTimer poll;
    poll.setInterval(5);
    // RouteCommand does not return while the modal dialog is up, so the answer has to come from a
    // timer that ticks inside the dialog's own event loop. Ticks before the dialog is active do
    // nothing.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dlg = qobject_cast<CInsertObjectDialog*>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        // Stopped before the dialog is answered, so that no second tick handles it again.
        poll.stop();
        for (int i = 0; i < dlg->List()->count(); ++i)
            offered.push_back(dlg->List()->item(i)->text().toStdString());
        const auto found = dlg->List()->findItems("Velmora Chemical Reaction", Qt::MatchExactly);
        if (found.size() == 1)
            dlg->List()->setCurrentItem(found.front());
        // Accepts even if the entry was not found. The test then fails on the offered list below
        // and does not hang in the dialog.
        dlg->accept();
    });
    poll.start();
    app->MainFrame()->RouteCommand(ID_INSERT_OBJECT);
    // Covers the case where no dialog came up and the timer is still running.
    poll.stop();
    Idle();
    EXPECT_EQ(offered, std::vector<std::string>{"Velmora Chemical Reaction"});
    ASSERT_EQ(v->GetObjectCount(), 1);
    ComPtr<IReactionObject> r = Reaction(v, 0);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetReaction(), nullptr) << "a new object has no reaction yet";
    // It shows as a placeholder and is left out of the saved text.
    v->resize(400, 200);
    v->show();
    QApplication::processEvents();
    // Grabbing the viewport makes the view paint, which takes the object without a reaction
    // through its drawing code.
    EXPECT_FALSE(v->viewport()->grab().isNull());
    TWStorage saved;
    v->saveText(saved);
    EXPECT_TRUE(saved.objects.empty());
    EXPECT_TRUE(messages.empty());
}

TEST_F(ReactionServerTest, AStoredReactionLoadsDrawsCopiesDeletesCompilesAndSavesUnchanged)
{
    const std::string path = WriteModel();
    ASSERT_TRUE(Start());
    CVelmoraDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    CEquationView* v = View(doc);
    ASSERT_NE(v, nullptr);

    // Loaded through the server registered at start-up and connected to the view.
    ASSERT_EQ(v->GetObjectCount(), 1);
    ComPtr<IReactionObject> first = Reaction(v, 0);
    ASSERT_TRUE(first);
    ASSERT_NE(first->GetReaction(), nullptr);
    EXPECT_EQ(first->GetReaction()->number, 1);
    EXPECT_EQ(first->GetReaction()->left->text(), "2A+B");
    // The cast gives the address of the callback part of the view, which is the pointer the object
    // holds.
    EXPECT_EQ(first->GetCallback(), static_cast<QuorlinCallback*>(v));
    EXPECT_EQ(v->Generator()->getInitial("B"), 2.0f) << "the stored amounts reach the generator";
    LPOLESTR type = nullptr;
    REOBJECT o;
    ASSERT_TRUE(v->GetObject(0, o));
    // The server allocates the name as task memory and the caller owns it, hence the CoTaskMemFree
    // below.
    ASSERT_EQ(o.poleobj->GetUserType(USERCLASSTYPE_FULL, &type), S_OK);
    EXPECT_EQ(Utf8FromWide(type), "Velmora Chemical Reaction");
    CoTaskMemFree(type);

    // Drawn by the server: its grey box is on the screen, as large as it measures.
    app->MainFrame()->resize(900, 700);
    app->MainFrame()->show();
    v->window()->show();
    QApplication::processEvents();
    const QImage shot = v->viewport()->grab().toImage();
    // Counts the pixels that have exactly the box's grey; each comparison adds 0 or 1.
    int grey = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            grey += shot.pixel(x, y) == qRgb(208, 208, 208);
    SIZEL extent;
    ASSERT_EQ(o.poleobj->GetExtent(DVASPECT_CONTENT, &extent), S_OK);
    const int dpi = v->logicalDpiX();
    // Extents are in hundredths of a millimetre, 2540 to the inch. A width of 5080 at 96 dots per
    // inch gives 5080 * 96 / 2540 = 192 pixels.
    const int w = extent.cx * dpi / 2540, h = extent.cy * v->logicalDpiY() / 2540;
    // The text goes over the grey, not on boxes of the background colour of its own.
    EXPECT_GT(grey, (w - 4) * (h - 4) * 6 / 10) << "the box of " << w << " x " << h << " pixels: " << grey;

    // A copy is renumbered.
    v->SetSel(7, 8);
    v->OnCommand(ID_EDIT_COPY);
    // Position 10 is the end of the text, so the copy lands after the original and becomes object
    // 1.
    v->SetSel(10, 10);
    v->OnCommand(ID_EDIT_PASTE);
    Idle();
    ASSERT_EQ(v->GetObjectCount(), 2);
    ComPtr<IReactionObject> copy = Reaction(v, 1);
    ASSERT_TRUE(copy);
    ASSERT_NE(copy->GetReaction(), nullptr);
    // Number 1 is taken by the original, so the copy gets 2 and the generator holds both.
    EXPECT_EQ(copy->GetReaction()->number, 2);
    EXPECT_TRUE(v->Generator()->has(1));
    EXPECT_TRUE(v->Generator()->has(2));

    // Deleting the copy takes its reaction out of the generator.
    REOBJECT pasted;
    ASSERT_TRUE(v->GetObject(1, pasted));
    EXPECT_EQ(pasted.cp, 10);
    // An object takes up one character, so this selects the copy alone.
    v->SetSel(pasted.cp, pasted.cp + 1);
    v->OnCommand(ID_EDIT_CLEAR);
    Idle();
    EXPECT_EQ(v->GetObjectCount(), 1);
    EXPECT_TRUE(v->Generator()->has(1));
    EXPECT_FALSE(v->Generator()->has(2));

    // Compiling expands the reaction into its equations.
    app->MainFrame()->RouteCommand(ID_COMPILE);
    // Compiling can fail without a message, so the list is checked before its first entry is
    // shown.
    ASSERT_NE(doc->GetModel(), nullptr) << (messages.empty() ? "" : messages.front());
    for (const char* name : {"RXN1", "K1f", "K1r", "A", "B", "C"})
        EXPECT_GE(doc->GetModel()->find(name), 0) << name;

    // Saved, opened again and saved again: the same bytes.
    const std::string once = Home() + "once.vlx", twice = Home() + "twice.vlx";
    std::string error;
    // The comparison is between two saves by the program, with a load in between. The first
    // document is closed and idled away before its file is opened again.
    ASSERT_TRUE(doc->OnSaveDocument(once, error)) << error;
    app->CloseDocument(doc);
    Idle();
    CVelmoraDoc* again = Open(once);
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(View(again)->GetObjectCount(), 1);
    ASSERT_TRUE(again->OnSaveDocument(twice, error)) << error;
    EXPECT_EQ(FileBytes(twice), FileBytes(once));
    ASSERT_EQ(again->EditorEquations().objects.size(), 1u);
    auto* kept = dynamic_cast<TWStorage::Quorlin*>(again->EditorEquations().objects.begin()->second.get());
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->number, 1);
    // 0.5 has an exact binary form, so comparing with == is sound here.
    EXPECT_EQ(kept->kf, 0.5f);
    EXPECT_TRUE(messages.empty()) << messages.front();
}

TEST_F(ReactionServerTest, ADoubleClickOnAReactionReachesTheDocument)
{
    const std::string path = WriteModel();
    ASSERT_TRUE(Start());
    SpyHost spy;
    // Set before the document is opened, so that its double click reaches the spy.
    app->DocTemplate().SetDocHost(&spy);
    CVelmoraDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    CEquationView* v = View(doc);
    ASSERT_NE(v, nullptr);
    app->MainFrame()->resize(900, 700);
    app->MainFrame()->show();
    QApplication::processEvents();
    const QPoint inside = ObjectPoint(v, 7);
    // Makes sure the computed point hits the object, so a later failure lies in the handling of
    // the click and not in the position.
    ASSERT_TRUE(v->ObjectAtPoint(inside));
    QMouseEvent dbl(QEvent::MouseButtonDblClick, inside, v->viewport()->mapToGlobal(inside), Qt::LeftButton,
                    Qt::LeftButton, {});
    // sendEvent delivers at once, so the record can be read on the next line.
    QApplication::sendEvent(v->viewport(), &dbl);
    ASSERT_EQ(spy.opened.size(), 1u);
    EXPECT_EQ(spy.opened[0].first, doc);
    // This is the reaction's number, 1, and not its index in the view, which is 0.
    EXPECT_EQ(spy.opened[0].second, 1);
    app->CloseDocument(doc);   // before its host goes
    Idle();
    // The template outlives this test's local spy, so the program's own host is put back.
    app->DocTemplate().SetDocHost(&AppDocHost());
}
