// A document's windows: its Equations and Notes frames and the document's window commands.
#include "ui/doc/docframes.h"

#include <QMdiArea>
#include <QPushButton>
#include <QTextDocument>
#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "app/doc/doctemplate.h"
#include "app/doc/docutil.h"
#include "ui/shell/filechoice.h"
#include "ui/shell/velmoraapp.h"
#include "ui/doc/equationframe.h"
#include "ui/frame/mainframe.h"
#include "ui/graph/docgraphhost.h"
#include "ui/graph/outputframe.h"
#include "ui/java/javaframe.h"
#include "javabridge/bridge.h"
#include "platform/widgets/msgbox.h"
#include "platform/widgets/placement.h"
#include "ui/resource.h"

namespace {

// TagRect's right and bottom lie one past the last pixel, while QRect's corner points are inside
// it. Left 10 and right 110 become a QRect from 10 to 109, which is 100 wide.
QRect ToQRect(const TagRect& r) { return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)); }

// The reverse of ToQRect: a QRect from 10 to 109 gives back right 110. Both must keep the same
// rule, or a window would grow or shrink by a pixel with each save and load.
TagRect ToTagRect(const QRect& r)
{
    TagRect t;
    t.left = r.left();
    t.top = r.top();
    t.right = r.right() + 1;
    t.bottom = r.bottom() + 1;
    return t;
}

