// Our metafile writer: well-formed records, header fields, and text kept as text records.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <map>

#include "filebytes.h"
#include "platform/draw/draw_emf.h"

namespace {

// Draws through an EmfDrawContext and checks the finished metafile byte by byte rather than as a
// picture. Parse walks the records, gathers the wide texts and stops at the first inconsistency
// with a message in error. Stored records keep their 8-byte type and size prefix, so the offsets
// given to I32 count from the start of the record. The last test hands a saved file to an external
// converter instead and looks at the SVG that comes out.
int32_t I32(const QByteArray& b, int at) { return static_cast<int32_t>(LeU32(b, at)); }

struct Parsed {
    // Stays false on every early return, so records and texts may then hold only what was read
    // before the fault.
    bool ok = false;
    std::string error;
    std::vector<std::pair<uint32_t, QByteArray>> records;   // type, whole record
    std::vector<std::string> texts;
};

// Walks the records as a reader does and checks every size and count it relies on.
Parsed Parse(const QByteArray& emf)
{
    Parsed p;
    int at = 0;
    // A tail too short for a type and a size ends the walk and is caught below, because at then
    // falls short of the file size.
    while (at + 8 <= emf.size()) {
        const uint32_t type = LeU32(emf, at), size = LeU32(emf, at + 4);
        // The lower limit also keeps the walk moving: a size of 0 would leave at where it is for
        // ever.
        if (size < 8 || size % 4 || at + static_cast<int>(size) > emf.size()) {
            p.error = "bad record size at " + std::to_string(at);
            return p;
        }
        const QByteArray rec = emf.mid(at, static_cast<int>(size));
        p.records.emplace_back(type, rec);
        if (type == 84) {   // wide text out
            const int n = I32(rec, 44), off = I32(rec, 48), offDx = I32(rec, 72);
            // Both offsets count from the record's start, and the fixed part is 76 bytes long, so
            // text may not begin earlier. For "-10", n is 3: 6 bytes must fit from off and 12 from
            // offDx.
            if (off + 2 * n > static_cast<int>(size) || offDx + 4 * n > static_cast<int>(size) || off < 76) {
                p.error = "text record out of bounds";
                return p;
            }
            QString s;
            // The casts to uint8_t stop a signed char from spreading its sign: é is stored as E9
            // 00 and must become 0x00E9, not 0xFFE9.
            for (int i = 0; i < n; ++i)
                s.append(QChar(static_cast<char16_t>(static_cast<uint8_t>(rec[off + 2 * i]) |
                                                     static_cast<uint8_t>(rec[off + 2 * i + 1]) << 8)));
            p.texts.push_back(s.toStdString());
        }
        at += static_cast<int>(size);
        // Bytes after the end record are not read, so they too show up as a mismatch between at
        // and the file size.
        if (type == 14)
            break;
    }
    if (p.records.empty() || p.records.front().first != 1) {
        p.error = "no header first";
        return p;
    }
    const QByteArray& h = p.records.front().second;
    // The header repeats the file's length in bytes at 48 and the number of records at 52,
    // counting itself and the end record.
    if (LeU32(h, 40) != 0x464D4520 || LeU32(h, 48) != static_cast<uint32_t>(emf.size()) ||
        LeU32(h, 52) != p.records.size() || at != emf.size() || p.records.back().first != 14) {
        p.error = "header counts or end record wrong";
        return p;
    }
    p.ok = true;
    return p;
}

}

TEST(EmfWriterTest, RecordsAreWellFormedAndTextsAreTextRecords)
{
    EmfDrawContext dc(DrawRect{0, 0, 200, 100}, EmfReference::FromDpi(96, 96, 1920, 1080));
    dc.FillRect(DrawRect{0, 0, 200, 100}, MakeColour(192, 192, 192));
    DrawPen dashed = DrawPen::Make(MakeColour(192, 0, 0), 1, DrawPen::User);
    dashed.dashCount = 2;
    dashed.dashes[0] = 4;
    dashed.dashes[1] = 2;
    dc.SetPen(dashed);
    dc.MoveTo(10, 10);
    const DrawPoint pts[] = {{20, 30}, {40, 50}, {60, 20}};
    dc.PolylineTo(pts, 3);
    dc.SetBrush(DrawBrush::MakeHollow());
    dc.Ellipse(DrawRect{5, 5, 10, 10});
    dc.Save();
    dc.IntersectClip(DrawRect{0, 0, 100, 50});
    dc.SetFont(DrawFont::Point("MS Sans Serif", 80, 96));
    dc.SetBackMode(BackMode::Transparent);
    dc.SetTextAlign(TA_Center | TA_Top);
    // With top alignment at y 60 this text lies below the clip's bottom edge of 50, yet its record
    // is still expected: clipping does not drop text records.
    dc.TextOut(50, 60, "-10");
    dc.Restore();
    DrawFont vertical = DrawFont::Point("Arial", 100, 96);
    // Tenths of a degree, so 900 is a quarter turn and the text reads upwards.
    vertical.escapement = 900;
    dc.SetFont(vertical);
    // Seven characters take 14 bytes and need two more to reach a multiple of 4; "ab" takes 4 and
    // needs none.
    dc.TextOut(5, 50, "Title é");   // odd and even lengths, non-ASCII
    dc.TextOut(5, 50, "ab");
    const QByteArray emf = dc.Finish();

    const Parsed p = Parse(emf);
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.texts, (std::vector<std::string>{"-10", "Title é", "ab"}));
    // Indexing a type that never occurred gives 0, so a missing record fails its expectation
    // below.
    std::map<uint32_t, int> kinds;
    for (const auto& r : p.records)
        ++kinds[r.first];
    EXPECT_EQ(kinds[6], 1);    // one polyline-to
    EXPECT_EQ(kinds[95], 1);   // the dashed pen as an extended pen
    EXPECT_EQ(kinds[82], 2);   // two fonts
    EXPECT_GE(kinds[30], 1);   // the clip
    EXPECT_GE(kinds[75], 2);   // set and lifted again

    for (const auto& r : p.records)
        if (r.first == 6) {
            // The count at 24 is 3, not 4, because the MoveTo point is not part of the record.
            // Points follow from 28 at 8 bytes each, which puts the third, (60, 20), at 44 and 48.
            EXPECT_EQ(I32(r.second, 24), 3);
            EXPECT_EQ(I32(r.second, 28), 20);
            EXPECT_EQ(I32(r.second, 44), 60);
            EXPECT_EQ(I32(r.second, 48), 20);
        }
}

