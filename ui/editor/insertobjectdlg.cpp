// Insert Object: the classes registered in the machine settings root, one created by its id.
#include "ui/editor/insertobjectdlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/core/settings.h"

namespace {
// Offers the classes registered under this key and creates the chosen one. The constructor reads
// them once and fills the list in the same order, so the list's current row is also the index
// CreateObject uses to find the class id.
const char* const kClassesKey = "Software\\Classes\\CLSID";
}

std::vector<CInsertObjectDialog::ClassEntry> CInsertObjectDialog::RegisteredClasses()
{
    std::vector<ClassEntry> out;
    const SettingsStore& root = MachineSettings();
    for (const std::string& sub : root.SubKeys(kClassesKey)) {
        ClassEntry e;
        const std::string key = std::string(kClassesKey) + "\\" + sub;
        // Skips keys that are no class id and classes without an in-process server, the only kind
        // CreateObject asks for.
        if (!GuidFromString(sub, &e.clsid) || !root.KeyExists(key + "\\InprocServer32"))
            continue;
        // A class without a readable name is listed under its key name.
        if (!RegReadString(root, key, "", e.name) || e.name.empty())
            e.name = sub;
        out.push_back(e);
    }
    // Compares bytes, so capitals sort first: "Zinc" comes before "acid".
    std::sort(out.begin(), out.end(), [](const ClassEntry& a, const ClassEntry& b) { return a.name < b.name; });
    return out;
}

CInsertObjectDialog::CInsertObjectDialog(QWidget* parent) : QDialog(parent), classes(RegisteredClasses())
{
    setWindowTitle(tr("Insert Object"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(tr("Object &Type:"));
    layout->addWidget(label);
    list = new QListWidget;
    label->setBuddy(list);
    for (const ClassEntry& e : classes)
        list->addItem(QString::fromStdString(e.name));
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setEnabled(false);
    // Connected before the first row is selected below, since that selection is what enables OK.
    // With no classes it stays disabled.
    connect(list, &QListWidget::currentRowChanged, ok, [ok](int row) { ok->setEnabled(row >= 0); });
    connect(list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    if (!classes.empty())
        list->setCurrentRow(0);
}

HRESULT CInsertObjectDialog::CreateObject(IStorage* storage, IOleClientSite* site, IOleObject** out) const
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // The row is -1 when nothing is selected. On this and later failures the caller's pointer
    // stays null.
    const int row = list->currentRow();
    if (row < 0 || row >= int(classes.size()))
        return E_FAIL;
    ComPtr<IOleObject> object;
    HRESULT hr = CoCreateInstance(classes[size_t(row)].clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                  object.put_void());
    if (FAILED(hr))
        return hr;
    ComPtr<IPersistStorage> persist;
    // Initialising is skipped without a storage or when the class does not support one; only a
    // failing InitNew is an error.
    if (storage && SUCCEEDED(object->QueryInterface(IID_IPersistStorage, persist.put_void()))) {
        hr = persist->InitNew(storage);
        if (FAILED(hr))
            return hr;
    }
    // The site is set before detach hands the one reference over to the caller.
    object->SetClientSite(site);
    *out = object.detach();
    return S_OK;
}
