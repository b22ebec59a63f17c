// The Equations window: a Run button above a plain text editor of the model's equations.
#include "doc/equationframe.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QFontDatabase>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/fontspec.h"
#include "frame/mainframe.h"
#include "platform/text.h"
#include "resource.h"

namespace {

// Builds the plain text equations editor and the frame around it, which for the Equations kind
// also has a Run button above the text. Text enters through LoadText in its stored form and leaves
// through SaveText, which undoes the line end and character set conversions. The view carries out
// edit and find commands, while the frame only claims the character effect commands. A click on
// Run looks up the main window at that moment and routes ID_RUN through it.
const char* KindTitle(int kind)
{
    switch (kind) {
    case IDR_NOTES: return "Notes";
    case IDR_EQUATION_HELP: return "Equation Help";
    // A kind that is neither Notes nor Equation Help falls back to this title.
    default: return "Equations";
    }
}

// The grey band above the editor, with a line below it.
class CFrameBar : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The fill stops one row short to leave room for the line: at height 26 it covers rows 0
        // to 24 and the line takes row 25.
        p.fillRect(0, 0, width(), height() - 1, QColor(192, 192, 192));
        p.setPen(Qt::black);
        p.drawLine(0, height() - 1, width(), height() - 1);
    }
};

}  // namespace

CEquationView::CEquationView(QWidget* parent) : QPlainTextEdit(parent)
{
    // Lines wrap at the widget's width, so there is nothing to scroll sideways to. The vertical
    // bar is permanently shown, so the wrap width does not jump when the text outgrows the window.
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void CEquationView::LoadText(const std::string& stored)
{
    QString text = FromWindows1252(stored);
    // The editor separates lines with a bare LF; SaveText puts the CR back, so CR LF line ends
    // survive a round trip.
    text.replace("\r\n", "\n");
    setPlainText(text);
    // Loading is not an edit, so the document starts out unmodified.
    document()->setModified(false);
}

std::string CEquationView::SaveText() const
{
    QString text = toPlainText();
    text.replace("\n", "\r\n");
    return ToWindows1252(text);
}

void CEquationView::SetFont(const FontSpec& spec)
{
    setFont(spec.ToFont());
}

bool CEquationView::OnCommand(int id)
{
    auto* frame = qobject_cast<CMainFrame*>(window());
    switch (id) {
    case ID_EDIT_UNDO: undo(); return true;
    case ID_EDIT_CUT: cut(); return true;
    case ID_EDIT_COPY: copy(); return true;
    case ID_EDIT_PASTE: paste(); return true;
    case ID_EDIT_CLEAR: textCursor().removeSelectedText(); return true;
    case ID_EDIT_SELECT_ALL: selectAll(); return true;
    case ID_EDIT_FIND:
    case ID_EDIT_REPLACE:
        // With no CMainFrame as top-level window the search is skipped, yet the command still
        // counts as handled.
        if (frame)
            frame->FindReplace(this, id == ID_EDIT_REPLACE);
        return true;
    case ID_FIND_NEXT:
        if (frame)
            frame->FindNext(this);
        return true;
    default: return false;
    }
}

bool CEquationView::OnUpdateCommand(CCmdUI& ui)
{
    const bool selection = textCursor().hasSelection();
    const bool editable = !isReadOnly();
    switch (ui.id) {
    case ID_EDIT_UNDO: ui.Enable(editable && document()->isUndoAvailable()); return true;
    case ID_EDIT_CUT:
    case ID_EDIT_CLEAR: ui.Enable(editable && selection); return true;
    case ID_EDIT_COPY: ui.Enable(selection); return true;
    // mimeData can be null, so it is tested before hasText is called.
    case ID_EDIT_PASTE: ui.Enable(editable && QApplication::clipboard()->mimeData() &&
                                  QApplication::clipboard()->mimeData()->hasText());
        return true;
    case ID_EDIT_SELECT_ALL:
    case ID_EDIT_FIND:
    case ID_FIND_NEXT: ui.Enable(!document()->isEmpty()); return true;
    case ID_EDIT_REPLACE: ui.Enable(editable && !document()->isEmpty()); return true;
    default: return false;
    }
}

// The base class is built before the member kind is set, so the title comes from the parameter.
CEquationFrame::CEquationFrame(CVelmoraDoc* doc, int kind_) : CChildFrame(doc, KindTitle(kind_)), kind(kind_)
{
    setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    auto* pane = new QWidget;
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (kind == IDR_EQUATIONS) {
        auto* bar = new CFrameBar;
        QFont barFont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        barFont.setPointSize(8);
        const QFontMetrics fm(barFont);
        // Dialog units of the bar font: (average width + 1) / 4 across, height / 8 down.
        const int base = fm.averageCharWidth() + 1, tall = fm.height();
        runButton = new QPushButton(tr("Run"), bar);
        runButton->setObjectName("RunButton");
        runButton->setFont(barFont);
        runButton->setFocusPolicy(Qt::NoFocus);  // a click leaves the focus in the editor
        // With an average width of 5 and a height of 13, base is 6 and tall 13, which puts the
        // button at 3, 3 with a size of 36 by 19.
        runButton->setGeometry(2 * base / 4, 2 * tall / 8, 24 * base / 4, 12 * tall / 8);
        // Margin, button, margin and one row for the line: 3 + 19 + 3 + 1 = 26 in the same
        // example.
        bar->setFixedHeight(2 * tall / 8 + 12 * tall / 8 + 2 * tall / 8 + 1);
        connect(runButton, &QPushButton::clicked, this, [this] {
            if (auto* frame = qobject_cast<CMainFrame*>(window()))
                frame->RouteCommand(ID_RUN);
        });
        layout->addWidget(bar);
    }
    view = new CEquationView;
    layout->addWidget(view);
    setWidget(pane);
    // Focus given to the frame lands in the editor, so typing works at once.
    setFocusProxy(view);
}

bool CEquationFrame::OnCommand(int id)
{
    // Bold, italic and underline reach every equations frame through the accelerators but do
    // something in the Notes window only.
    return id == ID_CHAR_BOLD || id == ID_CHAR_ITALIC || id == ID_CHAR_UNDERLINE;
}

bool CEquationFrame::OnUpdateCommand(CCmdUI& ui)
{
    if (ui.id == ID_CHAR_BOLD || ui.id == ID_CHAR_ITALIC || ui.id == ID_CHAR_UNDERLINE)
        return true;
    return false;
}
