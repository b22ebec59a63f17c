// The editors' control callback.
#include "ui/editor/richeditcallback.h"

#include <QMimeData>

#include "ui/editor/equationview.h"
#include "platform/com/comreaction.h"

// Answers the rich-text control about embedded objects and offered data, and passes what concerns
// the view on to it. The object is reference counted and deletes itself at zero. Updates after an
// insertion and font restores are queued on the view, while a deleted reaction object is handed to
// it directly.
HRESULT RichEditCallback::QueryInterface(const IID& iid, void** out)
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IRichEditOleCallback) {
        *out = static_cast<IRichEditOleCallback*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

uint32_t RichEditCallback::Release()
{
    // The count starts at one for the creator; n is a local because no member may be read after
    // the delete.
    const uint32_t n = --refs;
    if (n == 0)
        delete this;
    return n;
}

HRESULT RichEditCallback::GetNewStorage(IStorage** out)
{
    if (!out)
        return E_POINTER;
    return StgCreateOnMemory(out);
}

HRESULT RichEditCallback::QueryInsertObject(const CLSID* clsid, IStorage*, int)
{
    if (clsid && *clsid == CLSID_ReactionObject)
        view->QueueUpdateQuorlins();
    return S_OK;
}

HRESULT RichEditCallback::DeleteObject(IOleObject* object)
{
    ComPtr<IReactionObject> r;
    // Objects without the reaction interface fail this query and are ignored, still with S_OK.
    if (object && SUCCEEDED(object->QueryInterface(IID_IReactionObject, r.put_void())))
        view->RemoveQuorlin(r.get());
    return S_OK;
}

const QStringList& RichEditCallback::AcceptedFormats()
{
    static const QStringList formats{kRichTextMime, QStringLiteral("text/html"), QStringLiteral("text/plain")};
    return formats;
}

HRESULT RichEditCallback::QueryAcceptData(const QMimeData* data, QString* format, bool really)
{
    if (!data)
        return E_POINTER;
    QString chosen;
    for (const QString& f : data->formats())
        if (AcceptedFormats().contains(f)) {
            chosen = f;
            break;
        }
    if (format)
        *format = chosen;
    if (chosen.isEmpty())
        return E_FAIL;
    // A mere query must not change anything, so the font restore is queued only for a real
    // insertion.
    if (really && chosen != QLatin1String("text/plain"))
        view->QueueRestoreFont();
    return S_OK;
}
