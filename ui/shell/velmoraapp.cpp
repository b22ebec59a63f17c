// The application object: start-up, documents, the file menus, separators, close and exit.
#include "ui/shell/velmoraapp.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMdiArea>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <langinfo.h>
#include <locale.h>
#include <new>
#include <stdexcept>
#include <unistd.h>

#include "app/core/applocale.h"
#include "ui/shell/commandline.h"
#include "ui/shell/filechoice.h"
#include "ui/shell/logfile.h"
#include "app/core/msgqueue.h"
#include "app/run/rundoc.h"
#include "ui/run/rundialog.h"
#include "ui/shell/shell.h"
#include "app/core/thread.h"
#include "ui/doc/apphost.h"
#include "ui/dialogs/pageaxes.h"
#include "ui/dialogs/prefpages.h"
#include "ui/doc/docframes.h"
#include "ui/doc/equationframe.h"
#include "ui/editor/equationview.h"
#include "engine/imethods.h"
#include "engine/model.h"
#include "ui/frame/childframe.h"
#include "ui/frame/mainframe.h"
#include "ui/java/flowchartcommands.h"
#include "ui/java/javaabout.h"
#include "ui/java/javahost.h"
#include "ui/shell/aboutdlg.h"
#include "javabridge/bridge.h"
#include "javabridge/sync.h"
#include "ui/frame/toolbarimages.h"
#include "platform/core/events.h"
#include "platform/widgets/msgbox.h"
#include "platform/widgets/placement.h"
#include "platform/core/settings.h"
#include "platform/core/strings.h"
#include "platform/core/text.h"
#include "platform/draw/fontfaces.h"
#include "ui/resource.h"

