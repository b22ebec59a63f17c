// FontSpec: its order, and its conversions to and from character formats and fonts.
#include <QBrush>
#include <QFont>
#include <QTextCharFormat>
#include <gtest/gtest.h>

#include "app/core/fontspec.h"

namespace {

// Checks FontSpec's ordering and its conversions to character formats and fonts, starting mostly
// from the plain Arial built here. The order tests change a field or two on one side and look at
// the sign of Compare. The format tests go to a QTextCharFormat and back, or check which
// properties it carries, and the last test reads the resulting QFont.
FontSpec Arial()
{
    FontSpec f;
    f.face = "Arial";
    f.height = 200;
    f.pitchAndFamily = 34;
    return f;
}

TEST(FontSpecCompare, FaceWithoutCaseThenEachFieldInOrder)
{
    FontSpec a = Arial(), b = Arial();
    b.face = "ARIAL";
    EXPECT_EQ(FontSpec::Compare(a, b), 0);
    b = Arial();
    b.bold = true;
    EXPECT_EQ(FontSpec::Compare(a, b), -1) << "bold sorts after plain";
    EXPECT_EQ(FontSpec::Compare(b, a), 1);
    b = Arial();
    // The value has its top bit set; compared as signed it would be negative and sort before 1.
    b.colour = 0x80000000u;
    a.colour = 1;
    EXPECT_EQ(FontSpec::Compare(a, b), -1) << "colours compare unsigned";
    a = Arial(), b = Arial();
    b.height = 220;
    b.bold = true;
    a.bold = true;
    a.height = 240;
    EXPECT_EQ(FontSpec::Compare(a, b), 1) << "height before bold";
    a = Arial(), b = Arial();
    // The two fields pull in opposite directions: a has the larger character set and b the larger
    // pitch and family. The result of 1 shows that the character set is looked at first.
    a.charSet = 77;
    b.pitchAndFamily = 49;
    EXPECT_EQ(FontSpec::Compare(a, b), 1) << "character set before pitch and family";
    // The face outweighs both: Arial sorts before Courier although a still has the larger
    // character set.
    b.face = "Courier";
    EXPECT_EQ(FontSpec::Compare(a, b), -1);
}

TEST(FontSpecFormat, EveryFieldSurvivesTheFormatAndBack)
{
    FontSpec f;
    // Each field differs from that of an empty FontSpec, so one lost on the way would show.
    f.face = "Times New Roman";
    f.height = 290;
    f.bold = true;
    f.italic = true;
    f.underline = true;
    f.colour = 0x00336699;
    f.pitchAndFamily = 18;
    f.charSet = 77;
    EXPECT_EQ(FontSpec::FromCharFormat(f.ToCharFormat()), f);
    FontSpec plain = Arial();
    EXPECT_EQ(FontSpec::FromCharFormat(plain.ToCharFormat()), plain);
}

TEST(FontSpecFormat, AFormatWithoutPropertiesGivesEmptyFields)
{
    QTextCharFormat none;
    const FontSpec f = FontSpec::FromCharFormat(none);
    // Absent properties must not pick up Qt's own defaults, such as a standard font size.
    EXPECT_EQ(f, FontSpec());
    EXPECT_EQ(f.height, 0);

    QTextCharFormat faceOnly;
    faceOnly.setFontFamilies(QStringList{"Courier New"});
    faceOnly.setFontWeight(QFont::Bold);
    const FontSpec g = FontSpec::FromCharFormat(faceOnly);
    EXPECT_EQ(g.face, "Courier New");
    EXPECT_EQ(g.height, 0) << "no size gives height 0";
    EXPECT_TRUE(g.bold);
    EXPECT_EQ(g.pitchAndFamily, 0);
}

TEST(FontSpecFormat, ConvertingBackSetsEveryProperty)
{
    FontSpec f;
    f.face = std::string(40, 'x');
    const QTextCharFormat c = f.ToCharFormat();
    // Merging a QTextCharFormat into text changes only the properties it carries. A property left
    // out because its value is off would leave the old bold or underline in place, so all of them
    // have to be set.
    for (int p : {int(QTextFormat::FontFamilies), int(QTextFormat::FontPointSize), int(QTextFormat::FontWeight),
                  int(QTextFormat::FontItalic), int(QTextFormat::TextUnderlineStyle), int(QTextFormat::FontStrikeOut),
                  int(QTextFormat::ForegroundBrush), int(QTextFormat::TextVerticalAlignment),
                  int(kPitchAndFamilyProperty), int(kCharSetProperty)})
        EXPECT_TRUE(c.hasProperty(p)) << p;
    EXPECT_EQ(c.fontFamilies().toStringList().first().size(), 31) << "the face is cut to 31 characters";
    EXPECT_FALSE(c.fontStrikeOut());
}

TEST(FontSpecFont, HeightInTenthsOfAPointWeightAndFamily)
{
    FontSpec f = Arial();
    f.height = 205;   // 102 tenths: 10.2 points
    f.bold = true;
    f.italic = true;
    const QFont q = f.ToFont();
    EXPECT_EQ(q.family(), "Arial");
    // Twenty height units make a point. 205 would be 10.25 points, and the part below a tenth is
    // dropped.
    EXPECT_DOUBLE_EQ(q.pointSizeF(), 10.2);
    EXPECT_EQ(q.weight(), QFont::Bold);
    EXPECT_TRUE(q.italic());
    EXPECT_FALSE(q.underline());
    EXPECT_FALSE(q.strikeOut());
    // Qt uses the style hint to choose a replacement when the named family is not installed. A
    // pitchAndFamily of 34 gives sans serif; 0x31 gives typewriter and fixed pitch.
    EXPECT_EQ(q.styleHint(), QFont::SansSerif);
    FontSpec m = Arial();
    m.face = "Courier";
    m.pitchAndFamily = 0x31;
    EXPECT_EQ(m.ToFont().styleHint(), QFont::TypeWriter);
    EXPECT_TRUE(m.ToFont().fixedPitch());
}

}
