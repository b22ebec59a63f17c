// The graph windows' view of a program document.
#include "ui/graph/docgraphhost.h"

#include <QPointer>
#include <QTimer>

#include "app/run/runprogress.h"
#include "app/core/thread.h"
#include "ui/frame/mainframe.h"

namespace {

const int ID_RUN = 32774;

}

CDocGraphHost::CDocGraphHost(CVelmoraDoc& d, CMainFrame* f) : doc(d), mainFrame(f) {}

bool CDocGraphHost::WorkerIdle()
{
    Thread* worker = AppRunContext().worker;
    return !worker || worker->isIdle();
}

void CDocGraphHost::PostRunCommand()
{
    QPointer<CMainFrame> f = mainFrame;
    QTimer::singleShot(0, [f] {
        if (f)
            f->OnCommand(ID_RUN);
    });
}

void CDocGraphHost::RunModel()
{
    if (mainFrame)
        mainFrame->OnCommand(ID_RUN);
}

QMdiArea* CDocGraphHost::MdiArea() { return mainFrame ? mainFrame->MdiClient() : nullptr; }
