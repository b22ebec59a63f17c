// The Import Dataset and Rename Dataset dialogs. Names begin with "#", which the user never
// types: the dialogs show it before the name field.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "engine/matrix.h"
#include "ui/dialogs/editfilter.h"

class DatasetManager;
class QLabel;
class QPushButton;
class QRadioButton;

// The sound of a refused key in both dialogs; tests count it.
extern std::function<void()> DatasetDialogBeep;

class ImportDataset : public QDialog, public EditFilterOwner {
    Q_OBJECT
public:
    // The matrix read from the file, the default name (the file's title), whether a matrix
    // dataset may be made.
    ImportDataset(DatasetManager& datasets, const matrix<float>& m, const std::string& title, bool matrixAllowed,
                  QWidget* parent = nullptr);

    // After OK: the dataset made or replaced.
    int DatasetId() const { return datasetId; }

    void accept() override;
    int OnEditFilterNotify(const EditFilterNotify& n) override;

private:
    void UpdateControls();

    DatasetManager& datasets;
    const matrix<float> data;   // a copy: the dialog may outlive the caller's table
    int datasetId = -1;
    QLabel* size;
    EditFilter* name;
    QRadioButton* vector;
    QRadioButton* matrix2D;
    QLabel* xLabel;
    QLabel* yLabel;
    EditFilter* xColumn;
    EditFilter* yColumn;
    QPushButton* ok;
};

class RenameDataset : public QDialog, public EditFilterOwner {
    Q_OBJECT
public:
    RenameDataset(DatasetManager& datasets, int id, QWidget* parent = nullptr);

    void accept() override;
    int OnEditFilterNotify(const EditFilterNotify& n) override;

private:
    DatasetManager& datasets;
    int id;
    EditFilter* name;
    QPushButton* ok;
};
