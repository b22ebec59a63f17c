// The rich-text control: stored positions over a QTextEdit, character formats, notifications.
#include "ui/editor/richeditctrl.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QTextBlock>
#include <algorithm>

#include "ui/editor/richeditctrl_p.h"
#include "platform/core/text.h"

// Keeps a QTextEdit addressable in stored positions, where a line end counts two characters, while
// the widget counts one. ToWidget and ToStored convert between the two, and the public calls that
// take or return positions go through them or add the block number themselves. Typing, input
// methods and insertions ask Fits first and emit MaxText when refused. Formats are read as
// FontSpec values laid over defaultFormat, and written through masks or as a whole. The site is
// created here and, like the callback, released in the destructor.
CRichEditCtrl::CRichEditCtrl(QWidget* parent) : QTextEdit(parent), site(NewObjectSite())
{
    setAcceptRichText(true);
    setContextMenuPolicy(Qt::NoContextMenu);
    handler = NewObjectHandler(this);
    // Characters whose object type is kObjectType are measured and drawn through this handler, so
    // it is registered before any text arrives.
    document()->documentLayout()->registerHandler(kObjectType, handler);
    connect(document(), &QTextDocument::contentsChange, this, &CRichEditCtrl::OnContentsChange);
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        if (eventMask & ENM_CHANGE)
            emit Change();
    });
    connect(this, &QTextEdit::cursorPositionChanged, this, [this] {
        if (eventMask & ENM_SELCHANGE)
            emit SelChange();
    });
    connect(this, &QTextEdit::selectionChanged, this, [this] {
        if (eventMask & ENM_SELCHANGE)
            emit SelChange();
    });
}

CRichEditCtrl::~CRichEditCtrl()
{
    // The base class destroys the document after this body has run; its signals must not reach a
    // control that is already half gone.
    disconnect(document(), nullptr, this, nullptr);
    // The entries hold references to objects and sites, so they are dropped before the callback
    // and the site are released.
    entries.clear();
    if (callback)
        callback->Release();
    site->Release();
}

// ---- text and positions ------------------------------------------------------------------

std::string CRichEditCtrl::GetWindowText() const
{
    QString out;
    out.reserve(document()->characterCount() + document()->blockCount());
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        QString t = b.text();
        // One blank for one object character keeps stored positions in step with the widget.
        t.replace(QChar(kObjectChar), QChar(' '));
        out += t;
        if (b.next().isValid())
            out += QStringLiteral("\r\n");
    }
    return ToWindows1252(out);
}

int CRichEditCtrl::GetTextLength() const
{
    // characterCount includes a final separator that is not text, hence the first minus one. Each
    // line break then adds one: "ab", break, "c" gives 5 - 1 + 2 - 1 = 5, the length of "ab CR LF
    // c".
    return document()->characterCount() - 1 + document()->blockCount() - 1;
}

int CRichEditCtrl::ToWidget(int stored) const
{
    // Walks the blocks with s as the stored start of each. In "ab CR LF c" position 4 passes the
    // first block, s becomes 4, and the result is widget position 3. Positions past the end land
    // at the end of the last block.
    if (stored <= 0)
        return 0;
    int s = 0;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        const int len = b.length() - 1;
        if (stored <= s + len || !b.next().isValid())
            return b.position() + std::min(stored - s, len);
        // A position inside the pair has no widget counterpart and falls back to before the break:
        // 3 gives 2 in that example.
        if (stored == s + len + 1)   // between CR and LF
            return b.position() + len;
        s += len + 2;
    }
    return document()->characterCount() - 1;
}

int CRichEditCtrl::ToStored(int widget) const
{
    widget = std::clamp(widget, 0, document()->characterCount() - 1);
    // Each break before the position adds one, and the block number counts them: widget position 3
    // in block 1 is stored position 4.
    return widget + document()->findBlock(widget).blockNumber();
}

QString EditorText(const std::string& stored)
{
    QString t = FromWindows1252(stored);
    // The pair goes first; replacing single CRs before it would turn one line end into two.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QChar('\r'), QChar('\n'));
    // A stray object character in the text would pass for an embedded object, so it becomes a
    // blank, which keeps the length.
    t.replace(QChar(kObjectChar), QChar(' '));
    return t;
}

