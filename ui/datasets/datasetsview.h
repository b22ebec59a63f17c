// The Datasets window: a document's datasets in name order with Import, Rename and Discard.
#pragma once

#include <QRect>
#include <QWidget>

#include "ui/controls/oditem.h"
#include "ui/frame/childframe.h"

class CMainFrame;
class CVelmoraDoc;
class DatasetManager;
class ODListBox;
class QPushButton;

class CDatasetsView : public QWidget {
    Q_OBJECT
public:
    // One dataset: its name, then " (N points)" or " [R x C]" (the full matrix).
    class DItem : public ODItem {
    public:
        DItem(const DatasetManager* datasets, int id) : datasets(datasets), id(id) {}
        QString Text() const override;
        const DatasetManager* datasets;
        int id;
    };

    explicit CDatasetsView(CVelmoraDoc& doc, QWidget* parent = nullptr);

    // Keeps the list in name order for one changed, added or removed dataset.
    void UpdateDataset(int id);
    // Selects the dataset's entry and updates the buttons.
    void SelectDataset(int id);
    // Off while the document runs: its datasets cannot change meanwhile.
    void EnableCommands(bool enable);

    ODListBox* List() const { return list; }
    QPushButton* ImportButton() const { return importButton; }
    QPushButton* RenameButton() const { return renameButton; }
    QPushButton* DiscardButton() const { return discardButton; }
    // The selected dataset, or -1.
    int SelectedId() const;

private:
    int EntryOf(int id) const;
    void UpdateButtons();
    void OnImport();
    void OnRename();
    void OnDiscard();

    CVelmoraDoc& doc;
    ODListBox* list;
    QPushButton* importButton;
    QPushButton* renameButton;
    QPushButton* discardButton;
    bool enabled = true;
};

class CDatasetsFrame : public CChildFrame {
    Q_OBJECT
public:
    // A new frame in the main frame's client at rect; an empty rect gives the form's own size
    // at the default place. Shown, not maximized.
    static CDatasetsFrame* Create(CVelmoraDoc* doc, CMainFrame* main, const QRect& rect);
    CDatasetsView* View() const { return view; }

private:
    explicit CDatasetsFrame(CVelmoraDoc* doc);
    CDatasetsView* view;
};
