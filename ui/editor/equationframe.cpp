// The Equations, Notes and Equation Help frame.
#include "ui/editor/equationframe.h"

#include <QAction>
#include <QFileDialog>
#include <QFontDatabase>
#include <QMdiArea>
#include <QPainter>
#include <QPixmap>
#include <QToolBar>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/doc/velmoradoc.h"
#include "ui/controls/nfbutton.h"
#include "ui/frame/mainframe.h"
#include "ui/shell/filechoice.h"
#include "platform/draw/draw_qt.h"
#include "platform/widgets/msgbox.h"
#include "platform/core/strings.h"
#include "ui/resource.h"

namespace {

// Any kind other than Notes and Equation Help gets the Equations title, so a new kind needs its
// own case here.
const char* KindTitle(int kind)
{
    switch (kind) {
    case IDR_NOTES: return LoadAppString(IDR_NOTES);
    case IDR_EQUATION_HELP: return LoadAppString(IDR_EQUATION_HELP);
    default: return LoadAppString(IDR_EQUATIONS);
    }
}

const int kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 32, 36};

// Bold, italic and underline: the effect bit of each command.
uint32_t EffectMask(int id)
{
    return id == ID_CHAR_BOLD ? CFM_BOLD : id == ID_CHAR_ITALIC ? CFM_ITALIC : CFM_UNDERLINE;
}

// Tells only what f says. For a mixed selection the value means nothing, so callers first test the
// EffectMask bit in the mask that came with f.
bool HasEffect(const FontSpec& f, int id)
{
    return id == ID_CHAR_BOLD ? f.bold : id == ID_CHAR_ITALIC ? f.italic : f.underline;
}

// Draws the letter in its own effect. The 16 by 15 pixmap matches the icon size CreateBar gives
// the tool bar, so the two must change together.
QIcon EffectIcon(int id)
{
    QPixmap pm(16, 15);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    QFont f(MapFontFace("Times New Roman"));
    f.setPixelSize(13);
    f.setBold(id == ID_CHAR_BOLD);
    f.setItalic(id == ID_CHAR_ITALIC);
    f.setUnderline(id == ID_CHAR_UNDERLINE);
    p.setFont(f);
    p.drawText(pm.rect(), Qt::AlignCenter, id == ID_CHAR_BOLD ? "B" : id == ID_CHAR_ITALIC ? "I" : "U");
    return QIcon(pm);
}

}  // namespace

// When set, it stands in for the file dialog in OnSaveWindowAs: it gets the proposed name and the
// title, and returns a path, or an empty string to save nothing.
std::function<std::string(const std::string&, const std::string&)> CEquationFrame::chooseSaveFile;

// The signal comes after the base class has closed the list, also when the user leaves without
// choosing. CreateBar uses it to give the focus back to the editor.
void CFrameComboBox::hidePopup()
{
    QComboBox::hidePopup();
    emit closedUp();
}

// The client area: the grey bar with a line below it, the editor under both.
class CEquationPane : public QWidget {
public:
    explicit CEquationPane(CEquationFrame* f) : frame(f) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Height 0 means the frame has no bar, as for Equation Help. With height 25 the grey fills
        // rows 0 to 24 and the line lies on row 25, which is why LayoutPane starts the editor at
        // row 26.
        if (frame->barHeight == 0)
            return;
        QPainter p(this);
        p.fillRect(0, 0, width(), frame->barHeight, QColor(192, 192, 192));
        p.setPen(Qt::black);
        p.drawLine(0, frame->barHeight, width(), frame->barHeight);
    }
    void resizeEvent(QResizeEvent*) override { frame->LayoutPane(); }

private:
    CEquationFrame* frame;
};

// The order of steps matters. The view is a child of the pane, and LayoutPane, which pane resizes
// also call, dereferences the view, so it must exist before the pane goes into the frame.
// CreateBar sets barHeight, which LayoutPane then reads.
CEquationFrame::CEquationFrame(CVelmoraDoc* d, int k) : CChildFrame(d, KindTitle(k)), doc(d), kind(k)
{
    setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    pane = new CEquationPane(this);
    view = new CEquationView(d, kind, pane);
    CreateBar();
    setWidget(pane);
    setFocusProxy(view);
    // Only the Notes bar shows the selection's format, so other kinds do not follow selection
    // changes.
    if (kind == IDR_NOTES)
        connect(view, &CRichEditCtrl::SelChange, this, &CEquationFrame::UpdateFormatBar);
    LayoutPane();
}

