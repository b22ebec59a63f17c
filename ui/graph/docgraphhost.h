// The graph windows' view of a program document: its running side, records, datasets, font
// and preferences, and the main frame's area and Run command.
#pragma once

#include <QObject>

#include "ui/graph/outputframe.h"

class CMainFrame;

class CDocGraphHost : public COutputDocument {
public:
    CDocGraphHost(CVelmoraDoc& doc, CMainFrame* mainFrame);

    RunDocument& Runs() override;
    CVelmoraDoc* Document() override { return &doc; }
    RecordDocument& Records() override;
    DatasetManager* Datasets() override;
    FontSpec ModelFont() override;
    const AppSettings& Settings() override;
    bool WorkerIdle() override;
    void PostRunCommand() override;
    void RunModel() override;
    QMdiArea* MdiArea() override;
    void AddWindow(COutputFrame* w) override;
    void RemoveWindow(COutputFrame* w) override;

private:
    CVelmoraDoc& doc;
    CMainFrame* mainFrame;
    QObject posted;   // the context of posted commands, which go with the host
};
