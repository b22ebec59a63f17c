// The equations frame: its bars, the Notes format bar's rules, Save Window As, printing.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>

#include "app/doc/velmoradoc.h"
#include "ui/editor/equationframe.h"
#include "platform/draw/draw_qt.h"
#include "ui/resource.h"
#include "standin.h"

using namespace standin;

namespace {

// Drives real equation frames with made-up storage and reads the results back from their widgets,
// a saved file or a printed PDF. The Notes tests follow one path: select a range, run a command or
// set a box, call UpdateFormatBar(), then compare the bar with what GetCharFormat() reports for
// the text. That call returns a font and fills a mask, and a bit missing from the mask means the
// range is mixed in that attribute. Positions are stored ones, where a line end counts as two
// characters. Heights are in twips, 20 to a point, so 200 is 10 points.
const FontSpec kArial = Font("Arial", 200);

class FrameTest : public EditorTest {
protected:
    // A Notes frame over "aa bb" with "aa" at 10 points, "bb" at 12 and bold.
    std::unique_ptr<CEquationFrame> Notes()
    {
        // The frame has no document, so these tests touch only the view and its bar.
        auto f = std::make_unique<CEquationFrame>(nullptr, IDR_NOTES);
        f->resize(600, 300);
        f->View()->SetDefaultFont(kArial);
        TWStorage s;
        s.text = "aa bb";
        FontSpec big = kArial;
        big.height = 240;
        big.bold = true;
        // The first run is 3 long, not 2, because it also covers the blank. "aa " plus "bb" makes
        // 3 + 2 = 5, the whole text.
        s.addStyleRun(kArial, 3);
        s.addStyleRun(big, 2);
        f->View()->loadText(s);
        return f;
    }
};

}  // namespace

// The bars depend only on the kind given to the constructor: Equations has the Run button, Notes
// the font and size boxes, Help neither. The accessors of absent controls return null, so a caller
// must check before using them.
TEST_F(FrameTest, BarsByKind)
{
    CEquationFrame eq(nullptr, IDR_EQUATIONS), notes(nullptr, IDR_NOTES), help(nullptr, IDR_EQUATION_HELP);
    for (CEquationFrame* f : {&eq, &notes, &help})
        f->resize(500, 300);
    ASSERT_NE(eq.RunButton(), nullptr);
    EXPECT_EQ(eq.RunButton()->text(), "Run");
    // QRect::bottom() is the last row inside the button, so a bar that holds the button must be
    // higher than that number.
    EXPECT_GT(eq.BarHeight(), eq.RunButton()->geometry().bottom());
    // The view starts one pixel below the bar's height. Help, with a bar height of 0, gets no such
    // extra pixel and its view starts at 0.
    EXPECT_EQ(eq.View()->geometry().top(), eq.BarHeight() + 1);
    EXPECT_EQ(eq.FontBox(), nullptr);

    EXPECT_EQ(notes.RunButton(), nullptr);
    ASSERT_NE(notes.FontBox(), nullptr);
    EXPECT_EQ(notes.SizeBox()->count(), 13);
    QStringList sizes;
    for (int i = 0; i < notes.SizeBox()->count(); ++i)
        sizes << notes.SizeBox()->itemText(i);
    EXPECT_EQ(sizes.join(","), "8,9,10,11,12,14,16,18,20,24,28,32,36");
    EXPECT_GT(notes.FontBox()->count(), 0);
    // Each name is compared with the one before it, ignoring case, so the font list must be
    // sorted. Equal neighbours pass.
    for (int i = 1; i < notes.FontBox()->count(); ++i)
        EXPECT_LE(notes.FontBox()->itemText(i - 1).compare(notes.FontBox()->itemText(i), Qt::CaseInsensitive), 0);
    // Together these two checks fix the order from left to right: font box, size box, format
    // buttons, with no overlap of more than the shared edge.
    EXPECT_LE(notes.FontBox()->geometry().right(), notes.SizeBox()->geometry().left());
    EXPECT_LE(notes.SizeBox()->geometry().right(), notes.FormatBar()->geometry().left());
    EXPECT_EQ(notes.View()->geometry().top(), notes.BarHeight() + 1);

    EXPECT_EQ(help.BarHeight(), 0) << "Equation Help has no bar";
    EXPECT_EQ(help.RunButton(), nullptr);
    EXPECT_EQ(help.View()->geometry().top(), 0);
}