// CreateBar makes the button only for the Equations kind.
QPushButton* CEquationFrame::RunButton() const { return runButton; }

void CEquationFrame::CreateBar()
{
    if (kind == IDR_EQUATION_HELP)
        return;
    const int dpiY = logicalDpiY() > 0 ? logicalDpiY() : 96;
    const DrawFont font = DrawFont::Point("MS Sans Serif", 80, dpiY);
    barFont = MakeQFont(font);
    InfoDrawContext dc(logicalDpiX() > 0 ? logicalDpiX() : 96, dpiY);
    dc.SetFont(font);
    const TextMetrics tm = dc.GetTextMetrics();
    const int base = tm.aveCharWidth + 1, tall = tm.height;
    // X and Y turn dialog units into pixels: a quarter of the base character width and an eighth
    // of the font height. The division drops fractions: with a height of 13, Y(12) is 19 and Y(2)
    // is 3, so the Equations bar is 25 high.
    auto X = [base](int n) { return n * base / 4; };
    auto Y = [tall](int n) { return n * tall / 8; };
    const int mx = X(2);

    if (kind == IDR_EQUATIONS) {
        runButton = new NFButton(tr("Run"), pane);
        runButton->setObjectName("RunButton");
        runButton->setFont(barFont);
        runButton->setGeometry(X(2), Y(2), X(24), Y(12));
        barHeight = Y(2) + Y(12) + Y(2);
        connect(runButton, &QPushButton::clicked, this, [this] {
            // The button does not take the focus: activate its window so the command reaches its document.
            if (QMdiArea* area = mdiArea())
                area->setActiveSubWindow(this);
            // The cast gives null when the top-level window is not the main frame, and the click
            // then runs nothing.
            if (auto* frame = qobject_cast<CMainFrame*>(window()))
                frame->RouteCommandFor(this, ID_RUN);
        });
        return;
    }

    formatBar = new QToolBar(pane);
    formatBar->setIconSize(QSize(16, 15));
    // Clicking an effect must leave the focus, and with it the selection being formatted, in the
    // editor.
    formatBar->setFocusPolicy(Qt::NoFocus);
    for (int id : {ID_CHAR_BOLD, ID_CHAR_ITALIC, ID_CHAR_UNDERLINE}) {
        QAction* a = formatBar->addAction(EffectIcon(id), id == ID_CHAR_BOLD ? tr("Bold")
                                                          : id == ID_CHAR_ITALIC ? tr("Italic") : tr("Underline"));
        a->setCheckable(true);
        a->setData(id);
        connect(a, &QAction::triggered, this, [this, id] { OnCharEffect(id); });
    }
    const QSize tb = formatBar->sizeHint();
    // The tool bar's size hint may exceed the row of boxes, so the taller one sets the height and
    // the other is centred in it.
    barHeight = std::max(Y(12) + 2 * Y(2), tb.height());
    const int top = (barHeight - Y(12)) / 2;

    fontBox = new CFrameComboBox(pane);
    fontBox->setObjectName("FontBox");
    fontBox->setFont(barFont);
    fontBox->setGeometry(mx, top, X(120), Y(12));
    fontBox->addItems(FontFaces());
    // Filling an empty combo box selects its first item; -1 keeps it blank until UpdateFormatBar
    // knows the selection's face.
    fontBox->setCurrentIndex(-1);

    sizeBox = new CFrameComboBox(pane);
    sizeBox->setObjectName("SizeBox");
    sizeBox->setFont(barFont);
    // QRect::right() is the last column inside the rectangle, hence the + 1 before the margin.
    sizeBox->setGeometry(fontBox->geometry().right() + 1 + mx, top, X(24), Y(12));
    for (int s : kSizes)
        sizeBox->addItem(QString::number(s));
    sizeBox->setCurrentIndex(-1);

    formatBar->setGeometry(sizeBox->geometry().right() + 1 + mx, (barHeight - tb.height()) / 2, tb.width(),
                           tb.height());

    // activated comes only from a user's choice, so setting the index in code never reformats the
    // text.
    connect(fontBox, &QComboBox::activated, this, [this] { OnFontSelEndOk(); });
    connect(sizeBox, &QComboBox::activated, this, [this] { OnSizeSelEndOk(); });
    for (CFrameComboBox* box : {fontBox, sizeBox})
        connect(box, &CFrameComboBox::closedUp, this, [this] { view->setFocus(); });
}

