// The parameter window's view and frame.
#include "ui/params/paramview.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QGridLayout>
#include <QLineEdit>
#include <QPainter>
#include <algorithm>
#include <cstdio>

#include "ui/dialogs/fields.h"
#include "app/core/format.h"
#include "app/data/varid.h"
#include "ui/controls/nfbutton.h"
#include "ui/controls/odcombobox.h"
#include "engine/imethods.h"
#include "ui/frame/mainframe.h"
#include "ui/shell/filechoice.h"
#include "platform/widgets/msgbox.h"
#include "platform/core/strings.h"
#include "platform/core/text.h"
#include "platform/core/status.h"
#include "ui/resource.h"

namespace {

// Shows a document's parameters in a list, with an edit for the selected value, a choice of
// integration method, and Run and Reset. The rows keep just a parameter's index and look up the
// default and the live value when they are needed, so painting, copying and saving read the
// document's current state. Typing goes through OnEditChange to the document; OnParamChanged
// refreshes the edit and the row, with the editing flag protecting half-typed text. Refill must
// run again when the set of applicable parameters changes, since it alone rebuilds the rows and
// columns.
enum { kParamRole = Qt::UserRole + 1 };

QString ParamName(const symbol* s) { return FromWindows1252(SymbolDisplayName(s)); }
QString Value(double v) { return FromWindows1252(FormatNumber(v, 6)); }

// Draws a row: the name, "*" for a changed value, the value with its digits lined up.
class ParamDelegate : public QStyledItemDelegate {
public:
    ParamDelegate(CParamList* list) : QStyledItemDelegate(list), list(list) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const CVelmoraDoc::ParamDefault* d = list->Row(index.row());
        if (!d)
            return;
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& pal = option.palette;
        p->save();
        // The base class's paint is not called, so the background, the selection colours and the
        // focus frame are all drawn here.
        p->fillRect(option.rect, pal.color(selected ? QPalette::Highlight : QPalette::Base));
        p->setPen(pal.color(selected ? QPalette::HighlightedText : QPalette::Text));
        p->setFont(option.font);
        const QRect r = option.rect;
        const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
        p->drawText(QRect(r.left() + 2, r.top(), r.width(), r.height()), flags, ParamName(d->sym));
        p->drawText(QRect(r.left() + list->column[0], r.top(), r.width(), r.height()), flags,
                    list->Mark(index.row()));
        const QString v = list->ValueText(index.row());
        // The minus sign has a column of its own: "-1.5" starts at column[1] and "1.5" at
        // column[2], one minus width further right, so the first digits stand under each other.
        const int x = v.startsWith('-') ? list->column[1] : list->column[2];
        p->drawText(QRect(r.left() + x, r.top(), r.width(), r.height()), flags, v);
        if (option.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.rect = r;
            focus.state = option.state;
            QApplication::style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, p);
        }
        p->restore();
    }

private:
    CParamList* list;
};

}  // namespace

IMethItem::IMethItem(int index) : index(index) {}

QString IMethItem::Text() const
{
    const PLUGIN_IMETH* m = model::iml.get(index);
    return m ? QString::fromLatin1(m->title) : QString();
}