void CRichEditCtrl::SetWindowText(const std::string& text)
{
    QString t = EditorText(text.size() > size_t(textLimit) ? text.substr(0, size_t(textLimit)) : text);
    QTextCursor c(document());
    c.select(QTextCursor::Document);
    c.setCharFormat(defaultFormat.ToCharFormat());
    c.insertText(t, defaultFormat.ToCharFormat());
    c.movePosition(QTextCursor::Start);
    setTextCursor(c);
    if (text.size() > size_t(textLimit))
        emit MaxText();
}

void CRichEditCtrl::SetSel(int start, int end)
{
    const int len = GetTextLength();
    // A negative end, or one past the text, means the end of the text.
    if (end < 0 || end > len)
        end = len;
    start = std::clamp(start, 0, len);
    QTextCursor c = textCursor();
    c.setPosition(ToWidget(start));
    // The start is the anchor and the end the caret. GetSel reports them in ascending order
    // whichever way round they are.
    c.setPosition(ToWidget(end), QTextCursor::KeepAnchor);
    setTextCursor(c);
}

void CRichEditCtrl::GetSel(int& start, int& end) const
{
    const QTextCursor c = textCursor();
    start = ToStored(c.selectionStart());
    end = ToStored(c.selectionEnd());
}

bool CRichEditCtrl::Fits(int added, int removed) const
{
    // Computed in 64 bits so that large lengths cannot overflow; reaching the limit exactly still
    // fits.
    return qint64(GetTextLength()) - removed + added <= textLimit;
}

bool CRichEditCtrl::ReplaceSel(const std::string& text)
{
    return InsertPlain(FromWindows1252(text));
}

bool CRichEditCtrl::InsertPlain(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QChar('\r'), QChar('\n'));
    t.replace(QChar::ParagraphSeparator, QChar('\n'));
    t.replace(QChar::LineSeparator, QChar('\n'));
    // Unlike EditorText this drops object characters, and the length is measured only afterwards.
    t.remove(QChar(kObjectChar));
    int s, e;
    GetSel(s, e);
    if (!Fits(int(t.size() + t.count(QChar('\n'))), e - s)) {
        emit MaxText();
        return false;
    }
    QTextCursor c = textCursor();
    c.insertText(t);
    setTextCursor(c);
    return true;
}

void CRichEditCtrl::keyPressEvent(QKeyEvent* e)
{
    if (!isReadOnly()) {
        const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
        if (enter && (e->modifiers() & Qt::ShiftModifier)) {
            // A line break is always a paragraph end: stored text knows no other.
            QKeyEvent plain(e->type(), e->key(), e->modifiers() & ~Qt::ShiftModifier, e->text());
            // Shift is gone from the copy, so this second pass takes the ordinary Enter path with
            // its limit check and does not recurse again.
            keyPressEvent(&plain);
            return;
        }
        const QString t = e->text();
        if (enter || (!t.isEmpty() && t.at(0).isPrint()) || e->key() == Qt::Key_Tab) {
            int s, en;
            GetSel(s, en);
            // Enter adds CR and LF, so it needs room for two. The selection counts as removed,
            // since typing replaces it.
            if (!Fits(enter ? 2 : int(t.size()), en - s)) {
                emit MaxText();
                return;
            }
        }
    }
    QTextEdit::keyPressEvent(e);
}

void CRichEditCtrl::inputMethodEvent(QInputMethodEvent* e)
{
    int s, en;
    GetSel(s, en);
    // Only committed text is measured; composition that is still in progress passes through.
    if (!e->commitString().isEmpty() && !Fits(int(e->commitString().size()), en - s)) {
        emit MaxText();
        return;
    }
    QTextEdit::inputMethodEvent(e);
}

uint32_t CRichEditCtrl::SetEventMask(uint32_t mask)
{
    // The signal handlers read the mask when they fire, so a change counts at once; a caller can
    // silence them and later put the returned mask back.
    const uint32_t old = eventMask;
    eventMask = mask;
    return old;
}

