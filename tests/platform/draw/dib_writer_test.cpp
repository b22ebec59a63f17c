// The 8-bit RLE bitmap writer: file and information headers, colour table, and bits that
// decode back to the mapped image.
#include <gtest/gtest.h>

#include <random>

#include "filebytes.h"
#include "platform/draw/draw_dib.h"

namespace {

// Reads two bytes, low one first. The casts to uint8_t matter because a signed char above 0x7F
// would spread its sign into the upper bits.
uint32_t U16(const QByteArray& b, int at) { return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8; }

// Sets entries 0 to 10 and leaves the rest at 0, which is black. Black therefore stands at index 0
// and again from 11 on, and the mapping tests expect index 0 to win.
DibColourTable GraphTable()
{
    DibColourTable t{};
    const Colour first[] = {MakeColour(0, 0, 0),       MakeColour(192, 0, 0),   MakeColour(0, 160, 0),
                            MakeColour(0, 0, 192),     MakeColour(192, 160, 0), MakeColour(192, 0, 192),
                            MakeColour(0, 160, 192),   MakeColour(240, 240, 255), MakeColour(255, 255, 240),
                            MakeColour(192, 192, 192), MakeColour(128, 128, 128)};
    for (int i = 0; i < 11; ++i)
        t[i] = first[i];
    return t;
}

}

TEST(DibWriterTest, FileAndInformationHeadersAndTable)
{
    const DibColourTable table = GraphTable();
    DibDrawContext dc(37, 23, table);
    dc.FillRect(DrawRect{0, 0, 37, 23}, MakeColour(192, 192, 192));
    dc.FillRect(DrawRect{3, 4, 20, 9}, MakeColour(192, 0, 0));
    const QByteArray dib = dc.Dib();
    const QByteArray file = MakeBitmapFile(dib);
    // The size of compressed bits depends on the picture, so it is taken from the header and the
    // other sizes are checked against it.
    const uint32_t bitsSize = LeU32(dib, 20);

    EXPECT_EQ(U16(file, 0), 0x4D42u);
    // 14 bytes of file header, then 1064 for the information header and table (40 + 256 * 4), then
    // the bits.
    EXPECT_EQ(LeU32(file, 2), 14u + 1064u + bitsSize);
    EXPECT_EQ(LeU32(file, 2), static_cast<uint32_t>(file.size()));
    EXPECT_EQ(U16(file, 6), 0u);
    EXPECT_EQ(U16(file, 8), 0u);
    EXPECT_EQ(LeU32(file, 10), 14u + 1064u);

    EXPECT_EQ(LeU32(dib, 0), 40u);
    EXPECT_EQ(LeU32(dib, 4), 37u);
    EXPECT_EQ(LeU32(dib, 8), 23u);
    EXPECT_EQ(U16(dib, 12), 1u);
    EXPECT_EQ(U16(dib, 14), 8u);
    EXPECT_EQ(LeU32(dib, 16), 1u);   // 8-bit RLE
    EXPECT_EQ(static_cast<int>(dib.size()), 1064 + static_cast<int>(bitsSize));
    for (int i = 0; i < 256; ++i) {
        const int at = 40 + 4 * i;
        // An entry is stored as blue, green, red and a zero byte, so red is read from the third
        // byte.
        EXPECT_EQ(MakeColour(static_cast<uint8_t>(dib[at + 2]), static_cast<uint8_t>(dib[at + 1]),
                             static_cast<uint8_t>(dib[at])),
                  table[i])
            << i;
        EXPECT_EQ(dib[at + 3], 0);
    }
}

TEST(DibWriterTest, BitsDecodeToTheRenderedImageMappedToTheTable)
{
    const DibColourTable table = GraphTable();
    DibDrawContext dc(101, 57, table);
    dc.FillRect(DrawRect{0, 0, 101, 57}, MakeColour(192, 192, 192));
    dc.SetPen(DrawPen::Make(MakeColour(0, 0, 192)));
    dc.MoveTo(0, 0);
    dc.LineTo(100, 56);
    dc.SetBrush(DrawBrush::Make(MakeColour(0, 160, 0)));
    dc.Ellipse(DrawRect{40, 10, 60, 30});
    dc.SetFont(DrawFont::Point("Arial", 100, 96));
    dc.SetBackMode(BackMode::Transparent);
    dc.TextOut(5, 40, "-10 0 1.5e+4");
    // A deep copy, so the expected pixels stay as they are while the context goes on to make the
    // bitmap.
    const QImage image = dc.Finish().copy();
    const QByteArray dib = dc.Dib();

    std::vector<uint8_t> decoded;
    // Skips the information header and the table, leaving only the compressed bits.
    ASSERT_TRUE(DecodeRle8(dib.mid(1064), 101, 57, decoded));
    const std::vector<uint8_t> expected = MapToTable(image, table);
    EXPECT_EQ(decoded, expected);
    // Edge colours from smoothed text must also land on one of the eleven set entries, and black
    // on 0 rather than on an unused entry from 11 up.
    for (uint8_t v : decoded)
        EXPECT_LT(v, 11);
    EXPECT_EQ(decoded[0], 3);                      // the line's start, top-left
    EXPECT_EQ(decoded[100], 9);                    // grey background, top-right
    // Row 20, column 50 is the middle of the ellipse's rectangle; the decoded rows run from the
    // top down.
    EXPECT_EQ(decoded[20 * 101 + 50], 2);          // inside the ellipse
}

