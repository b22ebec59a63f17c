// The rich-text control of the editors: a QTextEdit that speaks stored positions (a line end
// counts two, one byte a character in Windows-1252), holds embedded objects and asks its
// callback about objects and pasted data.
#pragma once

#include <QTextEdit>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/core/fontspec.h"
#include "app/storage/twstorage.h"
#include "platform/com/comole.h"

class QMimeData;

// Character-format mask bits of the seven attributes a run compares.
enum : uint32_t {
    CFM_BOLD = 0x00000001,
    CFM_ITALIC = 0x00000002,
    CFM_UNDERLINE = 0x00000004,
    CFM_CHARSET = 0x08000000,
    CFM_FACE = 0x20000000,
    CFM_COLOR = 0x40000000,
    CFM_SIZE = 0x80000000,
    CFM_RUN = 0xE8000007,
};

// Notifications the control sends (its event mask).
enum : uint32_t { ENM_CHANGE = 0x1, ENM_SELCHANGE = 0x80000 };

// The clipboard form of stored rich text with its objects (a TWStorage record).
extern const char* const kRichTextMime;

// One embedded object. Live objects have an OLE object; an object nothing here can load keeps
// its stored form (kept) and shows as a placeholder.
struct REOBJECT {
    int cp = -1;                           // stored position
    CLSID clsid = CLSID_NULL;
    ComPtr<IOleObject> poleobj;
    ComPtr<IStorage> pstg;
    ComPtr<IOleClientSite> polesite;
    RCPtr<TWStorage::Object> kept;
    std::string label;                     // what a placeholder shows
};

// What the control asks its owner. ORDER CALLBACK: the slots in this order.
struct IRichEditOleCallback : IUnknown {
    virtual HRESULT GetNewStorage(IStorage** out) = 0;
    virtual HRESULT GetInPlaceContext() = 0;
    virtual HRESULT ShowContainerUI(bool show) = 0;
    virtual HRESULT QueryInsertObject(const CLSID* clsid, IStorage* storage, int cp) = 0;
    virtual HRESULT DeleteObject(IOleObject* object) = 0;
    // format gets the chosen MIME type; really is false for a mere query.
    virtual HRESULT QueryAcceptData(const QMimeData* data, QString* format, bool really) = 0;
    virtual HRESULT ContextSensitiveHelp(bool enter) = 0;
    virtual HRESULT GetClipboardData() = 0;
    virtual HRESULT GetDragDropEffect() = 0;
    virtual HRESULT GetContextMenu() = 0;

protected:
    ~IRichEditOleCallback() = default;
};
inline constexpr IID IID_IRichEditOleCallback = {0x5C2F0B61, 0x7A1E, 0x4E0B, {0x9B, 0x3D, 0x61, 0x0E, 0x2C, 0x45, 0x7F, 0x18}};

class CRichEditCtrl : public QTextEdit {
    Q_OBJECT
public:
    explicit CRichEditCtrl(QWidget* parent = nullptr);
    ~CRichEditCtrl() override;

    // Text in stored form: CR LF line ends, objects as one blank each.
    std::string GetWindowText() const;
    int GetTextLength() const;
    // Replaces everything (no objects, the default format); cut at the text limit.
    void SetWindowText(const std::string& text);
    // Stored positions to and from positions of the widget.
    int ToWidget(int stored) const;
    int ToStored(int widget) const;

    void SetSel(int start, int end);   // end -1: the end of the text
    void GetSel(int& start, int& end) const;
    // Replaces the selection with stored text in the current format; false (and MaxText) when
    // the result would pass the text limit.
    bool ReplaceSel(const std::string& text);
    // The same with text as the widget holds it.
    bool ReplaceSelText(const QString& text) { return InsertPlain(text); }

    // The format of the first character of [start, end) and which of the seven attributes are
    // the same all through the range.
    FontSpec GetCharFormat(int start, int end, uint32_t* mask) const;
    FontSpec GetSelectionCharFormat(uint32_t* mask) const;
    // The uniform runs of [start, end) in one pass: each format with its stored length.
    std::vector<std::pair<FontSpec, int>> FormatRuns(int start, int end) const;
    // The attributes of mask from font onto [start, end), or onto the selection.
    void SetCharFormat(int start, int end, const FontSpec& font, uint32_t mask);
    void SetSelectionCharFormat(const FontSpec& font, uint32_t mask);
    // The format of new text and of text without one; then every character.
    void SetDefaultCharFormat(const FontSpec& font);
    void SetAllCharFormat(const FontSpec& font);
    const FontSpec& DefaultCharFormat() const { return defaultFormat; }

    // EM_EXLIMITTEXT: at most this many stored characters.
    void SetLimitText(int limit) { textLimit = limit > 0 ? limit : 0x1000000; }
    int GetLimitText() const { return textLimit; }
    uint32_t SetEventMask(uint32_t mask);
    uint32_t GetEventMask() const { return eventMask; }
    void EmptyUndoBuffer();

    // Embedded objects, in position order.
    int GetObjectCount() const;
    bool GetObject(int index, REOBJECT& out) const;
    // At the selection, which it replaces; false when the object gives no class id.
    bool InsertObject(const REOBJECT& object);
    ComPtr<IOleClientSite> GetClientSite() const;
    void SetOleCallback(IRichEditOleCallback* callback);

    // The range as stored rich text: text, runs, objects (live ones saved as they are now).
    void SaveRange(int start, int end, TWStorage& into) const;
    // Stored rich text in place of the selection: runs relative to its start (cut at its
    // text), objects loaded or kept. Returns the stored length inserted, -1 over the limit.
    int InsertStorage(const TWStorage& from, bool withRuns);
    // HTML in place of the selection (or of everything) as paragraphs of formatted text,
    // without pictures; false over the limit.
    bool InsertHtml(const QString& html, bool replaceAll);

    // A copy of the text laid out on device (its objects drawn by this control).
    std::unique_ptr<QTextDocument> CloneForDevice(QPaintDevice* device);

    // The object drawn at a point of the viewport, or none.
    ComPtr<IOleObject> ObjectAtPoint(const QPoint& viewportPoint) const;

    // Drawing for the object handler.
    void DrawObject(QPainter* painter, const QRectF& rect, int id);
    // Its size laid out in doc (this control's text, or a copy for a printer).
    QSizeF ObjectSize(int id, const QTextCharFormat& format, QTextDocument* doc) const;

signals:
    void Change();       // EN_CHANGE
    void SelChange();    // EN_SELCHANGE
    void MaxText();      // EN_MAXTEXT

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;
    void keyPressEvent(QKeyEvent* e) override;
    // On an object: its primary verb; elsewhere the word selection.
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;

private:
    struct Entry {
        REOBJECT obj;
        bool live = false;
    };
    QTextCharFormat FormatAtWidget(int pos) const;
    FontSpec Effective(const QTextCharFormat& f) const;
    bool Fits(int added, int removed) const;
    void OnContentsChange(int pos, int removed, int added);
    void SyncObjects();
    std::vector<std::pair<int, int>> ObjectPositions() const;   // (widget position, id)
    int AddEntry(const REOBJECT& obj);
    bool InsertPlain(const QString& text);

    std::map<int, Entry> entries;
    int nextId = 1;
    FontSpec defaultFormat;
    int textLimit = 0x1000000;
    uint32_t eventMask = 0;
    bool syncing = false;
    IRichEditOleCallback* callback = nullptr;
    IOleClientSite* site;
    QObject* handler;
};
