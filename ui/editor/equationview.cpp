// The equations and notes editor.
#include "ui/editor/equationview.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextBlock>
#include <QTextLayout>
#include <algorithm>

#include "app/core/appsettings.h"
#include "app/doc/velmoradoc.h"
#include "ui/shell/velmoraapp.h"
#include "ui/editor/editorobjects.h"
#include "ui/editor/insertobjectdlg.h"
#include "ui/editor/richeditcallback.h"
#include "engine/quorlin.h"
#include "ui/frame/childframe.h"
#include "ui/frame/mainframe.h"
#include "platform/core/events.h"
#include "platform/draw/draw.h"
#include "platform/widgets/msgbox.h"
#include "platform/core/strings.h"
#include "platform/core/text.h"
#include "ui/resource.h"

namespace {

// Edits, stores and prints rich text in which reactions sit as OLE objects. Content comes in
// through loadText or StreamIn and goes back through saveText; code that fills the control mutes
// its events first, so loading does not pass for an edit. Reactions are numbered late: a change
// queues one message, painting stops, and UpdateQuorlins then registers new objects with the
// generator and redraws. Printing lays out a copy for the printer, records the page ends as stored
// positions and draws each page from them.
void Beep() { CMainFrame::beep(); }

// The preferences' print margins, hundredths of a millimetre.
SettingsRect PrintMargins()
{
    // Without an application object the margins come from default settings, built once on first
    // use.
    if (CVelmoraApp* app = CVelmoraApp::Get())
        return app->Settings().Margins;
    static const AppSettings defaults;
    return defaults.Margins;
}

}  // namespace

