// The document file: the magic, the root record's items, opening and saving.
#include <sstream>
#include <stdexcept>

#include "app/doc/docutil.h"
#include "app/doc/velmoradoc.h"
#include "app/storage/tagdump.h"
#include "platform/core/strings.h"

namespace {

// ORDER DOCITEMS: the root record's item ids.
enum {
    // These ids are stored in the file: WriteRoot writes them and ReadModelFile looks them up. An
    // id that changes its number makes the items of existing files unreadable or mistaken for
    // others.
    ITEM_TEXT = 0,
    ITEM_FONT = 1,
    ITEM_FLOWCHART = 2,
    ITEM_STOP_ON_EXCEPTION = 3,
    ITEM_FAST_EXECUTION = 4,
    ITEM_EQUATIONS_RECT = 5,
    ITEM_EQUATIONS_OPEN = 6,
    ITEM_PARAMS_RECT = 7,
    ITEM_PARAMS_OPEN = 8,
    ITEM_MODEL_STATE = 9,
    ITEM_FLOWCHART_SHOWN = 10,
    ITEM_NOTES = 11,
    ITEM_NOTES_OPEN = 12,
    ITEM_NOTES_RECT = 13,
    ITEM_DATASETS = 14,
    ITEM_DATASETS_OPEN = 15,
    ITEM_DATASETS_RECT = 16,
    ITEM_EQUATIONS = 17,
    ITEM_DISPLAY_RATES = 18,   // 18 to 21: display flag bits 0 to 3
    ITEM_SLIDERS_RECT = 22,
    ITEM_SLIDERS_SHOWN = 23,
};

// Indexed by DocWindowKind in ReadModelFile's loop, so the entries must follow the order of that
// enum. WriteRoot names the same ids one by one, and a new window kind has to be added in both
// places.
const int kRectItem[DW_COUNT] = {ITEM_EQUATIONS_RECT, ITEM_NOTES_RECT, ITEM_PARAMS_RECT, ITEM_DATASETS_RECT,
                                 ITEM_SLIDERS_RECT};
const int kOpenItem[DW_COUNT] = {ITEM_EQUATIONS_OPEN, ITEM_NOTES_OPEN, ITEM_PARAMS_OPEN, ITEM_DATASETS_OPEN,
                                 ITEM_SLIDERS_SHOWN};

// A model font with this charSet makes ReadModelFile pass true to translateText, for the equations
// and for the notes.
const int kMacCharset = 77;

// Whether a stored model state holds graph windows; a damaged one does not count.
bool StateHasGraphWindows(const std::string& state)
{
    if (state.empty())
        return false;
    // Any exception while the state is parsed counts as no graph windows, so a bad state cannot
    // stop the document from opening; it only gives no reason to compile.
    try {
        std::istringstream in(state);
        TagReader root(in);
        return !TagReader(root, 11).empty();
    } catch (...) {
        return false;
    }
}

}  // namespace

// Works in two stages with separate messages: first the file is opened and locked, then its
// contents are read. Data that does not begin with the magic is not an error but is taken as plain
// equation text.
bool CVelmoraDoc::OnOpenDocument(const std::string& path, const FontSpec& defaultFont, std::string& error)
{
    try {
        // Assigned only when Open returns, so a file that cannot be opened or locked leaves
        // modelFile as it was.
        modelFile = CDocFile::Open(path);
    } catch (const DocFileError&) {
        error = FormatText(LoadAppString(IDS_CANT_OPEN_FILE), {path});
        return false;
    }
    // Set before the contents are looked at, because the plain text branch reads no font of its
    // own.
    modelFont = defaultFont;
    try {
        const std::string data = modelFile->ReadAll();
        if (data.size() < DocumentMagic().size() || data.compare(0, DocumentMagic().size(), DocumentMagic()) != 0) {
            // Plain equation text: not kept open; saving asks for a name and writes the model format.
            modelFile.reset();
            editorEquations.clear();
            editorEquations.text = data;
            editorEquations.translateText(false);
            if (windows)
                windows->OpenEquationsWindow(false);
            return true;
        }
        if (!ReadModelFile(data, defaultFont))
            throw std::runtime_error("open failed");
        return true;
    } catch (const std::exception& e) {
        // Destroying the CDocFile closes the descriptor and drops the lock, so a file that could
        // not be read does not stay in use.
        modelFile.reset();
        error = FormatText(LoadAppString(IDS_CANT_OPEN), {path, e.what()});
        return false;
    }
}

