// The Equations, Notes and Equation Help frame: a bar above the editor (the Run button, or the
// Notes format bar) and the window commands Save Window As, Insert Object, Print, Preview.
#pragma once

#include <QComboBox>
#include <QFont>
#include <functional>
#include <string>

#include "ui/editor/equationview.h"
#include "ui/frame/childframe.h"

class NFButton;
class QAction;
class QPushButton;
class QToolBar;

// A drop-down list that tells when its list closes.
class CFrameComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void hidePopup() override;
signals:
    void closedUp();
};

class CEquationFrame : public CChildFrame {
    Q_OBJECT
public:
    // kind 130 Equations (with a Run button), 132 Notes (with the format bar), 134 Equation
    // Help (editor alone); doc null for Equation Help.
    CEquationFrame(CVelmoraDoc* doc, int kind);

    int Kind() const { return kind; }
    CEquationView* View() const { return view; }
    QPushButton* RunButton() const;
    int BarHeight() const { return barHeight; }
    QComboBox* FontBox() const { return fontBox; }
    QComboBox* SizeBox() const { return sizeBox; }
    QToolBar* FormatBar() const { return formatBar; }
    QAction* EffectAction(int id) const;
    CCmdTarget* ViewTarget() override { return view; }

    // The Notes bar follows the selection's format.
    void UpdateFormatBar();
    void OnCharEffect(int id);
    void OnFontSelEndOk();
    void OnSizeSelEndOk();
    // Writes the content as equation text with CR LF line ends; false when it failed (shown).
    bool SaveWindowAs(const std::string& path);
    // The file name Save Window As proposes.
    std::string ProposedFileName() const;
    void OnSaveWindowAs();

    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;

    // The choice of the file to save into (proposed name, dialog title); empty for Cancel.
    // Tests answer without a dialog.
    static std::function<std::string(const std::string& proposed, const std::string& title)> chooseSaveFile;
    // The faces offered in the font box: Latin and Symbol faces, sorted.
    static QStringList FontFaces();

private:
    void CreateBar();
    void LayoutPane();
    friend class CEquationPane;

    CVelmoraDoc* doc;
    int kind;
    CEquationView* view;
    int barHeight = 0;
    QFont barFont;
    CFrameComboBox* fontBox = nullptr;
    CFrameComboBox* sizeBox = nullptr;
    QToolBar* formatBar = nullptr;
    NFButton* runButton = nullptr;
    QWidget* pane;
};
