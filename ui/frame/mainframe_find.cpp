// The main frame's Find and Replace over an editor: the modeless dialog's commands, searching
// once, replacing the selection.
#include <QTextEdit>
#include <QTextDocument>
#include <cstdio>

#include "ui/editor/richeditctrl.h"
#include "ui/frame/findreplace.h"
#include "ui/frame/mainframe.h"
#include "platform/widgets/msgbox.h"
#include "platform/core/strings.h"

void CMainFrame::FindReplace(QTextEdit* editor, bool replace)
{
    target = editor;
    if (findDialog) {
        findDialog->activateWindow();
        findDialog->raise();
        return;
    }
    findOnly = !replace;
    findDialog = new CFindReplaceDialog(findOnly, findText, replaceText, wholeWord, matchCase, this);
    connect(findDialog, &CFindReplaceDialog::notify, this, &CMainFrame::OnFindCommand);
    findDialog->show();
}

void CMainFrame::FindNext(QTextEdit* editor)
{
    target = editor;
    if (!SearchOnce())
        beep();
}

bool CMainFrame::SearchOnce()
{
    if (!target || findText.isEmpty())
        return false;
    QTextDocument::FindFlags flags;
    if (wholeWord)
        flags |= QTextDocument::FindWholeWords;
    if (matchCase)
        flags |= QTextDocument::FindCaseSensitively;
    // Starting at the selection's end steps past the current match. The search doesn't wrap, so
    // text above the caret is not found.
    const QTextCursor found = target->document()->find(findText, target->textCursor().selectionEnd(), flags);
    if (found.isNull())
        return false;
    target->setTextCursor(found);
    return true;
}

bool CMainFrame::SelectionMatches()
{
    if (!target)
        return false;
    const QTextCursor sel = target->textCursor();
    if (!sel.hasSelection())
        return false;
    QTextDocument::FindFlags flags;
    if (wholeWord)
        flags |= QTextDocument::FindWholeWords;
    if (matchCase)
        flags |= QTextDocument::FindCaseSensitively;
    // Searching again from the selection's start applies the same flags as SearchOnce. With "cat"
    // sought and "cats" selected, the match ends one character early and the result is false.
    const QTextCursor found = target->document()->find(findText, sel.selectionStart(), flags);
    return !found.isNull() && found.selectionStart() == sel.selectionStart() &&
           found.selectionEnd() == sel.selectionEnd();
}

// The replacement as one undoable edit; the caret ends after it. An editor with a text limit
// refuses one that would pass it (and says so): false.
bool CMainFrame::ReplaceSelection()
{
    if (auto* rich = qobject_cast<CRichEditCtrl*>(target.data()))
        return rich->ReplaceSelText(replaceText);
    QTextCursor c = target->textCursor();
    c.insertText(replaceText);
    target->setTextCursor(c);
    return true;
}

void CMainFrame::OnFindCommand(int what)
{
    if (!findDialog)
        return;
    wholeWord = findDialog->WholeWord();
    matchCase = findDialog->MatchCase();
    findText = findDialog->FindText();
    if (what == CFindReplaceDialog::FindNextNotify) {
        if (!SearchOnce())
            beep();
        else if (findDialog->IsFindOnly())
            findDialog->close();
        return;
    }
    replaceText = findDialog->ReplaceText();
    // Replacing edits the target: never a read-only one (generated equations) or a vanished one.
    if (!target || target->isReadOnly()) {
        beep();
        return;
    }
    if (what == CFindReplaceDialog::ReplaceAllNotify) {
        QTextCursor start = target->textCursor();
        start.movePosition(QTextCursor::Start);
        target->setTextCursor(start);
        int count = 0;
        // A replacement past the text limit ends it; the count tells how far it came.
        while (SearchOnce() && ReplaceSelection())
            ++count;
        char text[64];
        std::snprintf(text, sizeof text, LoadAppString(IDS_REPLACEMENTS_MADE), count);  // "%d replacement(s) made."
        AppMessageBox(text, MB_ICONINFORMATION);
        return;
    }
    if (SelectionMatches()) {
        if (ReplaceSelection())
            SearchOnce();
    } else if (!SearchOnce()) {
        beep();
    }
}