namespace {

// Runs the program from start to exit. InitInstance reads the settings, loads the libraries,
// builds the main frame, worker thread and idle driver, and then acts on the command line. Menu
// commands, recent files, scripts and other instances all open documents through
// OpenDocumentFileKind. Closing takes two stages: CloseApplication asks about changes, closes the
// documents and sets closeTick, and a later OnIdle destroys the main frame. ExitInstance comes
// last and stores the settings before it stops the worker.
CVelmoraApp* g_app = nullptr;

constexpr uint32_t kCloseWaitMs = 5000;
constexpr int kRecentFiles = 4;
const char kBarStateSection[] = "Settings\\ControlBar";

// The steady clock is not moved by changes of the system time. Cut to 32 bits, the count wraps
// after about 49.7 days, so two values may only be compared by unsigned subtraction.
uint32_t SystemTicks()
{
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// An empty folder stays empty, since adding the slash would turn it into the root folder.
std::string ProgramFolder()
{
    std::string dir = QCoreApplication::applicationDirPath().toStdString();
    return dir.empty() ? dir : dir + "/";
}

}  // namespace

// The factory reads mainFrame when it is called, not here, so the template can be built before the
// main frame exists.
CVelmoraApp::CVelmoraApp(AppStartOptions opts)
    : options(std::move(opts)),
      docTemplate([this](CVelmoraDoc& doc) -> CDocWindows* { return new CDocFrames(doc, mainFrame); })
{
    g_app = this;
    tickCount = SystemTicks;
    docTemplate.SetDocHost(&AppDocHost());
}

CVelmoraApp::~CVelmoraApp()
{
    // Documents go before the main frame.
    while (!docTemplate.Documents().empty())
        docTemplate.RemoveDocument(docTemplate.Documents().back());
    delete mainFrame;
    // This static callback holds the address of the application object, so it must not outlive it.
    // It is cleared only after the main frame is deleted, because child frames may still report
    // their end during that deletion.
    CChildFrame::onDestroyed = nullptr;
    if (g_app == this)
        g_app = nullptr;
}

CVelmoraApp* CVelmoraApp::Get() { return g_app; }

bool CVelmoraApp::InitInstance(const QStringList& args)
{
    // A failed allocation reaches the command handlers as an ordinary exception.
    std::set_new_handler([] { throw std::bad_alloc(); });
    // Hiding the main frame while documents close must not end the loop: the idle pass does.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(ProgramIcon());
    InstallFontSubstitutions();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        paletteDisplay = screen->depth() <= 8;

    homeFolder = options.homeFolder.empty() ? ProgramFolder() : options.homeFolder;
    // Later code joins names directly to homeFolder, so a folder that is not empty must end in a
    // slash.
    if (!homeFolder.empty() && homeFolder.back() != '/')
        homeFolder += '/';

    // The desktop's --open hands the file to this user's instance on this display, if one runs.
    const CCommandLineInfo line = ParseCommandLine(args);
    // This return comes before started is set, so ExitInstance leaves the settings alone. When the
    // hand-over fails, start-up goes on and this instance opens the file itself.
    if (options.shell && line.command == CCommandLineInfo::FileOpenShell && HandOverToRunningInstance(line.fileName))
        return false;

    // The settings must be read before LoadSeparators, which depends on UseRegional.
    settings.Load();
    started = true;
    LoadSeparators();
    printer = LoadPrinterBlocks();
    LoadPlugins(homeFolder);
    RegisterReactionServer(options.reactionServer.empty() ? homeFolder + "libquorlin.so" : options.reactionServer);
    // The result is not used: without the log, output stays on the streams the program was started
    // with.
    if (options.redirectLog)
        RedirectToLog(homeFolder + "qf.log");

    for (const std::string& f : LoadRecentFileList(kRecentFiles))
        recentFiles.append(QString::fromStdString(f));

    InstallAxisSettings();
    mainFrame = new CMainFrame(this);
    // The frame does not destroy itself on a close request. CloseApplication may refuse, when the
    // user cancels a question about changes.
    mainFrame->onClose = [this] { CloseApplication(); };
    mainFrame->onOpenFile = [this](const QString& path) {
        const std::string p = path.toStdString();
        OpenDocumentFileKind(&p, false);
    };
    mainFrame->onMoved = [this] {
        // CDocFrames::Of can give null for a document, so each result is tested before use.
        for (CVelmoraDoc* doc : docTemplate.Documents())
            if (CDocFrames* frames = CDocFrames::Of(doc))
                frames->PlaceSliderBar(true);
    };
    // Only the active document's slider bar shows.
    mainFrame->onDocumentActivated = [](CVelmoraDoc* before, CVelmoraDoc* after) {
        if (CDocFrames* frames = CDocFrames::Of(before))
            frames->ShowSliderBar(false);
        if (CDocFrames* frames = CDocFrames::Of(after))
            frames->ShowSliderBar(true);
    };
    mainFrame->onSettingChange = [this] {
        if (settings.UseRegional)
            LoadSeparators();
    };
    if (std::optional<std::string> state = GetProfileBinary(kBarStateSection, "BarState"))
        mainFrame->LoadBarState(QByteArray::fromStdString(*state));
    mainFrame->SetRecentFiles(recentFiles);
    CChildFrame::onDestroyed = [this](CChildFrame* frame) { OnFrameDestroyed(frame); };

    InstallJavaWindowHost(mainFrame);
    CAboutDlg::javaVersions = JavaVersions;
    // The worker is made before InstallRunContext, which takes its address. ExitInstance undoes
    // the two in the reverse order.
    worker = std::make_unique<Thread>(&AppQueue());
    InstallRunContext(worker.get(), mainFrame);
    idle = std::make_unique<IdleDriver>();
    idle->SetUpdateHandler([this] {
        // DestroyMainFrame sets mainFrame to null while the idle driver still exists, hence the
        // test.
        if (mainFrame)
            mainFrame->UpdateCommands();
    });
    idle->SetIdleHandler([this](long count) { return OnIdle(count); });

    if (options.shell) {
        RegisterShellFileTypes(QCoreApplication::applicationFilePath().toStdString());
        StartInstanceServer();
    }

    if (!PlaceWindow(mainFrame, settings.MainFrame, true)) {
        // No stored placement: most of the screen, as a first window gets.
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect avail = screen->availableGeometry();
            // A sixteenth is left free on each side. An available area of 1920 by 1080 gives a
            // window of 1680 by 945, set in by 120 and 67.
            mainFrame->setGeometry(avail.x() + avail.width() / 16, avail.y() + avail.height() / 16,
                                   avail.width() * 7 / 8, avail.height() * 7 / 8);
        }
        mainFrame->show();
    }