CParamList::CParamList(CVelmoraDoc& doc, QWidget* parent) : QListWidget(parent), doc(doc)
{
    setObjectName("1017");
    setItemDelegate(new ParamDelegate(this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

// Finds a row's parameter by binary search, which needs ParameterDefaults() sorted by ascending
// index. Null for a row that does not exist (such as -1, no selection) or an index no longer in
// the document. The pointer leads into the document's own vector, so fetch it anew rather than
// keep it across a change of that vector.
const CVelmoraDoc::ParamDefault* CParamList::Row(int row) const
{
    const QListWidgetItem* it = item(row);
    if (!it)
        return nullptr;
    const int index = it->data(kParamRole).toInt();
    const std::vector<CVelmoraDoc::ParamDefault>& all = doc.ParameterDefaults();
    auto p = std::lower_bound(all.begin(), all.end(), index,
                              [](const CVelmoraDoc::ParamDefault& d, int i) { return d.index < i; });
    return p != all.end() && p->index == index ? &*p : nullptr;
}

void CParamList::AddRow(const CVelmoraDoc::ParamDefault* p)
{
    auto* it = new QListWidgetItem(this);
    // The index is stored, not the pointer, so the row stays usable when the document's vector
    // moves its elements.
    it->setData(kParamRole, p->index);
}

QString CParamList::Mark(int row) const
{
    const CVelmoraDoc::ParamDefault* d = Row(row);
    return d && !IdenticalValue(d->sym->param(), d->value) ? QString("*") : QString();
}

QString CParamList::ValueText(int row) const
{
    const CVelmoraDoc::ParamDefault* d = Row(row);
    return d ? Value(d->sym->param()) : QString();
}

// Sets the x offsets the delegate paints with, so it has to follow any change of rows or font.
// With a widest name of 80 pixels, "m" 10, "* " 9 and "-" 5 wide, the mark starts at 90, a
// negative value at 99 and any other at 104.
void CParamList::ComputeColumns()
{
    const QFontMetrics fm(font());
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        if (const CVelmoraDoc::ParamDefault* p = Row(i))
            widest = std::max(widest, fm.horizontalAdvance(ParamName(p->sym)));
    column[0] = widest + fm.horizontalAdvance("m");
    column[1] = column[0] + fm.horizontalAdvance("* ");
    column[2] = column[1] + fm.horizontalAdvance("-");
}

// When set, it is asked for the path in place of the file dialog; an empty answer saves nothing.
std::function<std::string(QWidget*, const std::string&)> CParamView::chooseSaveFile;

CParamView::CParamView(CVelmoraDoc& doc, QWidget* parent) : QWidget(parent), doc(doc)
{
    run = new NFButton("Run", this);
    run->setObjectName("1210");
    methods = new ODComboBox(this);
    methods->setObjectName("1015");
    reset = new NFButton("Reset", this);
    reset->setObjectName("1018");
    edit = new QLineEdit(this);
    edit->setObjectName("1016");
    edit->setAccessibleName("Value");   // the form has no labels: the screen reader's names
    list = new CParamList(doc, this);
    list->setAccessibleName("Parameters");
    auto* grid = new QGridLayout(this);
    grid->addWidget(run, 0, 0);
    grid->addWidget(methods, 0, 1);
    grid->addWidget(reset, 1, 0);
    grid->addWidget(edit, 1, 1);
    grid->addWidget(list, 2, 0, 1, 2);
    grid->setColumnStretch(1, 1);

    for (int i = 0; i < model::iml.count; ++i) {
        auto* item = new IMethItem(i);
        const model* m = doc.GetModel();
        // A model with custom_dt allows just the fixed-step methods; without a model all of them
        // stay enabled.
        item->enabled = !(m && m->custom_dt && !model::iml.get(i)->fixed_step);
        methods->InsertItem(item);
    }
    connect(run, &QPushButton::clicked, this, [this] {
        // The document's Run, whichever window is active.
        if (auto* frame = qobject_cast<CMainFrame*>(window()))
            frame->RouteDocumentCommand(&this->doc, ID_RUN);
    });
    connect(list, &QListWidget::currentRowChanged, this, [this] { OnSelChange(); });
    connect(list, &QListWidget::itemDoubleClicked, this, [this] { edit->setFocus(); });
    // Only the user's typing sets the parameter, never the view's own writes.
    connect(edit, &QLineEdit::textEdited, this, [this] { OnEditChange(); });
    connect(reset, &QPushButton::clicked, this, [this] { OnReset(); });
    connect(methods, &ODComboBox::SelChange, this, [this] { OnMethodChange(); });
    enabled = !doc.IsRunning();
    Refill();
    EnableEditing(enabled);
}

bool CParamView::Differs(const CVelmoraDoc::ParamDefault* p) const
{
    return p && !IdenticalValue(p->sym->param(), p->value);
}

// Takes this view's error out of the status bar, where it would otherwise outlive the window.
CParamView::~CParamView() { ClearEntryError(); }

void CParamView::ClearEntryError()
{
    // The flag says that the status text is this view's own error; text put there by others is
    // left alone.
    if (entryError)
        SetStatusText(nullptr);
    entryError = false;
}

void CParamView::Refill()
{
    ClearEntryError();
    const model* m = doc.GetModel();
    for (int i = 0; i < methods->GetCount(); ++i) {
        ODItem* item = methods->GetItem(i);
        // Item i is taken to be method i, as is m->method below, so the combo box must keep the
        // order of model::iml.
        item->enabled = !(m && m->custom_dt && !model::iml.get(i)->fixed_step);
    }
    methods->SetCurSel(m ? m->method : -1);
    selected = -1;
    edit->clear();
    edit->setEnabled(false);
    reset->setEnabled(false);
    list->hide();
    {
        // Blocked signals keep clear() from calling OnSelChange while the rows vanish; that is why
        // the selection, the edit and Reset are put into their empty state by hand above.
        const QSignalBlocker block(list);
        list->clear();
        for (const CVelmoraDoc::ParamDefault& p : doc.ParameterDefaults())
            if (doc.AppliesToMethod(p))
                list->AddRow(&p);
    }
    list->ComputeColumns();
    list->show();
}

void CParamView::SelectRow(int row) { list->setCurrentRow(row); }

void CParamView::OnSelChange()
{
    const int row = list->currentRow();
    if (row == selected)
        return;
    selected = row;
    ShowSelection();
}

// Serves both a new selection and a changed value. No selection empties and disables the controls.
void CParamView::ShowSelection()
{
    const CVelmoraDoc::ParamDefault* p = list->Row(selected);
    if (!p) {
        edit->clear();
        edit->setEnabled(false);
        reset->setEnabled(false);
        ClearEntryError();
        return;
    }
    edit->setEnabled(enabled);
    // While the user types, the text is not written back: "2." may already read as 2, and
    // formatting that value again could drop the point just typed.
    if (!editing) {
        edit->setText(Value(p->sym->param()));
        edit->selectAll();
        ClearEntryError();   // the entry it spoke of is gone
    }
    reset->setEnabled(enabled && Differs(p));
}

// Runs at each change the user makes to the text. If reading the number throws, SetParam is not
// reached and the parameter keeps its last value, while the message goes to the status bar.
void CParamView::OnEditChange()
{
    const CVelmoraDoc::ParamDefault* p = list->Row(selected);
    if (!p)
        return;
    // Must be set before SetParam, so that a change reported back through OnParamChanged during
    // the call leaves the edit's text alone.
    editing = true;
    try {
        const double v = GetEditDouble(edit);
        doc.SetParam(p->sym, v, false);
        SetStatusText(nullptr);
        entryError = false;
    } catch (const std::exception& e) {
        SetStatusText(e.what());
        entryError = true;
    }
    // Reached after a caught error too; left set, the flag would stop later selections from
    // showing their value.
    editing = false;
}

void CParamView::OnReset()
{
    const CVelmoraDoc::ParamDefault* p = list->Row(selected);
    if (!p)
        return;
    // Here editing is false, so when OnParamChanged reports the change, the edit takes the
    // default's text and Reset goes grey.
    doc.SetParam(p->sym, p->value, false);
    list->setFocus();
}

void CParamView::OnMethodChange()
{
    const model* m = doc.GetModel();
    ODItem* item = methods->GetItem(methods->GetCurSel());
    if (!m || !item || !item->enabled) {
        // A disabled method can still be picked in the box, so the choice is put back to the
        // model's own method, or to none without a model.
        methods->SetCurSel(m ? m->method : -1);
    } else {
        // The cast relies on the constructor, which fills the box with IMethItem objects.
        doc.SetIntegrationMethod(static_cast<IMethItem*>(item)->index);
    }
    list->setFocus();
}

void CParamView::OnParamChanged(symbol* param)
{
    for (int i = 0; i < list->count(); ++i) {
        const CVelmoraDoc::ParamDefault* p = list->Row(i);
        if (!p || p->sym != param)
            continue;
        if (i == selected)
            ShowSelection();   // the edit keeps what the user is typing
        // Repainting is enough, because the mark and the value are worked out while painting. The
        // columns stay valid: they depend on the names, not on the values.
        list->viewport()->update(list->visualItemRect(list->item(i)));
    }
}

// Remembers the state in enabled as well, so that a row selected later gets its edit and Reset
// enabled or disabled to match.
void CParamView::EnableEditing(bool enable)
{
    enabled = enable;
    run->setEnabled(enable);
    methods->setEnabled(enable);
    const CVelmoraDoc::ParamDefault* p = list->Row(selected);
    if (enable && p) {
        // The edit takes the focus just when it is already somewhere in this view; otherwise
        // enabling would pull the keyboard away from another window.
        const bool hadFocus = isAncestorOf(QApplication::focusWidget());
        edit->setEnabled(true);
        if (hadFocus)
            edit->setFocus();
        reset->setEnabled(Differs(p));
    } else {
        edit->setEnabled(false);
        reset->setEnabled(false);
    }
}

// One line per listed parameter, name and value split by a tab, as in "k", tab, "0.5". The text is
// Windows-1252: the clipboard gets it converted, the file gets the bytes as they are.
std::string CParamView::ParameterText() const
{
    std::string text;
    for (int i = 0; i < list->count(); ++i) {
        const CVelmoraDoc::ParamDefault* p = list->Row(i);
        if (!p)
            continue;
        text += SymbolDisplayName(p->sym) + "\t" + FormatNumber(p->sym->param(), 6) + "\n";
    }
    return text;
}

std::string CParamView::DefaultSaveName() const
{
    std::string title = doc.GetTitle();
    const size_t dot = title.rfind('.');
    // Cuts the last extension: "tank.v2.abc" gives "tank.v2 parameters". A dot in first place is
    // no extension, so ".tank" stays whole.
    if (dot != std::string::npos && dot > 0)
        title.erase(dot);
    return title + " parameters";
}

bool CParamView::SaveParameters(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        AppMessageBox("Cannot create \"" + path + "\".", MB_ICONEXCLAMATION);
        return false;
    }
    const std::string text = ParameterText();
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose comes first in the condition so that the file is closed even after a short write. Its
    // result counts too, since buffered data may fail to reach the disk only then.
    if (std::fclose(f) != 0 || !ok) {
        AppMessageBox("Cannot write \"" + path + "\".", MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

bool CParamView::OnCommand(int id)
{
    switch (id) {
    case ID_EDIT_COPY:
        QApplication::clipboard()->setText(FromWindows1252(ParameterText()));
        return true;
    case ID_SAVE_WINDOW_AS: {
        const std::string name = DefaultSaveName();
        std::string path;
        if (chooseSaveFile) {
            path = chooseSaveFile(this, name);
        } else {
            QFileDialog dialog(this, "Save Parameters As", QString(), "Text Files (*.txt)");
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setDefaultSuffix("txt");
            path = RunFileDialog(dialog, &doc, FromWindows1252(name + ".txt")).toStdString();
        }
        if (!path.empty())
            SaveParameters(path);
        // The command counts as handled even when the user cancels or the save fails, which has
        // already shown its own message.
        return true;
    }
    default: return false;
    }
}

bool CParamView::OnUpdateCommand(CCmdUI& ui)
{
    switch (ui.id) {
    case ID_EDIT_COPY: ui.SetText(QString::fromLatin1(LoadAppString(IDS_COPY_PARAMETERS))); return true;
    case ID_SAVE_WINDOW_AS: ui.SetText(QString::fromLatin1(LoadAppString(IDS_SAVE_PARAMETERS_AS))); return true;
    default: return false;
    }
}

CParamFrame::CParamFrame(CVelmoraDoc* doc) : CChildFrame(doc, "Parameters")
{
    // The document is dereferenced here, so unlike a plain child frame's it must not be null.
    view = new CParamView(*doc, this);
    setWidget(view);
}
