// What the frames of a program document's graph windows need of the program: the worker, and
// the main frame's area and Run command.
#pragma once

#include <QObject>

#include "ui/graph/outputframe.h"

class CMainFrame;

class CDocGraphHost : public COutputDocument {
public:
    CDocGraphHost(CVelmoraDoc& doc, CMainFrame* mainFrame);

    CVelmoraDoc* Document() override { return &doc; }
    bool WorkerIdle() override;
    void PostRunCommand() override;
    void RunModel() override;
    QMdiArea* MdiArea() override;

private:
    CVelmoraDoc& doc;
    CMainFrame* mainFrame;
    QObject posted;   // the context of posted commands, which go with the host
};
