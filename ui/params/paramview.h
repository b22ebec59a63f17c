// The parameter window: the model's parameters with their present values, a value edit, Reset,
// the integration method and Run; Copy and Save give the list as text.
#pragma once

#include <QListWidget>
#include <QStyledItemDelegate>
#include <functional>
#include <string>

#include "app/doc/velmoradoc.h"
#include "ui/controls/oditem.h"
#include "ui/frame/childframe.h"

class NFButton;
class ODComboBox;
class QLineEdit;

// One method of the list; disabled when it cannot be used.
class IMethItem : public ODItem {
public:
    explicit IMethItem(int index);
    QString Text() const override;
    int index;
};

// The list of parameter defaults: name, the "*" mark and the value, digits lined up.
class CParamList : public QListWidget {
    Q_OBJECT
public:
    CParamList(CVelmoraDoc& doc, QWidget* parent);
    // The row's parameter default, looked up by symbol index so that a row never points into
    // records a recompile replaced; null when the model no longer has it.
    const CVelmoraDoc::ParamDefault* Row(int row) const;
    void AddRow(const CVelmoraDoc::ParamDefault* p);
    // What a row shows: "*" when the present value differs bit for bit from the compiled one,
    // and the value with 6 digits.
    QString Mark(int row) const;
    QString ValueText(int row) const;
    // Mark column, negative-value column, other-value column, from the list's font.
    void ComputeColumns();
    int column[3] = {0, 0, 0};

private:
    CVelmoraDoc& doc;
};

class CParamView : public QWidget, public CCmdTarget {
    Q_OBJECT
public:
    explicit CParamView(CVelmoraDoc& doc, QWidget* parent = nullptr);
    ~CParamView() override;

    // The method selected, no row, the edit empty and disabled, the rows that apply.
    void Refill();
    // The parameter changed elsewhere (slider, solver, script): its row follows.
    void OnParamChanged(symbol* param);
    // Off while the document runs.
    void EnableEditing(bool enable);
    // The rows' text: "name\tvalue" (6 digits) a line.
    std::string ParameterText() const;
    // Save Parameters As to that file; false when it could not be written.
    bool SaveParameters(const std::string& path);
    std::string DefaultSaveName() const;

    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;

    CParamList* List() const { return list; }
    QLineEdit* Edit() const { return edit; }
    NFButton* ResetButton() const { return reset; }
    ODComboBox* Methods() const { return methods; }
    // Selects a row as a click does.
    void SelectRow(int row);

    // The file chosen in the save dialog, empty for Cancel (tests answer without a dialog).
    static std::function<std::string(QWidget* parent, const std::string& name)> chooseSaveFile;

private:
    void OnSelChange();
    void OnEditChange();
    void OnReset();
    void OnMethodChange();
    void ShowSelection();
    // The message of an invalid entry stays in the status bar, through runs, until the entry
    // is corrected or leaves the edit (another row, a refill, the window closed).
    void ClearEntryError();
    bool Differs(const CVelmoraDoc::ParamDefault* p) const;

    CVelmoraDoc& doc;
    bool entryError = false;   // the status bar shows this view's message of an invalid entry
    NFButton* run;
    CParamList* list;
    NFButton* reset;
    QLineEdit* edit;
    ODComboBox* methods;
    int selected = -1;
    bool enabled = true;
    bool editing = false;
};

class CParamFrame : public CChildFrame {
    Q_OBJECT
public:
    explicit CParamFrame(CVelmoraDoc* doc);
    CParamView* View() const { return view; }
    CCmdTarget* ViewTarget() override { return view; }

private:
    CParamView* view;
};
