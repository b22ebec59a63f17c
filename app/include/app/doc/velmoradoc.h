// The model document as far as start-up needs it: title, path, modified flag, equation text.
#pragma once

#include <string>

#include "app/fontspec.h"

class CVelmoraDoc;

// The document's windows, made by the user interface; the document tells them what to do.
class CDocWindows {
public:
    virtual ~CDocWindows() = default;
    // Opens (or activates) the Equations window over the editor equations.
    virtual void OpenEquationsWindow(bool caretAtEnd) = 0;
    // The editor's current text into the document's editor equations.
    virtual void TakeEquations() = 0;
    // The title changed: captions follow.
    virtual void TitleChanged() = 0;
    // Destroys every frame of the document.
    virtual void CloseAllFrames() = 0;
    // Creates and shows a flowchart for a new document; throws with the reason.
    virtual void StartFlowchart() = 0;
    // Shows or hides the document's slider bar, if it has one.
    virtual void ShowSliderBar(bool show) = 0;
    // Remembers the slider bar's place (restore false) or moves it back there (restore true).
    virtual void PlaceSliderBar(bool restore) = 0;
};

class CVelmoraDoc {
public:
    CVelmoraDoc();
    virtual ~CVelmoraDoc();
    CVelmoraDoc(const CVelmoraDoc&) = delete;
    CVelmoraDoc& operator=(const CVelmoraDoc&) = delete;

    // A new model: the default font, then a flowchart or the starting equations (string 332)
    // in an Equations window. False with the reason in error.
    bool NewModel(bool withFlowchart, const FontSpec& defaultFont, std::string& error);
    // Reads the file as plain equation text and shows it. False with the reason in error.
    bool OnOpenDocument(const std::string& path, const FontSpec& defaultFont, std::string& error);
    // Writes the equations as plain text to path; the path becomes the document's.
    bool OnSaveDocument(const std::string& path, std::string& error);
    // Whether the document keeps a model file open (stored documents only).
    bool KeepsModelFile() const { return false; }

    const std::string& GetTitle() const { return title; }
    void SetTitle(const std::string& t);
    const std::string& GetPathName() const { return pathName; }
    // The path becomes the document's, its title the file name.
    void SetPathName(const std::string& path);
    bool IsModified() const { return modified; }
    void SetModifiedFlag(bool on = true) { modified = on; }

    // The windows; set by the template's window factory, owned by the document.
    void SetWindows(CDocWindows* w);
    CDocWindows* Windows() const { return windows; }

    std::string editorEquations;  // plain equation text, lines ending in CR LF
    FontSpec modelFont;

private:
    std::string title;
    std::string pathName;
    bool modified = false;
    CDocWindows* windows = nullptr;
};
