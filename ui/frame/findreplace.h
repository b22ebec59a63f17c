// The modeless Find and Replace dialog: whole word, match case, no direction.
#pragma once

#include <QDialog>

// Gives a modeless dialog whose buttons are reported through one signal, notify. The receiver
// handles the code and then asks the dialog for its current texts and options, so nothing is
// passed along with the signal.
class QCheckBox;
class QLineEdit;
class QPushButton;

class CFindReplaceDialog : public QDialog {
    Q_OBJECT
public:
    enum Notify { FindNextNotify, ReplaceNotify, ReplaceAllNotify };

    CFindReplaceDialog(bool findOnly, const QString& find, const QString& replace, bool wholeWord,
                       bool matchCase, QWidget* owner);

    bool IsFindOnly() const { return findOnly; }
    QString FindText() const;
    QString ReplaceText() const;
    bool WholeWord() const;
    bool MatchCase() const;

    // Direct access to the controls. ReplaceEdit, ReplaceButton and ReplaceAllButton return null
    // when the dialog is find-only.
    QLineEdit* FindEdit() const { return findEdit; }
    QLineEdit* ReplaceEdit() const { return replaceEdit; }
    QCheckBox* WholeWordBox() const { return wholeBox; }
    QCheckBox* MatchCaseBox() const { return caseBox; }
    QPushButton* FindNextButton() const { return findButton; }
    QPushButton* ReplaceButton() const { return replaceButton; }
    QPushButton* ReplaceAllButton() const { return replaceAllButton; }

signals:
    // what is one of the Notify values.
    void notify(int what);

private:
    void UpdateButtons();

    bool findOnly;
    QLineEdit* findEdit;
    // The null default matters: ReplaceText then returns an empty string instead of reading a
    // missing field.
    QLineEdit* replaceEdit = nullptr;
    QCheckBox* wholeBox;
    QCheckBox* caseBox;
    QPushButton* findButton;
    QPushButton* replaceButton = nullptr;
    QPushButton* replaceAllButton = nullptr;
};
