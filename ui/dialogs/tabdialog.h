// A tabbed dialog whose pages load when first shown and store on OK; it opens on the caller's
// page and hands back the page shown last.
#pragma once

#include <QDialog>
#include <vector>

class QTabWidget;
class QDialogButtonBox;

// One page: OnInitDialog when it is first shown, OnKillActive when it is left (false keeps the
// user on it), OnOK when the dialog is confirmed and the page was shown.
class TabPage : public QWidget {
    Q_OBJECT
public:
    explicit TabPage(const QString& caption, QWidget* parent = nullptr);
    const QString& Caption() const { return caption; }

    virtual void OnInitDialog() {}
    virtual bool OnKillActive() { return true; }
    virtual void OnOK() {}

    bool WasShown() const { return initialised; }
    // Runs OnInitDialog once.
    void EnsureInitialised();

private:
    QString caption;
    bool initialised = false;
};

class TabDialog : public QDialog {
    Q_OBJECT
public:
    // Caption from the string table; page holds the index to open on and receives the page
    // shown last when the dialog closes. There is no Apply button.
    TabDialog(unsigned captionId, int* page, QWidget* parent = nullptr);

    // The dialog takes the page over.
    void AddPage(TabPage* p);
    TabPage* Page(int i) const { return pages[i]; }
    int PageCount() const { return static_cast<int>(pages.size()); }
    int ActiveIndex() const;
    // Changes page as a click on its tab does: refused while the page shown fails its check.
    bool SetActivePage(int index);
    QTabWidget* Tabs() const { return tabs; }
    QDialogButtonBox* Buttons() const { return buttons; }

    void accept() override;
    void done(int r) override;

protected:
    // The first showing opens the caller's page.
    void showEvent(QShowEvent* e) override;

private:
    void OnCurrentChanged(int index);

    int* pageIndex;
    QTabWidget* tabs;
    QDialogButtonBox* buttons;
    std::vector<TabPage*> pages;
    int shown = -1;
    bool switching = false;
};