TEST(DibWriterTest, EncoderRoundTripsRunsLiteralsAndLongRows)
{
    // A fixed seed gives the same pixels on every run, so a failure can be repeated.
    std::mt19937 gen(7);
    struct Case {
        const char* what;
        int width;
        int height;
        int colours;   // 0: one value throughout
    };
    // The width of 700 is more than a one-byte run count can hold, so a uniform row must be split,
    // for example into 255, 255 and 190.
    const Case cases[] = {
        {"one pixel", 1, 1, 2},   {"single value wide", 700, 3, 0}, {"two colours", 64, 5, 2},
        {"many colours", 513, 4, 11}, {"odd literal", 3, 1, 256}, {"pairs", 6, 2, 3},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> px(static_cast<size_t>(c.width) * c.height);
        for (auto& v : px)
            v = c.colours ? static_cast<uint8_t>(gen() % c.colours) : 9;
        // Three different values in a row make a literal of odd length, which the RLE format pads
        // to an even number of bytes.
        if (std::string(c.what) == "odd literal")
            px = {1, 2, 3};
        // The first row of six is pairs only; the second mixes one pair with single values, so the
        // encoder has to switch between runs and literals.
        if (std::string(c.what) == "pairs")
            px = {1, 1, 2, 2, 3, 3, 4, 5, 5, 6, 7, 8};
        const QByteArray bits = EncodeRle8(px, c.width, c.height);
        std::vector<uint8_t> back;
        EXPECT_TRUE(DecodeRle8(bits, c.width, c.height, back)) << c.what;
        EXPECT_EQ(back, px) << c.what;
        if (c.colours == 0) {
            // Three runs of two bytes per row make 18 bytes for the three rows, which leaves room
            // for the end marks.
            EXPECT_LT(bits.size(), 30) << "a uniform row is a few runs";
        }
    }
}

TEST(DibWriterTest, NearestColourPicksTheClosestEntryAndTheFirstOfEquals)
{
    const DibColourTable table = GraphTable();
    EXPECT_EQ(NearestTableIndex(table, MakeColour(200, 10, 5)), 1);
    // Each channel is 16 away from entry 9 but at least 32 away from the light entries 7 and 8.
    EXPECT_EQ(NearestTableIndex(table, MakeColour(208, 208, 208)), 9);
    EXPECT_EQ(NearestTableIndex(table, MakeColour(240, 240, 250)), 7);
    EXPECT_EQ(NearestTableIndex(table, MakeColour(20, 20, 20)), 0);   // not a later black
    DibDrawContext dc(2, 2, table);
    EXPECT_EQ(dc.NearestColour(MakeColour(208, 208, 208)), MakeColour(192, 192, 192));
}

TEST(DibWriterTest, ABitmapTooLargeToMakeGivesNothing)
{
    DibDrawContext dc(100000, 100000, GraphTable());
    EXPECT_FALSE(dc.IsValid());
    // Drawing into a context without a bitmap must do no harm; the empty result of Dib then tells
    // the caller that nothing was made.
    dc.FillRect(DrawRect{0, 0, 10, 10}, 0);
    dc.SetFont(DrawFont::Point("Arial", 100, 96));
    dc.TextOut(0, 0, "x");
    EXPECT_TRUE(dc.Dib().isEmpty());
    DibDrawContext ok(3, 3, GraphTable());
    EXPECT_TRUE(ok.IsValid());
    EXPECT_FALSE(ok.Dib().isEmpty());
}

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

TEST(DibWriterTest, AnIndependentDecoderReadsTheFileAsRendered)
{
    // The tool is optional, so a machine without it skips the test instead of failing it.
    const QString convert = QStandardPaths::findExecutable("convert");
    if (convert.isEmpty())
        GTEST_SKIP() << "no image converter installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const DibColourTable table = GraphTable();
    DibDrawContext dc(64, 48, table);
    dc.FillRect(DrawRect{0, 0, 64, 48}, MakeColour(192, 192, 192));
    dc.SetPen(DrawPen::Make(MakeColour(192, 0, 0)));
    dc.MoveTo(0, 47);
    dc.LineTo(63, 0);
    dc.SetFont(DrawFont::Point("Arial", 80, 96));
    dc.SetBackMode(BackMode::Transparent);
    dc.TextOut(2, 2, "0.5");
    const QImage image = dc.Finish().copy();
    const QString bmp = QDir(dir.path()).filePath("g.bmp"), ppm = QDir(dir.path()).filePath("g.ppm");
    {
        // The block closes the file before the converter starts; otherwise buffered bytes might be
        // missing from what it reads.
        QFile f(bmp);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(MakeBitmapFile(dc.Dib()));
    }
    QProcess p;
    p.start(convert, {bmp, ppm});
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QImage back(ppm);
    ASSERT_FALSE(back.isNull());
    ASSERT_EQ(back.size(), image.size());
    const std::vector<uint8_t> mapped = MapToTable(image, table);
    int wrong = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const QRgb q = back.pixel(x, y);
            // Compares the decoded colour with the table colour of the expected index, so bits,
            // row order and table are tested together. Counting the misses gives one failure
            // message instead of up to 3072.
            wrong += MakeColour(qRed(q), qGreen(q), qBlue(q)) != table[mapped[static_cast<size_t>(y) * 64 + x]];
        }
    EXPECT_EQ(wrong, 0);
}