TEST(EmfWriterTest, HeaderHoldsFrameInHundredthsOfMillimetreAndReferenceDevice)
{
    EmfReference ref = EmfReference::FromDpi(96, 96, 1920, 1080);
    // 1920 / 96 * 25.4 is 508 exactly; 1080 / 96 * 25.4 is 285.75 and rounds up to 286.
    EXPECT_EQ(ref.widthMm, 508);
    EXPECT_EQ(ref.heightMm, 286);
    EmfDrawContext dc(DrawRect{10, 20, 650, 500}, ref);
    dc.FillRect(DrawRect{10, 20, 650, 500}, 0);
    const QByteArray emf = dc.Finish();
    const Parsed p = Parse(emf);
    ASSERT_TRUE(p.ok) << p.error;
    const QByteArray& h = p.records.front().second;
    // MulDiv(v, mm * 100, px), right and bottom less one.
    EXPECT_EQ(I32(h, 24), 265);     // 10 * 50800 / 1920 = 264.58
    EXPECT_EQ(I32(h, 28), 530);     // 20 * 28600 / 1080 = 529.6
    EXPECT_EQ(I32(h, 32), 17171);   // 649 * 50800 / 1920 = 17171.4
    EXPECT_EQ(I32(h, 36), 13214);   // 499 * 28600 / 1080 = 13214.1
    EXPECT_EQ(I32(h, 8), 10);       // bounds of what was drawn, inclusive
    // The filled rectangle's bottom, 500, is exclusive, so the last row drawn is 499.
    EXPECT_EQ(I32(h, 20), 499);
    // The device size in pixels starts at 72 and in millimetres at 80, so 84 is the rounded
    // height.
    EXPECT_EQ(I32(h, 72), 1920);
    EXPECT_EQ(I32(h, 84), 286);
    EXPECT_EQ(dc.DpiX(), 96);
}

TEST(EmfWriterTest, SaveToReportsAFileThatCannotBeWritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EmfDrawContext dc(DrawRect{0, 0, 10, 10});
    dc.MoveTo(0, 0);
    dc.LineTo(5, 5);
    std::string error;
    const std::string good = QDir(dir.path()).filePath("g.emf").toStdString();
    EXPECT_TRUE(dc.SaveTo(good, error)) << error;
    EXPECT_TRUE(Parse([&] { QFile f(QString::fromStdString(good)); f.open(QIODevice::ReadOnly); return f.readAll(); }()).ok);

    EmfDrawContext other(DrawRect{0, 0, 10, 10});
    // The directory "missing" does not exist in the fresh temporary one, so opening fails whatever
    // rights the user has.
    const std::string bad = QDir(dir.path()).filePath("missing/g.emf").toStdString();
    EXPECT_FALSE(other.SaveTo(bad, error));
    EXPECT_FALSE(error.empty());
}

#include <QProcess>
#include <QStandardPaths>

TEST(EmfWriterTest, AnIndependentReaderConvertsItWithItsTexts)
{
    const QString conv = QStandardPaths::findExecutable("emf2svg-conv");
    if (conv.isEmpty())
        GTEST_SKIP() << "no metafile converter installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EmfDrawContext dc(DrawRect{0, 0, 300, 200});
    dc.FillRect(DrawRect{0, 0, 300, 200}, MakeColour(192, 192, 192));
    dc.SetPen(DrawPen::Make(MakeColour(192, 0, 0)));
    dc.MoveTo(10, 190);
    const DrawPoint pts[] = {{100, 20}, {200, 150}, {290, 10}};
    dc.PolylineTo(pts, 3);
    dc.SetFont(DrawFont::Point("Arial", 100, 96));
    dc.SetBackMode(BackMode::Transparent);
    dc.SetTextAlign(TA_Center | TA_Bottom);
    dc.TextOut(150, 200, "TIME");
    DrawFont vertical = DrawFont::Point("Arial", 100, 96);
    vertical.escapement = 900;
    dc.SetFont(vertical);
    dc.TextOut(5, 100, "x, y");
    std::string error;
    const QString emf = QDir(dir.path()).filePath("t.emf"), svg = QDir(dir.path()).filePath("t.svg");
    ASSERT_TRUE(dc.SaveTo(emf.toStdString(), error)) << error;
    QProcess p;
    p.start(conv, {"-i", emf, "-o", svg});
    // Also false when the converter could not be started, not just after 30 seconds.
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QFile f(svg);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.contains("CDATA[TIME]"));
    EXPECT_TRUE(text.contains("CDATA[x, y]"));
    // SVG's y axis points down, so the counter-clockwise quarter turn comes out negative.
    EXPECT_TRUE(text.contains("rotate(-90"));
    // 192 is 0xC0, the red of the pen.
    EXPECT_TRUE(text.contains("#C00000"));
}
