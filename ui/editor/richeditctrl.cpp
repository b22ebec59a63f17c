// The rich-text control: stored positions over a QTextEdit, embedded objects, the paste rule.
#include "editor/richeditctrl.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextObjectInterface>
#include <algorithm>
#include <set>
#include <sstream>

#include "app/tagstream.h"
#include "editor/editorobjects.h"
#include "platform/comreaction.h"
#include "platform/draw_qt.h"
#include "platform/text.h"

const char* const kRichTextMime = "application/x-velmora-rich";

namespace {

constexpr int kObjectType = QTextFormat::UserObject + 1;
constexpr int kObjectIdProperty = QTextFormat::UserProperty + 10;
constexpr char16_t kObjectChar = 0xFFFC;

// Rich text as paragraphs of formatted characters only: tables, lists and frames become
// paragraphs, line breaks inside a paragraph become paragraph ends, pictures and objects are
// left out (nothing could store them).
QTextDocumentFragment Flatten(const QTextDocument& src)
{
    QTextDocument out;
    QTextCursor oc(&out);
    bool first = true;
    for (QTextBlock b = src.begin(); b.isValid(); b = b.next()) {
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

}  // namespace

// The one client site of a control's objects; it only counts references.
class CObjectSite final : public IOleClientSite {
public:
    HRESULT QueryInterface(const IID& iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = (iid == IID_IUnknown || iid == IID_IOleClientSite) ? this : nullptr;
        if (!*out)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    uint32_t AddRef() override { return ++refs; }
    uint32_t Release() override
    {
        const uint32_t n = --refs;
        if (n == 0)
            delete this;
        return n;
    }
    HRESULT SaveObject() override { return S_OK; }
    HRESULT GetMoniker(uint32_t, uint32_t, IMoniker**) override { return E_NOTIMPL; }
    HRESULT GetContainer(IOleContainer**) override { return E_NOTIMPL; }
    HRESULT ShowObject() override { return S_OK; }
    HRESULT OnShowWindow(bool) override { return S_OK; }
    HRESULT RequestNewObjectLayout() override { return S_OK; }

private:
    ~CObjectSite() = default;
    uint32_t refs = 1;
};

// Lays out and draws the object characters of one control.
class CObjectHandler : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    explicit CObjectHandler(CRichEditCtrl* ctrl) : QObject(ctrl), ctrl(ctrl) {}
    QSizeF intrinsicSize(QTextDocument* doc, int, const QTextFormat& format) override
    {
        return ctrl->ObjectSize(format.intProperty(kObjectIdProperty), format.toCharFormat(), doc);
    }
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int, const QTextFormat& format) override
    {
        ctrl->DrawObject(painter, rect, format.intProperty(kObjectIdProperty));
    }

private:
    CRichEditCtrl* ctrl;
};

CRichEditCtrl::CRichEditCtrl(QWidget* parent) : QTextEdit(parent), site(new CObjectSite)
{
    setAcceptRichText(true);
    setContextMenuPolicy(Qt::NoContextMenu);
    auto* h = new CObjectHandler(this);
    handler = h;
    document()->documentLayout()->registerHandler(kObjectType, h);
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
    disconnect(document(), nullptr, this, nullptr);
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
        t.replace(QChar(kObjectChar), QChar(' '));
        out += t;
        if (b.next().isValid())
            out += QStringLiteral("\r\n");
    }
    return ToWindows1252(out);
}

int CRichEditCtrl::GetTextLength() const
{
    return document()->characterCount() - 1 + document()->blockCount() - 1;
}

int CRichEditCtrl::ToWidget(int stored) const
{
    if (stored <= 0)
        return 0;
    int s = 0;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        const int len = b.length() - 1;
        if (stored <= s + len || !b.next().isValid())
            return b.position() + std::min(stored - s, len);
        if (stored == s + len + 1)   // between CR and LF
            return b.position() + len;
        s += len + 2;
    }
    return document()->characterCount() - 1;
}

