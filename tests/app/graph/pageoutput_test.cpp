// A graph page's output: the decay model's bitmap file decoded pixel by pixel, a legend
// outside the plot area, the metafile's texts, failed captures, print rectangles and pages.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <set>

#include "app/graph/curvedrawer.h"
#include "graph_support.h"
#include "page_support.h"
#include "platform/draw/draw_dib.h"
#include "platform/draw/draw_record.h"

namespace {

// The tests here draw this model's page into a bitmap, a metafile or a recording printer context
// and read the result back. Bitmaps are decoded to colour indices and compared with points mapped
// afresh from a run of the same model, so the check does not rely on stored images. It does rely
// on the automatic scales being 0 to 10 and 0 to 1, which this model's TIME and values fill.
const char* const Decay = "METHOD RK4\nSTOPTIME = 10\nDT = 0.02\nx' = -x\nINIT x = 1\ny = 1 - x\n";

// Reads two bytes with the low one first, whatever the byte order of the machine: 0x42 then 0x4D
// gives 0x4D42. The casts to uint8_t matter because char may be signed, and a byte from 0x80 up
// would then spread its sign into the high bits. Both bytes must lie within the array.
uint16_t LeU16(const QByteArray& b, int at)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

struct DecodedBitmap {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;   // indices, rows top-down
    uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Checks the file header, the information header and the colour table, then decodes.
void ReadBitmapFile(const QByteArray& file, DecodedBitmap& out)
{
    // 14 bytes of file header, 40 of information header and 256 colours of 4 bytes make 1078,
    // where the pixels begin. Checked first, since the reads below index into the file.
    ASSERT_GE(file.size(), 14 + 1064);
    EXPECT_EQ(LeU16(file, 0), 0x4D42);
    EXPECT_EQ(LeU32(file, 2), static_cast<uint32_t>(file.size()));
    EXPECT_EQ(LeU16(file, 6), 0);
    EXPECT_EQ(LeU16(file, 8), 0);
    EXPECT_EQ(LeU32(file, 10), 14u + 1064u);
    EXPECT_EQ(LeU32(file, 14), 40u);
    out.width = static_cast<int>(LeU32(file, 18));
    out.height = static_cast<int>(LeU32(file, 22));
    EXPECT_EQ(LeU16(file, 26), 1);   // planes
    EXPECT_EQ(LeU16(file, 28), 8);   // bits per pixel
    EXPECT_EQ(LeU32(file, 30), 1u);  // 8-bit RLE
    EXPECT_EQ(LeU32(file, 34), static_cast<uint32_t>(file.size() - 1078));
    const DibColourTable table = GraphColourTable();
    for (int i = 0; i < 256; ++i) {
        const uint32_t quad = LeU32(file, 54 + 4 * i);   // blue, green, red, 0
        const Colour c = table[static_cast<size_t>(i)];
        EXPECT_EQ(quad, static_cast<uint32_t>(BlueOf(c) | GreenOf(c) << 8 | RedOf(c) << 16)) << i;
    }
    // The checks on pixels depend on these fixed places: 9 is the grey behind the curves, and 7 is
    // the legend's background, red 240, green 240, blue 255, with blue in the lowest byte.
    EXPECT_EQ(LeU32(file, 54 + 4 * 9), 0xC0C0C0u);
    EXPECT_EQ(LeU32(file, 54 + 4 * 7), 0xF0F0FFu);
    ASSERT_TRUE(DecodeRle8(file.mid(1078), out.width, out.height, out.pixels));
}

// A page showing x and y of one finished run. The document must be declared before the page,
// because members are initialised in that order and page refers into the window that w owns.
struct DecayPage {
    PageDoc w{Decay};
    COutputView& page = w.Page();
    DecayPage()
    {
        w.AddRun({"x", "y"});
        page.SetYVariables(SymVars(w, {"x", "y"}));
        page.Refresh(COutputView::RefreshAll);
    }
};

// The decay model's curves in a decoded bitmap whose data rectangle is data: every row's y
// pixel red, its x pixel black unless the red curve crosses it, the rest grey or grid.
void CheckDecayPixels(const DecodedBitmap& bmp, const DrawRect& data, PageDoc& w)
{
    ASSERT_FALSE(data.IsEmpty());
    // Used without a draw context, just to turn data values into pixels. The scales must equal
    // those the page chose for itself, or the mapped points miss the curves.
    CurveDrawer map(nullptr, data);
    map.SetXScale(0, 10, false);
    map.SetYScale(0, 1, false);
    const ::Run& run = *w.Window().Runs().at(0);
    ::Run::Result* xr = run.findResult(SymID(w.Sym("x")));
    ::Run::Result* yr = run.findResult(SymID(w.Sym("y")));
    RCPtr<XYDataset> xs = xr->dataset(nullptr, 0), ys = yr->dataset(nullptr, 0);
    ASSERT_EQ(xs->count(), 501);
    // The pixels of y are gathered first because y is drawn over x: where both fall on one pixel,
    // red is right and the point says nothing about x.
    std::set<std::pair<int, int>> yPixels;
    for (int i = 0; i < ys->count(); ++i) {
        const DrawPoint p = map.Map(ys->x(i), ys->y(i));
        yPixels.insert({p.x, p.y});
        EXPECT_EQ(bmp.at(p.x, p.y), 1) << "y at row " << i;
    }
    int black = 0, checked = 0;
    for (int i = 0; i < xs->count(); ++i) {
        const DrawPoint p = map.Map(xs->x(i), xs->y(i));
        if (yPixels.count({p.x, p.y}))
            continue;
        ++checked;
        black += bmp.at(p.x, p.y) == 0;
        // Red is accepted here too, as the lines between y's points can cover a point of x that
        // none of y's own points hits. The bound below allows this for at most three points, all
        // near the crossing.
        EXPECT_TRUE(bmp.at(p.x, p.y) == 0 || bmp.at(p.x, p.y) == 1) << "x at row " << i;
    }
    EXPECT_GE(black, checked - 3);
    int counts[256] = {};
    for (int y = data.top; y < data.bottom; ++y)
        for (int x = data.left; x < data.right; ++x)
            ++counts[bmp.at(x, y)];
    // Grey must outnumber both curves and the grid together, and the loop below rejects every
    // index other than black, red, grey and grid, so a stray colour anywhere in the data rectangle
    // fails.
    EXPECT_GT(counts[9], counts[0] + counts[1] + counts[10]);
    EXPECT_GT(counts[10], 0);
    for (int i = 0; i < 256; ++i) {
        if (i != 0 && i != 1 && i != 9 && i != 10) {
            EXPECT_EQ(counts[i], 0) << "colour index " << i;
        }
    }
}

}

TEST(PageOutputTest, DecayBitmapHasTheCurvesOverGreyAndGrid)
{
    DecayPage d;
    QTemporaryDir dir;
    const QString path = dir.filePath("g.bmp");
    std::string error;
    ASSERT_TRUE(d.page.SaveGraphBitmap(path.toStdString(), error)) << error;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    DecodedBitmap bmp;
    ReadBitmapFile(f.readAll(), bmp);
    ASSERT_EQ(bmp.width, 640);
    ASSERT_EQ(bmp.height, 480);
    CheckDecayPixels(bmp, d.page.GetPlot().DataRect(), d.w);
}

TEST(PageOutputTest, VrunGraphWritesTheSameBitmap)
{
    QTemporaryDir dir;
    const QString model = dir.filePath("decay.txt"), bmpPath = dir.filePath("g.bmp");
    {
        // The block closes the file, and so writes it out, before the other process is started to
        // read it.
        QFile m(model);
        ASSERT_TRUE(m.open(QIODevice::WriteOnly));
        m.write(Decay);
    }
    QProcess vrun;
    vrun.start(VELMORA_BIN_DIR "/vrun", {"graph", "--vars", "x,y", "--bmp", bmpPath, model});
    ASSERT_TRUE(vrun.waitForFinished(60000));
    ASSERT_EQ(vrun.exitCode(), 0) << vrun.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(vrun.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    // After the axis number come divisions, minimum and maximum, then the tick labels parted by
    // tabs: 10 divisions from 0 to 10 here, and from 0 to 1 for axis 1.
    EXPECT_TRUE(lines[0].startsWith("axis 0 10 0 10\t0\t1\t"));
    EXPECT_TRUE(lines[1].startsWith("axis 1 10 0 1\t0\t0.1\t0.2"));
    const QStringList data = lines[2].split(' ');
    ASSERT_EQ(data.size(), 5);
    // Field 0 is the line's leading word; the next four are left, top, right and bottom of the
    // data rectangle in the bitmap.
    const DrawRect rect{data[1].toInt(), data[2].toInt(), data[3].toInt(), data[4].toInt()};
    QFile f(bmpPath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    DecodedBitmap bmp;
    ReadBitmapFile(f.readAll(), bmp);
    // Runs the model again in this process to supply the expected values; only its run is used,
    // while the pixels and the rectangle come from vrun.
    DecayPage d;
    CheckDecayPixels(bmp, rect, d.w);
}

TEST(PageOutputTest, ALegendOutsideThePlotAreaIsInTheBitmap)
{
    DecayPage d;
    // The plot area is the left 400 of 640 columns. With its centre at 0.9 the legend lies to the
    // right of it, so the capture has to reach beyond the plot area.
    d.page.SetGeometry(DrawRect{0, 0, 640, 480}, DrawRect{0, 0, 400, 480});
    d.page.GetLegend().centreX = 0.9f;
    d.page.SetLegendShown(true);
    const DrawRect capture = d.page.CaptureRect();
    EXPECT_GT(capture.right, 400);
    std::string error;
    const QByteArray dib = d.page.CaptureDIB(error);
    ASSERT_FALSE(dib.isEmpty()) << error;
    DecodedBitmap bmp;
    // The captured bitmap lacks the file header that the decoder expects, so it is wrapped as a
    // file first.
    ReadBitmapFile(MakeBitmapFile(dib), bmp);
    EXPECT_EQ(bmp.width, capture.Width());
    int legendPixels = 0;
    for (int y = 0; y < bmp.height; ++y)
        for (int x = 400; x < bmp.width; ++x)
            legendPixels += bmp.at(x, y) == 7;
    EXPECT_GT(legendPixels, 100);
    // Capturing lays the page out for the bitmap, so the layout is marked to be made again before
    // the page is next shown.
    EXPECT_TRUE(d.page.LayoutDirty());
}

TEST(PageOutputTest, MetafileHoldsTickLabelsAndTitles)
{
    DecayPage d;
    QTemporaryDir dir;
    const std::string path = dir.filePath("g.emf").toStdString();
    std::string error;
    ASSERT_TRUE(d.page.SaveGraphMetafile(path, error)) << error;
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    std::vector<std::string> texts;
    ASSERT_TRUE(MetafileTexts(f.readAll(), texts));
    for (const char* t : {"0", "5", "10", "0.1", "0.9", "1", "TIME", "x, y"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t;
    const QByteArray memory = d.page.CaptureMetafile(std::string(), error);
    texts.clear();
    EXPECT_TRUE(MetafileTexts(memory, texts));
}

TEST(PageOutputTest, AFailedCaptureCreatesNoFile)
{
    DecayPage d;
    // 60000 by 60000 pixels of one byte are 3.6 billion bytes, beyond what a signed 32-bit size
    // can hold, so the bitmap cannot be made. The file may be created only after the capture has
    // succeeded, hence no file is left behind.
    d.page.SetGeometry(DrawRect{0, 0, 60000, 60000}, DrawRect{0, 0, 60000, 60000});
    QTemporaryDir dir;
    const QString path = dir.filePath("big.bmp");
    std::string error;
    EXPECT_FALSE(d.page.SaveGraphBitmap(path.toStdString(), error));
    EXPECT_EQ(error, "::CreateDIBSection() failed");
    EXPECT_FALSE(QFile::exists(path));
}

TEST(PageOutputTest, PrintRectangleIsThePhysicalPageLessTheMargins)
{
    const DrawRect r = COutputView::PrintRect(DrawPoint{50, 60}, DrawSize{5100, 6600}, 600, 600,
                                              SettingsRect{2540, 1270, 2540, 5080});
    // Margins are in hundredths of a millimetre: 2540 is an inch, 600 dots here, 1270 is 300 and
    // 5080 is 1200. Coordinates start at the printable corner, so the paper's own corner lies at
    // -50, -60. The result runs from 550, 240 to 4450, 5340.
    EXPECT_EQ(r, (DrawRect{-50 + 600, -60 + 300, -50 + 5100 - 600, -60 + 6600 - 1200}));
}

TEST(PageOutputTest, PrintingAGraphUsesPrinterPensAndPutsTheLegendAtItsFractions)
{
    DecayPage d;
    d.page.SetLegendShown(true);
    RecordingDrawContext printer(600, 600);
    const DrawRect rect{600, 600, 4500, 6000};
    ASSERT_EQ(d.page.BeginPrinting(&printer, rect, 96), 1);
    const int style = d.page.GetPlot().style;
    d.page.PrintPage(&printer, rect, 1);
    d.page.EndPrinting();
    EXPECT_EQ(d.page.GetPlot().style, style);
    EXPECT_TRUE(d.page.LayoutDirty());
    bool geometric = false;
    for (const DrawCall& c : printer.Calls(DrawOp::SetPen))
        geometric = geometric || (c.pen.geometric && c.pen.width == 6);
    EXPECT_TRUE(geometric);
    // The legend's frame rectangle centred at 0.3, 0.5 of the print rectangle.
    bool found = false;
    for (const DrawCall& c : printer.Calls(DrawOp::Rectangle)) {
        const int cx = (c.args[0] + c.args[2]) / 2, cy = (c.args[1] + c.args[3]) / 2;
        // The rectangle is 3900 wide and 5400 high, so the centre belongs at 600 + 1170 = 1770 and
        // 600 + 2700 = 3300. Two dots of slack allow for rounding.
        found = found || (std::abs(cx - (600 + 3900 * 3 / 10)) <= 2 && std::abs(cy - 3300) <= 2);
    }
    EXPECT_TRUE(found);
    const std::vector<std::string> texts = printer.Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "x:1"), texts.end());
}
