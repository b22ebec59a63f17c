// A document's windows: its Equations frame and the document's window commands.
#include "doc/docframes.h"

#include <QMdiArea>
#include <algorithm>
#include <stdexcept>

#include "app/velmoraapp.h"
#include "doc/equationframe.h"
#include "frame/mainframe.h"
#include "platform/placement.h"
#include "resource.h"

CDocFrames::CDocFrames(CVelmoraDoc& d, CMainFrame* frame) : doc(d), mainFrame(frame) {}

CDocFrames::~CDocFrames()
{
    CloseAllFrames();
}

void CDocFrames::OpenEquationsWindow(bool caretAtEnd)
{
    if (equations) {
        mainFrame->MdiClient()->setActiveSubWindow(equations);
        return;
    }
    auto* f = new CEquationFrame(&doc, IDR_EQUATIONS);
    f->canClose = [this](CChildFrame* c) { return CanCloseFrame(c); };
    equations = f;
    mainFrame->AddChild(f);
    f->View()->SetFont(doc.modelFont);
    f->View()->LoadText(doc.editorEquations);
    QObject::connect(f->View()->document(), &QTextDocument::modificationChanged, f, [this](bool changed) {
        if (changed)
            doc.SetModifiedFlag(true);
    });
    if (!PlaceWindow(f, WindowPlacement::FromRect(equationsRect), true)) {
        // Default place: three quarters of the client, cascaded after the frames already open.
        const QSize client = mainFrame->MdiClient()->viewport()->size();
        const int step = 24 * int(mainFrame->MdiClient()->subWindowList().size() - 1);
        f->setGeometry(step % std::max(1, client.width() / 4), step % std::max(1, client.height() / 4),
                       std::max(320, client.width() * 3 / 4), std::max(200, client.height() * 3 / 4));
        f->show();
    }
    if (caretAtEnd)
        f->View()->moveCursor(QTextCursor::End);
    mainFrame->MdiClient()->setActiveSubWindow(f);
    f->View()->setFocus();
}

void CDocFrames::TakeEquations()
{
    if (equations)
        doc.editorEquations = equations->View()->SaveText();
}

void CDocFrames::TitleChanged()
{
    if (equations)
        equations->OnUpdateFrameTitle();
}

void CDocFrames::CloseAllFrames()
{
    closing = true;
    if (equations) {
        CEquationFrame* f = equations;
        equations = nullptr;
        f->DetachAndDestroy();
    }
    closing = false;
}

void CDocFrames::StartFlowchart()
{
    CVelmoraApp::Get()->GetJava();  // throws while the Java environment cannot be made
    throw std::runtime_error("The flowchart editor is not available.");
}

void CDocFrames::ShowSliderBar(bool show) { sliderBarShown = show; }

void CDocFrames::PlaceSliderBar(bool) {}

bool CDocFrames::CanCloseFrame(CChildFrame* frame)
{
    if (closing)
        return true;
    // Another visible frame of this document keeps the document open.
    const bool other = equations && equations != frame && equations->isVisible();
    if (!other) {
        CVelmoraApp* app = CVelmoraApp::Get();
        TakeEquations();
        if (!app->SaveModified(&doc))
            return false;
        app->CloseDocument(&doc);  // destroys this frame too
        return false;
    }
    if (frame == equations) {
        TakeEquations();
        equationsRect = frame->NormalRect();
        equations = nullptr;
    }
    return true;
}

bool CDocFrames::OnCommand(int id)
{
    switch (id) {
    case ID_EQUATIONS: OpenEquationsWindow(false); return true;
    case ID_FILE_CLOSE: {
        CVelmoraApp* app = CVelmoraApp::Get();
        TakeEquations();
        if (app->SaveModified(&doc))
            app->CloseDocument(&doc);
        return true;
    }
    default: return false;
    }
}

bool CDocFrames::OnUpdateCommand(CCmdUI& ui)
{
    return ui.id == ID_EQUATIONS || ui.id == ID_FILE_CLOSE;
}
