// The preference pages: loading at first showing, the Flowchart page's checks, storing on OK.
#include "ui/dialogs/prefpages.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cctype>
#include <cstdlib>

#include "ui/shell/velmoraapp.h"
#include "javabridge/bridge.h"
#include "platform/widgets/msgbox.h"
#include "ui/dialogs/fontchoice.h"
#include "ui/frame/mainframe.h"
#include "platform/widgets/inputerror.h"
#include "platform/core/strings.h"
#include "platform/core/text.h"

namespace {

// Shows the program's preferences on three tab pages and writes them back on OK. Each page copies
// AppSettings into its controls in OnInitDialog and back in OnOK, all through a reference to the
// same object. Effects outside the settings go through the PrefsHost callbacks, which may be empty
// and are tested before use. The Flowchart page also needs a successful OnKillActive before OnOK,
// because that is where its two number fields are read.
QCheckBox* MakeCheck(QWidget* parent, int id, const char* text)
{
    auto* b = new QCheckBox(QString::fromLatin1(text), parent);
    b->setObjectName(QString::number(id));
    return b;
}

// Signed decimal text as an int; unreadable text reads as 0.
int ReadSigned(const QLineEdit* e)
{
    const std::string s = ToWindows1252(e->text());
    char* end = nullptr;
    // strtol stops at the first character that is no digit, so "12px" reads as 12, and text
    // without a leading number gives 0.
    const long v = std::strtol(s.c_str(), &end, 10);
    // Where long has 64 bits, 3000000000 would not survive the cast and becomes 0 here. Where it
    // has 32 bits, strtol has already clamped the value to the limit. The lower limit is written
    // as a subtraction because 2147483648 does not fit a 32-bit long.
    if (v > 2147483647L || v < -2147483647L - 1)
        return 0;
    return static_cast<int>(v);
}

}  // namespace

GeneralPrefs::GeneralPrefs(AppSettings& settings, const PrefsHost& host)
    : TabPage("General"), settings(settings), host(host)
{
    auto* layout = new QVBoxLayout(this);
    newDoc = MakeCheck(this, 1084, "&New Document at Startup");
    autoRecomp = MakeCheck(this, 1088, "&Automatically Recompile Equations");
    confRecomp = MakeCheck(this, 1085, "&Confirm Before Recompiling Equations");
    useRegional = MakeCheck(this, 1122, "Use &Regional Settings");
    pauseCurveFit = MakeCheck(this, 1127, "&Pause After Curve Fit");
    for (QCheckBox* b : {newDoc, autoRecomp, confRecomp, useRegional, pauseCurveFit})
        layout->addWidget(b);
    auto* group = new QGroupBox("Default Font for New Files:", this);
    auto* g = new QVBoxLayout(group);
    sample = new FontSample(1087, group);
    chooseFont = new QPushButton("Choose &Font...", group);
    chooseFont->setObjectName("1086");
    g->addWidget(sample);
    g->addWidget(chooseFont, 0, Qt::AlignHCenter);
    layout->addWidget(group);
    layout->addStretch();
    connect(chooseFont, &QPushButton::clicked, this, &GeneralPrefs::OnChooseFont);
}

void GeneralPrefs::OnInitDialog()
{
    newDoc->setChecked(settings.NewDoc);
    autoRecomp->setChecked(settings.AutoRecomp);
    confRecomp->setChecked(settings.ConfRecomp);
    useRegional->setChecked(settings.UseRegional);
    pauseCurveFit->setChecked(settings.PauseCurveFit);
    // The page works on its own copy of the font; settings.DefaultFont changes only in OnOK.
    font = settings.DefaultFont;
    sample->SetFont(font);
}

void GeneralPrefs::OnChooseFont()
{
    // The chooser gets a copy, so a choice that is not confirmed leaves both the page's font and
    // the sample alone.
    FontSpec f = font;
    if (ChooseScreenFont(this, f)) {
        font = f;
        sample->SetFont(font);
    }
}

void GeneralPrefs::OnOK()
{
    settings.NewDoc = newDoc->isChecked();
    settings.AutoRecomp = autoRecomp->isChecked();
    settings.ConfRecomp = confRecomp->isChecked();
    settings.PauseCurveFit = pauseCurveFit->isChecked();
    // The separators are loaded again only if the choice really changed. The new value is stored
    // first so that the callback already finds it in the settings.
    if (settings.UseRegional != useRegional->isChecked()) {
        settings.UseRegional = useRegional->isChecked();
        if (host.loadSeparators)
            host.loadSeparators();
    }
    settings.DefaultFont = font;
}

// May be replaced or left empty; OnEditFilterNotify tests it before the call.
std::function<void()> DiagramPrefs::beep = [] { QApplication::beep(); };

