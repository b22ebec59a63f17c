// The rich-text control's embedded objects: their site, layout and drawing, insertion and
// deletion as the text changes.
#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextObjectInterface>
#include <set>

#include "ui/editor/editorobjects.h"
#include "ui/editor/richeditctrl.h"
#include "ui/editor/richeditctrl_p.h"
#include "platform/draw/draw_qt.h"

namespace {

// The one client site of a control's objects; it only counts references.
class CObjectSite final : public IOleClientSite {
public:
    HRESULT QueryInterface(const IID& iid, void** out) override
    {
        // A null out parameter is refused before anything is written through it.
        if (!out)
            return E_POINTER;
        *out = (iid == IID_IUnknown || iid == IID_IOleClientSite) ? this : nullptr;
        // A refused interface still leaves *out null, so a caller that ignores the result finds no
        // stale pointer there.
        if (!*out)
            return E_NOINTERFACE;
        // The pointer handed out carries its own reference, which the caller gives back with
        // Release.
        AddRef();
        return S_OK;
    }
    uint32_t AddRef() override { return ++refs; }
    uint32_t Release() override
    {
        // The count goes into a local because refs no longer exists after delete this, and the
        // return below still needs the value.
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
    // Private, so outside code can neither delete the site nor put one on the stack; it ends
    // through Release.
    ~CObjectSite() = default;
    uint32_t refs = 1;
};

// Lays out and draws the object characters of one control.
class CObjectHandler : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    // The control is also the QObject parent: the handler is deleted with it.
    explicit CObjectHandler(CRichEditCtrl* ctrl) : QObject(ctrl), ctrl(ctrl) {}
    QSizeF intrinsicSize(QTextDocument* doc, int, const QTextFormat& format) override
    {
        // The document is passed on because it may be a clone laid out for another device, where
        // the same object has another size in pixels.
        return ctrl->ObjectSize(format.intProperty(kObjectIdProperty), format.toCharFormat(), doc);
    }
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int, const QTextFormat& format) override
    {
        ctrl->DrawObject(painter, rect, format.intProperty(kObjectIdProperty));
    }

private:
    CRichEditCtrl* ctrl;
};

}  // namespace

IOleClientSite* NewObjectSite() { return new CObjectSite; }

QObject* NewObjectHandler(CRichEditCtrl* ctrl) { return new CObjectHandler(ctrl); }

// ---- objects -----------------------------------------------------------------------------

std::vector<std::pair<int, int>> CRichEditCtrl::ObjectPositions() const
{
    std::vector<std::pair<int, int>> out;
    // Walks the text from front to back, so the pairs come out in ascending position. Nothing is
    // cached: each call reads the document anew.
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.charFormat().objectType() != kObjectType)
                continue;
            const QString t = f.text();
            const int id = f.charFormat().intProperty(kObjectIdProperty);
            // Neighbouring characters of equal format share one fragment, so a fragment can hold
            // several object characters. Two of them in a fragment at position 10 give (10, id)
            // and (11, id).
            for (int i = 0; i < t.size(); ++i)
                if (t.at(i) == QChar(kObjectChar))
                    out.emplace_back(f.position() + i, id);
        }
    return out;
}

void CRichEditCtrl::OnContentsChange(int pos, int removed, int added)
{
    // SyncObjects calls out to the callback; the flag keeps a text change made from there from
    // starting a second pass inside the first.
    if (syncing || entries.empty())
        return;
    bool objectAdded = false;
    // Only the added range is read: pos 5 with 3 added looks at 5, 6 and 7. Plain typing thus
    // costs no walk through the whole document.
    for (int i = pos; i < pos + added && !objectAdded; ++i)
        objectAdded = document()->characterAt(i) == QChar(kObjectChar);
    // Removed characters can no longer be inspected, so a removal has to be followed by the full
    // comparison.
    if (removed > 0 || objectAdded)
        SyncObjects();
}

// Objects that left the text are deleted, those that came (back) are inserted.
void CRichEditCtrl::SyncObjects()
{
    syncing = true;
    std::set<int> present;
    std::vector<std::pair<int, int>> inserted;
    // Only the first character of an id counts. Ids without an entry are passed over, and an
    // object that is already live is not reported again.
    for (const auto& [pos, id] : ObjectPositions())
        if (present.insert(id).second) {
            auto it = entries.find(id);
            if (it != entries.end() && !it->second.live)
                inserted.emplace_back(pos, id);
        }
    // The ids are collected first, so no callback runs while entries is being iterated.
    std::vector<int> gone;
    for (auto& [id, e] : entries)
        if (e.live && !present.count(id))
            gone.push_back(id);
    for (int id : gone) {
        Entry& e = entries[id];
        // The entry stays in the map, marked as not live: if its character returns, by undo for
        // example, the object is found again by its id.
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
    // A fresh id per entry keeps an object character still in the text from naming a later object.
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
        // The insert stands last, so an id is marked as seen only if it is live. The condition
        // adds 1 for its first character and 0 for a repeat.
        n += it != entries.end() && it->second.live && seen.insert(id).second;
    }
    return n;
}

