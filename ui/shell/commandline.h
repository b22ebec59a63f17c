// The program's command line: velmora [FILE], --open FILE, --print FILE, --print-to PRINTER FILE,
// --run-script SCRIPT [MODEL].
#pragma once

#include <QStringList>
#include <string>

struct CCommandLineInfo {
    enum Shell { FileNew, FileOpen, FileOpenShell, FilePrint, FilePrintTo, FileNothing, FileRunScript, Invalid };
    Shell command = FileNew;
    std::string fileName;
    std::string printerName;
    std::string modelName;   // --run-script's model, empty for a new document
    std::string error;  // why the line is Invalid
};

// The arguments after the program's name.
CCommandLineInfo ParseCommandLine(const QStringList& args);
