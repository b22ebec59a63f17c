// The editors' control callback: storage for new objects, reaction objects coming and going,
// and which pasted or dropped data the editors take.
#pragma once

#include <QStringList>

#include "ui/editor/richeditctrl.h"

class CEquationView;

class RichEditCallback final : public IRichEditOleCallback {
public:
    explicit RichEditCallback(CEquationView* view) : view(view) {}

    HRESULT QueryInterface(const IID& iid, void** out) override;
    uint32_t AddRef() override { return ++refs; }
    uint32_t Release() override;
    HRESULT GetNewStorage(IStorage** out) override;
    HRESULT GetInPlaceContext() override { return E_NOTIMPL; }
    HRESULT ShowContainerUI(bool) override { return E_NOTIMPL; }
    // Reaction objects get an update of the view's reactions once the insertion is done.
    HRESULT QueryInsertObject(const CLSID* clsid, IStorage* storage, int cp) override;
    // A deleted reaction object gives its number back.
    HRESULT DeleteObject(IOleObject* object) override;
    // The first of the data's formats, in its order, that the editors take: stored rich text
    // with objects, HTML (rich text), plain text. Pictures and everything else are refused
    // with E_FAIL. Taking rich text for real restores the Equations font afterwards.
    HRESULT QueryAcceptData(const QMimeData* data, QString* format, bool really) override;
    HRESULT ContextSensitiveHelp(bool) override { return E_NOTIMPL; }
    HRESULT GetClipboardData() override { return E_NOTIMPL; }
    HRESULT GetDragDropEffect() override { return E_NOTIMPL; }
    HRESULT GetContextMenu() override { return E_NOTIMPL; }

    // The formats taken, in the order of preference that a tie never needs.
    static const QStringList& AcceptedFormats();

private:
    ~RichEditCallback() = default;
    uint32_t refs = 1;
    CEquationView* view;   // not counted: the view outlives the control's use of it
};