    FillMethodMenu(mainFrame, model::iml);
    FillFileMenu(mainFrame->ExamplesMenu(), "Examples", ID_EXAMPLE_FIRST, ID_EXAMPLE_LAST);
    FillFileMenu(mainFrame->HowDoIMenu(), "How Do I", ID_HOWDOI_FIRST, ID_HOWDOI_LAST);

    // mainFrame may be null after this call, since a script that fails to start destroys it.
    const bool result = ProcessCommandLine(args);
    if (mainFrame)
        mainFrame->UpdateCommands();
    return result;
}

bool CVelmoraApp::ProcessCommandLine(const QStringList& args)
{
    CCommandLineInfo info = ParseCommandLine(args);
    // Only a command line that asks for a new document is changed by the NewDoc setting; named
    // files and scripts are not affected.
    if (info.command == CCommandLineInfo::FileNew && !settings.NewDoc)
        info.command = CCommandLineInfo::FileNothing;
    switch (info.command) {
    case CCommandLineInfo::FileNew: OpenDocumentFileKind(nullptr, false); return true;
    case CCommandLineInfo::FileNothing: return true;
    case CCommandLineInfo::FileOpen:
    case CCommandLineInfo::FileOpenShell: return OpenDocumentFileKind(&info.fileName, false) != nullptr;
    // Both print commands return false whether or not the printing worked, because no document
    // stays open afterwards.
    case CCommandLineInfo::FilePrint: PrintDocumentFile(info.fileName, QString()); return false;
    case CCommandLineInfo::FilePrintTo:
        PrintDocumentFile(info.fileName, QString::fromStdString(info.printerName));
        return false;
    case CCommandLineInfo::FileRunScript:
        return RunScript(info.fileName, info.modelName.empty() ? nullptr : &info.modelName);
    case CCommandLineInfo::Invalid:
    default: std::fprintf(stderr, "%s\n", info.error.c_str()); return false;
    }
}

// Prints the document's equations on the printer (the default one when none is named), then
// closes the document.
bool CVelmoraApp::PrintDocumentFile(const std::string& path, const QString& printerName)
{
    CVelmoraDoc* doc = OpenDocumentFileKind(&path, false);
    if (!doc)
        return false;
    // Without a name, the printer chosen in Print Setup, else the system's default one.
    QString name = printerName;
    PrinterChoice choice;
    if (name.isEmpty() && DecodePrinterChoice(printer, choice))
        name = QString::fromStdString(choice.printerName);
    QPrinterInfo info = name.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(name);
    bool ok = false;
    if (info.isNull()) {
        AppMessageBox(printerName.isEmpty() ? std::string("No printer is available.")
                                            : "\"" + printerName.toStdString() + "\" is not an available printer.",
                      MB_ICONEXCLAMATION);
    } else {
        // The local printer hides the member of the same name, so the stored Print Setup choice is
        // not changed by this job.
        QPrinter printer(info);
        // The view refers to doc and lives only in this block, so it is gone before CloseDocument
        // removes the document.
        CEquationView view(doc, IDR_EQUATIONS);   // the Equations window's pages, unseen
        view.SetDefaultFont(doc->ModelFont());
        view.loadText(doc->EditorEquations());
        view.PrintDocument(printer);
        ok = printer.printerState() != QPrinter::Error;
    }
    CloseDocument(doc);
    return ok;
}

int CVelmoraApp::ExitInstance()
{
    // The main frame is still there when the loop never ran, for example after printing. It must
    // go before settings.Save, because DestroyMainFrame puts the window placement into the
    // settings.
    if (mainFrame)
        DestroyMainFrame();
    if (!started)
        return 0;  // handed over before anything was read: store nothing
    // Cleared so that a second call returns early and does not store anything again.
    started = false;
    settings.Save();
    SavePrinterBlocks(printer);
    std::vector<std::string> files;
    for (const QString& f : recentFiles)
        files.push_back(f.toStdString());
    SaveRecentFileList(files, kRecentFiles);
    // The run context refers to the worker, so it is removed before the worker is destroyed.
    RemoveRunContext();
    worker.reset();  // stops the job, waits until idle, ends the thread
    java.reset();    // the virtual machine itself stays
    idle.reset();
    delete instanceServer;
    instanceServer = nullptr;
    return exitCode;
}

