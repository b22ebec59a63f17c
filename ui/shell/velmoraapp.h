// The application object: start-up, documents, the file menus, separators, close and exit.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/core/appsettings.h"
#include "app/doc/doctemplate.h"
#include "ui/frame/cmdtarget.h"

class CMainFrame;
class CChildFrame;
class CEquationFrame;
class IdleDriver;
class QPageSetupDialog;
class QLocalServer;
class QMenu;
class Thread;
class model_IMethList;
namespace Java {
class Bridge;
}

// What differs between the program and the tests that start it.
struct AppStartOptions {
    std::string homeFolder;        // the program's folder (ending in "/") when empty
    bool redirectLog = true;       // standard output and error into home + "qf.log"
    bool shell = true;             // desktop entry, MIME type and the single-instance server
    std::string reactionServer;    // the reaction server to register; home + "libquorlin.so" when empty
};

class CVelmoraApp : public QObject, public CCmdTarget {
    Q_OBJECT
public:
    explicit CVelmoraApp(AppStartOptions options = {});
    ~CVelmoraApp() override;
    static CVelmoraApp* Get();

    // The start-up sequence; false ends the program (no main frame, a command that ends it).
    bool InitInstance(const QStringList& args);
    // Saves the preferences and the bars, stops the worker. Returns the exit code.
    int ExitInstance();

    // One document: opened from path when given, else a new model. Null when it failed.
    CVelmoraDoc* OpenDocumentFileKind(const std::string* path, bool withFlowchart);
    // Asks to save, closes every document, then lets the idle pass destroy the main frame.
    void CloseApplication();
    // The idle handler: queued messages, then the delayed close. True asks for more idle time.
    bool OnIdle(long count);
    // Whether the main frame is gone and the loop should end.
    bool IsFinished() const { return finished; }

    // "." and "," unless UseRegional takes the user's numeric locale; then redraws.
    void LoadSeparators();
    void RedrawDocuments();
    // Home folder + the relative path listed under the identifier, or empty.
    std::string GetMenuFilePath(int id) const;
    // The Java environment, made on first use; throws while it cannot be made.
    Java::Bridge& GetJava();
    // The Java environment when it exists, else null.
    Java::Bridge* JavaEnvironment() const { return java.get(); }
    // Asks to save a modified document: false when the user cancelled (or saving failed).
    bool SaveModified(CVelmoraDoc* doc);
    // The save / don't save / cancel question of a modified document, saving on Yes.
    bool SaveModifiedPrompt(CVelmoraDoc* doc);
    // Every child frame reports its end here: the Equation Help frame leaves its place.
    void OnFrameDestroyed(CChildFrame* frame);
    // Help and File commands of the application (appcommands.cpp).
    void OnAppAbout();
    void OnHelpEquationHelp();
    void OnFilePageSetup();
    CEquationFrame* EquationHelpFrame() const;
    const PrinterBlocks& Printer() const { return printer; }
    // The path first in the recent-file list (at most four).
    void AddToRecentFileList(const std::string& path);
    // Closes the document with all its windows.
    void CloseDocument(CVelmoraDoc* doc);

    // Loads every "*.so" of the folder in name order and registers its plug-in records; a
    // failure shows its message and the rest go on.
    static void LoadPlugins(const std::string& folder);
    // Loads the reaction object server at path and calls its DllRegisterServer; a library that
    // does not load, lacks the export or fails shows "Chemical Reaction server registration
    // failed" and start-up goes on.
    static void RegisterReactionServer(const std::string& path);
    // Integration Method items: 2100 + index for the first 100 methods of the list.
    static void FillMethodMenu(CMainFrame* frame, const model_IMethList& list);
    // A submenu of model files: home + folder + "/*.vlx", identifiers first to last.
    void FillFileMenu(QMenu* menu, const std::string& folder, int first, int last);

    CMainFrame* MainFrame() const { return mainFrame; }
    CVelmoraDocTemplate& DocTemplate() { return docTemplate; }
    AppSettings& Settings() { return settings; }
    const std::string& HomeFolder() const { return homeFolder; }
    const QStringList& RecentFiles() const { return recentFiles; }
    Thread* Worker() const { return worker.get(); }

    // The tick count of the delayed close (milliseconds); tests give their own clock.
    std::function<uint32_t()> tickCount;
    // The choice of a file to open or to save as (tests answer without a dialog).
    std::function<std::string(bool save, const std::string& title)> chooseFile;
    // Runs the Page Setup dialog; QDialog::Accepted for OK (tests answer without showing it).
    std::function<int(QPageSetupDialog&)> execPageSetup;

    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;

private:
    bool ProcessCommandLine(const QStringList& args);
    // --run-script: the script runs on the document as the console would run it; the program
    // ends when it and the worker are done.
    bool RunScript(const std::string& script, const std::string* model);
    bool PrintDocumentFile(const std::string& path, const QString& printer);
    void DestroyMainFrame();
    void StartInstanceServer();

    AppStartOptions options;
    CMainFrame* mainFrame = nullptr;
    CVelmoraDocTemplate docTemplate;
    AppSettings settings;
    PrinterBlocks printer;
    // The Equation Help frame, shared by every document and owned by none (held as its base:
    // it is still asked about while its frame part is destroyed).
    QPointer<CChildFrame> equationHelp;
    std::string homeFolder;
    std::unique_ptr<Thread> worker;
    std::unique_ptr<IdleDriver> idle;
    std::unique_ptr<Java::Bridge> java;
    int exitCode = 0;
    QLocalServer* instanceServer = nullptr;
    std::map<int, std::string> helpMenuFiles;
    QStringList recentFiles;
    uint32_t closeTick = 0;
    bool finished = false;
    bool started = false;  // the preferences were read and are saved at exit
    bool paletteDisplay = false;
};
