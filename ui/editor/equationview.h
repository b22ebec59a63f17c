// The equations and notes editor: stored rich text into the control and back, reaction
// objects numbered through a generator, editing commands, brace balance, printing in pages.
#pragma once

#include <QPointer>
#include <QRect>
#include <memory>
#include <vector>

#include "app/core/msgqueue.h"
#include "ui/editor/richeditctrl.h"
#include "ui/frame/cmdtarget.h"
#include "platform/com/comreaction.h"

class CVelmoraDoc;
class QPainter;
class QPrinter;
namespace quorlin {
class generator;
}

class CEquationView : public CRichEditCtrl, public CCmdTarget, public QuorlinCallback {
    Q_OBJECT
public:
    // kind 130 Equations (with a reaction generator), 132 Notes, 134 Equation Help.
    CEquationView(CVelmoraDoc* doc, int kind, QWidget* parent = nullptr);
    ~CEquationView() override;

    CVelmoraDoc* GetDocument() const { return doc; }
    int Kind() const { return kind; }

    // Selects start to start + length (stored positions); a negative start is the selection's
    // start, (0, -1) everything.
    void SelectRange(int start, int length);
    // The whole content from text, as rich text (HTML here) or plain text.
    void StreamIn(const std::string& text, bool rich);
    // The font as the default format and on all text; no undo across it; reactions redraw.
    void SetDefaultFont(const FontSpec& font);
    void SetReadOnly(bool on) { setReadOnly(on); }
    void loadText(const TWStorage& storage);
    void saveText(TWStorage& storage);
    // The uniform run at position: its length (0 at the end) and its format.
    int GetFormatRun(int position, FontSpec& font);

    void OnInsertObject();
    bool InsertObject(IOleObject* object, IStorage* storage, IOleClientSite* site);
    void QueueUpdateQuorlins();
    void QueueRestoreFont();
    void UpdateQuorlins();
    void RemoveQuorlin(IReactionObject* object);
    void OnEditBalance();
    // The matching bracket of the one at position, -1 when there is none, position itself
    // for a character that is no bracket.
    static int FindMatchingBracket(const std::string& text, int position);

    // Printing in pages of stored positions.
    bool OnPreparePrinting(QPrinter& printer);
    void OnBeginPrinting(QPrinter& printer);
    void OnPrint(QPainter& painter, int page);
    void OnEndPrinting();
    // Begin, every page, end; the number of pages printed.
    int PrintDocument(QPrinter& printer);
    void OnFilePrint();
    void OnFilePrintPreview();
    const std::vector<int>& PageEnds() const { return pageEnds; }

    quorlin::generator* Generator() const { return generator.get(); }
    const FontSpec& ViewFont() const { return viewFont; }
    bool UpdatePending() const { return updatePending; }

    // QuorlinCallback
    quorlin::generator* GetGenerator() override { return generator.get(); }
    const int* GetDisplayFlags() override;
    const FontSpec* GetFont() override { return &viewFont; }
    void OpenReaction(int number) override;

    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;

    // Deferred work on a view; dropped when the view is gone by then.
    class QMRestoreFont : public QMsg {
    public:
        explicit QMRestoreFont(CEquationView* v) : view(v) {}
        void execute() override;
        QPointer<CEquationView> view;
    };
    class QMUpdateQuorlins : public QMsg {
    public:
        explicit QMUpdateQuorlins(CEquationView* v) : view(v) {}
        void execute() override;
        QPointer<CEquationView> view;
    };

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    CVelmoraDoc* doc;
    int kind;
    std::unique_ptr<quorlin::generator> generator;
    FontSpec viewFont;
    bool updatePending = false;
    std::vector<int> pageEnds;
    QRect pageRect;      // device units
    QRect twipsRect;
    std::unique_ptr<QTextDocument> printCopy;
};
