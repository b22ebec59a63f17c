// The Datasets window's view and frame.
#include "ui/datasets/datasetsview.h"

#include <QHBoxLayout>
#include <QMdiArea>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/data/datasets.h"
#include "app/doc/velmoradoc.h"
#include "ui/controls/odlistbox.h"
#include "ui/frame/mainframe.h"
#include "platform/core/strings.h"
#include "platform/core/text.h"
#include "platform/widgets/placement.h"

namespace {

enum { IDC_LIST = 1129, IDC_IMPORT = 1131, IDC_RENAME = 1132, IDC_DISCARD = 1133 };

QPushButton* Button(QWidget* parent, int id, const char* text, const char* accessible)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::number(id));
    b->setAccessibleName(accessible);
    b->setAutoDefault(false);
    return b;
}

}  // namespace

// Built from the manager at each call, so a redraw is enough to show new contents. A vector named
// "#a" with 50 values reads "#a (50 points)", a matrix of 3 rows and 4 columns "#b [3x4]", and a
// dataset without data just its name.
QString CDatasetsView::DItem::Text() const
{
    // An entry can be asked for its text after its dataset is gone and before UpdateDataset has
    // removed it.
    if (!datasets->valid(id))
        return QString();
    std::string text = datasets->name(id);
    if (datasets->hasData(id)) {
        if (datasets->is2D(id)) {
            const RCPtr<XYZDataset> m = datasets->get2D(id);
            text += " [" + std::to_string(m->rows()) + "x" + std::to_string(m->cols()) + "]";
        } else {
            text += " (" + std::to_string(datasets->get1D(id)->count()) + " points)";
        }
    }
    return FromWindows1252(text);
}

// Fills the list from the document, then connects the signals and sets the buttons from the
// document's state and the empty selection. Later changes come in through UpdateDataset,
// SelectDataset and EnableCommands.
CDatasetsView::CDatasetsView(CVelmoraDoc& d, QWidget* parent) : QWidget(parent), doc(d)
{
    setObjectName("161");
    list = new ODListBox(this);
    list->setObjectName(QString::number(IDC_LIST));
    list->setAccessibleName("Datasets");
    list->setMinimumSize(220, 160);   // the form's designed size follows from it
    importButton = Button(this, IDC_IMPORT, "&Import...", "Import");
    renameButton = Button(this, IDC_RENAME, "&Rename...", "Rename");
    discardButton = Button(this, IDC_DISCARD, "&Discard", "Discard");
    // The list takes the form less its margins; the buttons keep their place at its right.
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(list, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(importButton);
    buttons->addWidget(renameButton);
    buttons->addWidget(discardButton);
    buttons->addStretch();
    layout->addLayout(buttons);

    // Each entry is appended, so the iterator must follow the order of nameIndex, which
    // UpdateDataset compares with the rows. A negative id ends the walk.
    DatasetManager::Iter it(doc.GetDatasets());
    for (int id = it.next(); id >= 0; id = it.next())
        list->InsertItem(new DItem(&doc.GetDatasets(), id));
    connect(list, &ODListBox::SelChange, this, &CDatasetsView::UpdateButtons);
    connect(importButton, &QPushButton::clicked, this, &CDatasetsView::OnImport);
    connect(renameButton, &QPushButton::clicked, this, &CDatasetsView::OnRename);
    connect(discardButton, &QPushButton::clicked, this, &CDatasetsView::OnDiscard);
    enabled = doc.CanChangeDatasets();
    UpdateButtons();
}

int CDatasetsView::EntryOf(int id) const
{
    // The cast relies on the list holding nothing but DItem objects; this view inserts no other
    // kind.
    for (int i = 0; i < list->GetCount(); ++i)
        if (static_cast<const DItem*>(list->GetItem(i))->id == id)
            return i;
    return -1;
}

int CDatasetsView::SelectedId() const
{
    // With no selection GetCurSel gives -1, for which GetItem returns null.
    const ODItem* item = list->GetItem(list->GetCurSel());
    return item ? static_cast<const DItem*>(item)->id : -1;
}

// Handles a change, an addition and a removal alike. An entry already in its place is redrawn;
// otherwise the old entry is deleted and, if the dataset still exists, a new one inserted.
void CDatasetsView::UpdateDataset(int id)
{
    const int at = EntryOf(id);
    const bool valid = doc.GetDatasets().valid(id);
    if (valid && at >= 0 && at == doc.GetDatasets().nameIndex(id)) {
        list->UpdateItem(at);
        return;
    }
    // The selection stays with its dataset; a removed one leaves none (the list would move it
    // to a neighbour).
    const int selected = SelectedId();
    // Deleting comes before inserting because nameIndex counts the dataset once. If the first of
    // three moves to index 1, two entries remain and the new one goes between them.
    if (at >= 0)
        list->DeleteString(at);
    if (valid)
        list->InsertItem(new DItem(&doc.GetDatasets(), id), doc.GetDatasets().nameIndex(id));
    // Looked up again by id, since rows may have shifted; a renamed dataset is found at its new
    // row.
    list->SetCurSel(selected >= 0 && doc.GetDatasets().valid(selected) ? EntryOf(selected) : -1);
    UpdateButtons();
}

void CDatasetsView::SelectDataset(int id)
{
    list->SetCurSel(doc.GetDatasets().valid(id) ? EntryOf(id) : -1);
    // SetCurSel does not emit SelChange, so the buttons need this call.
    UpdateButtons();
}

void CDatasetsView::EnableCommands(bool enable)
{
    // Kept in a member so that a later selection change cannot switch the buttons back on while
    // commands are off.
    enabled = enable;
    UpdateButtons();
}

void CDatasetsView::UpdateButtons()
{
    const bool selected = SelectedId() >= 0;
    importButton->setEnabled(enabled);
    renameButton->setEnabled(enabled && selected);
    discardButton->setEnabled(enabled && selected);
}

void CDatasetsView::OnImport()
{
    const int id = doc.ImportDatasetFromFile(true);
    // A negative id means no dataset was imported, and the selection stays.
    if (id >= 0)
        SelectDataset(id);
}

void CDatasetsView::OnRename()
{
    // The id is held across the call because a rename can move the entry to another row.
    const int id = SelectedId();
    if (id < 0)
        return;
    doc.OnRenameDataset(id);
    SelectDataset(id);
}

void CDatasetsView::OnDiscard()
{
    const int id = SelectedId();
    if (id < 0)
        return;
    doc.RemoveDataset(id);
    // Recomputed from whatever is selected now, whether or not the dataset was removed.
    UpdateButtons();
}

CDatasetsFrame::CDatasetsFrame(CVelmoraDoc* doc) : CChildFrame(doc, LoadAppString(IDS_DATASETS))
{
    setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    view = new CDatasetsView(*doc, this);
    setWidget(view);
}

CDatasetsFrame* CDatasetsFrame::Create(CVelmoraDoc* doc, CMainFrame* main, const QRect& rect)
{
    auto* f = new CDatasetsFrame(doc);
    main->AddChild(f);
    // An empty rect skips PlaceWindow; a rect that PlaceWindow turns down ends in the same default
    // placement.
    if (rect.isEmpty() || !PlaceWindow(f, WindowPlacement::FromRect(rect), true)) {
        // The form's designed size as the client area, cascaded after the frames already open.
        f->setGeometry(CChildFrame::DefaultRect(main->MdiClient(), f->sizeHint()));
        f->show();
    }
    return f;
}