CVelmoraDoc* CVelmoraApp::OpenDocumentFileKind(const std::string* path, bool withFlowchart)
{
    // A file that an open document keeps (the same file by device and inode) activates it.
    if (path) {
        // The document already open is returned as a success, and the file is not read again.
        if (CVelmoraDoc* held = docTemplate.FindDocumentHolding(*path)) {
            if (CDocFrames* frames = CDocFrames::Of(held))
                frames->Activate();
            return held;
        }
    }
    CVelmoraDoc* doc = docTemplate.CreateNewDocument();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::string error;
    const bool ok = path ? doc->OnOpenDocument(*path, settings.DefaultFont, error)
                         : doc->NewModel(withFlowchart, settings.DefaultFont, error);
    // The normal cursor is restored before any message box appears.
    QApplication::restoreOverrideCursor();
    if (!ok) {
        docTemplate.RemoveDocument(doc);
        // An empty error means a failure without a message; the caller still gets null.
        if (!error.empty())
            AppMessageBox(error, MB_ICONEXCLAMATION);
        return nullptr;
    }
    // If the document does not keep its file, it gets a default title and no path, and the file
    // stays off the recent list. Saving it later then asks for a name.
    if (path && doc->KeepsModelFile()) {
        doc->SetPathName(*path);
        AddToRecentFileList(*path);
    } else {
        docTemplate.SetDefaultTitle(doc);
    }
    if (mainFrame)
        mainFrame->UpdateCommands();
    return doc;
}

void CVelmoraApp::AddToRecentFileList(const std::string& path)
{
    // Absolute paths let removeAll find an earlier entry for the same file. With A, B, C, D in the
    // list, opening C gives C, A, B, D, and opening E instead gives E, A, B, C.
    const QString p = QFileInfo(QString::fromStdString(path)).absoluteFilePath();
    recentFiles.removeAll(p);
    recentFiles.prepend(p);
    while (recentFiles.size() > kRecentFiles)
        recentFiles.removeLast();
    if (mainFrame)
        mainFrame->SetRecentFiles(recentFiles);
}

bool CVelmoraApp::SaveModified(CVelmoraDoc* doc)
{
    return doc->SaveModified([this, doc] { return SaveModifiedPrompt(doc); });
}

