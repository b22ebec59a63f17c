// The preferences record in the user's settings: defaults, reading rules, saving.
#include <climits>
#include <gtest/gtest.h>

#include "app/core/appsettings.h"
#include "platform/core/settings.h"

namespace {

// Runs the preferences record against an in-memory store that SetUp installs as the user's
// settings. Tests put texts in with Put or Save, read them back through Loaded or Load, and
// compare single fields or the lines of Describe. The printer blocks go through the same store by
// their own load and save functions. Each test gets a new fixture, so values do not carry over
// from one test to the next.
class AppSettingsTest : public testing::Test {
protected:
    void SetUp() override { SetUserSettings(&user); }
    // The store is a member of the fixture, so the global pointer to it has to be cleared before
    // the fixture is destroyed.
    void TearDown() override { SetUserSettings(nullptr); }
    void Put(const char* section, const char* name, const std::string& text)
    {
        // A failed ASSERT returns from Put alone; the calling test is marked as failed but goes
        // on.
        ASSERT_TRUE(user.WriteString(ProfileKey(section), name, text));
    }
    AppSettings Loaded()
    {
        AppSettings s;
        s.NewDoc = false;   // Load must not keep what the record held
        s.Load();
        return s;
    }
    MemorySettingsStore user;
};

TEST_F(AppSettingsTest, AnEmptyStoreGivesEveryDefault)
{
    const AppSettings s = Loaded();
    // The comparison covers the order of the lines as well as their text, so a new setting has to
    // be added here at the place where Describe puts it.
    const std::vector<std::string> expected = {
        "Settings\\NewDoc = 1", "Settings\\AutoRecomp = 1", "Settings\\ConfRecomp = 1",
        "Settings\\UseRegional = 0", "Settings\\PauseCurveFit = 0",
        "Settings\\DefaultFont\\Name = Arial", "Settings\\DefaultFont\\Size = 200",
        "Settings\\DefaultFont\\Bold = 0", "Settings\\DefaultFont\\Italic = 0",
        "Settings\\DefaultFont\\Pitch&Family = 34", "Settings\\DefaultFont\\CharacterSet = 0",
        "Settings\\Margins\\Left = 2540", "Settings\\Margins\\Top = 2540", "Settings\\Margins\\Right = 2540",
        "Settings\\Margins\\Bottom = 2540",
        "Settings\\GraphWindows\\TableView = 0", "Settings\\GraphWindows\\DataButtons = 1",
        "Settings\\GraphWindows\\Legend = 0", "Settings\\GraphWindows\\Parameters = 0",
        "Settings\\GraphWindows\\ColoredLines = 1", "Settings\\GraphWindows\\DashedLines = 0",
        "Settings\\GraphWindows\\DataPoints = 0", "Settings\\GraphWindows\\Gridlines = 1",
        "Settings\\GraphWindows\\ImportedDataCircles = 0",
        "Settings\\Diagram\\OwnerDistance = 10", "Settings\\Diagram\\GridSpacing = 30",
        "Settings\\Diagram\\ArcStyle = 1", "Settings\\Diagram\\GridOn = 0", "Settings\\Diagram\\DragOutline = 1",
        "Settings\\Diagram\\DragAlert = 1", "Settings\\Diagram\\SmallIcons = 1",
        "Settings\\EquationHelp\\Left = 0", "Settings\\EquationHelp\\Top = 0", "Settings\\EquationHelp\\Right = 0",
        "Settings\\EquationHelp\\Bottom = 0",
        "Settings\\MainFrame\\Left = 0", "Settings\\MainFrame\\Top = 0", "Settings\\MainFrame\\Right = 0",
        "Settings\\MainFrame\\Bottom = 0", "Settings\\MainFrame\\Maximized = 0",
    };
    EXPECT_EQ(s.Describe(), expected);
    EXPECT_EQ(s.DefaultFont, AppSettings::DefaultFontSpec());
    // Underline and colour have no line in Describe, so their defaults are checked on the font
    // itself.
    EXPECT_FALSE(s.DefaultFont.underline);
    EXPECT_EQ(s.DefaultFont.colour, 0u);
    EXPECT_TRUE(s.MainFrame.IsEmpty());
}

TEST_F(AppSettingsTest, AnIncompleteRectangleIsIgnoredAsAWhole)
{
    struct Case {
        std::vector<std::pair<const char*, const char*>> values;
        WindowPlacement expected;
    };
    // An empty expected placement means the rectangle was refused. One absent side, one side that
    // is no number, or one side of -2147483648 discards the other three good sides too. Other
    // negative sides are accepted, as -5 and -6 show, and an absent Maximized reads as false.
    const Case cases[] = {
        {{{"Left", "10"}, {"Top", "20"}, {"Right", "300"}}, {}},
        {{{"Left", "10"}, {"Top", "20"}, {"Right", "300"}, {"Bottom", "-2147483648"}}, {}},
        {{{"Left", "-2147483648"}, {"Top", "20"}, {"Right", "300"}, {"Bottom", "400"}}, {}},
        {{{"Left", "10"}, {"Top", "x"}, {"Right", "300"}, {"Bottom", "400"}}, {}},
        {{{"Left", "10"}, {"Top", "20"}, {"Right", "300"}, {"Bottom", "400"}, {"Maximized", "1"}},
         {10, 20, 300, 400, true}},
        {{{"Left", "-5"}, {"Top", "-6"}, {"Right", "300"}, {"Bottom", "400"}}, {-5, -6, 300, 400, false}},
    };
    for (const Case& c : cases) {
        // Without this, values of the previous case would fill in for absent ones: the fifth
        // case's Maximized of 1 would still be there for the sixth, which expects false.
        user.DeleteKey(ProfileKey("Settings\\MainFrame"));
        for (auto& v : c.values)
            Put("Settings\\MainFrame", v.first, v.second);
        EXPECT_EQ(Loaded().MainFrame, c.expected) << c.values.size() << " values";
    }
    // With only Left stored, Left itself also falls back to 2540; the stored 100 is not mixed with
    // three defaults.
    Put("Settings\\Margins", "Left", "100");
    EXPECT_EQ(Loaded().Margins, (SettingsRect{2540, 2540, 2540, 2540}));
}

TEST_F(AppSettingsTest, ValuesThatDoNotParseReadAsTheDefaultAndFlagsAreNonZero)
{
    Put("Settings", "NewDoc", "abc");
    // A flag is true for any number but zero, so -1, 2 and 7 all read as true. Legend shows this
    // best, since its default is false.
    Put("Settings", "UseRegional", "-1");
    Put("Settings\\GraphWindows", "Gridlines", "2");
    Put("Settings\\GraphWindows", "Legend", "7");
    // A fraction does not parse as a whole number, so the result is the default 30 and not 12.
    Put("Settings\\Diagram", "GridSpacing", "12.5");
    // Loading does not limit the range: -3 comes back as it was stored.
    Put("Settings\\Diagram", "OwnerDistance", "-3");
    Put("Settings\\DefaultFont", "Name", "Courier New");
    ASSERT_TRUE(user.WriteBytes(ProfileKey("Settings"), "AutoRecomp", "\x00"));
    const AppSettings s = Loaded();
    EXPECT_TRUE(s.NewDoc);
    EXPECT_TRUE(s.UseRegional);
    EXPECT_TRUE(s.Gridlines);
    EXPECT_TRUE(s.Legend);
    EXPECT_EQ(s.GridSpacing, 30);
    EXPECT_EQ(s.OwnerDistance, -3);
    EXPECT_TRUE(s.AutoRecomp) << "a value of another type reads as the default";
    EXPECT_EQ(s.DefaultFont.face, "Courier New");
}

TEST_F(AppSettingsTest, SavingWritesEveryValueWithFlagsAsZeroOrOne)
{
    AppSettings s;
    s.NewDoc = false;
    s.Gridlines = true;
    s.DefaultFont.face = "Times New Roman";
    s.DefaultFont.bold = true;
    s.DefaultFont.underline = true;   // not stored
    s.DefaultFont.colour = 0xFF;      // not stored
    s.Margins = {1000, 1100, 1200, 1300};
    s.EquationHelp = {1, 2, 3, 4};
    s.MainFrame = {5, 6, 700, 800, true};
    s.GridSpacing = -40;
    ASSERT_TRUE(s.Save());

    const std::vector<std::string> lines = s.Describe();
    int values = 0;
    // Each line is split at " = " and then at its last backslash. "Settings\Diagram\GridSpacing =
    // -40" gives the section Settings\Diagram, the name GridSpacing and the text -40, which must
    // be what the store holds.
    for (const std::string& line : lines) {
        const size_t eq = line.find(" = ");
        const std::string path = line.substr(0, eq);
        const size_t slash = path.rfind('\\');
        auto stored = user.ReadString(ProfileKey(path.substr(0, slash)), path.substr(slash + 1));
        ASSERT_TRUE(stored) << path << " was not written";
        EXPECT_EQ(*stored, line.substr(eq + 3)) << path;
        ++values;
    }
    // The count guards against a Describe that returns too few lines, which the loop alone would
    // not notice.
    EXPECT_EQ(values, 40);
    EXPECT_FALSE(user.QueryValue(ProfileKey("Settings\\DefaultFont"), "Underline"));

    AppSettings back;
    back.Load();
    // Underline and colour were set but not stored, so the loaded font equals the saved one only
    // after both are cleared.
    FontSpec expectedFont = s.DefaultFont;
    expectedFont.underline = false;
    expectedFont.colour = 0;
    EXPECT_EQ(back.DefaultFont, expectedFont);
    EXPECT_EQ(back.Describe(), lines);
}

TEST_F(AppSettingsTest, ARefusedWriteIsReported)
{
    // The store now refuses writes, and Save has to pass that on as false.
    user.SetReadOnly(true);
    EXPECT_FALSE(AppSettings().Save());
}

TEST_F(AppSettingsTest, PrinterBlocksAreBytesAndAnotherTypeIsIgnored)
{
    PrinterChoice c;
    c.printerName = "Office Laser";
    c.pageSizeId = 4;
    c.orientation = 1;
    c.copies = 2;
    // The choice is stored as two separate blocks, DevMode and DevNames, and decoding needs both.
    ASSERT_TRUE(SavePrinterBlocks(EncodePrinterChoice(c)));
    PrinterBlocks b = LoadPrinterBlocks();
    PrinterChoice back;
    ASSERT_TRUE(DecodePrinterChoice(b, back));
    EXPECT_EQ(back.printerName, "Office Laser");
    EXPECT_EQ(back.pageSizeId, 4);
    EXPECT_EQ(back.orientation, 1);
    EXPECT_EQ(back.copies, 2);

    // This replaces the bytes with a string under the same name. That block then loads as absent
    // while the other still loads, and decoding refuses the lone block.
    Put("Settings\\Printer", "DevMode", "not bytes");
    b = LoadPrinterBlocks();
    EXPECT_FALSE(b.devMode);
    EXPECT_TRUE(b.devNames);
    EXPECT_FALSE(DecodePrinterChoice(b, back));

    // Saving absent blocks removes the stored values, so an old printer choice does not linger.
    ASSERT_TRUE(SavePrinterBlocks(PrinterBlocks{}));
    EXPECT_FALSE(user.QueryValue(ProfileKey("Settings\\Printer"), "DevNames"));
    EXPECT_FALSE(user.QueryValue(ProfileKey("Settings\\Printer"), "DevMode"));

    // Both blocks are present here, but their content is too short to decode, so presence alone is
    // not enough.
    PrinterBlocks junk{std::string("abc"), std::string("def")};
    EXPECT_FALSE(DecodePrinterChoice(junk, back));
}

}
