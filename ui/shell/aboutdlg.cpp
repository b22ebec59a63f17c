// The About box.
#include "ui/shell/aboutdlg.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/uiutil.h"
#include "ui/java/javaabout.h"
#include "ui/frame/toolbarimages.h"
#include "platform/core/strings.h"
#include "platform/core/text.h"

// Builds the About box wholly in the constructor: icon on the left, texts in the middle, buttons
// on the right. The Java line and its button are passed together to ShowJavaVersions at the end of
// construction and to OnLoadJava at each click. The hook defined here starts empty, and calling an
// empty std::function throws, so it has to be set or tested first.
std::function<bool(std::string&, std::string&)> CAboutDlg::javaVersions;

namespace {

enum { IDD_ABOUTBOX = 100, IDC_TITLE = 1082, IDC_JAVA = 1083, IDC_VERSION = 1121, IDC_LOAD_JAVA = 1212 };

// Gives the widget back with its own type, so that it can be created, named and stored in one
// expression.
template <class W> W* Named(W* w, int id, const QString& accessible)
{
    w->setObjectName(QString::number(id));
    w->setAccessibleName(accessible);
    return w;
}

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::number(IDD_ABOUTBOX));
    setWindowTitle(QString("About ") + LoadAppString(IDS_MAINFRAME));
    auto* layout = new QHBoxLayout(this);
    auto* icon = new QLabel(this);
    icon->setPixmap(ProgramIcon().pixmap(32, 32));
    icon->setAccessibleName("Program icon");
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    layout->addWidget(icon);

    auto* texts = new QVBoxLayout;
    title = Named(new QLabel(LoadAppString(IDS_MAINFRAME), this), IDC_TITLE, "Title");
    // The title in the system's own font, bolder than the rest.
    QFont system = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    system.setBold(true);
    title->setFont(system);
    const VerInfo info;
    version = Named(new QLabel(FromWindows1252("Version " + info.GetString("FileVersion") + "\n" +
                                               info.GetString("LegalCopyright")),
                               this),
                    IDC_VERSION, "Version");
    auto* notice = new QLabel(
        "This program is provided as it is, without warranty of any kind. Models, datasets and results "
        "remain the property of their authors.",
        this);
    notice->setWordWrap(true);
    notice->setAccessibleName("Notice");
    javaLine = Named(new QLabel("Java not loaded", this), IDC_JAVA, "Java versions");
    texts->addWidget(title);
    texts->addWidget(version);
    texts->addSpacing(6);
    texts->addWidget(notice);
    texts->addSpacing(6);
    texts->addWidget(javaLine);
    texts->addStretch();
    layout->addLayout(texts, 1);

    auto* buttons = new QVBoxLayout;
    auto* ok = Named(new QPushButton("OK", this), 1, "OK");
    ok->setDefault(true);
    loadJava = Named(new QPushButton("&Load Java", this), IDC_LOAD_JAVA, "Load Java");
    // Buttons in a dialog are auto-default unless told otherwise. Turned off, Enter presses OK
    // even while this button has the focus, and does not start Java by accident.
    loadJava->setAutoDefault(false);
    buttons->addWidget(ok);
    buttons->addWidget(loadJava);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &CAboutDlg::accept);
    connect(loadJava, &QPushButton::clicked, this, [this] { OnLoadJava(javaLine, loadJava); });
    setMinimumWidth(380);

    // Comes last because it needs both widgets; it replaces or confirms the "Java not loaded" text
    // set above.
    ShowJavaVersions(javaLine, loadJava);
}
