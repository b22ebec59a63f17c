// The Equations window: a Run button above a plain text editor of the model's equations.
#pragma once

#include <QPlainTextEdit>
#include <string>

#include "frame/childframe.h"

class QPushButton;
struct FontSpec;

// The editor of the equations (plain text until the rich equations editor takes its place).
class CEquationView : public QPlainTextEdit, public CCmdTarget {
    Q_OBJECT
public:
    explicit CEquationView(QWidget* parent = nullptr);

    // Stored text (one byte a character, CR LF line ends) into the editor and back.
    void LoadText(const std::string& stored);
    std::string SaveText() const;
    void SetFont(const FontSpec& font);

    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;
};

class CEquationFrame : public CChildFrame {
    Q_OBJECT
public:
    // kind 130 Equations (with a Run button), 132 Notes, 134 Equation Help (editor alone).
    CEquationFrame(CVelmoraDoc* doc, int kind);

    int Kind() const { return kind; }
    CEquationView* View() const { return view; }
    QPushButton* RunButton() const { return runButton; }
    CCmdTarget* ViewTarget() override { return view; }

    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;

private:
    int kind;
    CEquationView* view;
    QPushButton* runButton = nullptr;
};