// Restores the state first and opens windows last, because a window takes its contents, place and
// open mark from the document as it opens. Exceptions pass up to OnOpenDocument, which reports
// them.
bool CVelmoraDoc::ReadModelFile(const std::string& data, const FontSpec& defaultFont)
{
    std::istringstream in(data);
    TagReader root(in);
    if (!ReadFontSpec(root, ITEM_FONT, modelFont))
        modelFont = defaultFont;

    editorEquations.clear();
    // The equations come in one of two forms: a record of their own, or plain text under ITEM_TEXT
    // when that record is empty. WriteRoot writes just one of them.
    const TagReader eq(root, ITEM_EQUATIONS);
    if (!eq.empty())
        editorEquations.load(eq);
    else
        editorEquations.text = root.readString(ITEM_TEXT);
    if (root.readBool(ITEM_FLOWCHART, false)) {
        SetFlowchart(host->CreateFlowchart(*this));
        flowchart->SetModelData(editorEquations.text);
        SetModifiedFlag(false);
        // From here the flowchart holds the model, and WriteRoot asks it for the text instead of
        // using editorEquations.
        editorEquations.clear();
    } else {
        editorEquations.translateText(modelFont.charSet == kMacCharset);
    }
    notes.clear();
    const TagReader nr(root, ITEM_NOTES);
    if (!nr.empty())
        notes.load(nr);
    notes.translateText(modelFont.charSet == kMacCharset);

    for (int k = 0; k < DW_COUNT; ++k) {
        // Reset first, so a rectangle the file does not supply falls back to the default and not
        // to the one held before.
        savedRect[k] = TagRect();
        root.readRect(kRectItem[k], savedRect[k]);
        fileOpenMarks[k] = root.readBool(kOpenItem[k], false);
    }
    stopOnException = root.readBool(ITEM_STOP_ON_EXCEPTION, true);
    fastExecution = root.readBool(ITEM_FAST_EXECUTION, true);
    storedModelState = root.readString(ITEM_MODEL_STATE);
    // The stored state was written for the text as stored (a flowchart's is generated later).
    storedStateMethodStatement = METHOD_ANY;
    // If the equation text cannot be built or scanned, METHOD_ANY stays in place and opening goes
    // on.
    try {
        if (!flowchart)
            storedStateMethodStatement = MethodStatementOf(editorEquations.makeEquationText());
    } catch (const std::exception&) {
    }
    datasets.load(TagReader(root, ITEM_DATASETS));
    for (int bit = 0; bit < 4; ++bit) {
        // The current bit is the default, so an item absent from the file leaves that flag alone.
        // With displayFlags 5 (binary 0101), a true item 19 sets bit 1 and gives 7, and a false
        // item 20 then clears bit 2 and gives 3.
        const bool on = root.readBool(ITEM_DISPLAY_RATES + bit, (displayFlags >> bit) & 1);
        displayFlags = on ? (displayFlags | (1 << bit)) : (displayFlags & ~(1 << bit));
    }
    const bool flowchartShown = root.readBool(ITEM_FLOWCHART_SHOWN, false);

    bool compiled = false;
    // Opening compiles only when something to be restored needs a model: the parameter window, the
    // sliders or stored graph windows. If compiling fails, the parameter and slider windows stay
    // closed but the document still opens.
    if (fileOpenMarks[DW_PARAMETERS] || fileOpenMarks[DW_SLIDERS] || StateHasGraphWindows(storedModelState)) {
        compiled = CompileModel(false);
        if (compiled && fileOpenMarks[DW_PARAMETERS] && windows)
            windows->OpenWindow(DW_PARAMETERS);
    }
    if (windows) {
        if (fileOpenMarks[DW_DATASETS])
            windows->OpenWindow(DW_DATASETS);
        if (fileOpenMarks[DW_EQUATIONS])
            windows->OpenEquationsWindow(false);
        if (flowchartShown && flowchart)
            ShowFlowchart();
        if (fileOpenMarks[DW_NOTES])
            windows->OpenWindow(DW_NOTES);
        // A document must not open with nothing to see. The sliders are opened after this test, so
        // they do not count: a file that marks only the sliders gets the flowchart or equations
        // window as well.
        if (!windows->HasAnyWindow()) {
            if (flowchart)
                ShowFlowchart();
            else
                windows->OpenEquationsWindow(false);
        }
        if (fileOpenMarks[DW_SLIDERS] && compiled)
            windows->OpenWindow(DW_SLIDERS);
    }
    return true;
}

