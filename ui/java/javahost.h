// The windows the Java bridge asks for: Java frames hosted in child frames, the main frame's
// input, the clipboard; the X events of hosted windows and the keys they pass to the program.
#pragma once

class CMainFrame;

// Registers the host with the bridge and the X event filter with the application.
void InstallJavaWindowHost(CMainFrame* mainFrame);
