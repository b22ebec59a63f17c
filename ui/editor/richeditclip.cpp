// The rich-text control's stored rich text, HTML and plain text: ranges saved and inserted,
// the clipboard form of a selection and the paste and drop rule.
#include <QAbstractTextDocumentLayout>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <algorithm>
#include <sstream>

#include "app/storage/tagstream.h"
#include "ui/editor/editorobjects.h"
#include "ui/editor/richeditctrl.h"
#include "ui/editor/richeditctrl_p.h"
#include "platform/core/text.h"

// Moves ranges of the control's text out and in as stored rich text, HTML or plain text. A copy
// saves the selection into a TWStorage and offers all three forms; a paste or drop lets the
// callback choose one and hands it to InsertStorage, InsertHtml or InsertPlain. These measure the
// new text in stored characters, a line end counting two, and refuse it with MaxText before
// touching the document if it would pass the limit.
const char* const kRichTextMime = "application/x-velmora-rich";

// Rebuilds the text block by block in a fresh document, so lists, tables and block formats fall
// away and only paragraphs with their character formats remain.
QTextDocumentFragment FlattenRichText(const QTextDocument& src)
{
    QTextDocument out;
    QTextCursor oc(&out);
    bool first = true;
    for (QTextBlock b = src.begin(); b.isValid(); b = b.next()) {
        // The fresh document already has one block; opening another for the first source block
        // would put an empty paragraph in front.
        if (!first)
            oc.insertBlock(QTextBlockFormat(), b.charFormat());
        first = false;
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            QTextCharFormat fmt = f.charFormat();
            if (fmt.isImageFormat() || fmt.objectType() != QTextFormat::NoObject)
                continue;
            QString t = f.text();
            t.remove(QChar(kObjectChar));
            // A line separator, as a br tag gives, becomes a paragraph end, so one source block
            // holding two lines yields two blocks.
            const QStringList lines = t.split(QChar::LineSeparator);
            for (int i = 0; i < lines.size(); ++i) {
                if (i > 0)
                    oc.insertBlock(QTextBlockFormat(), fmt);
                oc.insertText(lines[i], fmt);
            }
        }
    }
    return QTextDocumentFragment(&out);
}

// ---- stored rich text --------------------------------------------------------------------

void CRichEditCtrl::SaveRange(int start, int end, TWStorage& into) const
{
    const std::string text = GetWindowText();
    // The end is clamped first, so that start can then be held at or below it and the length is
    // never negative.
    end = std::clamp(end, 0, int(text.size()));
    start = std::clamp(start, 0, end);
    into.text = text.substr(size_t(start), size_t(end - start));
    for (const auto& [font, length] : FormatRuns(start, end))
        into.addStyleRun(font, length);
    for (int i = 0, n = GetObjectCount(); i < n; ++i) {
        REOBJECT o;
        // The end is exclusive and positions become relative: for the range 5 to 9 an object at 5
        // is saved at 0 and one at 9 is left out.
        if (!GetObject(i, o) || o.cp < start || o.cp >= end)
            continue;
        if (o.kept)
            into.addObject(o.cp - start, o.kept);
        else
            into.addOleObject(o.cp - start, o.poleobj.get());
    }
}

