// Find and Replace over an editor: whole word, match case, no wrap, guarded target.
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include "ui/editor/richeditctrl.h"
#include "ui/frame/findreplace.h"
#include "ui/frame/mainframe.h"
#include "platform/widgets/msgbox.h"
#include "ui/resource.h"

namespace {

// Drives the Find and Replace dialog through its own buttons and checks the editor's text, its
// selection, the messages and the beeps. Open goes through the main frame, which holds the dialog
// and remembers its texts and flags, and then sets those the test needs. SetUp replaces the
// message box and the beep with recorders, so results can be compared and nothing waits for a
// user. A closed dialog goes by deferred deletion, so a test has to deliver that event itself
// before it looks for the dialog again.
class FindReplaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetMessageBoxHandler([this](const std::string& text, unsigned) {
            messages.push_back(text);
            return IDOK;
        });
        CMainFrame::beep = [this] { ++beeps; };
        editor = new QTextEdit;
        editor->show();
    }
    void TearDown() override
    {
        // One test deletes the editor itself and sets the pointer to null, and deleting null does
        // nothing. The handlers are replaced because they captured this fixture.
        delete editor;
        SetMessageBoxHandler(nullptr);
        CMainFrame::beep = [] {};
    }
    CFindReplaceDialog* Open(bool replace, const QString& find, const QString& with = {}, bool whole = false,
                             bool matchCase = false)
    {
        // The frame creates the dialog or returns the one already open, so the pointer is fetched
        // from it afterwards. The frame keeps control of the dialog, and the pointer is no longer
        // valid once a successful Find has closed it.
        frame.FindReplace(editor, replace);
        CFindReplaceDialog* d = frame.FindDialog();
        d->FindEdit()->setText(find);
        // The replacement text is set only for the Replace kind; the find-only dialog has one
        // labelled box.
        if (replace)
            d->ReplaceEdit()->setText(with);
        // Both flags are set each time, because the frame carries them over from an earlier
        // dialog.
        d->WholeWordBox()->setChecked(whole);
        d->MatchCaseBox()->setChecked(matchCase);
        return d;
    }
    QString Selected() const { return editor->textCursor().selectedText(); }

    CMainFrame frame{nullptr};
    QTextEdit* editor = nullptr;
    std::vector<std::string> messages;
    int beeps = 0;
};

TEST_F(FindReplaceTest, ReplaceAllWholeWordsCountsAndDoesNotSearchItsOwnText)
{
    editor->setPlainText("a b a");
    CFindReplaceDialog* d = Open(true, "a", "aa", true);
    // Each of the two single letters is replaced once. The inserted "aa" is not taken as a new
    // match, so the count is 2.
    d->ReplaceAllButton()->click();
    EXPECT_EQ(editor->toPlainText(), "aa b aa");
    EXPECT_EQ(messages, std::vector<std::string>({"2 replacement(s) made."}));
}

// An editor's text limit holds: Replace All stops at the replacement that would pass it, and
// says how far it came; Replace refuses the same way.
TEST_F(FindReplaceTest, ReplacingStopsAtTheTextLimit)
{
    CRichEditCtrl rich;
    rich.show();
    int refused = 0;
    QObject::connect(&rich, &CRichEditCtrl::MaxText, [&] { ++refused; });
    rich.SetWindowText("a b a");
    // The text has 5 characters and each replacement adds 3. The first gives 8, which fits; the
    // second would give 11, over the limit of 10, so it is refused and the count stays at 1.
    rich.SetLimitText(10);
    frame.FindReplace(&rich, true);
    CFindReplaceDialog* d = frame.FindDialog();
    d->FindEdit()->setText("a");
    d->ReplaceEdit()->setText("aaaa");
    d->WholeWordBox()->setChecked(true);
    d->ReplaceAllButton()->click();
    EXPECT_EQ(rich.GetWindowText(), "aaaa b a");
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(messages, std::vector<std::string>({"1 replacement(s) made."}));
    // In "aaaa b a" the last letter is at 7, so this selects a match and Replace tries to edit at
    // once. The text would again grow from 8 to 11, so the editor refuses a second time.
    rich.SetSel(7, 8);
    d->ReplaceButton()->click();
    EXPECT_EQ(rich.GetWindowText(), "aaaa b a");
    EXPECT_EQ(refused, 2);
    EXPECT_LE(rich.GetTextLength(), rich.GetLimitText());
}

TEST_F(FindReplaceTest, ReplaceAllWithoutMatchesReportsZero)
{
    // The letter occurs only inside a longer word, so a whole-word search finds nothing. Replace
    // All still reports its count.
    editor->setPlainText("abc");
    Open(true, "a", "x", true)->ReplaceAllButton()->click();
    EXPECT_EQ(editor->toPlainText(), "abc");
    EXPECT_EQ(messages, std::vector<std::string>({"0 replacement(s) made."}));
}