QStringList CEquationFrame::FontFaces()
{
    QStringList faces;
    for (const QString& family : QFontDatabase::families()) {
        const QList<QFontDatabase::WritingSystem> ws = QFontDatabase::writingSystems(family);
        if (ws.contains(QFontDatabase::Latin) || ws.contains(QFontDatabase::Symbol))
            faces << family;
    }
    // The faces the program serves through installed ones count as installed.
    for (const char* served : {"Arial", "Courier", "Courier New", "MS Sans Serif", "Times New Roman"})
        if (QFontDatabase::hasFamily(MapFontFace(served)))
            faces << served;
    // A served face that is also installed under its own name would otherwise be listed twice.
    faces.removeDuplicates();
    std::sort(faces.begin(), faces.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return faces;
}

// Called by the constructor and on each pane resize. The extra row is for the line under the bar,
// and the height stops at 0 when the pane is shorter than its bar.
void CEquationFrame::LayoutPane()
{
    const int top = barHeight ? barHeight + 1 : 0;
    view->setGeometry(0, top, pane->width(), std::max(0, pane->height() - top));
    pane->update();
}

// Null when there is no format bar or no action carries the id. UpdateFormatBar and OnCharEffect
// use the result unchecked, which their test for the Notes kind allows.
QAction* CEquationFrame::EffectAction(int id) const
{
    if (!formatBar)
        return nullptr;
    for (QAction* a : formatBar->actions())
        if (a->data().toInt() == id)
            return a;
    return nullptr;
}

// ---- the Notes format bar ----------------------------------------------------------------

void CEquationFrame::UpdateFormatBar()
{
    if (kind != IDR_NOTES)
        return;
    // A bit set in the mask means the whole selection shares that attribute; a clear bit blanks
    // the box or unchecks the button.
    uint32_t mask = 0;
    const FontSpec f = view->GetSelectionCharFormat(&mask);
    const QSignalBlocker b1(fontBox), b2(sizeBox);
    fontBox->setCurrentIndex((mask & CFM_FACE) ? fontBox->findText(QString::fromStdString(f.face), Qt::MatchExactly)
                                               : -1);
    // Heights are in twips, 20 to a point: 240 selects "12". A size missing from the list, such as
    // 22, finds no item and leaves the box blank.
    sizeBox->setCurrentIndex((mask & CFM_SIZE) ? sizeBox->findText(QString::number(f.height / 20), Qt::MatchExactly)
                                               : -1);
    // setChecked does not emit triggered, so this does not run OnCharEffect.
    for (int id : {ID_CHAR_BOLD, ID_CHAR_ITALIC, ID_CHAR_UNDERLINE})
        EffectAction(id)->setChecked((mask & EffectMask(id)) && HasEffect(f, id));
}

void CEquationFrame::OnCharEffect(int id)
{
    if (kind != IDR_NOTES)
        return;
    uint32_t mask = 0;
    FontSpec f = view->GetSelectionCharFormat(&mask);
    // A uniform effect flips; a mixed selection gets it everywhere.
    const bool on = !((mask & EffectMask(id)) && HasEffect(f, id));
    if (id == ID_CHAR_BOLD)
        f.bold = on;
    else if (id == ID_CHAR_ITALIC)
        f.italic = on;
    else
        f.underline = on;
    view->SetSelectionCharFormat(f, EffectMask(id));
    // A click has already toggled the action but an accelerator may not have, so the state is set
    // outright.
    EffectAction(id)->setChecked(on);
}

void CEquationFrame::OnFontSelEndOk()
{
    FontSpec f;
    // The cut counts UTF-16 units before the conversion, so the UTF-8 name can be longer than 31
    // bytes.
    f.face = fontBox->currentText().left(31).toStdString();
    view->SetSelectionCharFormat(f, CFM_FACE);
}

void CEquationFrame::OnSizeSelEndOk()
{
    FontSpec f;
    // The reverse of the division in UpdateFormatBar: "12" becomes 240.
    f.height = sizeBox->currentText().toInt() * 20;
    view->SetSelectionCharFormat(f, CFM_SIZE);
}

// ---- Save Window As ----------------------------------------------------------------------

std::string CEquationFrame::ProposedFileName() const
{
    std::string name;
    if (doc) {
        name = doc->GetTitle();
        // Only the last extension goes: title "a.b.c" in a window titled "Notes" proposes "a.b
        // Notes.txt". Without a document it is just "Notes.txt".
        const size_t dot = name.rfind('.');
        if (dot != std::string::npos)
            name.erase(dot);
        name += ' ';
    }
    return name + OwnTitle().toStdString() + ".txt";
}

// Writes the window's text to path and returns whether all of it was written. Failures, exceptions
// included, are shown to the user here, so callers need not report them.
bool CEquationFrame::SaveWindowAs(const std::string& path)
{
    try {
        TWStorage s;
        view->saveText(s);
        const std::string eq = s.makeEquationText(nullptr);
        std::string out;
        out.reserve(eq.size() + eq.size() / 16);
        for (size_t i = 0; i < eq.size(); ++i) {
            // Adds a carriage return only where a line feed lacks one: "a\nb\r\n" becomes
            // "a\r\nb\r\n". The file is opened in binary mode so that the runtime does not add
            // another.
            if (eq[i] == '\n' && (i == 0 || eq[i - 1] != '\r'))
                out += '\r';
            out += eq[i];
        }
        std::FILE* f = std::fopen(path.c_str(), "wb");
        bool ok = f != nullptr;
        // errno is copied at once because later library calls may change it; if it is 0, the
        // message falls back to EIO.
        int err = errno;
        if (ok) {
            ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
            err = errno;
            // fclose stands first so that the file is closed even after a short write. Its result
            // counts too, since buffered data may fail to reach the disk only then.
            ok = std::fclose(f) == 0 && ok;
        }
        if (!ok) {
            char text[1200];
            std::snprintf(text, sizeof text, LoadAppString(IDS_CANT_SAVE), path.c_str(), std::strerror(err ? err : EIO));
            AppMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        }
        return ok;
    } catch (const std::exception& e) {
        AppMessageBox(e.what(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
}

void CEquationFrame::OnSaveWindowAs()
{
    char title[256];
    std::snprintf(title, sizeof title, LoadAppString(IDS_SAVE_AS), OwnTitle().toStdString().c_str());
    std::string path;
    if (chooseSaveFile) {
        path = chooseSaveFile(ProposedFileName(), title);
    } else {
        QFileDialog dlg(window(), QString::fromStdString(title), QString(), tr("Text (*.txt)"));
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setDefaultSuffix("txt");
        path = RunFileDialog(dlg, GetDocument(), QString::fromStdString(ProposedFileName())).toStdString();
    }
    // An empty path means the choice was cancelled.
    if (!path.empty())
        SaveWindowAs(path);
}

// ---- commands ----------------------------------------------------------------------------

bool CEquationFrame::OnCommand(int id)
{
    switch (id) {
    case ID_CHAR_BOLD:
    case ID_CHAR_ITALIC:
    case ID_CHAR_UNDERLINE:
        // The accelerators reach every equations frame; only Notes has effects.
        OnCharEffect(id);
        return true;
    case ID_SAVE_WINDOW_AS: OnSaveWindowAs(); return true;
    case ID_INSERT_OBJECT: view->OnInsertObject(); return true;
    case ID_FILE_PRINT: view->OnFilePrint(); return true;
    case ID_FILE_PRINT_PREVIEW:
        // The flag is set only while OnFilePrintPreview runs, so that call must not return before
        // the preview is done with it.
        printPreview = true;
        view->OnFilePrintPreview();
        printPreview = false;
        return true;
    default: return false;
    }
}

bool CEquationFrame::OnUpdateCommand(CCmdUI& ui)
{
    char text[256];
    switch (ui.id) {
    case ID_CHAR_BOLD:
    case ID_CHAR_ITALIC:
    // Claims the effect commands in every kind of frame and leaves ui as it came; the checked
    // state is kept by UpdateFormatBar instead.
    case ID_CHAR_UNDERLINE: return true;
    case ID_SAVE_WINDOW_AS:
        std::snprintf(text, sizeof text, LoadAppString(IDS_SAVE_AS), OwnTitle().toStdString().c_str());
        ui.SetText(QString::fromStdString(text));
        return true;
    // Inserting would change the text, so the command is disabled while the view is read-only.
    case ID_INSERT_OBJECT: ui.Enable(!view->isReadOnly()); return true;
    case ID_FILE_PRINT:
        ui.SetText(QStringLiteral("Print %1...").arg(OwnTitle()));
        return true;
    case ID_FILE_PRINT_PREVIEW: return true;
    default: return false;
    }
}
