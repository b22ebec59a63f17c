// Commands of the application itself: About, the Equation Help window shared by every
// document, and Page Setup over the program's printer and the preferences' margins.
#include <QMdiArea>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <cmath>

#include "app/core/pagemargins.h"
#include "app/core/uiutil.h"
#include "ui/doc/equationframe.h"
#include "ui/frame/mainframe.h"
#include "ui/resource.h"
#include "ui/shell/aboutdlg.h"
#include "ui/shell/velmoraapp.h"
#include "platform/widgets/placement.h"

// The help text is compiled into the program's static library: its resources need a call
// (outside any namespace).
static void LoadHelpResources()
{
    // A local static is initialized on the first call only, so the resources are registered once
    // however often help is opened.
    static const bool once = [] {
        Q_INIT_RESOURCE(equationhelp);
        return true;
    }();
    (void)once;
}

namespace {

// The built-in help on the equation language.
constexpr int kEquationHelpText = 151;

QRect ToQRect(const SettingsRect& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

// Right and bottom are exclusive here, while QRect::right() is left + width - 1. QRect(10, 20,
// 300, 200) gives right 310 and bottom 220, which ToQRect turns back into 300 by 200; with right()
// the window would shrink by a pixel at each round trip.
SettingsRect ToSettingsRect(const QRect& r)
{
    SettingsRect s;
    s.left = r.left();
    s.top = r.top();
    s.right = r.left() + r.width();
    s.bottom = r.top() + r.height();
    return s;
}

// The stored printer choice onto a printer, and back.
void ApplyPrinterChoice(QPrinter& p, const PrinterChoice& c)
{
    // The stored number is checked before the cast; one outside the enum leaves the printer's own
    // page size.
    if (c.pageSizeId >= 0 && c.pageSizeId <= QPageSize::LastPageSize)
        p.setPageSize(QPageSize(static_cast<QPageSize::PageSizeId>(c.pageSizeId)));
    p.setPageOrientation(c.orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
    p.setCopyCount(c.copies > 0 ? c.copies : 1);
    p.setColorMode(c.colorMode == 0 ? QPrinter::GrayScale : QPrinter::Color);
    // A value outside 0 to 3 falls back to 0, no duplex.
    p.setDuplex(static_cast<QPrinter::DuplexMode>(c.duplex >= 0 && c.duplex <= 3 ? c.duplex : 0));
    if (c.resolution > 0)
        p.setResolution(c.resolution);
}

PrinterChoice ReadPrinterChoice(const QPrinter& p, const PrinterChoice& before)
{
    // Starts from the earlier choice, so what is not read below, such as the resolution, survives.
    PrinterChoice c = before;
    // When output goes to a file instead of a printer, the earlier printer name is kept.
    if (p.outputFormat() == QPrinter::NativeFormat)
        c.printerName = p.printerName().toStdString();
    c.pageSizeId = p.pageLayout().pageSize().id();
    c.orientation = p.pageLayout().orientation() == QPageLayout::Landscape ? 1 : 0;
    c.copies = p.copyCount();
    c.colorMode = p.colorMode() == QPrinter::GrayScale ? 0 : 1;
    c.duplex = static_cast<int>(p.duplex());
    return c;
}

}  // namespace

void CVelmoraApp::OnAppAbout()
{
    CAboutDlg d(mainFrame);
    d.exec();
}

CEquationFrame* CVelmoraApp::EquationHelpFrame() const { return static_cast<CEquationFrame*>(equationHelp.data()); }

void CVelmoraApp::OnHelpEquationHelp()
{
    if (!mainFrame)
        return;
    // One help window serves the whole program: a second command only activates it.
    if (equationHelp) {
        mainFrame->MdiClient()->setActiveSubWindow(equationHelp);
        return;
    }
    LoadHelpResources();
    auto* f = new CEquationFrame(nullptr, IDR_EQUATION_HELP);
    equationHelp = f;
    mainFrame->AddChild(f);
    // The remembered rectangle is tried first; if there is none or it cannot be used, a default
    // size applies. A client area of 1200 by 800 gives 800 by 600, and a small one never less than
    // 360 by 240.
    if (settings.EquationHelp.IsEmpty() ||
        !PlaceWindow(f, WindowPlacement::FromRect(ToQRect(settings.EquationHelp)), true)) {
        const QSize client = mainFrame->MdiClient()->viewport()->size();
        f->setGeometry(CChildFrame::DefaultRect(
            mainFrame->MdiClient(), QSize(std::max(360, client.width() * 2 / 3), std::max(240, client.height() * 3 / 4))));
        f->show();
    }
    f->View()->SetDefaultFont(settings.DefaultFont);
    f->View()->StreamIn(LoadRichTextResource(kEquationHelpText), true);
    f->View()->SetReadOnly(true);
    f->View()->SelectRange(0, 0);
    mainFrame->MdiClient()->setActiveSubWindow(f);
}

void CVelmoraApp::OnFrameDestroyed(CChildFrame* frame)
{
    // Only the Equation Help frame, which no document owns, concerns the application.
    if (!frame || frame != equationHelp.data())
        return;
    // The rectangle must be read while the frame still exists. Clearing the pointer afterwards
    // lets the next help command build a new window.
    settings.EquationHelp = ToSettingsRect(frame->NormalRect());
    equationHelp = nullptr;
}

void CVelmoraApp::OnFilePageSetup()
{
    PrinterChoice choice;
    const bool stored = DecodePrinterChoice(printer, choice);
    const QPrinterInfo info = stored && !choice.printerName.empty()
                                  ? QPrinterInfo::printerInfo(QString::fromStdString(choice.printerName))
                                  : QPrinterInfo();
    QPrinter p(QPrinter::ScreenResolution);
    // A stored printer that is no longer installed gives a null info, and the default printer
    // stays. The name is set before the stored choice so that the choice lands on the right
    // printer.
    if (!info.isNull())
        p.setPrinterName(info.printerName());
    if (stored)
        ApplyPrinterChoice(p, choice);

    const PageSetupMargins shown = MarginsForPageSetup(settings.Margins, IsUSMeasurement());
    const QPageLayout::Unit unit = shown.inches ? QPageLayout::Inch : QPageLayout::Millimeter;
    const double scale = shown.inches ? 1000.0 : 100.0;   // thousandths of an inch, hundredths of a millimetre
    QPageLayout layout = p.pageLayout();
    // setMargins takes its numbers in the layout's current unit, so the unit is set first. With
    // these scales 1000 means 1 inch and 2540 means 25.4 mm.
    layout.setUnits(unit);
    layout.setMargins(QMarginsF(shown.left / scale, shown.top / scale, shown.right / scale, shown.bottom / scale));
    p.setPageLayout(layout);

    QPageSetupDialog d(&p, mainFrame);
    d.setWindowTitle("Page Setup");
    // The hook, when set, answers in place of the modal dialog.
    const int result = execPageSetup ? execPageSetup(d) : d.exec();
    // Cancel changes nothing: the printer choice and the margins are stored only below.
    if (result != QDialog::Accepted)
        return;
    printer = EncodePrinterChoice(ReadPrinterChoice(p, choice));
    // Margins are read in the unit they were shown in, matching back.inches. Rounding matters:
    // 0.7499999 inch becomes 750, where truncation would give 749.
    const QMarginsF m = p.pageLayout().margins(unit);
    PageSetupMargins back;
    back.inches = shown.inches;
    back.left = static_cast<int>(std::lround(m.left() * scale));
    back.top = static_cast<int>(std::lround(m.top() * scale));
    back.right = static_cast<int>(std::lround(m.right() * scale));
    back.bottom = static_cast<int>(std::lround(m.bottom() * scale));
    settings.Margins = MarginsFromPageSetup(back);
}
