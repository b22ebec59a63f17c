// Datasets for the engine and the document's dataset commands.
#include <stdexcept>

#include "app/doc/velmoradoc.h"
#include "app/data/varid.h"
#include "platform/core/msgbox.h"

namespace {

// Serves datasets by name to the engine and carries out the commands that import, rename, remove
// and plot them. Commands that change the table refuse while running is set. A completed change
// ends in DatasetChanged, which refreshes the dataset's entry and the graph windows and marks the
// document modified. OnImportDataset then shows a new vector through PlotVariables, which prefers
// an existing graph page to a new window.
const char kDatasetsBusy[] = "Datasets cannot be changed while the model is running.";

std::string Quoted(const std::string& name) { return "Dataset \"" + name + "\" "; }

// The file's name without folder and extension.
std::string FileTitle(const std::string& path)
{
    std::string name = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    // The last dot counts: run.v2.csv becomes run.v2.
    const std::string::size_type dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

RCPtr<XYDataset> CVelmoraDoc::getXYDataset(const std::string& name)
{
    const int id = datasets.find(name);
    if (id < 0)
        throw DatasetError(Quoted(name) + "not found");
    // A matrix can't be looked up with one argument; getXYZDataset makes the opposite check.
    if (datasets.is2D(id))
        throw DatasetError(Quoted(name) + "is a matrix and requires two arguments");
    return datasets.get1D(id);
}

RCPtr<XYZDataset> CVelmoraDoc::getXYZDataset(const std::string& name)
{
    const int id = datasets.find(name);
    if (id < 0)
        throw DatasetError(Quoted(name) + "not found");
    if (!datasets.is2D(id))
        throw DatasetError(Quoted(name) + "is a vector and requires one argument");
    return datasets.get2D(id);
}

int CVelmoraDoc::ImportDatasetFromFile(bool with2D)
{
    // The worker reads the dataset table while it sets up a run.
    if (running) {
        ReportError(kDatasetsBusy);
        return -1;
    }
    // Cancelling the choice and a failed read both return -1, which callers take as nothing
    // imported.
    const std::string path = host->ChooseImportFile();
    if (path.empty())
        return -1;
    matrix<float> m;
    if (!host->ReadMatrixFile(path, m))
        return -1;
    const int id = host->ImportDatasetDialog(*this, m, FileTitle(path), with2D);
    if (id >= 0)
        DatasetChanged(id);
    return id;
}

void CVelmoraDoc::OnImportDataset()
{
    if (running)
        return;   // the command is disabled meanwhile
    if (!theModel && !CompileModel(true))
        return;
    const int id = ImportDatasetFromFile(true);
    // A matrix stays imported but is not plotted.
    if (id < 0 || datasets.is2D(id))
        return;
    DatID shown(&datasets, id);
    PlotVariables({&shown});
}

int CVelmoraDoc::ImportVectorDataset(const std::string& path, const std::string& name)
{
    int id = -1;
    try {
        if (running)
            throw std::runtime_error(kDatasetsBusy);
        matrix<float> m;
        if (!host->ReadMatrixFile(path, m))
            return -1;
        if (m.columns < 2)
            throw std::runtime_error("file must contain at least two rows and two columns of data");
        // Equal neighbours pass: 1, 2, 2, 3 is accepted and 1, 3, 2 is refused.
        for (int r = 1; r < m.rows; ++r)
            if (m.row(r - 1)[0] > m.row(r)[0])
                throw std::runtime_error("X column data are not monotonically increasing");
        const std::string full = "#" + name;
        const int existing = datasets.find(full);
        if (existing >= 0) {
            if (AppMessageBox("Replace existing dataset \"" + datasets.name(existing) + "\"?",
                              MB_YESNO | MB_ICONQUESTION) != IDYES)
                return -1;
            // Reusing the id keeps identifiers that refer to the dataset by id, such as DatID,
            // pointed at the new data.
            id = existing;
            datasets.rename(id, full);
        } else {
            id = datasets.add(full);
        }
        // Column 0, whose order was checked above, and column 1 make up the dataset.
        datasets.create1D(id, m, 0, 1);
        DatasetChanged(id);
    } catch (const std::exception& e) {
        ReportError(e.what());
    }
    return id;
}

void CVelmoraDoc::OnRenameDataset(int id)
{
    if (running) {
        ReportError(kDatasetsBusy);
        return;
    }
    if (host->RenameDatasetDialog(*this, id))
        DatasetChanged(id);
}

void CVelmoraDoc::RemoveDataset(int id)
{
    if (running) {
        ReportError(kDatasetsBusy);
        return;
    }
    if (!datasets.valid(id))
        return;
    if (AppMessageBox("Are you sure you want to remove \"" + datasets.name(id) + "\"?", MB_YESNO | MB_ICONQUESTION) !=
        IDYES)
        return;
    // DatasetChanged runs after the discard, so the windows are told of an id whose dataset is
    // already gone.
    datasets.discard(id);
    DatasetChanged(id);
}

void CVelmoraDoc::DatasetChanged(int id)
{
    if (windows)
        windows->UpdateDatasetEntry(id);
    for (GraphWindow* w : graphWindows)
        w->DatasetChanged(id);
    SetModifiedFlag(true);
}

// Looks for the page that already shows the largest number of ids and adds just the missing ones.
// A tie keeps the earlier page: if three ids are wanted and the pages show 1, 2 and 2, the second
// page gets the one it lacks.
void CVelmoraDoc::PlotVariables(const std::vector<const VarID*>& ids)
{
    const int n = static_cast<int>(ids.size());
    GraphWindow* best = nullptr;
    int bestPage = 0;
    // Starts below zero so that a page showing none of the ids can still be taken.
    int bestCount = -1;
    bool eligible = false;
    for (GraphWindow* w : graphWindows) {
        // Parameter plots and locked windows are not reused.
        if (w->IsParameterPlot() || w->Locked())
            continue;
        eligible = true;
        for (int p = 0; p < w->PageCount() && bestCount < n; ++p) {
            const int c = w->CountShown(p, ids);
            if (c > bestCount) {
                best = w;
                bestPage = p;
                bestCount = c;
            }
        }
        if (bestCount == n)
            break;
    }
    // Past this block best is not null: a count equal to n came from a real page, and otherwise
    // best was found above or is created here.
    if (bestCount < n) {
        if (!eligible || !best) {
            best = NewGraphWindow(TagRect(), true, nullptr);
            bestPage = 0;
            if (!best)
                return;
        }
        // Asking id by id keeps variables already on the page from being added twice.
        std::vector<const VarID*> missing;
        for (const VarID* v : ids)
            if (best->CountShown(bestPage, {v}) == 0)
                missing.push_back(v);
        best->AddVariables(bestPage, missing);
        SetModifiedFlag(true);
    }
    best->SelectPage(bestPage);
    best->Show();
}