// Covers both directions of the boxes: UpdateFormatBar() carries the selection's format to the
// bar, and the SelEndOk handlers carry the chosen entry to the selection.
TEST_F(FrameTest, SizeBoxSetsTwipsAndShowsOnlyAUniformSize)
{
    auto f = Notes();
    f->View()->SetSel(0, 2);   // "aa": 10 points
    f->UpdateFormatBar();
    EXPECT_EQ(f->SizeBox()->currentText(), "10");
    f->View()->SetSel(0, 5);   // 10 and 12 points
    f->UpdateFormatBar();
    // Index -1 is a combo box with nothing chosen. Showing either 10 or 12 here would claim a size
    // that only part of the selection has.
    EXPECT_EQ(f->SizeBox()->currentIndex(), -1);
    EXPECT_FALSE(f->EffectAction(ID_CHAR_BOLD)->isChecked()) << "a mixed selection shows the button up";

    // Setting the index only changes the box. The handler called next is what applies the size to
    // the selected text.
    f->SizeBox()->setCurrentIndex(f->SizeBox()->findText("14"));
    f->OnSizeSelEndOk();
    uint32_t mask = 0;
    // The entry 14 becomes 14 * 20 = 280 twips.
    EXPECT_EQ(f->View()->GetCharFormat(0, 5, &mask).height, 280);
    EXPECT_TRUE(mask & CFM_SIZE);
    // "aa " is still plain and "bb" still bold, so the bold bit stays out of the mask. Had the
    // handler applied a whole font instead of the size, the range would have become uniform.
    EXPECT_FALSE(mask & CFM_BOLD) << "only the size was set";
    f->UpdateFormatBar();
    EXPECT_EQ(f->SizeBox()->currentText(), "14");

    // The index is that of Liberation Serif, whatever the variable is called. findText() gives -1
    // where that family is not installed, and the face part is then passed over.
    const int arial = f->FontBox()->findText("Liberation Serif");
    if (arial >= 0) {
        f->FontBox()->setCurrentIndex(arial);
        f->OnFontSelEndOk();
        EXPECT_EQ(f->View()->GetCharFormat(0, 5, &mask).face, "Liberation Serif");
        f->UpdateFormatBar();
        EXPECT_EQ(f->FontBox()->currentIndex(), arial);
    }
}

// The toggle looks at the whole selection: if any part is not bold, the command makes all of it
// bold, and only a wholly bold selection is cleared. Starting from plain "aa " and bold "bb", the
// first command gives all bold and the second none.
TEST_F(FrameTest, BoldOnAPartlyBoldSelectionBoldsAllThenNone)
{
    auto f = Notes();
    f->View()->SetSel(0, 5);
    f->OnCommand(ID_CHAR_BOLD);
    uint32_t mask = 0;
    FontSpec s = f->View()->GetCharFormat(0, 5, &mask);
    EXPECT_TRUE(mask & CFM_BOLD);
    EXPECT_TRUE(s.bold);
    // The button is read without a call to UpdateFormatBar(), so the command itself must bring the
    // bar up to date.
    EXPECT_TRUE(f->EffectAction(ID_CHAR_BOLD)->isChecked());
    // The range still holds 200 and 240 twips. A missing size bit proves that the toggle did not
    // flatten them to one height.
    EXPECT_FALSE(mask & CFM_SIZE) << "the sizes stay as they were";
    f->OnCommand(ID_CHAR_BOLD);
    s = f->View()->GetCharFormat(0, 5, &mask);
    EXPECT_TRUE(mask & CFM_BOLD);
    EXPECT_FALSE(s.bold);
    EXPECT_FALSE(f->EffectAction(ID_CHAR_BOLD)->isChecked());
    f->OnCommand(ID_CHAR_ITALIC);
    EXPECT_TRUE(f->View()->GetCharFormat(0, 5, &mask).italic);
}

// Equations text has a single view font, so bold must have no effect by either way in: the command
// sent to the frame, or the key sent to the view. The command still counts as handled.
TEST_F(FrameTest, CtrlBInEquationsChangesNothing)
{
    CEquationFrame f(nullptr, IDR_EQUATIONS);
    f.View()->SetDefaultFont(Font("Courier New", 200));
    TWStorage s;
    s.text = "a = 1";
    f.View()->loadText(s);
    f.View()->SetSel(0, 5);
    EXPECT_TRUE(f.OnCommand(ID_CHAR_BOLD)) << "the frame takes the command";
    QKeyEvent ctrlB(QEvent::KeyPress, Qt::Key_B, Qt::ControlModifier);
    QApplication::sendEvent(f.View(), &ctrlB);
    uint32_t mask = 0;
    EXPECT_FALSE(f.View()->GetCharFormat(0, 5, &mask).bold);
    // The key must not leave a character behind either.
    EXPECT_EQ(f.View()->GetWindowText(), "a = 1");
}