int CRichEditCtrl::InsertStorage(const TWStorage& from, bool withRuns)
{
    const std::string& st = from.text;
    // Widget offset of each stored offset of the inserted text.
    std::vector<int> w(st.size() + 1, 0);
    QString t;
    int wo = 0;
    for (size_t i = 0; i < st.size(); ++i) {
        // For "a CR LF b" w becomes 0, 1, 1, 2 with 3 for the end: CR and LF share the one widget
        // character of the break.
        w[i] = wo;
        if (st[i] == '\r' && i + 1 < st.size() && st[i + 1] == '\n')
            continue;   // the pair is one break; the LF carries it
        ++wo;
    }
    w[st.size()] = wo;
    t = EditorText(st);
    // Each widget line break costs two stored characters, so "a", break, "b" has size 3 and counts
    // 4.
    const int storedAdded = int(t.size() + t.count(QChar('\n')));
    int s, e;
    GetSel(s, e);
    if (!Fits(storedAdded, e - s)) {
        emit MaxText();
        return -1;
    }
    QTextCursor c = textCursor();
    c.beginEditBlock();
    // The new text takes the format at the start of the selection, which must be read before the
    // text is removed. Its object marks are cleared, or text inserted at an object would carry
    // that object's type and id.
    QTextCharFormat current = c.hasSelection() ? FormatAtWidget(c.selectionStart()) : c.charFormat();
    current.setObjectType(0);
    current.clearProperty(kObjectIdProperty);
    c.removeSelectedText();
    const int w0 = c.position();
    c.insertText(t, current);
    const int total = int(st.size());
    if (withRuns) {
        int pos = 0;
        for (const TWStorage::StyleRun& run : from.runs) {
            // A negative length ends the run list; a zero length is skipped further down without
            // moving pos.
            if (run.length < 0 || pos >= total)
                break;
            const int n = std::min(run.length, total - pos);   // never past the text
            if (n <= 0)
                continue;
            QTextCursor rc(document());
            rc.setPosition(w0 + w[size_t(pos)]);
            rc.setPosition(w0 + w[size_t(pos + n)], QTextCursor::KeepAnchor);
            // Merging changes only what the run's format sets; other properties of the inserted
            // text stay.
            rc.mergeCharFormat(run.style->first.ToCharFormat());
            pos += n;
        }
    }
    // Objects come after the runs. Each replaces the one character holding its place, so the text
    // keeps its length and the offsets in w stay right for the next object.
    for (const auto& [p, object] : from.objects) {
        if (p < 0 || p >= total || !object)
            continue;
        REOBJECT obj = LoadObject(object, GetClientSite().get());
        obj.label = ObjectLabel(obj);
        const int id = AddEntry(obj);
        QTextCursor oc(document());
        oc.setPosition(w0 + w[size_t(p)]);
        oc.setPosition(w0 + w[size_t(p)] + 1, QTextCursor::KeepAnchor);
        QTextCharFormat f = FormatAtWidget(w0 + w[size_t(p)]);
        f.setObjectType(kObjectType);
        f.setProperty(kObjectIdProperty, id);
        oc.insertText(QString(QChar(kObjectChar)), f);
    }
    // Removal, text, runs and objects lie in one edit block and are undone as one step.
    c.endEditBlock();
    c.setPosition(w0 + int(t.size()));
    setTextCursor(c);
    SyncObjects();
    return storedAdded;
}

bool CRichEditCtrl::InsertHtml(const QString& html, bool replaceAll)
{
    QTextDocument tmp;
    tmp.setHtml(html);
    const QTextDocumentFragment frag = FlattenRichText(tmp);
    const QString plain = frag.toPlainText();
    int s, e;
    GetSel(s, e);
    // When everything is replaced, the whole text counts as removed, so only the new text is
    // measured against the limit.
    if (replaceAll) {
        s = 0;
        e = GetTextLength();
    }
    if (!Fits(int(plain.size() + plain.count(QChar::ParagraphSeparator) + plain.count(QChar('\n'))), e - s)) {
        emit MaxText();
        return false;
    }
    QTextCursor c = textCursor();
    if (replaceAll)
        c.select(QTextCursor::Document);
    c.insertFragment(frag);
    setTextCursor(c);
    return true;
}

// ---- the clipboard and drops -------------------------------------------------------------

QMimeData* CRichEditCtrl::createMimeDataFromSelection() const
{
    int s, e;
    GetSel(s, e);
    TWStorage part;
    SaveRange(s, e, part);
    auto* m = new QMimeData;
    std::ostringstream out;
    TagWriter root(out);
    part.save(root, 0);
    root.finish();
    const std::string bytes = out.str();
    m->setData(kRichTextMime, QByteArray(bytes.data(), int(bytes.size())));
    QTextDocumentFragment frag(textCursor());
    QString html = frag.toHtml();
    // Objects have no HTML form here, so each leaves a blank, as it does in the plain text.
    html.replace(QChar(kObjectChar), QChar(' '));
    m->setHtml(html);
    QString plain = FromWindows1252(part.text);
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m->setText(plain);
    return m;
}

bool CRichEditCtrl::canInsertFromMimeData(const QMimeData* source) const
{
    if (!source)
        return false;
    QString format;
    // Passing false makes this a query only; the callback then queues nothing on the view.
    if (callback)
        return SUCCEEDED(callback->QueryAcceptData(source, &format, false));
    return source->hasText();
}

void CRichEditCtrl::insertFromMimeData(const QMimeData* source)
{
    if (!source || isReadOnly())
        return;
    QString format;
    if (callback) {
        if (FAILED(callback->QueryAcceptData(source, &format, true)))
            return;
    } else {
        format = source->hasText() ? QStringLiteral("text/plain") : QString();
    }
    if (format == kRichTextMime) {
        const QByteArray bytes = source->data(kRichTextMime);
        TWStorage part;
        try {
            std::istringstream in(std::string(bytes.constData(), size_t(bytes.size())));
            const TagReader root(in);
            // The record is read completely into part before the document is touched, so a failure
            // while loading leaves text and selection as they were.
            part.load(TagReader(root, 0));
        } catch (const std::exception&) {
            return;   // not our record after all: nothing is pasted
        }
        InsertStorage(part, true);
    } else if (format == QLatin1String("text/html")) {
        InsertHtml(source->html(), false);
    } else if (format == QLatin1String("text/plain")) {
        InsertPlain(source->text());
    }
}