// A rectangle with no width or no height stands for no saved position.
bool IsEmpty(const TagRect& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

CDocFrames::CDocFrames(CVelmoraDoc& d, CMainFrame* frame) : doc(d), mainFrame(frame) {}

// Null for a null document and also when its window object is of another class or not set, so
// callers must test the result.
CDocFrames* CDocFrames::Of(const CVelmoraDoc* doc) { return doc ? dynamic_cast<CDocFrames*>(doc->Windows()) : nullptr; }

CDocFrames::~CDocFrames()
{
    // The frames' canClose handlers hold a pointer to this object, so the frames are cut loose
    // before it goes.
    CloseAllFrames();
}

// Null means either that the window is not open or that the kind is not a text window; callers
// treat both as nothing to do.
CEquationFrame* CDocFrames::TextFrame(DocWindowKind kind) const
{
    if (kind == DW_EQUATIONS)
        return equations;
    if (kind == DW_NOTES)
        return notesFrame;
    return nullptr;
}

// Keeps at most one frame for each of the two kinds. A second request just activates the open
// frame, and caretAtEnd is then ignored.
void CDocFrames::OpenTextWindow(DocWindowKind kind, bool caretAtEnd)
{
    if (CEquationFrame* open = TextFrame(kind)) {
        mainFrame->MdiClient()->setActiveSubWindow(open);
        return;
    }
    auto* f = new CEquationFrame(&doc, kind == DW_NOTES ? IDR_NOTES : IDR_EQUATIONS);
    // Closing is decided by CanCloseFrame, which may end up closing the whole document.
    f->canClose = [this](CChildFrame* c) { return CanCloseFrame(c); };
    (kind == DW_NOTES ? notesFrame : equations) = f;
    mainFrame->AddChild(f);
    if (kind == DW_NOTES) {
        // The height is in twentieths of a point, so 200 gives the 10 points.
        FontSpec notesFont;   // Arial, 10 points
        notesFont.face = "Arial";
        notesFont.height = 200;
        notesFont.pitchAndFamily = 34;
        f->View()->SetDefaultFont(notesFont);
        f->View()->loadText(doc.Notes());
    } else {
        f->View()->SetDefaultFont(doc.ModelFont());
        if (DocFlowchart* flowchart = doc.GetFlowchart()) {
            // The flowchart writes the equations: shown, not edited.
            try {
                // When the flowchart throws, the message is shown and the window still opens,
                // without the equations but read-only all the same.
                TWStorage generated;
                generated.text = flowchart->GetEquations();
                f->View()->loadText(generated);
            } catch (const std::exception& e) {
                AppMessageBox(e.what(), MB_OK | MB_ICONEXCLAMATION);
            }
            f->View()->SetReadOnly(true);
        } else {
            f->View()->loadText(doc.EditorEquations());
        }
        // The text was loaded before the connection is made, so the load is counted here, once,
        // and later edits by the handler. The handler copies the pointer to the counter instead of
        // using this object, and the connection ends with f, its context object.
        ++*equationsRevision;
        QObject::connect(f->View()->document(), &QTextDocument::contentsChanged, f,
                         [revision = equationsRevision] { ++*revision; });
    }
    const TagRect& saved = doc.SavedRect(kind);
    // The default place is used both when nothing was saved and when PlaceWindow turns the saved
    // rectangle down.
    if (IsEmpty(saved) || !PlaceWindow(f, WindowPlacement::FromRect(ToQRect(saved)), true)) {
        // Default place: three quarters of the client, cascaded after the frames already open.
        const QSize client = mainFrame->MdiClient()->viewport()->size();
        // A client of 1000 by 800 gives 750 by 600. With 400 by 240 the shares would be 300 and
        // 180, so the lower limits of 320 and 200 apply.
        f->setGeometry(CChildFrame::DefaultRect(mainFrame->MdiClient(), QSize(std::max(320, client.width() * 3 / 4),
                                                                                std::max(200, client.height() * 3 / 4))));
        f->show();
    }
    if (caretAtEnd)
        f->View()->moveCursor(QTextCursor::End);
    // EnableRunInput reaches just the windows open at the time it is called, so one opened during
    // a run has to disable its own Run button.
    if (kind == DW_EQUATIONS && doc.IsRunning() && f->RunButton())
        f->RunButton()->setEnabled(false);
    mainFrame->MdiClient()->setActiveSubWindow(f);
    f->View()->setFocus();
}

void CDocFrames::OpenEquationsWindow(bool caretAtEnd) { OpenTextWindow(DW_EQUATIONS, caretAtEnd); }

// Graph frames are found through the document's graph windows, whose view may be something other
// than a COutputFrame; the others are members that are null while closed.
void CDocFrames::TitleChanged()
{
    for (GraphWindow* g : doc.GraphWindows())
        if (COutputFrame* f = dynamic_cast<COutputFrame*>(g->View()))
            f->OnUpdateFrameTitle();
    if (equations)
        equations->OnUpdateFrameTitle();
    if (notesFrame)
        notesFrame->OnUpdateFrameTitle();
    if (paramFrame)
        paramFrame->OnUpdateFrameTitle();
    if (datasetsFrame)
        datasetsFrame->OnUpdateFrameTitle();
    if (sliderBar)
        sliderBar->UpdateTitle();
    for (const QPointer<CChildFrame>& f : javaFrames)
        if (f)
            f->OnUpdateFrameTitle();
}

// Takes the windows away without asking the document or the user. The graph and Java loops run
// over copies, since detaching a frame may change the list it came from.
void CDocFrames::CloseAllFrames()
{
    // CanCloseFrame agrees at once while this is set, so no save prompt appears and the document
    // is not closed a second time.
    closing = true;
    for (GraphWindow* g : std::vector<GraphWindow*>(doc.GraphWindows().Windows()))
        if (COutputFrame* f = dynamic_cast<COutputFrame*>(g->View()))
            f->DetachFromDocument();
    // Each pointer is cleared before its frame is destroyed, so code that runs during the
    // destruction finds the window already closed.
    for (QPointer<CEquationFrame>* p : {&equations, &notesFrame}) {
        if (*p) {
            CEquationFrame* f = *p;
            *p = nullptr;
            f->DetachAndDestroy();
        }
    }
    if (paramFrame) {
        CParamFrame* f = paramFrame;
        paramFrame = nullptr;
        f->DetachAndDestroy();
    }
    if (datasetsFrame) {
        CDatasetsFrame* f = datasetsFrame;
        datasetsFrame = nullptr;
        f->DetachAndDestroy();
    }
    DestroySliderBar();
    // Java frames go when the Java side disposes of their windows.
    for (const QPointer<CChildFrame>& p : std::vector<QPointer<CChildFrame>>(javaFrames))
        if (auto* f = qobject_cast<JavaFrame*>(p.data()))
            f->Detach();
    // Forgets the Java frames now, though they may live on until the Java side disposes of them.
    javaFrames.clear();
    closing = false;
}

void CDocFrames::AddJavaFrame(CChildFrame* frame) { javaFrames.emplace_back(frame); }

// Also sweeps out entries whose frame has been destroyed, which their QPointer shows as null.
void CDocFrames::RemoveJavaFrame(CChildFrame* frame)
{
    javaFrames.erase(std::remove_if(javaFrames.begin(), javaFrames.end(),
                                    [frame](const QPointer<CChildFrame>& p) { return !p || p == frame; }),
                     javaFrames.end());
}

// One visible Java frame is enough; frames that are hidden stay in the list but do not count.
bool CDocFrames::IsFlowchartVisible() const
{
    for (const QPointer<CChildFrame>& f : javaFrames)
        if (f && f->isVisible())
            return true;
    return false;
}

// Says whether something besides the flowchart remains to be seen; the menu uses it to refuse
// hiding the flowchart when nothing else is open. The slider bar is not counted.
bool CDocFrames::HasOtherWindow() const
{
    return equations || notesFrame || paramFrame || datasetsFrame || !doc.GraphWindows().Empty();
}

void CDocFrames::SetEquationsText(const std::string& text, bool append)
{
    if (!equations)
        return;
    CEquationView* v = equations->View();
    if (append) {
        // insertPlainText writes at the cursor, so the cursor has to go to the end first or the
        // text would land wherever the user left it.
        v->moveCursor(QTextCursor::End);
        v->insertPlainText(QString::fromLatin1(text.c_str()));
    } else {
        TWStorage plain;
        plain.text = text;
        v->loadText(plain);
    }
    v->moveCursor(QTextCursor::End);
}

void CDocFrames::SetEquationsReadOnly(bool on)
{
    if (equations)
        equations->View()->SetReadOnly(on);
}

// Does one of three things: hides the visible flowchart, shows the hidden frames again, or asks
// the document for a flowchart window when there is no frame to show.
void CDocFrames::OnToggleFlowchart()
{
    std::vector<JavaFrame*> flowcharts;
    CChildFrame* other = nullptr;
    for (QMdiSubWindow* w : mainFrame->MdiClient()->subWindowList()) {
        auto* c = qobject_cast<CChildFrame*>(w);
        // The MDI area holds the frames of all open documents, so those of others must be passed
        // over.
        if (!c || c->GetDocument() != &doc)
            continue;
        // A Java frame without a view is neither toggled nor taken as the window to activate.
        auto* j = qobject_cast<JavaFrame*>(c);
        if (j && j->GetJavaView())
            flowcharts.push_back(j);
        else if (!other && !j)
            other = c;
    }
    try {
        if (IsFlowchartVisible()) {
            for (JavaFrame* f : flowcharts)
                f->SetVisible(false);
            // A hidden frame should not stay active, so another window of the same document takes
            // over, unless it already has.
            if (other && mainFrame->MdiClient()->activeSubWindow() != other)
                mainFrame->MdiClient()->setActiveSubWindow(other);
            // Brings the menu state up to date, since the item switches between Hide and Show.
            mainFrame->UpdateCommands();
        } else if (!flowcharts.empty()) {
            for (JavaFrame* f : flowcharts)
                f->SetVisible(true);
            mainFrame->MdiClient()->setActiveSubWindow(flowcharts.front());
        } else {
            doc.ShowFlowchart();
        }
    } catch (const std::exception& e) {
        AppMessageBox(e.what(), MB_OK | MB_ICONEXCLAMATION);
    }
}

void CDocFrames::OnDiscardFlowchart()
{
    // MB_DEFBUTTON2 makes No the default, so pressing Enter by reflex keeps the flowchart.
    if (AppMessageBox(IDS_DISCARD_FLOWCHART_ASK, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    doc.DiscardFlowchart();
}

void CDocFrames::OnJython()
{
    try {
        CVelmoraApp::Get()->GetJava().ShowJythonConsole(&doc);
    } catch (const std::exception& e) {
        AppMessageBox(e.what(), MB_OK | MB_ICONEXCLAMATION);
    }
}

void CDocFrames::ShowSliderBar(bool show)
{
    // The wish is recorded even when there is no bar to show or hide.
    sliderBarShown = show;
    if (sliderBar)
        sliderBar->setVisible(show);
}

// Keeps the bar at a fixed distance from the MDI client while the main window moves. With restore
// false the distance is recorded, with true it is applied. A client at (100, 80) and a bar at
// (350, 200) give (250, 120); once the client is at (300, 80), the bar goes to (550, 200).
void CDocFrames::PlaceSliderBar(bool restore)
{
    if (!sliderBar || !mainFrame)
        return;
    const QPoint origin = mainFrame->MdiClient()->mapToGlobal(QPoint(0, 0));
    if (restore)
        sliderBar->move(origin + sliderOffset);
    else
        sliderOffset = sliderBar->pos() - origin;
}

// Also serves a bar that exists but is hidden: its sliders are rebuilt and it is shown again where
// it was.
void CDocFrames::OpenSliderBar()
{
    if (!sliderBar) {
        sliderBar = new SliderBar(doc, mainFrame);
        sliderBar->defineSliders = [this](int row) { doc.DefineSliders(row); };
        sliderBar->onClosed = [this] {
            TagRect r;
            // The rectangle has to be read before DestroySliderBar, because GetNormalRect fails
            // once the bar is gone.
            if (GetNormalRect(DW_SLIDERS, r))
                doc.OnSliderBarClosed(r);
            DestroySliderBar();
        };
        const TagRect& saved = doc.SavedRect(DW_SLIDERS);
        // Just the saved corner is used, counted from the MDI client's origin as GetNormalRect
        // stores it; the bar's size is not restored.
        if (!IsEmpty(saved) && mainFrame)
            sliderBar->move(mainFrame->MdiClient()->mapToGlobal(QPoint(saved.left, saved.top)));
    } else {
        sliderBar->Rebuild();
    }
    sliderBar->show();
    sliderBarShown = true;
    // Records the distance for the bar's present place, so that a later restore does not use an
    // old one.
    PlaceSliderBar(false);
}

void CDocFrames::OpenParamWindow()
{
    if (paramFrame) {
        mainFrame->MdiClient()->setActiveSubWindow(paramFrame);
        return;
    }
    auto* f = new CParamFrame(&doc);
    f->canClose = [this](CChildFrame* c) { return CanCloseFrame(c); };
    // Set before AddChild, so that anything the new child sets off already finds the window open.
    paramFrame = f;
    mainFrame->AddChild(f);
    const TagRect& saved = doc.SavedRect(DW_PARAMETERS);
    if (IsEmpty(saved) || !PlaceWindow(f, WindowPlacement::FromRect(ToQRect(saved)), true)) {
        // No rectangle: the form fits, cascaded after the frames already open.
        f->setGeometry(CChildFrame::DefaultRect(mainFrame->MdiClient(), QSize(300, 360)));
        f->show();
    }
    mainFrame->MdiClient()->setActiveSubWindow(f);
}

void CDocFrames::OpenDatasetsWindow()
{
    if (datasetsFrame) {
        mainFrame->MdiClient()->setActiveSubWindow(datasetsFrame);
        return;
    }
    const TagRect& saved = doc.SavedRect(DW_DATASETS);
    // Create does the placing itself; a null QRect tells it that no position was saved.
    CDatasetsFrame* f = CDatasetsFrame::Create(&doc, mainFrame, IsEmpty(saved) ? QRect() : ToQRect(saved));
    f->canClose = [this](CChildFrame* c) { return CanCloseFrame(c); };
    datasetsFrame = f;
    mainFrame->MdiClient()->setActiveSubWindow(f);
}

void CDocFrames::RefreshParameter(symbol* sym)
{
    if (paramFrame)
        paramFrame->View()->OnParamChanged(sym);
    if (sliderBar)
        sliderBar->OnParamChanged(sym);
}

// The Notes window keeps the font set when it was opened and does not follow the model's.
void CDocFrames::ModelFontChanged()
{
    if (equations)
        equations->View()->SetDefaultFont(doc.ModelFont());
}

// Prefers the equations and falls back on the notes; with neither open the active window does not
// change.
void CDocFrames::Activate()
{
    if (CEquationFrame* f = equations ? equations.data() : notesFrame.data())
        mainFrame->MdiClient()->setActiveSubWindow(f);
}

// A slider bar that is hidden but not destroyed still counts as open.
bool CDocFrames::IsOpen(DocWindowKind kind) const
{
    if (kind == DW_PARAMETERS)
        return paramFrame != nullptr;
    if (kind == DW_SLIDERS)
        return sliderBar != nullptr;
    if (kind == DW_DATASETS)
        return datasetsFrame != nullptr;
    return TextFrame(kind) != nullptr;
}

// rect is left untouched when the result is false. The slider bar's position is given relative to
// the MDI client, which OpenSliderBar turns back into screen coordinates.
bool CDocFrames::GetNormalRect(DocWindowKind kind, TagRect& rect) const
{
    if (kind == DW_SLIDERS) {
        if (!sliderBar || !mainFrame)
            return false;
        const QPoint p = sliderBar->pos() - mainFrame->MdiClient()->mapToGlobal(QPoint(0, 0));
        rect = ToTagRect(QRect(p, sliderBar->size()));
        return true;
    }
    CChildFrame* f = kind == DW_PARAMETERS  ? static_cast<CChildFrame*>(paramFrame.data())
                     : kind == DW_DATASETS ? static_cast<CChildFrame*>(datasetsFrame.data())
                                           : TextFrame(kind);
    if (!f)
        return false;
    rect = ToTagRect(f->NormalRect());
    return true;
}

// Without an open window into is not changed, so whatever text the caller put there stays.
void CDocFrames::SaveView(DocWindowKind kind, TWStorage& into)
{
    CEquationFrame* f = TextFrame(kind);
    if (!f)
        return;
    f->View()->saveText(into);
}

void CDocFrames::LoadView(DocWindowKind kind, const TWStorage& from)
{
    if (CEquationFrame* f = TextFrame(kind))
        f->View()->loadText(from);
}

void CDocFrames::SelectEquations(int start, int length)
{
    if (!equations)
        return;
    equations->View()->SelectRange(start, length);
}

void CDocFrames::OpenWindow(DocWindowKind kind)
{
    if (kind == DW_EQUATIONS || kind == DW_NOTES)
        OpenTextWindow(kind, false);
    else if (kind == DW_PARAMETERS)
        OpenParamWindow();
    else if (kind == DW_SLIDERS)
        OpenSliderBar();
    else if (kind == DW_DATASETS)
        OpenDatasetsWindow();
}

void CDocFrames::DestroySliderBar()
{
    sliderBarShown = false;
    if (SliderBar* bar = sliderBar) {
        // The member is cleared first, so other methods take the bar as closed at once.
        // deleteLater is needed because this can run from the bar's own onClosed, and deleting the
        // bar there would destroy the handler while it is running.
        sliderBar = nullptr;
        bar->hide();
        bar->deleteLater();
    }
}

// For use after the model has changed: both windows are filled anew from the document, where
// RefreshParameter passes on a single symbol.
void CDocFrames::RefreshModelWindows()
{
    if (paramFrame)
        paramFrame->View()->Refill();
    if (sliderBar) {
        sliderBar->UpdateTitle();
        sliderBar->Rebuild();
    }
}

GraphWindow* CDocFrames::CreateGraphWindow(const TagRect& rect, bool show, const GraphWindow* source)
{
    // Made at the first graph window and shared by all later ones of this document.
    if (!graphHost)
        graphHost.reset(new CDocGraphHost(doc, mainFrame));
    // Position and size are passed here, which gives the same result as ToQRect: left 20 and right
    // 120 make a width of 100. An empty rect becomes a null QRect, leaving the place to Create.
    const QRect r = rect.right > rect.left && rect.bottom > rect.top
                        ? QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top)
                        : QRect();
    // With a source the new window starts from that graph window, otherwise from the document
    // alone.
    GraphWindow* w = source ? new GraphWindow(doc, *source) : new GraphWindow(doc);
    COutputFrame* f = COutputFrame::Create(graphHost.get(), w, r, show);
    f->canClose = [this](CChildFrame* c) { return CanCloseFrame(c); };
    return w;
}

// Hidden Java frames count here, unlike in IsFlowchartVisible.
bool CDocFrames::HasAnyWindow() const { return HasOtherWindow() || !javaFrames.empty(); }

void CDocFrames::UpdateDatasetEntry(int id)
{
    if (datasetsFrame)
        datasetsFrame->View()->UpdateDataset(id);
}

// The canClose handler of the text, parameter, dataset and graph frames. The document decides,
// from whether another of its frames is visible, if this one may close alone, if the document
// closes with it, or if nothing closes.
bool CDocFrames::CanCloseFrame(CChildFrame* frame)
{
    if (closing)
        return true;
    // Hidden frames and the slider bar do not count as other windows; otherwise a document could
    // stay open with no frame the user can reach.
    bool other = false;
    for (CChildFrame* f : std::initializer_list<CChildFrame*>{equations.data(), notesFrame.data(), paramFrame.data(),
                                                               datasetsFrame.data()})
        other = other || (f && f != frame && f->isVisible());
    CVelmoraApp* app = CVelmoraApp::Get();
    COutputFrame* graph = dynamic_cast<COutputFrame*>(frame);
    for (GraphWindow* g : doc.GraphWindows())
        if (COutputFrame* f = dynamic_cast<COutputFrame*>(g->View()))
            other = other || (f != frame && f->isVisible());
    for (const QPointer<CChildFrame>& f : javaFrames)
        other = other || (f && f != frame && f->isVisible());
    // Graph frames and others that are no member of this object get DW_COUNT; a graph is made
    // known to the document by the pointer passed below.
    const DocWindowKind kind = frame == equations    ? DW_EQUATIONS
                               : frame == notesFrame ? DW_NOTES
                               : frame == paramFrame ? DW_PARAMETERS
                               : frame == datasetsFrame ? DW_DATASETS
                                                     : DW_COUNT;
    // Closing the last visible frame may close the document, so the edited text is fetched from
    // the view while the view still exists and the save question can take it into account.
    if (!other)
        doc.TakeEquations();
    // The prompt is passed as a function, so the document puts the question just when it needs the
    // answer.
    switch (doc.CanCloseFrame(other, kind, graph ? &graph->Window() : nullptr,
                              [&] { return app->SaveModifiedPrompt(&doc); })) {
    case CVelmoraDoc::CLOSE_REFUSED: return false;
    case CVelmoraDoc::CLOSE_DOCUMENT:
        // After this call the frame, the document and possibly this object are gone. False tells
        // the caller not to close the frame again, and no member may be touched on the way out.
        app->CloseDocument(&doc);  // destroys this frame too
        return false;
    case CVelmoraDoc::CLOSE_FRAME: break;
    }
    // The QPointer would become null by itself just when the frame is deleted. Clearing it now
    // lets the window be opened anew in the meantime.
    if (frame == equations)
        equations = nullptr;
    else if (frame == notesFrame)
        notesFrame = nullptr;
    else if (frame == paramFrame)
        paramFrame = nullptr;
    else if (frame == datasetsFrame)
        datasetsFrame = nullptr;
    return true;
}

// Run button, parameter fields, sliders and dataset commands are switched together; windows that
// are not open are passed over.
void CDocFrames::EnableRunInput(bool enable)
{
    if (equations && equations->RunButton())
        equations->RunButton()->setEnabled(enable);
    if (paramFrame)
        paramFrame->View()->EnableEditing(enable);
    if (sliderBar)
        sliderBar->EnableSliders(enable);
    if (datasetsFrame)
        datasetsFrame->View()->EnableCommands(enable);
}

// Returns true when the document has been written, and false when the user cancels the choice of a
// file or the write fails.
bool CDocFrames::Save(bool askForPath)
{
    CVelmoraApp* app = CVelmoraApp::Get();
    // A document that does not keep its model file is treated as having no path, so even a plain
    // Save asks for one.
    std::string path = doc.KeepsModelFile() ? doc.GetPathName() : std::string();
    if (askForPath || path.empty()) {
        const std::string title = doc.GetTitle();
        path = app->chooseFile ? app->chooseFile(true, title) : ChooseModelFile(mainFrame, true, title, &doc);
        if (path.empty())
            return false;
    }
    std::string error;
    if (!doc.OnSaveDocument(path, error)) {
        AppMessageBox(error, MB_ICONEXCLAMATION);
        return false;
    }
    // Reached after a successful write, so a path that could not be saved does not enter the
    // recent list.
    app->AddToRecentFileList(path);
    return true;
}

// True means that the command belongs to the document, even if nothing came of it, as with a
// cancelled Save or a Continue that is not possible. False lets the caller look elsewhere.
bool CDocFrames::OnCommand(int id)
{
    switch (id) {
    case ID_EQUATIONS: OpenEquationsWindow(false); return true;
    case ID_FILE_CLOSE: {
        CVelmoraApp* app = CVelmoraApp::Get();
        // Text typed in the equations window is handed to the document first, or SaveModified
        // could miss it.
        doc.TakeEquations();
        if (doc.SaveModified([&] { return app->SaveModifiedPrompt(&doc); }))
            app->CloseDocument(&doc);
        return true;
    }
    case ID_NOTES: OpenWindow(DW_NOTES); return true;
    case ID_FILE_SAVE: Save(false); return true;
    case ID_FILE_SAVE_AS: Save(true); return true;
    case ID_COMPILE: doc.EnsureCompiled(true); return true;
    case ID_RUN: doc.StartSingleRun(); return true;
    case ID_NEW_WINDOW: doc.OnNewWindow(); return true;
    case ID_PARAMETER_WINDOW: doc.OnParameterWindow(); return true;
    case ID_DEFINE_SLIDERS: doc.DefineSliders(-1); return true;
    case ID_SHOW_SLIDERS: doc.OnShowHideSliders(); return true;
    case ID_MODEL_SETTINGS: doc.OnModelSettings(); return true;
    case ID_BATCH_RUNS: doc.OnBatchRuns(); return true;
    case ID_DATASETS: doc.OnDatasetsWindow(); return true;
    case ID_IMPORT_DATASET: doc.OnImportDataset(); return true;
    case ID_CHEMICAL_REACTIONS: doc.EditReactions(0); return true;
    case ID_REPEAT_BATCH_RUNS: doc.OnRepeatBatchRuns(); return true;
    case ID_PARAMETER_PLOT: doc.OnParameterPlot(); return true;
    case ID_SENSITIVITY: doc.OnSensitivity(); return true;
    case ID_CHECK_DT: doc.OnCheckDT(); return true;
    case ID_BOUNDARY_VALUE: doc.OnBoundaryValue(); return true;
    case ID_CURVE_FIT: doc.OnCurveFit(); return true;
    case ID_OPTIMIZE: doc.OnOptimize(); return true;
    case ID_CONTINUE:
        // The state is tested again here, so the command does no harm when it arrives without the
        // menu having been updated.
        if (doc.CanContinue())
            doc.ContinueRun();
        return true;
    case ID_SHOW_FLOWCHART: OnToggleFlowchart(); return true;
    case ID_DISCARD_FLOWCHART:
        if (doc.GetFlowchart())
            OnDiscardFlowchart();
        return true;
    case ID_JYTHON: OnJython(); return true;
    case ID_SAVE_MODEL_NEW:
        std::fprintf(stderr, "not done yet.\n");
        return true;
    default:
        // The method commands have consecutive ids, and the distance from the first is the
        // method's index: ID_METHOD_FIRST + 2 selects method 2.
        if (id >= ID_METHOD_FIRST && id <= ID_METHOD_LAST) {
            doc.SetIntegrationMethod(id - ID_METHOD_FIRST);
            return true;
        }
        return false;
    }
}

// Sets the state of a menu or toolbar item and returns true for commands this object handles. Its
// list of ids has to be kept in step with OnCommand.
bool CDocFrames::OnUpdateCommand(CCmdUI& ui)
{
    if (ui.id == ID_COMPILE) {
        ui.Enable(doc.IsTextChanged());
        return true;
    }
    if (ui.id == ID_RUN || ui.id == ID_CONTINUE) {
        ui.Enable(ui.id == ID_RUN ? doc.CanRun() : doc.CanContinue());
        return true;
    }
    if (ui.id == ID_SHOW_SLIDERS) {
        // The mark shows that the bar exists, not that it is visible at the moment.
        ui.SetCheck(sliderBar != nullptr);
        return true;
    }
    if (ui.id == ID_SHOW_FLOWCHART) {
        // The same test as in OnToggleFlowchart, so the text names what the command will do.
        // Hiding needs another window to remain, and showing needs a flowchart in the document.
        if (IsFlowchartVisible()) {
            ui.SetText("&Hide Flowchart\tCtrl+Shift+F");
            ui.Enable(HasOtherWindow());
        } else {
            ui.SetText("&Show Flowchart\tCtrl+Shift+F");
            ui.Enable(doc.GetFlowchart() != nullptr);
        }
        return true;
    }
    if (ui.id == ID_DISCARD_FLOWCHART) {
        ui.Enable(doc.GetFlowchart() != nullptr);
        return true;
    }
    if (ui.id == ID_JYTHON || ui.id == ID_SAVE_MODEL_NEW)
        return true;
    switch (ui.id) {
    case ID_BATCH_RUNS:
    case ID_SENSITIVITY:
    case ID_CHECK_DT:
    case ID_BOUNDARY_VALUE:
    case ID_CURVE_FIT:
    // These analyses start runs of their own, so they follow the same condition as Run.
    case ID_OPTIMIZE: ui.Enable(doc.CanRun()); return true;
    case ID_REPEAT_BATCH_RUNS: ui.Enable(doc.CanRepeatBatchRuns()); return true;
    default: break;
    }
    if (ui.id == ID_IMPORT_DATASET || ui.id == ID_CHEMICAL_REACTIONS) {
        ui.Enable(ui.id == ID_IMPORT_DATASET ? doc.CanChangeDatasets() : doc.CanEditReactions());
        return true;
    }
    if (ui.id >= ID_METHOD_FIRST && ui.id <= ID_METHOD_LAST) {
        ui.Enable(doc.IsMethodEnabled(ui.id - ID_METHOD_FIRST));
        ui.SetCheck(doc.IsMethodChecked(ui.id - ID_METHOD_FIRST));
        return true;
    }
    // Commands that are open at all times: they are claimed as handled and their state is left
    // alone.
    return ui.id == ID_EQUATIONS || ui.id == ID_NOTES || ui.id == ID_FILE_CLOSE || ui.id == ID_FILE_SAVE ||
           ui.id == ID_FILE_SAVE_AS || ui.id == ID_PARAMETER_WINDOW || ui.id == ID_DEFINE_SLIDERS ||
           ui.id == ID_MODEL_SETTINGS || ui.id == ID_NEW_WINDOW || ui.id == ID_DATASETS ||
           ui.id == ID_PARAMETER_PLOT;
}