int CRichEditCtrl::ToStored(int widget) const
{
    widget = std::clamp(widget, 0, document()->characterCount() - 1);
    return widget + document()->findBlock(widget).blockNumber();
}

void CRichEditCtrl::SetWindowText(const std::string& text)
{
    QString t = FromWindows1252(text.size() > size_t(textLimit) ? text.substr(0, size_t(textLimit)) : text);
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QChar('\r'), QChar('\n'));
    t.replace(QChar(kObjectChar), QChar(' '));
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
    if (end < 0 || end > len)
        end = len;
    start = std::clamp(start, 0, len);
    QTextCursor c = textCursor();
    c.setPosition(ToWidget(start));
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
    return qint64(GetTextLength()) - removed + added <= textLimit;
}

void CRichEditCtrl::ReplaceSel(const std::string& text)
{
    InsertPlain(FromWindows1252(text));
}

void CRichEditCtrl::InsertPlain(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QChar('\r'), QChar('\n'));
    t.replace(QChar::ParagraphSeparator, QChar('\n'));
    t.replace(QChar::LineSeparator, QChar('\n'));
    t.remove(QChar(kObjectChar));
    int s, e;
    GetSel(s, e);
    if (!Fits(int(t.size() + t.count(QChar('\n'))), e - s)) {
        emit MaxText();
        return;
    }
    QTextCursor c = textCursor();
    c.insertText(t);
    setTextCursor(c);
}