CEquationView::CEquationView(CVelmoraDoc* d, int k, QWidget* parent) : CRichEditCtrl(parent), doc(d), kind(k)
{
    setLineWrapMode(QTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // These two events drive the modified flag and the format bar. Methods that change the content
    // themselves set the mask to 0 and put the old one back afterwards.
    SetEventMask(ENM_CHANGE | ENM_SELCHANGE);
    SetLimitText(0x1000000);
    auto* cb = new RichEditCallback(this);
    SetOleCallback(cb);
    cb->Release();   // the control owns it now
    // The other kinds leave the generator null, and the code that numbers, loads or saves
    // reactions tests for that.
    if (kind == IDR_EQUATIONS)
        generator.reset(quorlin::generator::create());
    setAccessibleName(QString::fromLatin1(LoadAppString(kind)));   // "Equations", "Notes", "Equation Help"
    connect(this, &CRichEditCtrl::Change, this, [this] {
        if (doc)
            doc->SetModifiedFlag(true);
    });
    connect(this, &CRichEditCtrl::MaxText, this, [] { AppMessageBox(IDS_TOO_MUCH_TEXT, MB_OK | MB_ICONEXCLAMATION); });
}

CEquationView::~CEquationView()
{
    SetEventMask(0);
    SetOleCallback(nullptr);
    // Reaction objects must not call a view that is gone.
    for (int i = 0, n = GetObjectCount(); i < n; ++i) {
        REOBJECT o;
        ComPtr<IReactionObject> r;
        // The order of the tests matters: r is filled only when the object answers for the
        // reaction interface. A callback that points to another view is left alone.
        if (GetObject(i, o) && o.poleobj &&
            SUCCEEDED(o.poleobj->QueryInterface(IID_IReactionObject, r.put_void())) && r->GetCallback() == this)
            r->SetCallback(nullptr);
    }
}

const int* CEquationView::GetDisplayFlags()
{
    // Static because the caller receives a pointer. 15 is binary 1111, so the four low bits are
    // all on when there is no document.
    static const int all = 15;
    return doc ? &doc->DisplayFlags() : &all;
}

void CEquationView::OpenReaction(int number)
{
    if (doc)
        doc->EditReactions(number);
}

// ---- selection, fonts, loading and saving ------------------------------------------------

void CEquationView::SelectRange(int start, int length)
{
    int s, e;
    GetSel(s, e);
    if (start < 0)
        start = s;
    // SelectRange(5, 3) selects from 5 up to 8. A negative length passes -1 as the end, whatever
    // the start is.
    SetSel(start, length < 0 ? -1 : start + length);
    ensureCursorVisible();
}

void CEquationView::StreamIn(const std::string& text, bool rich)
{
    // With the mask at 0 no Change arrives, so the document is not marked as modified by text that
    // the program puts in.
    const uint32_t old = SetEventMask(0);
    if (rich)
        InsertHtml(FromWindows1252(text), true);
    else
        SetWindowText(text);
    SetEventMask(old);
}

void CEquationView::SetDefaultFont(const FontSpec& font)
{
    // Muted so that a new font alone does not mark the document as modified.
    const uint32_t old = SetEventMask(0);
    SetDefaultCharFormat(font);
    SetAllCharFormat(font);
    SetEventMask(old);
    EmptyUndoBuffer();
    // Reactions read this font through GetFont, so it must be set before the queued update reaches
    // them.
    viewFont = font;
    QueueUpdateQuorlins();
}

void CEquationView::loadText(const TWStorage& storage)
{
    const uint32_t old = SetEventMask(0);
    // Hides the intermediate states: the empty control, the text going in, and reactions that have
    // no number yet.
    setUpdatesEnabled(false);
    SetWindowText(std::string());
    if (InsertStorage(storage, true) < 0)
        SetWindowText(storage.text);   // cut at the limit, without its runs and objects
    // The update runs at once instead of through the queue, so that the generator already holds
    // the loaded reactions when the stored substances are applied to it.
    if (generator) {
        UpdateQuorlins();
        try {
            storage.applySubstances(*generator);
        } catch (const std::exception& e) {
            // The error is shown and loading goes on; leaving here would keep screen updates off
            // and the event mask at 0.
            AppMessageBox(e.what());
        }
    }
    SetSel(0, 0);
    setUpdatesEnabled(true);
    SetEventMask(old);
    // Loaded content is the starting point: undo must not lead back to the empty control, and the
    // text counts as unmodified.
    EmptyUndoBuffer();
    document()->setModified(false);
    // The mask held back the signal for SetSel above, so it is sent by hand, but only if the
    // caller had selection events on.
    if (old & ENM_SELCHANGE)
        emit SelChange();   // the format bar shows the caret's format
}

void CEquationView::saveText(TWStorage& storage)
{
    // The storage is rebuilt from nothing. Text goes first because the runs and object positions
    // refer to it.
    storage.clear();
    storage.text = GetWindowText();
    // Equations text is stored without style runs, so character formats in that window are not
    // kept by saving.
    if (kind != IDR_EQUATIONS) {
        // One pass over the formats gives the runs GetFormatRun finds one at a time.
        for (const auto& [font, length] : FormatRuns(0, int(storage.text.size())))
            storage.addStyleRun(font, length);
    }
    for (int i = 0, n = GetObjectCount(); i < n; ++i) {
        REOBJECT o;
        if (!GetObject(i, o))
            continue;
        // An entry with a kept form is handed on in that form; any other passes its OLE object.
        if (o.kept)
            storage.addObject(o.cp, o.kept);
        else
            storage.addOleObject(o.cp, o.poleobj.get());
    }
    if (generator)
        storage.takeSubstances(*generator);
}

int CEquationView::GetFormatRun(int position, FontSpec& font)
{
    const int length = GetTextLength();
    if (position < 0 || position + 1 > length)
        return 0;
    uint32_t mask = 0;
    font = GetCharFormat(position, position + 1, &mask);
    // Binary search for the longest uniform range. It works because a range that is already mixed
    // stays mixed when it grows. With length 10, position 2 and a run ending at 6: low 3, high 10;
    // mid 7 is mixed, so high is 6; mid 5 is uniform, then mid 6 is uniform, and the result is 6 -
    // 2 = 4.
    int low = position + 1, high = length;
    while (low < high) {
        // Rounded up: with high one above low, rounding down would give mid equal to low and the
        // loop would not end. The 64-bit sum cannot overflow for large positions.
        const int mid = int((qint64(low) + high + 1) / 2);
        GetCharFormat(position, mid, &mask);
        if ((mask & CFM_RUN) != CFM_RUN)
            high = mid - 1;
        else
            low = mid;
    }
    return low - position;
}

// ---- objects and reactions ---------------------------------------------------------------

void CEquationView::OnInsertObject()
{
    // The storage exists before the dialog opens, so that the chosen class can be initialised in
    // it. On Cancel the smart pointers release both storage and site.
    ComPtr<IStorage> storage = ComPtr<IStorage>::Adopt(OpenHGlobalStorage(nullptr));
    if (!storage)
        return;
    ComPtr<IOleClientSite> site = GetClientSite();
    CInsertObjectDialog dlg(window());
    if (dlg.exec() != QDialog::Accepted)
        return;
    ComPtr<IOleObject> object;
    if (FAILED(dlg.CreateObject(storage.get(), site.get(), object.put())))
        return;
    InsertObject(object.get(), storage.get(), site.get());
}

bool CEquationView::InsertObject(IOleObject* object, IStorage* storage, IOleClientSite* site)
{
    if (!object)
        return false;
    REOBJECT o;
    if (FAILED(object->GetUserClassID(&o.clsid)))
        return false;
    // Adopt takes over a reference without adding one, so each pointer is given its own first. The
    // caller keeps the references it came with; storage and site may be null.
    object->AddRef();
    o.poleobj = ComPtr<IOleObject>::Adopt(object);
    if (storage) {
        storage->AddRef();
        o.pstg = ComPtr<IStorage>::Adopt(storage);
    }
    if (site) {
        site->AddRef();
        o.polesite = ComPtr<IOleClientSite>::Adopt(site);
    }
    return CRichEditCtrl::InsertObject(o);
}

void CEquationView::QueueUpdateQuorlins()
{
    // The flag merges requests: ten deletions in a row leave one message in the queue. Until
    // UpdateQuorlins clears it, paintEvent draws nothing.
    if (!generator || updatePending)
        return;
    AppQueue().QueueMessage(new QMUpdateQuorlins(this));
    PostWakeUp();
    updatePending = true;
}

void CEquationView::QueueRestoreFont()
{
    if (kind != IDR_EQUATIONS)
        return;
    AppQueue().QueueMessage(new QMRestoreFont(this));
    PostWakeUp();
}

void CEquationView::QMRestoreFont::execute()
{
    // Puts the view's own font back on all text, which in turn empties the undo buffer and queues
    // a reaction update.
    if (view)
        view->SetDefaultFont(view->viewFont);
}

void CEquationView::QMUpdateQuorlins::execute()
{
    if (view)
        view->UpdateQuorlins();
}

void CEquationView::UpdateQuorlins()
{
    // Runs over all objects, with or without a generator: numbering needs one, but the redraw
    // notice goes to every reaction.
    for (int i = 0, n = GetObjectCount(); i < n; ++i) {
        REOBJECT o;
        if (!GetObject(i, o) || !o.poleobj)
            continue;
        ComPtr<IReactionObject> r;
        if (FAILED(o.poleobj->QueryInterface(IID_IReactionObject, r.put_void())))
            continue;
        // A null callback is the mark of an object no view has registered. One that has a callback
        // keeps its number and is only notified.
        if (!r->GetCallback() && generator) {
            // New to this editor: inserted, pasted or loaded. An object without its reaction
            // yet has nothing to number.
            try {
                if (const quorlin::rxn* rec = r->GetReaction()) {
                    // The object's own record is const, so the number is changed in a copy. If 2
                    // is taken, a pasted reaction 2 gets nextNumber(); if 2 is free it keeps it,
                    // which is how stored numbers survive loading.
                    quorlin::rxn copy = *rec;
                    if (generator->has(copy.number)) {
                        copy.number = generator->nextNumber();
                        r->SetReaction(copy);   // the object keeps the number it is given
                    }
                    generator->add(copy);
                    // Set last, after add has succeeded. If something above throws, the callback
                    // stays null and the next update tries this object again.
                    r->SetCallback(this);
                }
            } catch (const std::exception& e) {
                AppMessageBox(e.what());
            }
        }
        r->NotifyViewChange();
    }
    // Must be cleared before the repaint, since paintEvent returns early while it is set. The
    // whole document is marked dirty so that it is laid out again with the reactions as they now
    // are.
    updatePending = false;
    document()->markContentsDirty(0, document()->characterCount());
    viewport()->update();
}

void CEquationView::RemoveQuorlin(IReactionObject* object)
{
    if (!generator || !object)
        return;
    try {
        // Only a reaction this view numbered gives its number back; a copy deleted before its
        // update would otherwise take another object's number with it.
        if (object->GetCallback() == this) {
            if (const quorlin::rxn* rec = object->GetReaction())
                generator->remove(rec->number);
            // With the callback cleared the object counts as new, so UpdateQuorlins would register
            // it again if it came back into the text.
            object->SetCallback(nullptr);
        }
        // The other reactions are notified and redrawn even when the removed one held no number
        // here.
        QueueUpdateQuorlins();
    } catch (const std::exception& e) {
        AppMessageBox(e.what());
    }
}

// ---- balance -----------------------------------------------------------------------------

int CEquationView::FindMatchingBracket(const std::string& text, int position)
{
    static const std::string open = "([{", close = ")]}";
    if (position < 0 || position >= int(text.size()))
        return -1;
    const char c = text[size_t(position)];
    size_t k = open.find(c);
    const bool forward = k != std::string::npos;
    if (!forward) {
        k = close.find(c);
        if (k == std::string::npos)
            return position;
    }
    const std::string& same = forward ? open : close;     // the starting bracket's kind
    const std::string& other = forward ? close : open;    // the kind being looked for
    // A stack of the brackets still to come, innermost last. In "a(b[c]d)" from 1 it holds ")",
    // then ")]" after the "[", drops "]" at 5 and is empty at 7, the result. From 7 the same walk
    // runs backwards to 1. "(a]" from 0 gives -1, because "]" comes while ")" is expected.
    std::vector<char> expect{other[k]};
    const int step = forward ? 1 : -1;
    for (int i = position + step; i >= 0 && i < int(text.size()); i += step) {
        const char ch = text[size_t(i)];
        if (ch == expect.back()) {
            expect.pop_back();
            if (expect.empty())
                return i;
            continue;
        }
        if (other.find(ch) != std::string::npos)
            return -1;   // a bracket closes that was not opened here
        const size_t s = same.find(ch);
        if (s != std::string::npos)
            expect.push_back(other[s]);
    }
    return -1;
}

void CEquationView::OnEditBalance()
{
    const std::string text = GetWindowText();
    int start, end;
    GetSel(start, end);
    // Walks left from the character before the selection, looking for a pair that encloses it. In
    // "f(a(b)c)" with the caret at 6, the ")" at 5 matches 3, which lies left of the caret, so the
    // search jumps to 2; at 1 the "(" matches 7, and 1 to 7 is selected. Calling again looks for
    // the next pair outside.
    for (int i = start - 1; i >= 0;) {
        const int j = FindMatchingBracket(text, i);
        // An unmatched bracket on the way ends the search with a beep, as does reaching the start
        // of the text.
        if (j < 0)
            break;
        if (j >= end) {
            SelectRange(i, j - i + 1);
            return;
        }
        // Skips a whole closed pair at once. For a plain character j equals i, so this is one step
        // to the left.
        i = std::min(i, j) - 1;
    }
    Beep();
}

// ---- printing ----------------------------------------------------------------------------

bool CEquationView::OnPreparePrinting(QPrinter& printer)
{
    QPrintDialog dlg(&printer, window());
    return dlg.exec() == QDialog::Accepted;
}

void CEquationView::OnBeginPrinting(QPrinter& printer)
{
    // With the full page on, coordinates start at the paper's corner, so the margins below are
    // measured from the paper's edge.
    printer.setFullPage(true);
    const int dpiX = printer.logicalDpiX(), dpiY = printer.logicalDpiY();
    const QRect paper = printer.paperRect(QPrinter::DevicePixel).toRect();
    const SettingsRect m = PrintMargins();
    // Margins are hundredths of a millimetre and an inch has 2540 of them: a margin of 2540 at 600
    // dpi becomes 600 device units.
    const int left = MulDiv(m.left, dpiX, 2540), top = MulDiv(m.top, dpiY, 2540);
    const int right = paper.width() - MulDiv(m.right, dpiX, 2540);
    const int bottom = paper.height() - MulDiv(m.bottom, dpiY, 2540);
    // A QRect made from two points includes both, hence the - 1 on the right and bottom.
    pageRect = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
    // The same area in twips, 1440 to the inch.
    twipsRect = QRect(QPoint(MulDiv(left, 1440, dpiX), MulDiv(top, 1440, dpiY)),
                      QPoint(MulDiv(right, 1440, dpiX) - 1, MulDiv(bottom, 1440, dpiY) - 1));

    // Pagination: pages break before the first line that would pass the page's bottom.
    pageEnds.clear();
    // The copy is laid out for the printer, so lines break at the page's width and the editor on
    // screen keeps its own layout.
    printCopy = CloneForDevice(&printer);
    printCopy->setTextWidth(pageRect.width());
    const int length = GetTextLength();
    // Empty text leaves pageEnds empty, and PrintDocument then prints no page.
    if (length == 0)
        return;
    QAbstractTextDocumentLayout* layout = printCopy->documentLayout();
    double pageTop = 0;
    bool firstOnPage = true;
    for (QTextBlock b = printCopy->begin(); b.isValid(); b = b.next()) {
        const QRectF box = layout->blockBoundingRect(b);
        QTextLayout* tl = b.layout();
        for (int i = 0; i < tl->lineCount(); ++i) {
            const QTextLine line = tl->lineAt(i);
            const double y = box.top() + line.y();
            // The first line is exempt, so a line taller than the page cannot leave an empty first
            // page. With a page height of 100 and lines of 30, tops 0, 30 and 60 fit; the line at
            // 90 would end at 120, so it opens page two and pageTop becomes 90.
            if (!firstOnPage && y + line.height() - pageTop > pageRect.height()) {
                pageEnds.push_back(ToStored(b.position() + line.textStart()));
                pageTop = y;
            }
            firstOnPage = false;
        }
    }
    // The last page ends with the text, so there is at least one page whenever there is text.
    pageEnds.push_back(length);
}

namespace {

// The top of the line that holds widget position pos.
double LineTop(QTextDocument* d, int pos)
{
    const QTextBlock b = d->findBlock(pos);
    const QRectF box = d->documentLayout()->blockBoundingRect(b);
    // Lines count positions from the start of their block, so the block's position is taken off.
    const QTextLine line = b.layout()->lineForTextPosition(pos - b.position());
    return box.top() + (line.isValid() ? line.y() : 0);
}

}  // namespace

void CEquationView::OnPrint(QPainter& painter, int page)
{
    // Pages count from 1. Drawing works only between OnBeginPrinting and OnEndPrinting, while the
    // copy exists.
    if (!printCopy || page < 1 || page > int(pageEnds.size()))
        return;
    // The lines that start in [from, to): nothing of another page is drawn, not even clipped.
    const int from = ToWidget(page == 1 ? 0 : pageEnds[size_t(page - 2)]);
    // The last page runs to characterCount, which includes the final block separator, so a line
    // that starts right at the end of the text still falls inside the range.
    const int to = pageEnds[size_t(page - 1)] >= GetTextLength() ? printCopy->characterCount()
                                                                 : ToWidget(pageEnds[size_t(page - 1)]);
    const double top = LineTop(printCopy.get(), from);
    painter.save();
    // Moves the page's first line to the top margin. Layout positions run on through the whole
    // document, so the height of the earlier pages is taken off.
    painter.translate(pageRect.left(), pageRect.top() - top);
    painter.setPen(Qt::black);
    QAbstractTextDocumentLayout* layout = printCopy->documentLayout();
    // Starts with the block that holds the page's first line. That block may have begun on the
    // page before, which is why each line is tested again below.
    for (QTextBlock b = printCopy->findBlock(from); b.isValid() && b.position() < to; b = b.next()) {
        const QPointF origin = layout->blockBoundingRect(b).topLeft();
        QTextLayout* tl = b.layout();
        for (int i = 0; i < tl->lineCount(); ++i) {
            const QTextLine line = tl->lineAt(i);
            const int start = b.position() + line.textStart();
            if (start >= from && start < to)
                line.draw(&painter, origin);
        }
    }
    painter.restore();
}

void CEquationView::OnEndPrinting()
{
    // Only the copy goes; the page ends stay readable through PageEnds.
    printCopy.reset();
}

int CEquationView::PrintDocument(QPrinter& printer)
{
    OnBeginPrinting(printer);
    const int pages = int(pageEnds.size());
    if (pages > 0) {
        // Created only when there is something to print. Its scope ends the painting before the
        // copy it draws from is released.
        QPainter painter(&printer);
        for (int p = 1; p <= pages; ++p) {
            // The painter starts on page one by itself, so a new page is asked for only between
            // pages.
            if (p > 1)
                printer.newPage();
            OnPrint(painter, p);
        }
    }
    OnEndPrinting();
    return pages;
}

void CEquationView::OnFilePrint()
{
    QPrinter printer(QPrinter::HighResolution);
    if (OnPreparePrinting(printer))
        PrintDocument(printer);
}

void CEquationView::OnFilePrintPreview()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog dlg(&printer, window());
    // The preview may ask for its pages repeatedly, for instance after a change of paper; each
    // request paginates afresh for the printer it passes.
    connect(&dlg, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { PrintDocument(*p); });
    dlg.exec();
}