bool CVelmoraApp::SaveModifiedPrompt(CVelmoraDoc* doc)
{
    const std::string title = doc->GetTitle();
    switch (AppMessageBox("Save changes to " + title + "?", MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    // True means that closing may go on, so No returns true without saving. Cancel, or closing the
    // box, returns false and stops the close.
    case IDNO: return true;
    case IDYES: break;
    default: return false;
    }
    std::string path = doc->GetPathName();
    if (path.empty()) {
        // A chooseFile function, when set, takes the place of the dialog. An empty path from
        // either one counts as Cancel.
        path = chooseFile ? chooseFile(true, title) : ChooseModelFile(mainFrame, true, title, doc);
        if (path.empty())
            return false;
    }
    std::string error;
    // After a failed save the answer is false, so the document stays open with its changes.
    if (!doc->OnSaveDocument(path, error)) {
        AppMessageBox(error, MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

void CVelmoraApp::CloseDocument(CVelmoraDoc* doc)
{
    doc->DeleteContents();   // stops its run; its queued messages go unexecuted
    docTemplate.RemoveDocument(doc);
    if (mainFrame)
        mainFrame->UpdateCommands();
}

void CVelmoraApp::CloseApplication()
{
    // A value other than zero means that closing is under way, so a repeated close request does
    // nothing.
    if (closeTick)
        return;
    // Every document is asked about before the first one is closed. Cancelling at the third leaves
    // all of them open, though the first two may have been saved by then.
    for (CVelmoraDoc* doc : docTemplate.Documents()) {
        doc->TakeEquations();
        if (!SaveModified(doc))
            return;
    }
    mainFrame->hide();
    // CloseDocument shortens this list, so the loop takes the last entry until none is left
    // instead of iterating.
    while (!docTemplate.Documents().empty())
        CloseDocument(docTemplate.Documents().back());
    delete equationHelp.data();   // keeps its place for the next start
    closeTick = tickCount();
    // Zero stands for "not closing". A tick of exactly 0 is therefore stored as 0xFFFFFFFF, which
    // is one millisecond earlier in 32-bit arithmetic.
    if (closeTick == 0)
        closeTick = 0xFFFFFFFF;
}

bool CVelmoraApp::OnIdle(long)
{
    // The queue, then the end of a finished run's running state.
    RunDocument::OnIdle();
    if (!closeTick || !mainFrame)
        return false;
    // Frames that close asynchronously get five seconds to go.
    const bool children = !mainFrame->MdiClient()->subWindowList().isEmpty();
    // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
    // Once the time is up, the main frame is destroyed even if child frames remain.
    if (children && uint32_t(tickCount() - closeTick) < kCloseWaitMs)
        return true;
    DestroyMainFrame();
    return false;
}

// Keeps the placement and the bars for the next start, then ends the loop.
void CVelmoraApp::DestroyMainFrame()
{
    // The placement and the bar state can only be read while the frame exists.
    settings.MainFrame = GetWindowPlacementRect(mainFrame);
    WriteProfileBinary(kBarStateSection, "BarState", mainFrame->SaveBarState().toStdString());
    CMainFrame* frame = mainFrame;
    // The member is cleared before the deletion, so callbacks that run during it find no main
    // frame instead of one half destroyed.
    mainFrame = nullptr;
    delete frame;
    finished = true;
    // Only a running loop is ended: an exit asked outside one would make every later modal
    // dialog's loop return at once.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}


void CVelmoraApp::LoadSeparators()
{
    // These values stay when UseRegional is off or the user's locale cannot be created.
    tokenizer::locale loc{'.', ','};
    if (settings.UseRegional) {
        // The user's numeric locale from the environment, whatever the process has set.
        if (locale_t user = newlocale(LC_NUMERIC_MASK, "", locale_t(0))) {
            const char* point = nl_langinfo_l(RADIXCHAR, user);
            // The field holds a single char, so a decimal point of several bytes is not taken and
            // '.' stays.
            if (point && point[0] && !point[1]) {
                loc.decimal_point = point[0];
                // A decimal comma moves the list separator to a semicolon, so that "1,5;2,5" reads
                // as two numbers.
                loc.list_separator = point[0] == ',' ? ';' : ',';
            }
            freelocale(user);
        }
    }
    SetAppLocale(loc);
    RedrawDocuments();
}

void CVelmoraApp::RedrawDocuments()
{
    // Graph windows, parameter windows and slider bars print numbers with the decimal point.
    for (CVelmoraDoc* doc : docTemplate.Documents())
        doc->RefreshOutputWindows();
}

Java::Bridge& CVelmoraApp::GetJava()
{
    // The bridge is built on the first call and kept until ExitInstance. When qf.jar is missing
    // the call throws, and callers must be ready for that; RunScript catches it.
    if (java)
        return *java;
    std::string classPath = homeFolder + "qf.jar";
    if (!QFileInfo::exists(QString::fromStdString(classPath)))
        throw std::runtime_error("qf.jar not found");
    // Java takes the first match on the class path, so qf.jar comes before the Java folder and its
    // jars. Sorting the jars by name keeps their order the same from run to run.
    classPath += ":" + homeFolder + "Java";
    QDir javaFolder(QString::fromStdString(homeFolder + "Java"));
    for (const QString& jar : javaFolder.entryList({"*.jar"}, QDir::Files, QDir::Name))
        classPath += ":" + homeFolder + "Java/" + jar.toStdString();
    Java::RuntimeSearch search;
    search.homeFolder = homeFolder;
    java = std::make_unique<Java::Bridge>(classPath, search, settings, FlowchartCommandMap());
    return *java;
}

void CVelmoraApp::StartInstanceServer()
{
    const QString name = QString::fromStdString(InstanceServerName());
    instanceServer = new QLocalServer(this);
    // Limits the socket to processes of the same user.
    instanceServer->setSocketOptions(QLocalServer::UserAccessOption);
    if (!instanceServer->listen(name)) {
        // A name left by an instance that ended without closing it.
        QLocalSocket probe;
        probe.connectToServer(name);
        // A failed listen can mean a live instance or a leftover socket, and only a connection
        // tells them apart. The name is removed only when nobody accepts within 200 ms, since
        // removing it earlier would cut off a running instance.
        if (probe.waitForConnected(200))
            return;  // another instance serves this display
        QLocalServer::removeServer(name);
        if (!instanceServer->listen(name))
            return;
    }
    connect(instanceServer, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = instanceServer->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                // Each complete line is one path. A line that has only partly arrived stays in the
                // socket until the next readyRead.
                while (s->canReadLine()) {
                    const std::string path = QString::fromUtf8(s->readLine()).trimmed().toStdString();
                    // No "ok" is sent for an empty line or once the main frame is gone, so the
                    // sender learns that the file was not taken.
                    if (path.empty() || !mainFrame)
                        continue;
                    // The answer goes out before the file is opened. Opening may be slow or show a
                    // message box, and the sender waits only five seconds for a reply.
                    s->write("ok\n");
                    s->flush();
                    mainFrame->raise();
                    mainFrame->activateWindow();
                    OpenDocumentFileKind(&path, false);
                }
            });
        }
    });
}

// True means that the identifier belongs to this object, even when the user cancelled or the file
// did not open.
bool CVelmoraApp::OnCommand(int id)
{
    switch (id) {
    case ID_FILE_NEW:
    case ID_NEW_MODEL: OpenDocumentFileKind(nullptr, false); return true;
    case ID_NEW_FLOWCHART: OpenDocumentFileKind(nullptr, true); return true;
    case ID_FILE_OPEN: {
        CChildFrame* active = mainFrame ? mainFrame->ActiveChild() : nullptr;
        // The dialog starts in the folder of the active window's document, if there is one.
        const std::string path = chooseFile ? chooseFile(false, "Open")
                                            : ChooseModelFile(mainFrame, false, std::string(),
                                                              active ? active->GetDocument() : nullptr);
        if (!path.empty())
            OpenDocumentFileKind(&path, false);
        return true;
    }
    case ID_PREFERENCES: ShowPreferences(*this); return true;
    case ID_APP_ABOUT: OnAppAbout(); return true;
    case ID_EQUATION_HELP: OnHelpEquationHelp(); return true;
    case ID_FILE_PAGE_SETUP: OnFilePageSetup(); return true;
    case ID_APP_EXIT:
        if (mainFrame)
            mainFrame->close();
        return true;
    default: break;
    }
    if (id >= ID_FILE_MRU_FILE1 && id < ID_FILE_MRU_FILE1 + kRecentFiles) {
        const int i = id - ID_FILE_MRU_FILE1;
        if (i < recentFiles.size()) {
            // The path is copied because a successful open can reorder recentFiles. After a failed
            // one the list is as it was, so index i still points at the right entry.
            const std::string path = recentFiles[i].toStdString();
            if (!OpenDocumentFileKind(&path, false)) {
                recentFiles.removeAt(i);  // a file that no longer opens leaves the list
                mainFrame->SetRecentFiles(recentFiles);
            }
        }
        return true;
    }
    if ((id >= ID_EXAMPLE_FIRST && id <= ID_EXAMPLE_LAST) || (id >= ID_HOWDOI_FIRST && id <= ID_HOWDOI_LAST)) {
        const std::string path = GetMenuFilePath(id);
        // An identifier in range but without a file gives an empty path, and the command does
        // nothing.
        if (!path.empty())
            OpenDocumentFileKind(&path, false);
        return true;
    }
    return false;
}

bool CVelmoraApp::OnUpdateCommand(CCmdUI& ui)
{
    const int id = ui.id;
    switch (id) {
    case ID_FILE_NEW:
    case ID_NEW_MODEL:
    case ID_NEW_FLOWCHART:
    case ID_FILE_OPEN:
    case ID_PREFERENCES:
    case ID_APP_ABOUT:
    case ID_EQUATION_HELP:
    case ID_FILE_PAGE_SETUP:
    case ID_APP_EXIT: return true;
    // Default texts of commands that active windows rename; disabled without such a window.
    case ID_EDIT_COPY: ui.SetText(LoadAppString(IDS_COPY)); ui.Enable(false); return true;
    case ID_FILE_PRINT: ui.SetText(LoadAppString(IDS_PRINT)); ui.Enable(false); return true;
    case ID_SAVE_WINDOW_AS: ui.SetText(LoadAppString(IDS_SAVE_WINDOW_AS)); ui.Enable(false); return true;
    default: break;
    }
    if (id >= ID_FILE_MRU_FILE1 && id < ID_FILE_MRU_FILE1 + kRecentFiles) {
        // With two recent files, the items at offsets 0 and 1 are enabled and those at 2 and 3 are
        // not.
        ui.Enable(id - ID_FILE_MRU_FILE1 < recentFiles.size());
        return true;
    }
    return (id >= ID_EXAMPLE_FIRST && id <= ID_EXAMPLE_LAST) || (id >= ID_HOWDOI_FIRST && id <= ID_HOWDOI_LAST);
}

bool CVelmoraApp::RunScript(const std::string& script, const std::string* modelPath)
{
    // Nobody answers: every message goes to the log with its default answer.
    SetMessageBoxHandler([](const std::string& text, unsigned type) {
        std::fprintf(stderr, "message: %s\n", text.c_str());
        std::fflush(stderr);
        // The default is the first button, Yes or OK, unless MB_DEFBUTTON2 makes it the second,
        // which is No or Cancel.
        switch (type & MB_TYPEMASK) {
        case MB_YESNO:
        case MB_YESNOCANCEL: return (type & MB_DEFBUTTON2) ? int(IDNO) : int(IDYES);
        case MB_OKCANCEL: return (type & MB_DEFBUTTON2) ? int(IDCANCEL) : int(IDOK);
        default: return int(IDOK);
        }
    });
    // Ends the script run with an exit code: 1 when the model did not open, 2 when Java or the
    // script did not start, otherwise the script's own status. Documents go through CloseDocument,
    // which asks nothing, so changes the script did not save are dropped.
    auto finish = [this](int code) {
        exitCode = code;
        std::fflush(stdout);
        std::fflush(stderr);
        while (!docTemplate.Documents().empty())
            CloseDocument(docTemplate.Documents().back());
        if (mainFrame)
            DestroyMainFrame();
        finished = true;
    };
    CVelmoraDoc* doc = OpenDocumentFileKind(modelPath, false);
    if (!doc) {
        finish(1);
        return false;
    }
    JRef thread;
    try {
        // GetJava is inside the try as well, so a missing qf.jar is logged and ends with code 2.
        thread = GetJava().StartScript(script, doc);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        finish(2);
        return false;
    }
    // The script's natives wait for this thread's idle passes: poll while the loop runs.
    auto* poll = new QTimer(this);
    poll->setInterval(20);
    // The timer outlives this call, so thread and finish are captured by value.
    connect(poll, &QTimer::timeout, this, [this, poll, thread, finish] {
        Java::Bridge& b = *java;
        // The end of the script is not enough: the worker must also be idle and the message queue
        // empty, or work the script started would be cut off.
        if (b.IsScriptRunning(thread) || (worker && !worker->isIdle()) || AppQueue().Count() > 0)
            return;
        poll->stop();
        // The timer is still delivering its signal here, so its deletion is put off until control
        // is back in the loop.
        poll->deleteLater();
        finish(b.ScriptStatus(thread));
    });
    poll->start();
    return true;
}
