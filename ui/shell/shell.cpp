// The desktop entry, the MIME type of model files, and the single-instance hand-over.
#include "ui/shell/shell.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <unistd.h>

#include "app/doc/doctemplate.h"
#include "platform/core/strings.h"

namespace {

// Registers the program with the desktop by writing two small files, and passes a document to an
// instance that already runs. RegisterShellFileTypes fills both texts from the document template's
// strings and writes them through WriteFile, then starts a rebuild of the MIME database.
// HandOverToRunningInstance connects to the socket named by InstanceServerName, sends one line
// with the path and waits for the reply.
const char kMimeType[] = "application/x-velmora-document";

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // QSaveFile writes to a temporary file and replaces the target in commit, so a failure leaves
    // an earlier file intact. A failed write also makes commit return false, which is why the
    // result of write is not looked at.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(bytes);
    return f.commit();
}

// A desktop entry's Exec field quotes arguments with blanks and escapes its specials.
QString QuoteExec(const QString& arg)
{
    QString q = arg;
    // The backslash goes first, or the backslashes added for the other characters would be doubled
    // too.
    q.replace("\\", "\\\\").replace("\"", "\\\"").replace("`", "\\`").replace("$", "\\$");
    q.replace("%", "%%");
    // The whole value is a string of the file first, where a backslash is doubled again.
    q.replace("\\", "\\\\");
    // A dollar sign in the path, for example, ends up as two backslashes and the dollar sign.
    return "\"" + q + "\"";
}

}  // namespace

std::string UserDataFolder()
{
    const QByteArray xdg = qgetenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, as the XDG base directory rules ask.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(QString::fromLocal8Bit(xdg)))
        return xdg.toStdString();
    return (QDir::homePath() + "/.local/share").toStdString();
}

bool RegisterShellFileTypes(const std::string& program)
{
    const QString data = QString::fromStdString(UserDataFolder());
    const QString ext = QString(CVelmoraDocTemplate::FilterExt()).mid(1);
    // One arg call fills the numbered places together, so a "%1" inside the program's path is not
    // replaced in turn. The %f has no number and stays for the desktop, which puts the file there.
    const QByteArray entry =
        QString("[Desktop Entry]\n"
                "Type=Application\n"
                "Name=%5\n"
                "Comment=%1\n"
                "Exec=%2 --open %f\n"
                "MimeType=%3;\n"
                "Terminal=false\n"
                "Categories=Science;Education;\n"
                "X-Velmora-FileType=%4\n")
            .arg(CVelmoraDocTemplate::RegFileTypeName(), QuoteExec(QString::fromStdString(program)), kMimeType,
                 CVelmoraDocTemplate::RegFileTypeId(), LoadAppString(IDS_MAINFRAME))
            .toUtf8();
    const QByteArray mime =
        QString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                "  <mime-type type=\"%1\">\n"
                "    <comment>%2</comment>\n"
                "    <glob pattern=\"*.%3\"/>\n"
                "  </mime-type>\n"
                "</mime-info>\n")
            .arg(kMimeType, CVelmoraDocTemplate::RegFileTypeName(), ext)
            .toUtf8();
    const bool ok = WriteFile(data + "/applications/velmora.desktop", entry) &&
                    WriteFile(data + "/mime/packages/velmora.xml", mime);
    // The desktop reads the MIME database, not the package files: rebuild it when the tool exists.
    const QString tool = QStandardPaths::findExecutable("update-mime-database");
    if (ok && !tool.isEmpty())
        QProcess::startDetached(tool, {data + "/mime"});
    return ok;
}

std::string InstanceServerName()
{
    QString display = QString::fromLocal8Bit(qgetenv("DISPLAY"));
    if (display.isEmpty())
        display = QString::fromLocal8Bit(qgetenv("WAYLAND_DISPLAY"));
    // For user 1000 on display ":0" the name becomes "velmora-1000-_0".
    for (QChar& c : display)
        if (!c.isLetterOrNumber())
            c = '_';
    return "velmora-" + std::to_string(getuid()) + "-" + display.toStdString();
}

bool HandOverToRunningInstance(const std::string& path)
{
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(InstanceServerName()));
    if (!socket.waitForConnected(1000))
        return false;
    // The path is made absolute here because the other instance may have a different working
    // folder.
    const QByteArray line = QFileInfo(QString::fromStdString(path)).absoluteFilePath().toUtf8() + "\n";
    socket.write(line);
    if (!socket.waitForBytesWritten(2000))
        return false;
    // The instance answers once it has taken the file.
    if (!socket.waitForReadyRead(5000))
        return false;
    return socket.readAll().startsWith("ok");
}