// ---- commands ----------------------------------------------------------------------------

void CEquationView::paintEvent(QPaintEvent* e)
{
    // Reactions waiting for the update may still show a duplicate number or none. UpdateQuorlins
    // clears the flag and asks for the repaint.
    if (updatePending)
        return;   // nothing is drawn until the reactions are updated
    CRichEditCtrl::paintEvent(e);
}

void CEquationView::mouseDoubleClickEvent(QMouseEvent* e)
{
    // Goes first, because the selection it leaves gives the position passed to the flowchart.
    CRichEditCtrl::mouseDoubleClickEvent(e);
    // In the Equations window of a flowchart document the flowchart opens the icon there.
    if (doc && doc->GetFlowchart() && kind == IDR_EQUATIONS) {
        // Qt does not support exceptions leaving an event handler, so they end here as a message.
        try {
            doc->GetFlowchart()->OpenIcon(ToStored(textCursor().selectionStart()));
        } catch (const std::exception& ex) {
            AppMessageBox(ex.what(), MB_OK | MB_ICONEXCLAMATION);
        }
    }
}

bool CEquationView::OnCommand(int id)
{
    // Null when the view's window is not the main frame; the find commands then do nothing but
    // still count as handled.
    auto* frame = qobject_cast<CMainFrame*>(window());
    switch (id) {
    case ID_EDIT_UNDO:
        if (document()->isUndoAvailable()) {
            undo();
            // Undo can bring reaction objects back or take them away, so they are gone through
            // again.
            QueueUpdateQuorlins();
        }
        return true;
    case ID_EDIT_CUT: cut(); return true;
    case ID_EDIT_COPY: copy(); return true;
    case ID_EDIT_PASTE: paste(); return true;
    case ID_EDIT_CLEAR: {
        // Deletes the selection without touching the clipboard, unlike cut.
        QTextCursor c = textCursor();
        c.removeSelectedText();
        setTextCursor(c);
        return true;
    }
    case ID_EDIT_SELECT_ALL: SelectRange(0, -1); return true;
    case ID_EDIT_FIND:
    case ID_EDIT_REPLACE:
        if (frame)
            frame->FindReplace(this, id == ID_EDIT_REPLACE);
        return true;
    case ID_FIND_NEXT:
        if (frame)
            frame->FindNext(this);
        return true;
    case ID_EDIT_BALANCE: OnEditBalance(); return true;
    case ID_SHOW_ICON:
        if (doc && doc->GetFlowchart()) {
            try {
                doc->GetFlowchart()->SelectIcon(ToStored(textCursor().selectionStart()));
            } catch (const std::exception& ex) {
                AppMessageBox(ex.what(), MB_OK | MB_ICONEXCLAMATION);
            }
        }
        return true;
    default: return false;
    }
}