DiagramPrefs::DiagramPrefs(AppSettings& settings, const PrefsHost& host)
    : TabPage("Flowchart"), settings(settings), host(host)
{
    // The edits are the page's own children: they ask the page about every key.
    auto* grid = new QGridLayout(this);
    auto* arcLabel = new QLabel("&Arc Style:", this);
    grid->addWidget(arcLabel, 0, 0, 1, 2);
    // The three radio buttons share the page as parent, which is what makes Qt treat them as one
    // exclusive group.
    straight = new QRadioButton("Straight Line", this);
    arcLabel->setBuddy(straight);
    bezier1 = new QRadioButton("Single-point Bezier Curve", this);
    bezier2 = new QRadioButton("Double-point Bezier Curve", this);
    straight->setObjectName("1169");
    bezier1->setObjectName("1170");
    bezier2->setObjectName("1171");
    grid->addWidget(straight, 1, 0, 1, 2);
    grid->addWidget(bezier1, 2, 0, 1, 2);
    grid->addWidget(bezier2, 3, 0, 1, 2);
    gridOn = MakeCheck(this, 1172, "&Grid On Initially");
    dragOutline = MakeCheck(this, 1173, "Drag &Outlines");
    dragAlert = MakeCheck(this, 1174, "Show &Drag Alerts");
    smallIcons = MakeCheck(this, 1175, "&Small Icons");
    // Row 0 holds the label and rows 1 to 3 the arc styles. The checks fill rows 4 to 7 and the
    // edits rows 8 and 9, so the stretch lands on the empty row 10.
    int row = 4;
    for (QCheckBox* b : {gridOn, dragOutline, dragAlert, smallIcons})
        grid->addWidget(b, row++, 0, 1, 2);
    auto* gridLabel = new QLabel("Grid S&pacing:", this);
    gridEdit = new EditFilter(1176, this);
    gridLabel->setBuddy(gridEdit);
    auto* ownerLabel = new QLabel("&Max. Text-to-Owner Distance:", this);
    ownerEdit = new EditFilter(1177, this);
    ownerLabel->setBuddy(ownerEdit);
    grid->addWidget(gridLabel, row, 0);
    grid->addWidget(gridEdit, row++, 1);
    grid->addWidget(ownerLabel, row, 0);
    grid->addWidget(ownerEdit, row++, 1);
    grid->setRowStretch(row, 1);
}

// An ArcStyle other than 1 or 2 is shown as the straight line, and OnOK then stores it as 0.
void DiagramPrefs::OnInitDialog()
{
    (settings.ArcStyle == 1 ? bezier1 : settings.ArcStyle == 2 ? bezier2 : straight)->setChecked(true);
    gridOn->setChecked(settings.GridOn);
    dragOutline->setChecked(settings.DragOutline);
    dragAlert->setChecked(settings.DragAlert);
    smallIcons->setChecked(settings.SmallIcons);
    gridEdit->setText(QString::number(settings.GridSpacing));
    ownerEdit->setText(QString::number(settings.OwnerDistance));
}

// Reads both edits into the members and answers false, after reporting the error, if one is out of
// range. The members are set before the check: "5" leaves 5 in gridSpacing although the limit of
// 10 refuses it. OnOK must therefore not follow a failed call.
bool DiagramPrefs::OnKillActive()
{
    try {
        gridSpacing = ReadSigned(gridEdit);
        ownerDistance = ReadSigned(ownerEdit);
        // The grid spacing is tested first, so if both numbers are wrong only its message appears.
        // Text read as 0 fails both lower limits.
        if (gridSpacing < 10 || gridSpacing > 1000)
            throw InputError("Grid Spacing must be between 10 and 1000 pixels", gridEdit);
        if (ownerDistance < 1 || ownerDistance > 100)
            throw InputError("Max. Text-to-Owner Distance must be between 1 and 100 pixels", ownerEdit);
    } catch (const InputError& e) {
        e.report();
        return false;
    }
    return true;
}

// The two numbers come from the members filled by OnKillActive, not from the edits; before that
// call they are 0.
void DiagramPrefs::OnOK()
{
    settings.ArcStyle = bezier1->isChecked() ? 1 : bezier2->isChecked() ? 2 : 0;
    settings.GridOn = gridOn->isChecked();
    settings.DragOutline = dragOutline->isChecked();
    settings.DragAlert = dragAlert->isChecked();
    settings.SmallIcons = smallIcons->isChecked();
    settings.GridSpacing = gridSpacing;
    settings.OwnerDistance = ownerDistance;
    // Comes last so that the callback sees every value of this page, and runs on each OK, even if
    // nothing changed.
    if (host.applyDiagramSettings)
        host.applyDiagramSettings(settings);
}

