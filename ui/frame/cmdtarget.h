// Command routing: the objects that handle menu commands, and the state an update handler sets.
#pragma once

#include <QString>

// What an update handler decides for one command. A command that nobody handles is disabled.
struct CCmdUI {
    int id = 0;
    bool enabled = true;
    bool checked = false;
    bool checkable = false;
    bool textSet = false;
    QString text;

    void Enable(bool on = true) { enabled = on; }
    void SetCheck(bool on) { checkable = true; checked = on; }
    void SetText(const QString& t) { text = t; textSet = true; }
};

// A link of the command chain: the active view, its frame, its document's windows, the main
// frame, the application. A link owns the ids its update handler claims; the chain sends a
// command only to its owner (CMainFrame::RouteCommand), so the two handlers list the same ids.
class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;
    // Executes a command this target owns.
    virtual bool OnCommand(int id) { return false; }
    // Fills ui for the command; false when the id is not this target's.
    virtual bool OnUpdateCommand(CCmdUI& ui) { return false; }
};
