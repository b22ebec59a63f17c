// The Import Dataset and Rename Dataset dialogs.
#include "ui/datasets/datasetdialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "app/data/datasetimport.h"
#include "app/data/datasets.h"
#include "platform/widgets/inputerror.h"
#include "platform/widgets/msgbox.h"
#include "platform/core/text.h"

// Two modal-style forms take a dataset name, and for an import also the kind and columns, and hand
// them to the dataset functions. Keys reach FilterKey through OnEditFilterNotify, while validators
// hold other input to the same characters. Nothing is stored before accept, which closes the
// dialog only on success; a refusal or an exception leaves it open with its entries. This hook is
// called for each refused key and may be replaced or emptied.
std::function<void()> DatasetDialogBeep = [] { QApplication::beep(); };

namespace {

enum {
    IDC_NAME = 1100,
    IDC_XLABEL = 1104,
    IDC_SIZE = 1135,
    IDC_XCOLUMN = 1136,
    IDC_YCOLUMN = 1137,
    IDC_VECTOR = 1146,
    IDC_MATRIX = 1147,
    IDC_YLABEL = 1168,
};

// The control's number becomes its object name, by which it can be found; the accessible name is
// set apart because the visible text may hold an & or change.
void Name(QWidget* w, int id, const QString& accessible)
{
    w->setObjectName(QString::number(id));
    w->setAccessibleName(accessible);
}

// Typing: accepted characters and control characters pass; another printable one beeps.
int FilterKey(const EditFilterNotify& n, bool digitsOnly)
{
    // Backspace (0x08) and other codes below 0x20 must pass, or the field could not be edited;
    // 0x7F is let through as well.
    if (n.message != EditFilterNotify::WM_CHAR || n.wParam < 0x20 || n.wParam == 0x7F)
        return 1;
    const int c = static_cast<int>(n.wParam);
    // With digitsOnly, '7' passes and 'a' beeps; in a name field IsDatasetNameChar decides, so its
    // set and the validators' pattern have to agree.
    if (digitsOnly ? (c >= '0' && c <= '9') : IsDatasetNameChar(c))
        return 1;
    // Calling an empty std::function would throw, so an emptied hook simply means silence.
    if (DatasetDialogBeep)
        DatasetDialogBeep();
    return 0;
}

// Pasted text is held to the same characters.
void LimitText(EditFilter* e, const char* pattern)
{
    // The edit is the validator's parent and deletes it. The patterns end in * so that an empty
    // field stays valid and can be cleared for retyping.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), e));
}

QLabel* Hash(QWidget* parent)
{
    auto* l = new QLabel("#", parent);
    l->setAccessibleName("Dataset name prefix");
    return l;
}

}  // namespace

// Builds the form first, then connects the signals, then fills in the defaults, so that
// UpdateControls never meets a control that does not exist yet.
ImportDataset::ImportDataset(DatasetManager& datasets, const matrix<float>& m, const std::string& title,
                             bool matrixAllowed, QWidget* parent)
    : QDialog(parent), datasets(datasets), data(m)
{
    setWindowTitle("Import Dataset");
    auto* layout = new QVBoxLayout(this);
    size = new QLabel(QString("%1 rows, %2 columns").arg(m.rows).arg(m.columns), this);
    Name(size, IDC_SIZE, "Table size");
    layout->addWidget(size);

    auto* nameRow = new QHBoxLayout;
    auto* nameLabel = new QLabel("&Name:", this);
    name = new EditFilter(IDC_NAME, this);
    name->setAccessibleName("Name");
    LimitText(name, "[A-Za-z0-9_]*");
    nameLabel->setBuddy(name);
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(Hash(this));
    nameRow->addWidget(name, 1);
    layout->addLayout(nameRow);

    auto* kinds = new QHBoxLayout;
    // Both radio buttons have the dialog as parent, which makes them exclude each other without a
    // button group.
    vector = new QRadioButton("&Vector (1D)", this);
    Name(vector, IDC_VECTOR, "Vector (1D)");
    matrix2D = new QRadioButton("&Matrix (2D)", this);
    Name(matrix2D, IDC_MATRIX, "Matrix (2D)");
    kinds->addWidget(vector);
    kinds->addWidget(matrix2D);
    kinds->addStretch();
    layout->addLayout(kinds);

    auto* columns = new QGridLayout;
    xLabel = new QLabel("&X column:", this);
    Name(xLabel, IDC_XLABEL, "X column label");
    xColumn = new EditFilter(IDC_XCOLUMN, this);
    xColumn->setAccessibleName("X column");
    yLabel = new QLabel("&Y column:", this);
    Name(yLabel, IDC_YLABEL, "Y column label");
    yColumn = new EditFilter(IDC_YCOLUMN, this);
    yColumn->setAccessibleName("Y column");
    for (EditFilter* e : {xColumn, yColumn}) {
        LimitText(e, "[0-9]*");
        e->setMaximumWidth(e->fontMetrics().horizontalAdvance("00000000"));
    }
    xLabel->setBuddy(xColumn);
    yLabel->setBuddy(yColumn);
    columns->addWidget(xLabel, 0, 0);
    columns->addWidget(xColumn, 0, 1);
    columns->addWidget(yLabel, 1, 0);
    columns->addWidget(yColumn, 1, 1);
    columns->setColumnStretch(2, 1);
    columns->setContentsMargins(20, 0, 0, 0);
    layout->addLayout(columns);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok = buttons->button(QDialogButtonBox::Ok);
    Name(ok, 1, "OK");
    Name(buttons->button(QDialogButtonBox::Cancel), 2, "Cancel");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &ImportDataset::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ImportDataset::reject);
    connect(name, &QLineEdit::textChanged, this, &ImportDataset::UpdateControls);
    // Watching one of the two radio buttons is enough, since choosing the other one unchecks it.
    connect(vector, &QRadioButton::toggled, this, &ImportDataset::UpdateControls);

    // From here on the setters fire UpdateControls, which uses ok, vector and the column widgets.
    // A title that yields no name leaves the field empty and OK off until something is typed.
    name->setText(FromWindows1252(DatasetNameFromTitle(title)));
    vector->setChecked(true);
    // Without permission for a matrix, the vector choice checked above is the only one left.
    matrix2D->setEnabled(matrixAllowed);
    xColumn->setText("1");
    yColumn->setText("2");
    UpdateControls();
}