// The answer 1 lets a message through and 0 refuses it. Notifications with another code or from
// other controls also get 0, but without the beep.
int DiagramPrefs::OnEditFilterNotify(const EditFilterNotify& n)
{
    if (n.code != EditFilterNotify::kCode || (n.idFrom != 1176 && n.idFrom != 1177))
        return 0;
    if (n.message != EditFilterNotify::WM_CHAR)
        return 1;
    const int c = static_cast<int>(n.wParam);
    // Digits and control characters such as Backspace pass, while letters, spaces and signs are
    // refused, so a minus cannot be typed. The test for 255 must come first: isprint and isdigit
    // are defined only for unsigned char values and EOF.
    if (c > 255 || !std::isprint(c) || std::isdigit(c))
        return 1;
    if (beep)
        beep();
    return 0;
}

GraphPrefs::GraphPrefs(AppSettings& settings, const PrefsHost& host)
    : TabPage("Graph Windows"), settings(settings), host(host)
{
    auto* layout = new QVBoxLayout(this);
    auto* fresh = new QGroupBox("Settings for New Graph Windows:", this);
    auto* f = new QGridLayout(fresh);
    // Ties each check box to its setting by a pointer to member. A new row is enough for a new
    // option, since OnInitDialog and OnOK work through boxes.
    const struct {
        int id;
        const char* text;
        bool AppSettings::*field;
    } newOnes[] = {
        {1095, "&Table View", &AppSettings::TableView},
        {1096, "Data &Buttons", &AppSettings::DataButtons},
        {1088, "&Legend", &AppSettings::Legend},
        {1027, "&Parameters", &AppSettings::Parameters},
        {1090, "&Colored Lines", &AppSettings::ColoredLines},
        {1091, "Dashed &Lines", &AppSettings::DashedLines},
        {1092, "&Data Points", &AppSettings::DataPoints},
        {1093, "&Gridlines", &AppSettings::Gridlines},
    };
    int i = 0;
    for (const auto& b : newOnes) {
        // Id 1088 is also used on the General page, so a search by object name has to start from
        // the right page.
        QCheckBox* box = MakeCheck(fresh, b.id, b.text);
        // Two columns, filled row by row: i = 5 goes to row 2, column 1.
        f->addWidget(box, i / 2, i % 2);
        boxes.push_back({box, b.field});
        ++i;
    }
    layout->addWidget(fresh);
    auto* existing = new QGroupBox("Settings for Existing Graph Windows:", this);
    auto* e = new QVBoxLayout(existing);
    QCheckBox* circles = MakeCheck(existing, 1123, "Plot &Imported Data With Circles");
    e->addWidget(circles);
    boxes.push_back({circles, &AppSettings::ImportedDataCircles});
    layout->addWidget(existing);
    layout->addStretch();
}

void GraphPrefs::OnInitDialog()
{
    for (const Box& b : boxes)
        b.box->setChecked(settings.*b.field);
}

void GraphPrefs::OnOK()
{
    // Remembered before the loop overwrites it. Of these settings only this one concerns existing
    // graph windows, so they are redrawn only if it changed.
    const bool circles = settings.ImportedDataCircles;
    for (const Box& b : boxes)
        settings.*b.field = b.box->isChecked();
    if (circles != settings.ImportedDataCircles && host.redrawDocuments)
        host.redrawDocuments();
}

PreferencesDialog::PreferencesDialog(AppSettings& settings, const PrefsHost& h, int* page, QWidget* parent)
    : TabDialog(IDS_PREFERENCES, page, parent), host(h)
{
    // The pages keep a reference to the host, so they are given the dialog's own copy and not h,
    // which may end before they do.
    AddPage(new GeneralPrefs(settings, host));
    AddPage(new DiagramPrefs(settings, host));
    AddPage(new GraphPrefs(settings, host));
}

void ShowPreferences(CVelmoraApp& app)
{
    static int page = 0;   // the page shown last, for the whole program
    PrefsHost host;
    host.loadSeparators = [&app] { app.LoadSeparators(); };
    host.redrawDocuments = [&app] { app.RedrawDocuments(); };
    // Without a Java environment the flowchart settings reach the Java side when it starts.
    host.applyDiagramSettings = [&app](const AppSettings& s) {
        // Looked up at the time of the call, not when the dialog opens, so the answer fits the
        // moment of OK.
        if (Java::Bridge* java = app.JavaEnvironment()) {
            // The settings are already stored when this runs, so a failure on the Java side is
            // only shown. Left uncaught it would pass out through the dialog's OK handling.
            try {
                java->ApplyDiagramSettings(s);
            } catch (const std::exception& e) {
                AppMessageBox(e.what(), MB_OK | MB_ICONEXCLAMATION);
            }
        }
    };
    PreferencesDialog d(app.Settings(), host, &page, app.MainFrame());
    d.exec();
}