// Follows the save from the proposed name through the chooser to the bytes on disk, then checks a
// path that cannot be written.
TEST_F(FrameTest, SaveWindowAsWritesEquationTextWithCrLf)
{
    CVelmoraDoc doc;
    doc.SetTitle("model.txt");
    CEquationFrame f(&doc, IDR_EQUATIONS);
    f.View()->SetDefaultFont(Font("Courier New", 200));
    TWStorage s;
    s.text = "k1f = 2\r\n \r\nx = 1\xb0\r\n";   // a reaction object and a Windows-1252 byte
    // Position 9 is the blank on the second line: "k1f = 2" takes 0 to 6 and its line end 7 and 8.
    // An object always replaces a character already in the text.
    s.addObject(9, Quorlin(1, "A", "B"));
    f.View()->loadText(s);
    Dispatch();
    // The document's title loses its extension before the window's name is added: "model.txt"
    // gives "model Equations.txt".
    EXPECT_EQ(f.ProposedFileName(), "model Equations.txt");
    QTemporaryDir dir;
    const std::string path = dir.filePath("model Equations.txt").toStdString();
    std::string asked;
    // The static hook stands in for the file chooser. The lambda refers to locals of this test, so
    // the hook has to be cleared before the test ends, or a later save would call into variables
    // that are gone.
    CEquationFrame::chooseSaveFile = [&](const std::string& proposed, const std::string& title) {
        asked = proposed + "|" + title;
        return path;
    };
    f.OnCommand(ID_SAVE_WINDOW_AS);
    CEquationFrame::chooseSaveFile = nullptr;
    EXPECT_EQ(asked, "model Equations.txt|Save Equations As...");
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    TWStorage eq;
    f.View()->saveText(eq);
    // The expected text is made from the view's own storage, so the reaction's equations need not
    // be spelled out here.
    std::string expect = eq.makeEquationText();
    std::string crlf;
    // Adds a CR only before an LF that has none. "a\nb\r\n" becomes "a\r\nb\r\n", and the pair
    // already there is not doubled.
    for (size_t i = 0; i < expect.size(); ++i) {
        if (expect[i] == '\n' && (i == 0 || expect[i - 1] != '\r'))
            crlf += '\r';
        crlf += expect[i];
    }
    EXPECT_EQ(bytes.toStdString(), crlf);
    // In UTF-8 this character would take two bytes, C2 B0. The exact comparison above covers the
    // file as a whole, while this names the encoding when it fails.
    EXPECT_TRUE(bytes.contains("\xb0")) << "one byte a character";
    EXPECT_TRUE(bytes.contains("RXN1")) << "the reaction's equations";
    for (int i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << "at " << i;
        }
    }

    // Without a document there is no title to put in front, so the name is the window's alone.
    CEquationFrame help(nullptr, IDR_EQUATION_HELP);
    EXPECT_EQ(help.ProposedFileName(), "Equation Help.txt");
    // The folders do not exist, so opening the file fails. The save returns false and reports
    // once. A count of exactly 1 also shows that the good save before it reported nothing.
    EXPECT_FALSE(f.SaveWindowAs(dir.filePath("no/such/dir/x.txt").toStdString()));
    ASSERT_EQ(messages.size(), 1u);
    // rfind() with position 0 can match only at the start, so this is a "begins with" test.
    EXPECT_EQ(messages[0].rfind("Can't save file ", 0), 0u);
}

