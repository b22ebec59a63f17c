// The modeless Find and Replace dialog: whole word, match case, no direction.
#include "ui/frame/findreplace.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Builds the dialog and wires it so that it never searches by itself: each action button emits
// notify with its own code, and the receiver reads the texts and options back through the
// accessors. A find-only dialog has no replace field and no replace buttons, so the methods that
// use them test their pointers first. Every edit of the search text runs UpdateButtons, which
// decides whether the action buttons can be pressed.
CFindReplaceDialog::CFindReplaceDialog(bool findOnly_, const QString& find, const QString& replace,
                                       bool wholeWord, bool matchCase, QWidget* owner)
    : QDialog(owner), findOnly(findOnly_)
{
    setWindowTitle(findOnly ? tr("Find") : tr("Replace"));
    // Cancel and the window's close button destroy the dialog, so its texts and options must be
    // read while it is open.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);

    auto* grid = new QGridLayout;
    findEdit = new QLineEdit(find);
    auto* findLabel = new QLabel(tr("Fi&nd what:"));
    findLabel->setBuddy(findEdit);
    grid->addWidget(findLabel, 0, 0);
    grid->addWidget(findEdit, 0, 1);
    if (!findOnly) {
        replaceEdit = new QLineEdit(replace);
        auto* replaceLabel = new QLabel(tr("Re&place with:"));
        replaceLabel->setBuddy(replaceEdit);
        grid->addWidget(replaceLabel, 1, 0);
        grid->addWidget(replaceEdit, 1, 1);
    }
    wholeBox = new QCheckBox(tr("Match &whole word only"));
    wholeBox->setChecked(wholeWord);
    caseBox = new QCheckBox(tr("Match &case"));
    caseBox->setChecked(matchCase);
    grid->addWidget(wholeBox, 2, 0, 1, 2);
    grid->addWidget(caseBox, 3, 0, 1, 2);

    auto* buttons = new QVBoxLayout;
    findButton = new QPushButton(tr("&Find Next"));
    findButton->setDefault(true);
    buttons->addWidget(findButton);
    connect(findButton, &QPushButton::clicked, this, [this] { emit notify(FindNextNotify); });
    if (!findOnly) {
        replaceButton = new QPushButton(tr("&Replace"));
        replaceAllButton = new QPushButton(tr("Replace &All"));
        buttons->addWidget(replaceButton);
        buttons->addWidget(replaceAllButton);
        connect(replaceButton, &QPushButton::clicked, this, [this] { emit notify(ReplaceNotify); });
        connect(replaceAllButton, &QPushButton::clicked, this, [this] { emit notify(ReplaceAllNotify); });
    }
    auto* cancel = new QPushButton(tr("Cancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
    buttons->addWidget(cancel);
    buttons->addStretch();

    auto* top = new QHBoxLayout(this);
    top->addLayout(grid);
    top->addLayout(buttons);

    connect(findEdit, &QLineEdit::textChanged, this, &CFindReplaceDialog::UpdateButtons);
    // The search text was set before the connection was made, so the first state of the buttons
    // has to be worked out here.
    UpdateButtons();
}

QString CFindReplaceDialog::FindText() const { return findEdit->text(); }
// A find-only dialog answers with an empty string.
QString CFindReplaceDialog::ReplaceText() const { return replaceEdit ? replaceEdit->text() : QString(); }
bool CFindReplaceDialog::WholeWord() const { return wholeBox->isChecked(); }
bool CFindReplaceDialog::MatchCase() const { return caseBox->isChecked(); }

// Nothing to search for: no button that searches.
void CFindReplaceDialog::UpdateButtons()
{
    // Only a completely empty text disables the buttons; a single space can be searched for.
    const bool any = !findEdit->text().isEmpty();
    findButton->setEnabled(any);
    // Both replace buttons are created together, so testing one covers the other.
    if (replaceButton) {
        replaceButton->setEnabled(any);
        replaceAllButton->setEnabled(any);
    }
}