void CRichEditCtrl::keyPressEvent(QKeyEvent* e)
{
    if (!isReadOnly()) {
        const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
        if (enter && (e->modifiers() & Qt::ShiftModifier)) {
            // A line break is always a paragraph end: stored text knows no other.
            QKeyEvent plain(e->type(), e->key(), e->modifiers() & ~Qt::ShiftModifier, e->text());
            keyPressEvent(&plain);
            return;
        }
        const QString t = e->text();
        if (enter || (!t.isEmpty() && t.at(0).isPrint()) || e->key() == Qt::Key_Tab) {
            int s, en;
            GetSel(s, en);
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
    if (!e->commitString().isEmpty() && !Fits(int(e->commitString().size()), en - s)) {
        emit MaxText();
        return;
    }
    QTextEdit::inputMethodEvent(e);
}

uint32_t CRichEditCtrl::SetEventMask(uint32_t mask)
{
    const uint32_t old = eventMask;
    eventMask = mask;
    return old;
}

void CRichEditCtrl::EmptyUndoBuffer()
{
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

uint32_t Differences(const FontSpec& a, const FontSpec& b)
{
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

}  // namespace

// A block separator carries the character format of the block it opens.
QTextCharFormat CRichEditCtrl::FormatAtWidget(int pos) const
{
    const QTextBlock b = document()->findBlock(pos);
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
    base.merge(f);
    return FontSpec::FromCharFormat(base);
}

std::vector<std::pair<FontSpec, int>> CRichEditCtrl::FormatRuns(int start, int end) const
{
    std::vector<std::pair<FontSpec, int>> out;
    auto add = [&](const QTextCharFormat& f, int s, int e) {
        s = std::max(s, start);
        e = std::min(e, end);
        if (e <= s)
            return;
        const FontSpec fs = Effective(f);
        if (!out.empty() && Differences(out.back().first, fs) == 0)
            out.back().second += e - s;
        else
            out.emplace_back(fs, e - s);
    };
    for (QTextBlock b = document()->findBlock(ToWidget(start)); b.isValid(); b = b.next()) {
        const int bn = b.blockNumber();
        if (b.position() + bn >= end)
            break;
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            add(f.charFormat(), f.position() + bn, f.position() + bn + f.length());
        }
        if (b.next().isValid()) {   // the line end: two stored characters
            const int s = b.position() + b.length() - 1 + bn;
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
    if (ToStored(b) < end)   // the range ends between CR and LF: the break is in it
        ++b;
    b = std::max(a + 1, b);
    const FontSpec first = effective(FormatAtWidget(std::min(a, document()->characterCount() - 1)));
    uint32_t diff = 0;
    for (QTextBlock blk = document()->findBlock(a); blk.isValid() && blk.position() < b; blk = blk.next()) {
        for (QTextBlock::iterator it = blk.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.position() + f.length() > a && f.position() < b)
                diff |= Differences(first, effective(f.charFormat()));
        }
        const int sep = blk.position() + blk.length() - 1;
        if (sep >= a && sep < b && blk.next().isValid())
            diff |= Differences(first, effective(blk.next().charFormat()));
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
        if (mask)
            *mask = CFM_RUN;
        return FontSpec::FromCharFormat(base);
    }
    return GetCharFormat(s, e, mask);
}

void CRichEditCtrl::SetCharFormat(int start, int end, const FontSpec& font, uint32_t mask)
{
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
    mergeCurrentCharFormat(MaskedFormat(font, mask));
}

void CRichEditCtrl::SetDefaultCharFormat(const FontSpec& font)
{
    defaultFormat = font;
    document()->setDefaultFont(font.ToFont());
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

// ---- objects -----------------------------------------------------------------------------

std::vector<std::pair<int, int>> CRichEditCtrl::ObjectPositions() const
{
    std::vector<std::pair<int, int>> out;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.charFormat().objectType() != kObjectType)
                continue;
            const QString t = f.text();
            const int id = f.charFormat().intProperty(kObjectIdProperty);
            for (int i = 0; i < t.size(); ++i)
                if (t.at(i) == QChar(kObjectChar))
                    out.emplace_back(f.position() + i, id);
        }
    return out;
}

void CRichEditCtrl::OnContentsChange(int pos, int removed, int added)
{
    if (syncing || entries.empty())
        return;
    bool objectAdded = false;
    for (int i = pos; i < pos + added && !objectAdded; ++i)
        objectAdded = document()->characterAt(i) == QChar(kObjectChar);
    if (removed > 0 || objectAdded)
        SyncObjects();
}

// Objects that left the text are deleted, those that came (back) are inserted.
void CRichEditCtrl::SyncObjects()
{
    syncing = true;
    std::set<int> present;
    std::vector<std::pair<int, int>> inserted;
    for (const auto& [pos, id] : ObjectPositions())
        if (present.insert(id).second) {
            auto it = entries.find(id);
            if (it != entries.end() && !it->second.live)
                inserted.emplace_back(pos, id);
        }
    std::vector<int> gone;
    for (auto& [id, e] : entries)
        if (e.live && !present.count(id))
            gone.push_back(id);
    for (int id : gone) {
        Entry& e = entries[id];
        e.live = false;
        if (callback && e.obj.poleobj)
            callback->DeleteObject(e.obj.poleobj.get());
    }
    for (const auto& [pos, id] : inserted) {
        Entry& e = entries[id];
        e.live = true;
        if (callback)
            callback->QueryInsertObject(&e.obj.clsid, e.obj.pstg.get(), ToStored(pos));
    }
    syncing = false;
}

int CRichEditCtrl::AddEntry(const REOBJECT& obj)
{
    const int id = nextId++;
    entries[id].obj = obj;
    return id;
}

int CRichEditCtrl::GetObjectCount() const
{
    int n = 0;
    std::set<int> seen;
    for (const auto& [pos, id] : ObjectPositions()) {
        auto it = entries.find(id);
        n += it != entries.end() && it->second.live && seen.insert(id).second;
    }
    return n;
}

bool CRichEditCtrl::GetObject(int index, REOBJECT& out) const
{
    std::set<int> seen;
    for (const auto& [pos, id] : ObjectPositions()) {
        auto it = entries.find(id);
        if (it == entries.end() || !it->second.live || !seen.insert(id).second)
            continue;
        if (index-- == 0) {
            out = it->second.obj;
            out.cp = ToStored(pos);
            return true;
        }
    }
    return false;
}

bool CRichEditCtrl::InsertObject(const REOBJECT& object)
{
    REOBJECT obj = object;
    if (obj.poleobj && FAILED(obj.poleobj->GetUserClassID(&obj.clsid)))
        return false;
    if (!obj.poleobj && !obj.kept)
        return false;
    int s, e;
    GetSel(s, e);
    if (!Fits(1, e - s)) {
        emit MaxText();
        return false;
    }
    if (obj.label.empty())
        obj.label = ObjectLabel(obj);
    const int id = AddEntry(obj);
    QTextCursor c = textCursor();
    QTextCharFormat f = c.hasSelection() ? FormatAtWidget(c.selectionStart()) : c.charFormat();
    f.setObjectType(kObjectType);
    f.setProperty(kObjectIdProperty, id);
    c.insertText(QString(QChar(kObjectChar)), f);
    setTextCursor(c);
    if (!entries[id].live)   // an empty control reports no change to sync on
        SyncObjects();
    return true;
}

ComPtr<IOleClientSite> CRichEditCtrl::GetClientSite() const
{
    site->AddRef();
    return ComPtr<IOleClientSite>::Adopt(site);
}

void CRichEditCtrl::SetOleCallback(IRichEditOleCallback* cb)
{
    if (cb)
        cb->AddRef();
    if (callback)
        callback->Release();
    callback = cb;
}

QSizeF CRichEditCtrl::ObjectSize(int id, const QTextCharFormat& format, QTextDocument* doc) const
{
    auto it = entries.find(id);
    QPaintDevice* device = (doc ? doc : document())->documentLayout()->paintDevice();
    const int dpiX = device ? device->logicalDpiX() : logicalDpiX();
    const int dpiY = device ? device->logicalDpiY() : logicalDpiY();
    if (it != entries.end() && it->second.obj.poleobj) {
        SIZEL size;
        if (SUCCEEDED(it->second.obj.poleobj->GetExtent(DVASPECT_CONTENT, &size)) && size.cx > 0 && size.cy > 0)
            return QSizeF(size.cx * dpiX / 2540.0, size.cy * dpiY / 2540.0);
    }
    const QFontMetricsF fm(format.font(), device ? device : const_cast<CRichEditCtrl*>(this));
    const QString label = it != entries.end() ? QString::fromStdString(it->second.obj.label) : QString("?");
    return QSizeF(fm.horizontalAdvance(label) + 8, fm.height() + 4);
}

void CRichEditCtrl::DrawObject(QPainter* painter, const QRectF& rect, int id)
{
    auto it = entries.find(id);
    if (it == entries.end())
        return;
    const REOBJECT& obj = it->second.obj;
    if (obj.poleobj) {
        ComPtr<IViewObject> view;
        if (SUCCEEDED(obj.poleobj->QueryInterface(IID_IViewObject, view.put_void()))) {
            painter->save();
            QtDrawContext dc(painter);
            const QRect r = rect.toRect();
            RECTL bounds{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
            const HRESULT hr = view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, &dc, &bounds, nullptr,
                                          nullptr, 0);
            painter->restore();
            if (SUCCEEDED(hr))
                return;
        }
    }
    // A placeholder: a grey frame with the object's name.
    painter->save();
    painter->fillRect(rect, QColor(224, 224, 224));
    painter->setPen(QColor(128, 128, 128));
    painter->drawRect(rect.adjusted(0, 0, -1, -1));
    painter->setPen(Qt::black);
    painter->drawText(rect, Qt::AlignCenter, QString::fromStdString(obj.label));
    painter->restore();
}

std::unique_ptr<QTextDocument> CRichEditCtrl::CloneForDevice(QPaintDevice* device)
{
    std::unique_ptr<QTextDocument> copy(document()->clone());
    copy->documentLayout()->registerHandler(kObjectType, handler);
    copy->documentLayout()->setPaintDevice(device);
    copy->setDocumentMargin(0);
    return copy;
}

ComPtr<IOleObject> CRichEditCtrl::ObjectAtPoint(const QPoint& point) const
{
    const QTextCursor c = cursorForPosition(point);
    const QPointF docPoint = QPointF(point) + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    for (int q : {c.position(), c.position() - 1}) {
        if (q < 0 || document()->characterAt(q) != QChar(kObjectChar))
            continue;
        const QTextBlock b = document()->findBlock(q);
        const QTextLine line = b.layout()->lineForTextPosition(q - b.position());
        if (!line.isValid())
            continue;
        const QPointF origin = document()->documentLayout()->blockBoundingRect(b).topLeft();
        const double x0 = origin.x() + line.cursorToX(q - b.position());
        const double x1 = origin.x() + line.cursorToX(q - b.position() + 1);
        const double y0 = origin.y() + line.y();
        if (docPoint.x() >= std::min(x0, x1) && docPoint.x() < std::max(x0, x1) && docPoint.y() >= y0 &&
            docPoint.y() < y0 + line.height()) {
            auto it = entries.find(FormatAtWidget(q).intProperty(kObjectIdProperty));
            if (it != entries.end())
                return it->second.obj.poleobj;
        }
    }
    return nullptr;
}

void CRichEditCtrl::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (ComPtr<IOleObject> object = ObjectAtPoint(e->position().toPoint())) {
        object->DoVerb(OLEIVERB_PRIMARY, nullptr, site, 0, nullptr, nullptr);
        return;
    }
    QTextEdit::mouseDoubleClickEvent(e);
}

// ---- stored rich text --------------------------------------------------------------------

void CRichEditCtrl::SaveRange(int start, int end, TWStorage& into) const
{
    const std::string text = GetWindowText();
    end = std::clamp(end, 0, int(text.size()));
    start = std::clamp(start, 0, end);
    into.text = text.substr(size_t(start), size_t(end - start));
    for (const auto& [font, length] : FormatRuns(start, end))
        into.addStyleRun(font, length);
    for (int i = 0, n = GetObjectCount(); i < n; ++i) {
        REOBJECT o;
        if (!GetObject(i, o) || o.cp < start || o.cp >= end)
            continue;
        if (o.kept)
            into.addObject(o.cp - start, o.kept);
        else
            AddOleObject(into, o.cp - start, o.poleobj.get());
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
        w[i] = wo;
        if (st[i] == '\r' && i + 1 < st.size() && st[i + 1] == '\n')
            continue;   // the pair is one break; the LF carries it
        ++wo;
    }
    w[st.size()] = wo;
    t = FromWindows1252(st);
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QChar('\r'), QChar('\n'));
    t.replace(QChar(kObjectChar), QChar(' '));
    const int storedAdded = int(t.size() + t.count(QChar('\n')));
    int s, e;
    GetSel(s, e);
    if (!Fits(storedAdded, e - s)) {
        emit MaxText();
        return -1;
    }
    QTextCursor c = textCursor();
    c.beginEditBlock();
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
            if (run.length < 0 || pos >= total)
                break;
            const int n = std::min(run.length, total - pos);   // never past the text
            if (n <= 0)
                continue;
            QTextCursor rc(document());
            rc.setPosition(w0 + w[size_t(pos)]);
            rc.setPosition(w0 + w[size_t(pos + n)], QTextCursor::KeepAnchor);
            rc.mergeCharFormat(run.style->first.ToCharFormat());
            pos += n;
        }
    }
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
    const QTextDocumentFragment frag = Flatten(tmp);
    const QString plain = frag.toPlainText();
    int s, e;
    GetSel(s, e);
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

#include "richeditctrl.moc"
