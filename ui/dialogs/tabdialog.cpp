// The tabbed dialog and its pages.
#include "ui/dialogs/tabdialog.h"

#include <QDialogButtonBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/core/strings.h"

// Runs a set of pages in a tab widget, loading each at its first showing and storing the loaded
// ones on OK. Qt's currentChanged arrives after the tab has changed, so the handler goes back to
// the old page, lets it check itself, and then goes forward again or stays. The flag switching
// marks the moves the dialog makes itself, and shown is the page that has really been opened, -1
// before the first.
TabPage::TabPage(const QString& caption, QWidget* parent) : QWidget(parent), caption(caption) {}

void TabPage::EnsureInitialised()
{
    if (initialised)
        return;
    initialised = true;
    OnInitDialog();
}

TabDialog::TabDialog(unsigned captionId, int* page, QWidget* parent) : QDialog(parent), pageIndex(page)
{
    setWindowTitle(QString::fromLatin1(LoadAppString(captionId)));
    tabs = new QTabWidget(this);
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TabDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TabDialog::reject);
    connect(tabs, &QTabWidget::currentChanged, this, &TabDialog::OnCurrentChanged);
}

void TabDialog::AddPage(TabPage* p)
{
    pages.push_back(p);
    // QTabWidget signals a change when its first tab goes in; unguarded, that would open page 0
    // before the caller's page is looked up.
    switching = true;
    tabs->addTab(p, p->Caption());
    switching = false;
}

int TabDialog::ActiveIndex() const { return shown; }

void TabDialog::showEvent(QShowEvent* e)
{
    if (shown < 0 && !pages.empty()) {
        int start = pageIndex ? *pageIndex : 0;
        if (start < 0 || start >= PageCount())
            start = 0;
        switching = true;
        tabs->setCurrentIndex(start);
        switching = false;
        shown = start;
        pages[start]->EnsureInitialised();
    }
    QDialog::showEvent(e);
}

bool TabDialog::SetActivePage(int index)
{
    if (index < 0 || index >= PageCount())
        return false;
    // OnCurrentChanged runs inside this call, so shown tells whether the page left allowed the
    // move.
    tabs->setCurrentIndex(index);
    return shown == index;
}

void TabDialog::OnCurrentChanged(int index)
{
    if (switching || index == shown)
        return;
    if (shown >= 0) {
        // The page left checks itself while it is still the one on view.
        switching = true;
        tabs->setCurrentIndex(shown);
        switching = false;
        if (!pages[shown]->OnKillActive())
            return;
        switching = true;
        tabs->setCurrentIndex(index);
        switching = false;
    }
    shown = index;
    if (index >= 0)
        pages[index]->EnsureInitialised();
}

void TabDialog::accept()
{
    // Pages left earlier passed their check on leaving, so just the one on view is still to be
    // checked.
    if (shown >= 0 && !pages[shown]->OnKillActive())
        return;
    for (TabPage* p : pages)
        if (p->WasShown())
            p->OnOK();
    QDialog::accept();
}

void TabDialog::done(int r)
{
    // QDialog's accept and reject both end here, so the page is handed back after Cancel too.
    if (pageIndex && shown >= 0)
        *pageIndex = shown;
    QDialog::done(r);
}