bool CEquationView::OnUpdateCommand(CCmdUI& ui)
{
    // Mirrors OnCommand: true means the id belongs to this view, even when the command ends up
    // disabled.
    const bool selection = textCursor().hasSelection();
    const bool editable = !isReadOnly();
    switch (ui.id) {
    case ID_EDIT_UNDO: ui.Enable(editable && document()->isUndoAvailable()); return true;
    case ID_EDIT_CUT:
    case ID_EDIT_CLEAR: ui.Enable(editable && selection); return true;
    case ID_EDIT_COPY:
        ui.Enable(selection);
        ui.SetText(LoadAppString(IDS_COPY));
        return true;
    // Asks the clipboard each time, since its content can change at any moment from outside.
    case ID_EDIT_PASTE: ui.Enable(editable && canInsertFromMimeData(QApplication::clipboard()->mimeData())); return true;
    case ID_EDIT_SELECT_ALL:
    case ID_EDIT_FIND:
    case ID_EDIT_BALANCE: ui.Enable(true); return true;
    case ID_FIND_NEXT: {
        auto* frame = qobject_cast<CMainFrame*>(window());
        ui.Enable(frame && !frame->FindText().isEmpty());
        return true;
    }
    case ID_EDIT_REPLACE: ui.Enable(editable); return true;
    case ID_SHOW_ICON: ui.Enable(doc && doc->GetFlowchart()); return true;
    default: return false;
    }
}
