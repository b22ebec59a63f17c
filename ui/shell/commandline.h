// The program's command line: velmora [FILE], --open FILE, --print FILE, --print-to PRINTER FILE.
#pragma once

#include <QStringList>
#include <string>

struct CCommandLineInfo {
    enum Shell { FileNew, FileOpen, FileOpenShell, FilePrint, FilePrintTo, FileNothing, Invalid };
    Shell command = FileNew;
    std::string fileName;
    std::string printerName;
    std::string error;  // why the line is Invalid
};

// The arguments after the program's name.
CCommandLineInfo ParseCommandLine(const QStringList& args);