// Applies the same filter as GetObjectCount, so the valid indexes run from 0 to the count less
// one. Any other index, a negative one included, returns false and leaves out untouched.
bool CRichEditCtrl::GetObject(int index, REOBJECT& out) const
{
    std::set<int> seen;
    for (const auto& [pos, id] : ObjectPositions()) {
        auto it = entries.find(id);
        if (it == entries.end() || !it->second.live || !seen.insert(id).second)
            continue;
        if (index-- == 0) {
            out = it->second.obj;
            // The position is worked out at each call, because edits before the object move it.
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
    // Without a live object the caller must have set kept, otherwise the insertion is refused.
    if (!obj.poleobj && !obj.kept)
        return false;
    int s, e;
    GetSel(s, e);
    // One character comes in and the e - s selected ones go out, so a full control can still take
    // an object in place of a selection.
    if (!Fits(1, e - s)) {
        emit MaxText();
        return false;
    }
    if (obj.label.empty())
        obj.label = ObjectLabel(obj);
    // The entry must exist before the character is inserted: the change notification looks the id
    // up, and SyncObjects ignores an id it does not know.
    const int id = AddEntry(obj);
    QTextCursor c = textCursor();
    // With a selection the format is taken at its start, since the object replaces that text;
    // otherwise the cursor's own format is used.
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
    // The new callback is referenced before the old one is released, so setting the same one again
    // cannot destroy it in between. Null just clears it.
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
        // The extent is in hundredths of a millimetre, 2540 to the inch: a cx of 5080 at 96 dpi
        // gives 192 pixels. A failed or empty extent falls through to the label's size.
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
            // The object may change the painter's state while it draws; restoring it keeps the
            // placeholder and the rest of the text unaffected.
            painter->save();
            QtDrawContext dc(painter);
            // Objects write their text over what they paint themselves, in the editor's colour.
            dc.SetBackMode(BackMode::Transparent);
            const QColor text = palette().color(QPalette::Text);
            dc.SetTextColour(MakeColour(text.red(), text.green(), text.blue()));
            const QRect r = rect.toRect();
            // QRect's right() and bottom() are the last pixels inside, while these bounds end one
            // past them: left 10 and width 50 give right() 59 and a bound of 60.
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
    // The outline of drawRect lies one pixel further right and down than the rectangle's size,
    // hence the smaller one.
    painter->drawRect(rect.adjusted(0, 0, -1, -1));
    painter->setPen(Qt::black);
    painter->drawText(rect, Qt::AlignCenter, QString::fromStdString(obj.label));
    painter->restore();
}

std::unique_ptr<QTextDocument> CRichEditCtrl::CloneForDevice(QPaintDevice* device)
{
    std::unique_ptr<QTextDocument> copy(document()->clone());
    // A clone gets a layout of its own that knows no handlers; without this its object characters
    // would have neither size nor picture.
    copy->documentLayout()->registerHandler(kObjectType, handler);
    copy->documentLayout()->setPaintDevice(device);
    copy->setDocumentMargin(0);
    return copy;
}

ComPtr<IOleObject> CRichEditCtrl::ObjectAtPoint(const QPoint& point) const
{
    const QTextCursor c = cursorForPosition(point);
    // The point is relative to the visible part; the scroll offsets turn it into document
    // coordinates, which the block rectangles use.
    const QPointF docPoint = QPointF(point) + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    // The cursor lands in the nearest gap between characters. For an object at 7 a click on its
    // left half gives 7 and on its right half 8, so both neighbours are tried.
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
        // In right-to-left text the second edge lies left of the first, so the edges are ordered
        // before the comparison.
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
        // The base class is not called for an object, so the double click does not also select a
        // word.
        object->DoVerb(OLEIVERB_PRIMARY, nullptr, site, 0, nullptr, nullptr);
        return;
    }
    QTextEdit::mouseDoubleClickEvent(e);
}

#include "richeditobjects.moc"
