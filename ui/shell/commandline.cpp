// The program's command line.
#include "ui/shell/commandline.h"

// Turns the arguments, given without the program's name, into one command with its file, printer
// and model names. The first argument selects the form, and each form checks the argument count
// before reading further, so no index runs past the list. An empty list returns the default
// CCommandLineInfo.
CCommandLineInfo ParseCommandLine(const QStringList& args)
{
    CCommandLineInfo info;
    auto invalid = [&info](const std::string& why) {
        info.command = CCommandLineInfo::Invalid;
        info.error = why;
        return info;
    };
    const char usage[] =
        "usage: velmora [FILE] | --open FILE | --print FILE | --print-to PRINTER FILE | --run-script SCRIPT [MODEL]";
    if (args.isEmpty())
        return info;
    const QString& first = args[0];
    if (first == "--print" || first == "--open") {
        if (args.size() != 2)
            return invalid(usage);
        info.command = first == "--print" ? CCommandLineInfo::FilePrint : CCommandLineInfo::FileOpenShell;
        info.fileName = args[1].toStdString();
        return info;
    }
    if (first == "--run-script") {
        if (args.size() != 2 && args.size() != 3)
            return invalid(usage);
        info.command = CCommandLineInfo::FileRunScript;
        info.fileName = args[1].toStdString();
        // The model is optional; without it modelName keeps its default.
        if (args.size() == 3)
            info.modelName = args[2].toStdString();
        return info;
    }
    if (first == "--print-to") {
        if (args.size() != 3)
            return invalid(usage);
        info.command = CCommandLineInfo::FilePrintTo;
        info.printerName = args[1].toStdString();
        info.fileName = args[2].toStdString();
        return info;
    }
    // Unknown options and several plain names both end here. A file whose name begins with "--"
    // can still be opened through --open.
    if (first.startsWith("--") || args.size() != 1)
        return invalid(usage);
    info.command = CCommandLineInfo::FileOpen;
    info.fileName = first.toStdString();
    return info;
}
