// What the Java bridge asks of the program's windows. The user interface registers the host;
// every operation runs on the user-interface thread.
#pragma once

#include <string>

#include "javabridge/jref.h"

class CVelmoraDoc;

namespace Java {

struct WinRect {
    int x = 0, y = 0, width = 0, height = 0;
};

class WindowHost {
public:
    virtual ~WindowHost() = default;
    // Hosts the Java frame's native window (an X window id) in a new child frame of the
    // document (null for none); window is the frame object when it is a flowchart window
    // (qf/ModelWindow), else empty. A flowchart frame shows at once, any other stays hidden.
    virtual void CreateJavaFrame(CVelmoraDoc* doc, unsigned long nativeWindow, const JRef& window) = 0;
    // The main frame's input enabled or not.
    virtual void EnableMainWindow(bool enable) = 0;
    // The frame hosting a native window: activated, shown or hidden. False when none hosts it.
    virtual bool ActivateFrame(unsigned long nativeWindow) = 0;
    virtual bool ShowFrame(unsigned long nativeWindow, bool show) = 0;
    // The hosting frame's rectangle in the MDI client; false when none hosts it.
    virtual bool FrameRect(unsigned long nativeWindow, WinRect& rect) = 0;
    // Where a new child frame would go.
    virtual WinRect DefaultWindowBounds() = 0;
    // A bitmap file's bytes on the clipboard as image/bmp.
    virtual void PutBitmapOnClipboard(const std::string& bmpFile) = 0;
};

void SetWindowHost(WindowHost* host);
WindowHost* GetWindowHost();

}  // namespace Java