TEST_F(FindReplaceTest, FindMatchCaseSelectsAndClosesThenFindNextStopsAtTheEnd)
{
    // The small letters are at 2 and 6, the capitals at 0 and 4. With match case on, the first hit
    // is therefore 2 and the next one 6.
    editor->setPlainText("A a A a");
    CFindReplaceDialog* d = Open(false, "a", {}, false, true);
    d->FindNextButton()->click();
    EXPECT_EQ(editor->textCursor().selectionStart(), 2);
    EXPECT_EQ(Selected(), "a");
    // No event loop runs in the test, so the deferred deletion has to be delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frame.FindDialog(), nullptr);  // a successful Find closes the dialog
    // The dialog is gone by now, so the frame searches with the text and flags it remembered.
    frame.FindNext(editor);
    EXPECT_EQ(editor->textCursor().selectionStart(), 6);
    EXPECT_EQ(beeps, 0);
    // Nothing follows position 6. The search beeps and leaves the selection where it was.
    frame.FindNext(editor);  // no wrap-around
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(editor->textCursor().selectionStart(), 6);
}

TEST_F(FindReplaceTest, ReplaceFirstSelectsAMatchThenReplacesIt)
{
    // The matches are at 2 and 4. The caret starts at 0 with nothing selected, so the first click
    // only finds, and each later click replaces the selected match.
    editor->setPlainText("x a a");
    CFindReplaceDialog* d = Open(true, "a", "b");
    d->ReplaceButton()->click();  // the selection is no match: find only
    EXPECT_EQ(editor->toPlainText(), "x a a");
    EXPECT_EQ(editor->textCursor().selectionStart(), 2);
    d->ReplaceButton()->click();  // replace, then select the next match
    EXPECT_EQ(editor->toPlainText(), "x b a");
    EXPECT_EQ(editor->textCursor().selectionStart(), 4);
    d->ReplaceButton()->click();
    EXPECT_EQ(editor->toPlainText(), "x b b");
    // No match is left. The four clicks give one beep in all.
    d->ReplaceButton()->click();
    EXPECT_EQ(beeps, 1);
}

TEST_F(FindReplaceTest, ButtonsWaitForAFindText)
{
    CFindReplaceDialog* d = Open(true, "");
    EXPECT_FALSE(d->FindNextButton()->isEnabled());
    EXPECT_FALSE(d->ReplaceButton()->isEnabled());
    EXPECT_FALSE(d->ReplaceAllButton()->isEnabled());
    // Setting the text from code enables the buttons just as typing does.
    d->FindEdit()->setText("x");
    EXPECT_TRUE(d->FindNextButton()->isEnabled());
    EXPECT_TRUE(d->ReplaceAllButton()->isEnabled());
}

// The open dialog keeps its kind; its texts and flags outlive it.
TEST_F(FindReplaceTest, OneDialogAndRememberedTexts)
{
    editor->setPlainText("one two");
    CFindReplaceDialog* d = Open(false, "two", {}, true, true);
    // Asks for Replace while a Find dialog is open. The same dialog comes back and is still
    // find-only.
    frame.FindReplace(editor, true);
    EXPECT_EQ(frame.FindDialog(), d);
    EXPECT_TRUE(d->IsFindOnly());
    // A successful find closes the dialog, and the next request then builds a new one from the
    // remembered text and flags.
    d->FindNextButton()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    frame.FindReplace(editor, true);
    ASSERT_NE(frame.FindDialog(), nullptr);
    EXPECT_EQ(frame.FindDialog()->FindText(), "two");
    EXPECT_TRUE(frame.FindDialog()->WholeWord());
    EXPECT_TRUE(frame.FindDialog()->MatchCase());
}

TEST_F(FindReplaceTest, ReadOnlyTargetIsSearchedButNotEdited)
{
    editor->setPlainText("a b a");
    editor->setReadOnly(true);
    CFindReplaceDialog* d = Open(true, "a", "c");
    // Each of the two editing buttons beeps once and changes nothing, and Replace All gives no
    // count message. Finding only moves the selection, so it still works.
    d->ReplaceAllButton()->click();
    d->ReplaceButton()->click();
    EXPECT_EQ(editor->toPlainText(), "a b a");
    EXPECT_EQ(beeps, 2);
    EXPECT_TRUE(messages.empty());
    d->FindNextButton()->click();
    EXPECT_EQ(Selected(), "a");
}

TEST_F(FindReplaceTest, VanishedTargetOnlyBeeps)
{
    editor->setPlainText("a b a");
    CFindReplaceDialog* d = Open(true, "a", "c");
    delete editor;
    // Set to null so that TearDown does not delete the editor a second time.
    editor = nullptr;
    d->ReplaceAllButton()->click();
    d->ReplaceButton()->click();
    d->FindNextButton()->click();
    // One beep for each button: the dialog notices that its target is gone and does not touch it.
    EXPECT_EQ(beeps, 3);
    EXPECT_TRUE(messages.empty());
}

}  // namespace

// A label's access key moves to its box; without that the label shows a bare '&'.
TEST(FindReplaceLabels, EachLabelLeadsToItsBox)
{
    // Both kinds of dialog are built, since the find-only one has one label and the Replace one
    // has two.
    for (bool findOnly : {true, false}) {
        CFindReplaceDialog d(findOnly, QString(), QString(), false, false, nullptr);
        const QList<QLabel*> labels = d.findChildren<QLabel*>();
        ASSERT_EQ(labels.size(), findOnly ? 1 : 2);
        for (QLabel* l : labels)
            EXPECT_TRUE(l->buddy() == d.FindEdit() || (!findOnly && l->buddy() == d.ReplaceEdit()))
                << l->text().toStdString();
        // Without this check both labels could lead to the same box and still pass the loop above.
        if (!findOnly)
            EXPECT_NE(labels[0]->buddy(), labels[1]->buddy());
    }
}