TEST_F(FrameTest, PrintingPaginatesByStoredPositions)
{
    QTemporaryDir dir;
    // Each call builds its own frame and printer, prints the text to a PDF in the temporary folder
    // and returns the path. The page count goes out through the pointer.
    auto pdf = [&](const std::string& text, const char* name, int* pages) {
        CEquationFrame f(nullptr, IDR_EQUATIONS);
        f.View()->SetDefaultFont(Font("Courier New", 200));
        TWStorage s;
        s.text = text;
        f.View()->loadText(s);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString path = dir.filePath(name);
        printer.setOutputFileName(path);
        *pages = f.View()->PrintDocument(printer);
        return path;
    };
    // Starts at -1 so that the 0 expected for empty text must come from PrintDocument().
    int pages = -1;
    pdf("", "empty.pdf", &pages);
    EXPECT_EQ(pages, 0);

    std::string text;
    for (int i = 1; i <= 200; ++i)
        text += "line" + std::to_string(i) + " = " + std::to_string(i) + "\r\n";
    const QString path = pdf(text, "lines.pdf", &pages);
    EXPECT_GT(pages, 1);
    QProcess p;
    // The final "-" sends the extracted text to standard output, where it can be read without a
    // second file.
    p.start("pdftotext", {"-layout", path, "-"});
    ASSERT_TRUE(p.waitForFinished()) << "pdftotext (poppler-utils) is needed";
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    int from = 0;
    for (int i = 1; i <= 200; ++i) {
        // arg() replaces both %1 marks, so 7 gives "line7 = 7".
        const QString line = QString("line%1 = %1").arg(i);
        const int at = out.indexOf(line, from);
        ASSERT_GE(at, 0) << "line " << i << " missing or out of order";
        // Exactly once: not again after this place (line1 must not match line10: the " = ").
        EXPECT_EQ(out.indexOf(line, at + 1), -1) << "line " << i << " twice";
        // The next search starts after this line, which is what makes a line printed out of order
        // count as missing.
        from = at + line.size();
    }
    // pdftotext ends each page with a form feed, so their number must equal the count
    // PrintDocument() returned.
    EXPECT_EQ(out.count("\f"), pages);

    // Objects print as they show: the reaction draws itself, the other is its placeholder.
    CEquationFrame f(nullptr, IDR_EQUATIONS);
    f.View()->SetDefaultFont(Font("Courier New", 200));
    TWStorage s;
    s.text = "top\r\n \r\n \r\nbottom\r\n";
    // "top" and its line end take 0 to 4, so the blanks that stand for the two objects are at 5
    // and 8.
    s.addObject(5, Quorlin(3, "2A+B", "C"));
    s.addObject(8, RCPtr<TWStorage::Object>(new TWStorage::OleObj(OpaqueBytes())));
    f.View()->loadText(s);
    Dispatch();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString objects = dir.filePath("objects.pdf");
    printer.setOutputFileName(objects);
    EXPECT_EQ(f.View()->PrintDocument(printer), 1);
    QProcess q;
    q.start("pdftotext", {"-layout", objects, "-"});
    ASSERT_TRUE(q.waitForFinished());
    const QString shown = QString::fromUtf8(q.readAllStandardOutput());
    const int top = shown.indexOf("top"), header = shown.indexOf("3: 2A+B <--> C"),
              placeholder = shown.indexOf("Foreign Picture"), bottom = shown.indexOf("bottom");
    EXPECT_GE(top, 0) << shown.toStdString();
    // indexOf() gives -1 for text that is not found. Since "top" must be at 0 or later, a missing
    // header, placeholder or last line fails this chain as surely as a misplaced one.
    EXPECT_GT(header, top);
    EXPECT_GT(placeholder, header) << shown.toStdString();
    EXPECT_GT(bottom, placeholder);
}

// A click on Run must not take the focus or move the caret, so that typing can go on where it
// stopped.
TEST_F(FrameTest, RunButtonLeavesTheCaretInTheEditor)
{
    CEquationFrame f(nullptr, IDR_EQUATIONS);
    f.resize(400, 200);
    TWStorage s;
    s.text = "a = 1\r\nb = 2";
    f.View()->loadText(s);
    f.show();
    // focusWidget() reports the view only while its window is shown and active. The assertion
    // below stops the test if that was not reached, since the last checks would then mean nothing.
    QApplication::setActiveWindow(&f);
    f.View()->setFocus();
    // Position 9 is just before the "=" of the second line, well away from 0, so a caret that was
    // reset would show.
    f.View()->SetSel(9, 9);
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), f.View());
    QPushButton* run = f.RunButton();
    // Events sent directly to a widget skip Qt's own step of giving focus on a click. It is done
    // by hand here, according to the button's policy, or the test would pass even for a button
    // that takes the focus.
    if (run->focusPolicy() & Qt::ClickFocus)
        run->setFocus(Qt::MouseFocusReason);
    const QPointF at = QRectF(run->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, run->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QMouseEvent release(QEvent::MouseButtonRelease, at, run->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(run, &press);
    QApplication::sendEvent(run, &release);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), f.View());
    int start, end;
    f.View()->GetSel(start, end);
    EXPECT_EQ(start, 9);
    EXPECT_EQ(end, 9);
}

TEST_F(FrameTest, FontBoxShowsTheSelectionsFace)
{
    auto f = Notes();
    f->View()->SetSel(0, 2);
    f->UpdateFormatBar();
    // The box can show Arial only if some installed family serves it. Without one the test is
    // skipped, not failed.
    if (!QFontDatabase::hasFamily(MapFontFace("Arial")))
        GTEST_SKIP() << "no face serves Arial here";
    EXPECT_EQ(f->FontBox()->currentText(), "Arial");
    f->View()->SetSel(0, 0);
    FontSpec times;
    times.face = "Times New Roman";
    // The range is given explicitly, so the empty selection does not matter. The mask limits the
    // change to the face, and the default values in the other fields of the FontSpec are not
    // applied.
    f->View()->SetCharFormat(3, 5, times, CFM_FACE);
    f->View()->SetSel(0, 5);
    f->UpdateFormatBar();
    EXPECT_EQ(f->FontBox()->currentIndex(), -1) << "two faces";
}
