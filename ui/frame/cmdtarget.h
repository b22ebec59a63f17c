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

// A link of the command chain: the active view, its frame, its document, the application.
class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;
    // Executes the command; false when this target has no handler for it.
    virtual bool OnCommand(int id) { return false; }
    // Fills ui for the command; false when this target has no handler for it.
    virtual bool OnUpdateCommand(CCmdUI& ui) { return false; }
};