void ImportDataset::UpdateControls()
{
    // Only the name governs OK; empty or unsuitable columns are found in accept, where the message
    // can point at the field.
    ok->setEnabled(!name->text().isEmpty());
    const bool columnsOn = vector->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(xLabel), static_cast<QWidget*>(xColumn), static_cast<QWidget*>(yLabel),
                       static_cast<QWidget*>(yColumn)})
        w->setEnabled(columnsOn);
}

int ImportDataset::OnEditFilterNotify(const EditFilterNotify& n)
{
    // Both column fields take digits alone; the name is the one field with the wider set.
    return FilterKey(n, n.idFrom != IDC_NAME);
}

// Checks the columns or the matrix axes, stores the dataset and closes. Every failure leaves by a
// path that skips QDialog::accept, so the user can correct the entry and press OK again.
void ImportDataset::accept()
{
    try {
        const bool asVector = vector->isChecked();
        // A matrix import has no columns and passes these -1 values on.
        int x = -1, y = -1;
        if (asVector) {
            x = ColumnIndexFromText(GetWindowString(xColumn));
            y = ColumnIndexFromText(GetWindowString(yColumn));
            try {
                CheckVectorColumns(data, x, y);
            } catch (const ImportColumnError& e) {
                // The check knows just which column is wrong, not its widget. Thrown again as
                // InputError with the edit field, it is caught by the outer handler below.
                throw InputError(e.message, e.field == ImportColumnError::X ? xColumn : yColumn);
            }
        } else {
            CheckMatrixAxes(data);
        }
        const int id = StoreImportedDataset(datasets, GetWindowString(name), data, asVector, x, y);
        if (id < 0)
            return;   // the user keeps the dataset of that name: the dialog stays
        // Set before closing, so that code reacting to the accepted signal already finds the id in
        // DatasetId.
        datasetId = id;
        QDialog::accept();
    } catch (const InputError& e) {
        e.report();
    } catch (const std::exception& e) {
        AppMessageBox(e.what(), MB_OK | MB_ICONEXCLAMATION, this);
    }
}

// Fills the field with the present name, selected so that typing replaces it, and leaves OK off
// until an edit.
RenameDataset::RenameDataset(DatasetManager& datasets, int id, QWidget* parent)
    : QDialog(parent), datasets(datasets), id(id)
{
    setWindowTitle("Rename Dataset");
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel("&Name:", this);
    name = new EditFilter(IDC_NAME, this);
    name->setAccessibleName("Name");
    LimitText(name, "[A-Za-z0-9_]*");
    label->setBuddy(name);
    row->addWidget(label);
    row->addWidget(Hash(this));
    row->addWidget(name, 1);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok = buttons->button(QDialogButtonBox::Ok);
    Name(ok, 1, "OK");
    Name(buttons->button(QDialogButtonBox::Cancel), 2, "Cancel");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &RenameDataset::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &RenameDataset::reject);

    // An id that is no longer valid gives an empty field. Otherwise one leading # is cut, as the
    // label shows it: "#abc" is edited as "abc".
    std::string current = datasets.valid(id) ? datasets.name(id) : std::string();
    if (!current.empty() && current[0] == '#')
        current.erase(0, 1);
    name->setText(FromWindows1252(current));
    name->selectAll();
    // Nothing to rename until the name has been edited.
    ok->setEnabled(false);
    // Connected after setText, or filling the field would already switch OK on. Any later edit
    // that leaves some text enables it, even one that restores the old name.
    connect(name, &QLineEdit::textChanged, this, [this] { ok->setEnabled(!name->text().isEmpty()); });
    setMinimumWidth(260);
}

int RenameDataset::OnEditFilterNotify(const EditFilterNotify& n) { return FilterKey(n, false); }

void RenameDataset::accept()
{
    try {
        std::string error;
        // A refused name comes back as false with the reason in error, and the dialog stays open
        // for another try.
        if (!RenameDatasetTo(datasets, id, GetWindowString(name), error)) {
            AppMessageBox(error, MB_OK | MB_ICONEXCLAMATION, this);
            return;
        }
        QDialog::accept();
    } catch (const std::exception& e) {
        AppMessageBox(e.what(), MB_OK | MB_ICONEXCLAMATION, this);
    }
}