// Collects the root record from wherever the current data lives: an open window's view, the
// flowchart or the document's own fields. The document's own copies are not changed, so a save
// that fails later has altered nothing here.
void CVelmoraDoc::WriteRoot(TagWriter& w)
{
    WriteFontSpec(w, ITEM_FONT, modelFont);
    w.writeBool(ITEM_FLOWCHART, flowchart != nullptr);
    w.writeBool(ITEM_STOP_ON_EXCEPTION, stopOnException);
    w.writeBool(ITEM_FAST_EXECUTION, fastExecution);
    w.writeBool(ITEM_FLOWCHART_SHOWN, false);

    bool open[DW_COUNT] = {};
    TagRect rect[DW_COUNT];
    for (int k = 0; k < DW_COUNT; ++k) {
        // A closed window keeps the rectangle read from the file; only an open one replaces it
        // with its present place. Without a window set, all the marks are written as closed.
        rect[k] = savedRect[k];
        open[k] = windows && windows->IsOpen(static_cast<DocWindowKind>(k));
        if (open[k])
            windows->GetNormalRect(static_cast<DocWindowKind>(k), rect[k]);
    }

    w.writeRect(ITEM_EQUATIONS_RECT, rect[DW_EQUATIONS]);
    w.writeBool(ITEM_EQUATIONS_OPEN, open[DW_EQUATIONS]);
    // The open window holds the equations: take a copy, the document's own stays as it is.
    TWStorage viewEquations;
    const TWStorage* equations = &editorEquations;
    // The flowchart goes before an open equations window, since editorEquations is empty while a
    // flowchart holds the model.
    if (flowchart) {
        viewEquations.text = flowchart->GetModelData();
        equations = &viewEquations;
    } else if (open[DW_EQUATIONS]) {
        windows->SaveView(DW_EQUATIONS, viewEquations);
        equations = &viewEquations;
    }
    // Equations without objects are written as plain text. ReadModelFile looks for the record
    // first and takes ITEM_TEXT only if that is empty, so the two forms are never written
    // together.
    if (!equations->objects.empty())
        equations->save(w, ITEM_EQUATIONS);
    else
        w.writeString(ITEM_TEXT, equations->text);

    w.writeRect(ITEM_NOTES_RECT, rect[DW_NOTES]);
    w.writeBool(ITEM_NOTES_OPEN, open[DW_NOTES]);
    TWStorage viewNotes;
    const TWStorage* noteText = &notes;
    if (open[DW_NOTES]) {
        windows->SaveView(DW_NOTES, viewNotes);
        noteText = &viewNotes;
    }
    noteText->save(w, ITEM_NOTES);

    w.writeRect(ITEM_PARAMS_RECT, rect[DW_PARAMETERS]);
    w.writeBool(ITEM_PARAMS_OPEN, open[DW_PARAMETERS]);
    w.writeRect(ITEM_DATASETS_RECT, rect[DW_DATASETS]);
    w.writeBool(ITEM_DATASETS_OPEN, open[DW_DATASETS]);
    datasets.save(w, ITEM_DATASETS);
    w.writeRect(ITEM_SLIDERS_RECT, rect[DW_SLIDERS]);
    w.writeBool(ITEM_SLIDERS_SHOWN, open[DW_SLIDERS]);
    // Without a compiled model the state read from the file is written back unchanged, so opening
    // and saving without a compile does not lose it.
    w.writeString(ITEM_MODEL_STATE, theModel ? ::WriteModelState(*this, true) : storedModelState);
    for (int bit = 0; bit < 4; ++bit)
        w.writeBool(ITEM_DISPLAY_RATES + bit, (displayFlags >> bit) & 1);
}

std::string CVelmoraDoc::MakeFileImage()
{
    std::ostringstream out;
    out << DocumentMagic();
    TagWriter root(out);
    WriteRoot(root);
    // Has to come before out.str(), which copies the stream as it stands at that moment.
    root.finish();
    return out.str();
}

// On failure the document keeps its previous file and lock, its path and its modified flag,
// because each is changed only after SaveDocFile has returned.
bool CVelmoraDoc::OnSaveDocument(const std::string& path, std::string& error)
{
    try {
        // The whole image exists before any file is touched.
        const std::string image = MakeFileImage();
        // Closes (and unlocks) the previous file.
        modelFile = SaveDocFile(path, image, modelFile.get(), fileOps ? *fileOps : SystemDocFileOps());
        if (path != pathName)
            SetPathName(path);
        SetModifiedFlag(false);
        return true;
    } catch (const std::exception& e) {
        error = FormatText(LoadAppString(IDS_CANT_SAVE), {path, e.what()});
        return false;
    }
}