void CRichEditCtrl::EmptyUndoBuffer()
{
    // The undo steps go before their objects, as an undo could otherwise bring back a character
    // whose id has no entry.
    document()->clearUndoRedoStacks();
    // Objects that only the undo steps still knew are gone for good.
    for (auto it = entries.begin(); it != entries.end();)
        it = it->second.live ? std::next(it) : entries.erase(it);
}

// ---- character formats -------------------------------------------------------------------

namespace {

// A format with only the attributes of mask, taken from font.
QTextCharFormat MaskedFormat(const FontSpec& font, uint32_t mask)
{
    const QTextCharFormat full = font.ToCharFormat();
    // Starts empty, because a merge touches only properties that are set: attributes outside the
    // mask stay as they are in the target.
    QTextCharFormat f;
    if (mask & CFM_FACE) {
        f.setFontFamilies(full.fontFamilies().toStringList());
        f.setProperty(kPitchAndFamilyProperty, font.pitchAndFamily);
    }
    if (mask & CFM_SIZE)
        f.setFontPointSize(full.fontPointSize());
    if (mask & CFM_BOLD)
        f.setFontWeight(full.fontWeight());
    if (mask & CFM_ITALIC)
        f.setFontItalic(font.italic);
    if (mask & CFM_UNDERLINE)
        f.setFontUnderline(font.underline);
    if (mask & CFM_COLOR)
        f.setForeground(full.foreground());
    if (mask & CFM_CHARSET)
        f.setProperty(kCharSetProperty, font.charSet);
    return f;
}

}  // namespace

uint32_t FontDifferences(const FontSpec& a, const FontSpec& b)
{
    // Returns the bits of the attributes that differ; zero means both belong to one run. These are
    // the same seven bits as CFM_RUN.
    uint32_t d = 0;
    if (a.bold != b.bold) d |= CFM_BOLD;
    if (a.italic != b.italic) d |= CFM_ITALIC;
    if (a.underline != b.underline) d |= CFM_UNDERLINE;
    if (a.charSet != b.charSet) d |= CFM_CHARSET;
    if (a.face != b.face) d |= CFM_FACE;
    if (a.colour != b.colour) d |= CFM_COLOR;
    if (a.height != b.height) d |= CFM_SIZE;
    return d;
}


// A block separator carries the character format of the block it opens.
QTextCharFormat CRichEditCtrl::FormatAtWidget(int pos) const
{
    const QTextBlock b = document()->findBlock(pos);
    // This is the block's separator. An empty block has nothing else, so it ends here too; the
    // last block has no successor and answers with its own format.
    if (pos == b.position() + b.length() - 1)
        return b.next().isValid() ? b.next().charFormat() : b.charFormat();
    for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        if (pos >= f.position() && pos < f.position() + f.length())
            return f.charFormat();
    }
    return b.charFormat();
}

// A character's format with what it leaves open taken from the default format.
FontSpec CRichEditCtrl::Effective(const QTextCharFormat& f) const
{
    QTextCharFormat base = defaultFormat.ToCharFormat();
    // Properties set in f win, and those it lacks keep the default's values.
    base.merge(f);
    return FontSpec::FromCharFormat(base);
}

std::vector<std::pair<FontSpec, int>> CRichEditCtrl::FormatRuns(int start, int end) const
{
    std::vector<std::pair<FontSpec, int>> out;
    // Clips a piece to the range and joins it to the previous run if the formats are equal, so
    // neighbouring runs always differ and their lengths add up to the range.
    auto add = [&](const QTextCharFormat& f, int s, int e) {
        s = std::max(s, start);
        e = std::min(e, end);
        if (e <= s)
            return;
        const FontSpec fs = Effective(f);
        if (!out.empty() && FontDifferences(out.back().first, fs) == 0)
            out.back().second += e - s;
        else
            out.emplace_back(fs, e - s);
    };
    for (QTextBlock b = document()->findBlock(ToWidget(start)); b.isValid(); b = b.next()) {
        const int bn = b.blockNumber();
        // Widget position plus block number is the stored position, as in ToStored; a block
        // starting at or after the end contributes nothing.
        if (b.position() + bn >= end)
            break;
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            add(f.charFormat(), f.position() + bn, f.position() + bn + f.length());
        }
        if (b.next().isValid()) {   // the line end: two stored characters
            const int s = b.position() + b.length() - 1 + bn;
            // If the range starts or ends between CR and LF, the clipping in add leaves one of the
            // two characters.
            add(b.next().charFormat(), s, s + 2);
        }
    }
    return out;
}

