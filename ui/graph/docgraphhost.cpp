// The graph windows' view of a program document.
#include "ui/graph/docgraphhost.h"

#include <QPointer>
#include <QTimer>

#include "app/run/runprogress.h"
#include "app/core/thread.h"
#include "ui/frame/mainframe.h"
#include "ui/resource.h"

CDocGraphHost::CDocGraphHost(CVelmoraDoc& d, CMainFrame* f) : doc(d), mainFrame(f) {}

bool CDocGraphHost::WorkerIdle()
{
    Thread* worker = AppRunContext().worker;
    return !worker || worker->isIdle();
}

// Run is the document's command: it goes down this document's chain, whichever window is
// active when the posted command arrives.
void CDocGraphHost::PostRunCommand()
{
    // Posted with this host as the context: a document closed meanwhile cancels it.
    QPointer<CMainFrame> f = mainFrame;
    QTimer::singleShot(0, &posted, [f, this] {
        if (f)
            f->RouteDocumentCommand(&doc, ID_RUN);
    });
}

void CDocGraphHost::RunModel()
{
    if (mainFrame)
        mainFrame->RouteDocumentCommand(&doc, ID_RUN);
}

QMdiArea* CDocGraphHost::MdiArea() { return mainFrame ? mainFrame->MdiClient() : nullptr; }
