// The Chemical Reactions dialog: a document's reactions and the initial amounts of their
// substances, edited in a reaction generator, and which equations the reaction objects show.
#pragma once

#include <QDialog>
#include <string>

#include "ui/controls/oditem.h"

class ODListBox;
class QCheckBox;
class QLineEdit;
class QPushButton;
namespace quorlin {
class generator;
struct rxn;
}

class Quorlins : public QDialog {
    Q_OBJECT
public:
    // "N: left <--> right", read from the generator whenever it is drawn.
    class RItem : public ODItem {
    public:
        RItem(const quorlin::generator* g, int number) : g(g), number(number) {}
        QString Text() const override;
        const quorlin::generator* g;
        int number;
    };
    // "INIT name = amount".
    class IItem : public ODItem {
    public:
        IItem(const quorlin::generator* g, const std::string& name) : g(g), name(name) {}
        QString Text() const override;
        const quorlin::generator* g;
        std::string name;
    };

    // The generator and the display-flag word are the caller's; select is the number of the
    // reaction selected at start (0 none).
    Quorlins(quorlin::generator& g, int* displayFlags, int select, QWidget* parent = nullptr);

    void accept() override;

private:
    int SelectedNumber() const;
    void FillFields();
    void FillSubstances();
    void SetDefaultButton(QPushButton* b);
    void EnableOK();
    // The four fields as reaction number; false when one is wrong (reported).
    bool ReadFields(int number, quorlin::rxn& r);
    void OnFieldEdited();
    void OnAdd();
    void OnModify();
    void OnRemove();
    void OnSubstanceSelChange();
    void OnAmountChanged();

    quorlin::generator& g;
    int* displayFlags;
    bool settingText = false;   // the dialog itself fills the amount field
    QLineEdit* reactants;
    QLineEdit* products;
    QLineEdit* kf;
    QLineEdit* kr;
    QPushButton* removeButton;
    QPushButton* modifyButton;
    QPushButton* addButton;
    ODListBox* reactions;
    ODListBox* substances;
    QLineEdit* amount;
    QCheckBox* showBox[4];
    QPushButton* ok;
    QPushButton* cancel;
};