FontSpec CRichEditCtrl::GetCharFormat(int start, int end, uint32_t* mask) const
{
    auto effective = [this](const QTextCharFormat& f) { return Effective(f); };
    const int a = ToWidget(start);
    int b = ToWidget(end);
    // In "ab CR LF c" an end of 3 maps to widget position 2, which maps back to 2; the step to 3
    // takes in the separator.
    if (ToStored(b) < end)   // the range ends between CR and LF: the break is in it
        ++b;
    // At least one character is looked at, so an empty range still yields a format.
    b = std::max(a + 1, b);
    const FontSpec first = effective(FormatAtWidget(std::min(a, document()->characterCount() - 1)));
    uint32_t diff = 0;
    for (QTextBlock blk = document()->findBlock(a); blk.isValid() && blk.position() < b; blk = blk.next()) {
        for (QTextBlock::iterator it = blk.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.position() + f.length() > a && f.position() < b)
                diff |= FontDifferences(first, effective(f.charFormat()));
        }
        const int sep = blk.position() + blk.length() - 1;
        // A break is compared by the format of the block it opens, the same rule as in
        // FormatAtWidget and FormatRuns.
        if (sep >= a && sep < b && blk.next().isValid())
            diff |= FontDifferences(first, effective(blk.next().charFormat()));
    }
    if (mask)
        *mask = CFM_RUN & ~diff;
    return first;
}

FontSpec CRichEditCtrl::GetSelectionCharFormat(uint32_t* mask) const
{
    int s, e;
    GetSel(s, e);
    if (s == e) {   // the format new text gets
        QTextCharFormat base = defaultFormat.ToCharFormat();
        base.merge(currentCharFormat());
        // With no selection there is just one format, so all seven attributes count as uniform.
        if (mask)
            *mask = CFM_RUN;
        return FontSpec::FromCharFormat(base);
    }
    return GetCharFormat(s, e, mask);
}

void CRichEditCtrl::SetCharFormat(int start, int end, const FontSpec& font, uint32_t mask)
{
    // A cursor of its own leaves the user's selection and caret where they are.
    QTextCursor c(document());
    c.setPosition(ToWidget(start));
    c.setPosition(ToWidget(end), QTextCursor::KeepAnchor);
    c.mergeCharFormat(MaskedFormat(font, mask));
}

void CRichEditCtrl::SetSelectionCharFormat(const FontSpec& font, uint32_t mask)
{
    QTextCursor c = textCursor();
    if (c.hasSelection())
        c.mergeCharFormat(MaskedFormat(font, mask));
    // The current format follows as well, so text typed next has the new attributes; without a
    // selection this is the whole effect.
    mergeCurrentCharFormat(MaskedFormat(font, mask));
}

void CRichEditCtrl::SetDefaultCharFormat(const FontSpec& font)
{
    defaultFormat = font;
    document()->setDefaultFont(font.ToFont());
    // An empty document has no characters to carry a format, so its block gets it. Existing text
    // keeps what it sets itself, and only attributes it leaves open follow the new default.
    if (document()->isEmpty()) {
        QTextCursor c(document());
        c.setBlockCharFormat(font.ToCharFormat());
    }
    QTextCharFormat f = currentCharFormat();
    f.merge(font.ToCharFormat());
    setCurrentCharFormat(f);
}

void CRichEditCtrl::SetAllCharFormat(const FontSpec& font)
{
    QTextCursor c(document());
    c.select(QTextCursor::Document);
    c.mergeCharFormat(font.ToCharFormat());
    // Line ends and empty paragraphs take their format from the block, which the merge over the
    // selection is not relied on to reach; without this loop FormatRuns could still report the old
    // font there.
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        QTextCursor bc(b);
        QTextCharFormat f = b.charFormat();
        f.merge(font.ToCharFormat());
        bc.setBlockCharFormat(f);
    }
    QTextCharFormat f = currentCharFormat();
    f.merge(font.ToCharFormat());
    setCurrentCharFormat(f);
}
