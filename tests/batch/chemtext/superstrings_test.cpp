// Page strings built from character boxes and text lines, resolved against
// the seed superatom database.

#include "superatom_seed.h"

#include "batch/chemtext/SubMolCTBuilder.h"
#include "batch/chemtext/SuperStrings.h"
#include "batch/ocr/MI_CharBox.h"

#include <gtest/gtest.h>

#include <sstream>
#include <utility>

using namespace chemtexttest;

namespace {

int gWords[16];

// A character box of 10 x 20 pixels unless told otherwise.
MI_CharBox glyph(char ch, int left, int top, int word, short region = 0, short font = 20, int width = 10,
                 int height = 20)
{
    MI_CharBox box;
    box.left = static_cast<unsigned short>(left);
    box.right = static_cast<unsigned short>(left + width - 1);
    box.top = static_cast<unsigned short>(top);
    box.bottom = static_cast<unsigned short>(top + height - 1);
    box.ch = static_cast<unsigned char>(ch);
    box.font_size = font;
    box.word = &gWords[word];
    box.region = region;
    return box;
}

// The characters of a word from left to right, touching.
std::vector<MI_CharBox> word(const std::string& text, int left, int top, int wordId, short region = 0,
                             short font = 20)
{
    std::vector<MI_CharBox> boxes;
    for (size_t i = 0; i < text.size(); ++i)
        boxes.push_back(glyph(text[i], left + 10 * static_cast<int>(i), top, wordId, region, font));
    return boxes;
}

MI_CharBox inverted(MI_CharBox box)
{
    std::swap(box.left, box.right);
    std::swap(box.top, box.bottom);
    return box;
}

std::vector<MI_CharBox> join(std::initializer_list<std::vector<MI_CharBox>> parts)
{
    std::vector<MI_CharBox> all;
    for (const std::vector<MI_CharBox>& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

BasicBox<int> box(int xMin, int yMin, int xMax, int yMax)
{
    BasicBox<int> result;
    result.xMin = xMin;
    result.yMin = yMin;
    result.xMax = xMax;
    result.yMax = yMax;
    return result;
}

// What the page extractor does with an image page's strings.
void correctSuperatoms(SuperStrings& strings)
{
    strings.PickSuperAtom();
    strings.ReplaceUnrecognised();
    strings.BalanceFontSizeInBlocks();
}

std::vector<std::string> texts(const SuperStrings& strings)
{
    std::vector<std::string> all;
    for (int i = 0; i < strings.size(); ++i)
        all.push_back(strings.getSuperatomString(i));
    return all;
}

} // namespace

class SuperStringsTest : public SeedDatabaseTest {
protected:
    void SetUp() override
    {
        SeedDatabaseTest::SetUp();
        // Stacked texts must start within 5 columns of each other.
        Talvo::Utils::ParametersFactory::create()->setParameter("LeftDiffVertSatom", 5);
    }
};

TEST_F(SuperStringsTest, CharacterRunsBecomeTexts)
{
    struct Case {
        const char* what;
        std::vector<MI_CharBox> boxes;
        std::vector<std::string> texts;
        std::vector<int> codes;
    };
    const MI_CharBox blank = glyph(' ', 20, 10, 0);
    const MI_CharBox empty = glyph('\0', 20, 10, 0);
    const std::vector<Case> cases = {
        {"one word", word("OMe", 10, 10, 0), {"OMe"}, {1001}},
        {"blank inside a word", join({word("O", 10, 10, 0), {blank}, word("Me", 30, 10, 0)}), {"OMe"}, {1001}},
        {"no-character box", join({{empty}, word("Ph", 30, 10, 0)}), {"Ph"}, {1000}},
        {"lone E", word("E", 10, 10, 0), {"Et"}, {1003}},
        {"new region", join({word("Ph", 10, 10, 0, 0), word("Et", 30, 10, 0, 1)}), {"Ph", "Et"}, {1000, 1003}},
        {"aligned words merge", join({word("O", 10, 10, 0), word("H", 22, 10, 1)}), {"OH"}, {1006}},
        {"distant words stay apart", join({word("O", 10, 10, 0), word("H", 60, 10, 1)}), {"O", "H"}, {8, 1}},
        {"raised word is apart", join({word("O", 10, 10, 0), word("H", 20, 40, 1)}), {"O", "H"}, {8, 1}},
    };
    for (const Case& c : cases) {
        SuperStrings strings;
        strings.createSuperAtomInfo(c.boxes.data(), static_cast<int>(c.boxes.size()));
        EXPECT_EQ(c.texts, texts(strings)) << c.what;
        for (int i = 0; i < strings.size() && i < static_cast<int>(c.codes.size()); ++i) {
            EXPECT_EQ(c.codes[static_cast<size_t>(i)], strings.getCode(i)) << c.what << " " << i;
            EXPECT_EQ(SuperStrings::SUPERATOM, strings.getFlags(i)) << c.what << " " << i;
            EXPECT_EQ(strings.getSuperatomString(i), strings.getRecognisedString(i)) << c.what;
        }
    }
}

TEST_F(SuperStringsTest, TextKeepsItsBoxesAndAverageHeight)
{
    const std::vector<MI_CharBox> boxes = {glyph('O', 10, 10, 0, 0, 18), glyph('M', 20, 8, 0, 0, 21),
                                           glyph('e', 30, 14, 0, 0, 22, 8, 16)};
    SuperStrings strings;
    strings.createSuperAtomInfo(boxes.data(), 3);
    ASSERT_EQ(1, strings.size());
    EXPECT_EQ(20, strings.GetHeight(0)); // (18 + 21 + 22) / 3
    const BasicBox<int> all = strings.getEnclosingBox(0);
    EXPECT_EQ(10, all.xMin);
    EXPECT_EQ(37, all.xMax);
    EXPECT_EQ(8, all.yMin);
    EXPECT_EQ(29, all.yMax);
    ASSERT_EQ(3u, strings.CharBoxArray(0).size());
    EXPECT_EQ(30, strings.CharBoxArray(0)[2].xMin);
}

// A box cut into pieces (two letters of one component, one over the other)
// stands for its pieces' characters, each with its own box.
TEST_F(SuperStringsTest, ACutBoxGivesItsPiecesCharacters)
{
    MI_SubCharBox lower;
    lower.left = 10;
    lower.right = 19;
    lower.top = 24;
    lower.bottom = 36;
    lower.ch = 'H';
    MI_SubCharBox upper = lower;
    upper.top = 10;
    upper.bottom = 22;
    upper.ch = 'N';
    upper.next = &lower;
    MI_CharBox cut = glyph('\0', 10, 10, 0, 0, 20, 10, 27);
    cut.pieces = &upper;
    const std::vector<MI_CharBox> boxes = {glyph('O', 40, 10, 1), cut};
    SuperStrings strings;
    strings.createSuperAtomInfo(boxes.data(), static_cast<int>(boxes.size()));
    ASSERT_EQ(2, strings.size());
    EXPECT_EQ("NH", strings.getRecognisedString(1));
    const BasicBox<int> all = strings.getEnclosingBox(1);
    EXPECT_EQ(10, all.yMin);
    EXPECT_EQ(36, all.yMax);
    ASSERT_EQ(2u, strings.CharBoxArray(1).size());
    EXPECT_EQ(22, strings.CharBoxArray(1)[0].yMax);
    EXPECT_EQ(24, strings.CharBoxArray(1)[1].yMin);
}

TEST_F(SuperStringsTest, LongRunKeepsEveryCharacter)
{
    const std::string run(45, 'Q');
    const std::vector<MI_CharBox> boxes = word(run, 0, 10, 0);
    SuperStrings strings;
    strings.createSuperAtomInfo(boxes.data(), static_cast<int>(boxes.size()));
    EXPECT_EQ((std::vector<std::string>{std::string(40, 'Q'), std::string(5, 'Q')}), texts(strings));
    EXPECT_EQ(40u, strings.CharBoxArray(0).size());
    EXPECT_EQ(0, strings.cursor());
}

TEST_F(SuperStringsTest, StackedTextsAreJoinedWhenTheDatabaseKnowsThem)
{
    struct Case {
        const char* upper;
        const char* lower;
        std::vector<std::string> texts;
        std::vector<int> flags;
        std::vector<int> codes;
    };
    const int above = SuperStrings::SUPERATOM | SuperStrings::VERTICAL_ABOVE;
    const int below = SuperStrings::SUPERATOM | SuperStrings::VERTICAL_BELOW;
    const std::vector<Case> cases = {
        {"CO", "OH", {"COOH", ""}, {above, SuperStrings::JOINED_AWAY}, {1004, 0}},
        {"OH", "CO", {"", "COOH"}, {SuperStrings::JOINED_AWAY, below}, {0, 1004}},
        {"OH", "Et", {"OH", "Et"}, {SuperStrings::SUPERATOM, SuperStrings::SUPERATOM}, {1006, 1003}},
        {"OH", "Xq", {"OH", "Xq"}, {SuperStrings::SUPERSTRING, SuperStrings::SUPERSTRING}, {0, 0}},
    };
    for (const Case& c : cases) {
        // Lower text one pixel to the right and 6 rows below: left-aligned,
        // closer than half the height.
        const std::vector<MI_CharBox> boxes = join({word(c.upper, 100, 100, 0), word(c.lower, 101, 126, 1)});
        SuperStrings strings;
        strings.createSuperAtomInfo(boxes.data(), static_cast<int>(boxes.size()));
        EXPECT_EQ(c.texts, texts(strings)) << c.upper << c.lower;
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(c.flags[static_cast<size_t>(i)], strings.getFlags(i)) << c.upper << c.lower << i;
            EXPECT_EQ(c.codes[static_cast<size_t>(i)], strings.getCode(i)) << c.upper << c.lower << i;
        }
    }
    // The joined text owns both boxes.
    const std::vector<MI_CharBox> boxes = join({word("CO", 100, 100, 0), word("OH", 101, 126, 1)});
    SuperStrings strings;
    strings.createSuperAtomInfo(boxes.data(), 4);
    EXPECT_EQ(4u, strings.CharBoxArray(0).size());
    EXPECT_TRUE(strings.CharBoxArray(1).empty());
    EXPECT_EQ(145, strings.getEnclosingBox(0).yMax);
    EXPECT_EQ(120, strings.getEnclosingBox(0).xMax);
}

TEST_F(SuperStringsTest, StackedTextsNeedLeftAlignmentAndASmallGap)
{
    struct Case {
        int lowerLeft;
        int lowerTop;
        bool joined;
    };
    for (const Case& c : std::vector<Case>{{104, 126, true}, {105, 126, false}, {96, 126, true},
                                           {101, 119, false}, {101, 120, true},
                                           {101, 128, true}, {101, 129, false}}) {
        const std::vector<MI_CharBox> boxes = join({word("CO", 100, 100, 0), word("OH", c.lowerLeft, c.lowerTop, 1)});
        SuperStrings strings;
        strings.createSuperAtomInfo(boxes.data(), 4);
        EXPECT_EQ(c.joined, strings.getSuperatomString(0) == "COOH") << c.lowerLeft << "," << c.lowerTop;
    }
    // Without the pairing switch nothing is paired.
    const std::vector<MI_CharBox> boxes = join({word("CO", 100, 100, 0), word("OH", 101, 126, 1)});
    SuperStrings strings;
    strings.setVerticalPairing(false);
    strings.createSuperAtomInfo(boxes.data(), 4);
    EXPECT_EQ((std::vector<std::string>{"CO", "OH"}), texts(strings));
}

TEST_F(SuperStringsTest, UnresolvedTextsBecomeQuestionMarks)
{
    const std::vector<MI_CharBox> boxes = join({word("Ph", 10, 10, 0, 0), word("Xq", 100, 10, 1, 1),
                                                word("12", 200, 10, 2, 2), word("0", 300, 10, 3, 3)});
    SuperStrings strings;
    strings.createSuperAtomInfo(boxes.data(), static_cast<int>(boxes.size()));
    EXPECT_EQ(1, strings.cursor());
    correctSuperatoms(strings);
    EXPECT_EQ((std::vector<std::string>{"Ph", "?", "12", "?"}), texts(strings));
    const int unresolved = SuperStrings::SUPERATOM | SuperStrings::LABEL;
    EXPECT_EQ(unresolved, strings.getFlags(1));
    EXPECT_EQ(0, strings.getCode(1));
    EXPECT_EQ("Xq", strings.getRecognisedString(1));
    EXPECT_EQ(SuperStrings::LABEL, strings.getFlags(2));
    EXPECT_EQ(unresolved, strings.getFlags(3));
    EXPECT_EQ("0", strings.getRecognisedString(3));
    EXPECT_EQ(strings.size(), strings.cursor());
}

// Condensed labels the database does not hold stay atoms: the structure
// table reads them as formulas with their drawn bonds (and sets the case of
// a small c from its size).
TEST_F(SuperStringsTest, UnresolvedTextsThatReadAsFormulasKeepTheirText)
{
    struct Case {
        const char* text;
        bool formula;
    };
    const Case cases[] = {
        {"OCH2CO2H", true}, {"COCH3", true}, {"CO2CH3", true}, {"CH3CH2CH2C", true}, {"OCH2O", true},
        {"N(CH2CH3)2", true}, {"(cH3CH2)2N", true}, {"Xq", false}, {"ch3", false}, {"C(", false}, {"0", false},
    };
    for (const Case& c : cases) {
        const std::vector<MI_CharBox> boxes = join({word("Ph", 10, 10, 0, 0), word(c.text, 100, 10, 1, 1)});
        SuperStrings strings;
        strings.createSuperAtomInfo(boxes.data(), static_cast<int>(boxes.size()));
        correctSuperatoms(strings);
        EXPECT_EQ(c.text, strings.getRecognisedString(1)) << c.text;
        EXPECT_EQ(strings.size(), strings.cursor()) << c.text;
        if (c.formula) {
            EXPECT_EQ(c.text, strings.getSuperatomString(1)) << c.text;
            EXPECT_EQ(SuperStrings::SUPERATOM, strings.getFlags(1)) << c.text;
            EXPECT_EQ(SuperStrings::FormulaCode, strings.getCode(1)) << c.text;
        } else {
            EXPECT_EQ("?", strings.getSuperatomString(1)) << c.text;
            EXPECT_EQ(SuperStrings::SUPERATOM | SuperStrings::LABEL, strings.getFlags(1)) << c.text;
            EXPECT_EQ(0, strings.getCode(1)) << c.text;
        }
    }
}

// A long run of letters of many valences with a stray stroke has no
// reading, and each place of its bond tries every valence of every letter:
// the text is given up once it has cost its budget, while a long formula
// that reads is still read.
TEST_F(SuperStringsTest, AnUnreadableTextIsGivenUpWithinItsFormulaBudget)
{
    struct Case {
        std::string text;
        bool formula;
    };
    const Case cases[] = {
        {std::string(26, 'I') + "1q", false},
        {std::string(37, 'S') + "1q", false},
        {"CH2CH2CH2CH2CH2CH2CH2CH2CH2CH2CH2CH2CH3", true},
    };
    for (const Case& c : cases) {
        ASSERT_LE(c.text.size(), SuperStrings::MaxFormulaLength) << c.text;
        const std::vector<MI_CharBox> boxes = join({word("Ph", 10, 10, 0, 0), word(c.text, 100, 10, 1, 1)});
        SuperStrings strings;
        strings.createSuperAtomInfo(boxes.data(), static_cast<int>(boxes.size()));
        const unsigned long long before = ChemicalFormulas::candidateWork();
        correctSuperatoms(strings);
        EXPECT_EQ(c.formula ? c.text : std::string("?"), strings.getSuperatomString(1)) << c.text;
        // The budget, then the bond place that ran over it, for the text
        // and for its raised-case copy at most.
        EXPECT_LE(ChemicalFormulas::candidateWork() - before, 4 * SuperStrings::MaxFormulaWork) << c.text;
    }
}

// The stroke of an l read as I or a bar, and the C before it read as G,
// give the element when the database knows that reading; a text that reads
// only as a formula or not at all is left to those steps.
TEST_F(SuperStringsTest, LookAlikeStrokesOfAnLGiveTheDatabaseReading)
{
    struct Case {
        const char* text;
        const char* expected;
        int code;
    };
    const Case cases[] = {
        {"CI", "Cl", 17}, {"GI", "Cl", 17}, {"C|", "Cl", 17}, {"BI", "BI", SuperStrings::FormulaCode},
        {"HI", "HI", SuperStrings::FormulaCode}, {"QI", "?", 0},
    };
    for (const Case& c : cases) {
        const std::vector<MI_CharBox> boxes = join({word("Ph", 10, 10, 0, 0), word(c.text, 100, 10, 1, 1)});
        SuperStrings strings;
        strings.createSuperAtomInfo(boxes.data(), static_cast<int>(boxes.size()));
        correctSuperatoms(strings);
        EXPECT_EQ(c.expected, strings.getSuperatomString(1)) << c.text;
        EXPECT_EQ(c.code, strings.getCode(1)) << c.text;
        EXPECT_EQ(c.text, strings.getRecognisedString(1)) << c.text;
        EXPECT_EQ(strings.size(), strings.cursor()) << c.text;
    }
}

// Two labels and the stroke of the bond between them read as one word keep
// their text, for the letter fixers to part; a stroke with no atom on one
// side leaves the text unresolved.
TEST_F(SuperStringsTest, LabelsJoinedByABondStrokeKeepTheirText)
{
    struct Case {
        const char* text;
        bool kept;
    };
    const Case cases[] = {
        {"N/O", true}, {"N\\N", true}, {"HO-CH2", true}, {"Xq/O", false}, {"N/Xq", false}, {"/NO", false},
    };
    for (const Case& c : cases) {
        const std::vector<MI_CharBox> boxes = join({word("Ph", 10, 10, 0, 0), word(c.text, 100, 10, 1, 1)});
        SuperStrings strings;
        strings.createSuperAtomInfo(boxes.data(), static_cast<int>(boxes.size()));
        correctSuperatoms(strings);
        EXPECT_EQ(c.kept ? c.text : "?", strings.getSuperatomString(1)) << c.text;
        EXPECT_EQ(c.kept ? SuperStrings::FormulaCode : 0, strings.getCode(1)) << c.text;
        EXPECT_EQ(c.text, strings.getRecognisedString(1)) << c.text;
        EXPECT_EQ(strings.size(), strings.cursor()) << c.text;
    }
}

TEST_F(SuperStringsTest, LoweredCharacterOfAnUnknownTextIsReadAsADigit)
{
    struct Case {
        const char* what;
        char last;
        int top;
        int height;
        std::string text;
        std::string recognised;
    };
    // After a 10 x 20 "NH" whose rows are 10 to 29.
    const std::vector<Case> cases = {
        {"Z below the line", 'Z', 22, 12, "NH2", "NH2"},
        {"1 below the line", '1', 22, 12, "NH2", "NH2"},
        {"d below the line", 'd', 22, 12, "NH2", "NH2"},
        {"Z on the line", 'Z', 10, 20, "?", "NHZ"},
        {"small Z above the middle", 'Z', 16, 12, "?", "NHZ"},
        {"tall Z reaching below", 'Z', 14, 20, "?", "NHZ"},
        {"lowered letter of no group", 'q', 22, 12, "?", "NHq"},
        {"I below the line", 'I', 22, 12, "NH2", "NH2"},
        {"s below the line, not the NHS group", 's', 22, 12, "NH2", "NH2"},
        {"S on the line names the NHS group", 'S', 10, 20, "NHS", "NHS"},
    };
    for (const Case& c : cases) {
        const std::vector<MI_CharBox> boxes =
            join({word("NH", 10, 10, 0), {glyph(c.last, 30, c.top, 0, 0, 20, 8, c.height)}});
        SuperStrings strings;
        strings.createSuperAtomInfo(boxes.data(), static_cast<int>(boxes.size()));
        correctSuperatoms(strings);
        ASSERT_EQ(1, strings.size()) << c.what;
        EXPECT_EQ(c.text, strings.getSuperatomString(0)) << c.what;
        EXPECT_EQ(c.recognised, strings.getRecognisedString(0)) << c.what;
        if (c.text != "?") {
            EXPECT_EQ(c.text == "NH2" ? 1011 : 1012, strings.getCode(0)) << c.what;
        }
    }
}

// A bond leaving a letter downwards, short enough to be read as a 1 or an l
// and taken into the letter's word (C1 H3 for the top CH3 of a tert-butyl
// group), is no character of the text: the text goes on after it and the
// stroke is a text of its own, read as a bar. A letter stacked under a
// letter (N over H) stays in its text.
TEST_F(SuperStringsTest, ThinStrokeUnderALetterLeavesTheText)
{
    struct Case {
        const char* what;
        MI_CharBox under;
        std::vector<std::string> texts;
        std::vector<std::string> recognised;
    };
    const std::vector<Case> cases = {
        {"1 under the C", glyph('1', 104, 124, 0, 0, 20, 3, 16), {"CH3", "?"}, {"CH3", "|"}},
        {"l under the C", glyph('l', 103, 124, 0, 0, 20, 3, 16), {"CH3", "?"}, {"CH3", "|"}},
        {"1 wider than a third of its height", glyph('1', 103, 124, 0, 0, 20, 6, 16), {"C1H3"}, {"C1H3"}},
        {"1 reaching past the C", glyph('1', 108, 124, 0, 0, 20, 3, 16), {"C1H3"}, {"C1H3"}},
        {"1 overlapping the C's rows", glyph('1', 104, 118, 0, 0, 20, 3, 16), {"C1H3"}, {"C1H3"}},
        {"H under the C", glyph('H', 100, 124, 0), {"CHH3"}, {"CHH3"}},
    };
    for (const Case& c : cases) {
        const std::vector<MI_CharBox> boxes = {glyph('C', 100, 100, 0), c.under, glyph('H', 112, 100, 0),
                                               glyph('3', 123, 112, 0, 0, 20, 7, 12)};
        SuperStrings strings;
        strings.setVerticalPairing(false);
        strings.createSuperAtomInfo(boxes.data(), static_cast<int>(boxes.size()));
        correctSuperatoms(strings);
        std::vector<std::string> recognised;
        for (int i = 0; i < strings.size(); ++i)
            recognised.push_back(strings.getRecognisedString(i));
        EXPECT_EQ(c.recognised, recognised) << c.what;
        if (c.texts.size() == 2) {
            EXPECT_EQ(c.texts[1], strings.getSuperatomString(1)) << c.what;
            EXPECT_EQ(1u, strings.CharBoxArray(1).size()) << c.what;
            EXPECT_EQ(3u, strings.CharBoxArray(0).size()) << c.what;
        }
    }
}

// The short bonds of a tert-butyl group drawn between its labels are read
// into one word with them (H3C@C/CH3). A small character no label holds,
// or a slash, standing between two capitals is a bond: the text is cut
// there and the stroke is a text of its own, slanted from the first letter
// towards the second.
TEST_F(SuperStringsTest, ShortBondBetweenLettersCutsTheText)
{
    struct Case {
        const char* what;
        char before;
        char stroke;
        int strokeHeight;
        std::vector<std::string> recognised;
    };
    const std::vector<Case> cases = {
        {"@ between capitals", 'C', '@', 10, {"H3C", "\\", "C", "/", "CH3"}},
        {"* between capitals", 'C', '*', 10, {"H3C", "\\", "C", "/", "CH3"}},
        {"v between capitals", 'C', 'v', 10, {"H3C", "\\", "C", "/", "CH3"}},
        {"\\ between capitals", 'C', '\\', 10, {"H3C", "\\", "C", "/", "CH3"}},
        {"@ as tall as the letters", 'C', '@', 18, {"H3C@C", "/", "CH3"}},
        {"v after a small i", 'i', 'v', 10, {"H3ivC", "/", "CH3"}},
        {"a letter between capitals", 'C', 'N', 10, {"H3CNC", "/", "CH3"}},
    };
    for (const Case& c : cases) {
        // The middle C stands 10 rows lower than the letters around it.
        const std::vector<MI_CharBox> boxes = {
            glyph('H', 10, 100, 0),          glyph('3', 21, 112, 0, 0, 20, 7, 12),
            glyph(c.before, 29, 100, 0),     glyph(c.stroke, 40, 112, 0, 0, 20, 10, c.strokeHeight),
            glyph('C', 51, 110, 0),          glyph('/', 62, 108, 0, 0, 20, 10, 10),
            glyph('C', 73, 100, 0),          glyph('H', 84, 100, 0),
            glyph('3', 95, 112, 0, 0, 20, 7, 12)};
        SuperStrings strings;
        strings.setVerticalPairing(false);
        strings.createSuperAtomInfo(boxes.data(), static_cast<int>(boxes.size()));
        std::vector<std::string> recognised;
        for (int i = 0; i < strings.size(); ++i)
            recognised.push_back(strings.getRecognisedString(i));
        EXPECT_EQ(c.recognised, recognised) << c.what;
    }
}

// A slash read beside a letter is a bond leaving the letter from a corner
// when its end at the letter lies well inside the letter's rows, its other
// end well past them and it is about as long as the letter is tall: it is
// a text of its own, and so are two strokes of a double bond between two
// letters. A slash spanning the letter's rows, a short one or one standing
// off the letter stays in the text. Letters are 10 x 20 from row 100.
TEST_F(SuperStringsTest, BondSlashBesideALetterLeavesTheText)
{
    struct Case {
        const char* what;
        std::vector<MI_CharBox> boxes;
        std::vector<std::string> recognised;
    };
    const std::vector<Case> cases = {
        {"before a letter, leaving below", join({{glyph('/', 15, 108, 0, 0, 20, 23, 22)}, word("CH", 40, 100, 0)}),
         {"/", "CH"}},
        {"before a letter, leaving above", join({{glyph('\\', 15, 90, 0, 0, 20, 23, 22)}, word("O", 40, 100, 0)}),
         {"\\", "O"}},
        {"after a letter, leaving above", join({word("CH", 10, 100, 0), {glyph('/', 32, 90, 0, 0, 20, 23, 22)}}),
         {"CH", "/"}},
        {"after a letter, leaving below, another letter after",
         join({word("C", 10, 100, 0), {glyph('\\', 22, 108, 0, 0, 20, 23, 22)}, word("H", 47, 100, 0)}),
         {"C", "\\", "H"}},
        {"two strokes between letters",
         join({word("S", 10, 100, 0), {glyph('/', 20, 102, 0, 0, 20, 10, 12)}, {glyph('/', 25, 106, 0, 0, 20, 10, 12)},
               word("O", 45, 90, 0)}),
         {"S", "/", "/", "O"}},
        {"spanning the letter's rows", join({{glyph('/', 15, 98, 0, 0, 20, 23, 24)}, word("CH", 40, 100, 0)}),
         {"/CH"}},
        {"shorter than the letter", join({{glyph('/', 28, 112, 0, 0, 20, 10, 12)}, word("CH", 40, 100, 0)}),
         {"/CH"}},
        {"standing off the letter", join({{glyph('/', 5, 108, 0, 0, 20, 23, 22)}, word("CH", 40, 100, 0)}),
         {"/CH"}},
        {"before a small letter", join({{glyph('/', 15, 108, 0, 0, 20, 23, 22)}, word("x", 40, 100, 0)}), {"/x"}},
    };
    for (const Case& c : cases) {
        SuperStrings strings;
        strings.setVerticalPairing(false);
        strings.createSuperAtomInfo(c.boxes.data(), static_cast<int>(c.boxes.size()));
        std::vector<std::string> recognised;
        for (int i = 0; i < strings.size(); ++i)
            recognised.push_back(strings.getRecognisedString(i));
        EXPECT_EQ(c.recognised, recognised) << c.what;
    }
}

// A blurred subscript 5 read as a g makes a formula with mercury (C2Hg).
// The lowered g is the digit when that reading names a group, whether the
// text stands alone or was first stacked with an unknown text; a g set on
// the line stays a letter.
TEST_F(SuperStringsTest, LoweredGOfAGroupIsAFive)
{
    std::vector<SuperAtom> records;
    for (const SeedRecord& seed : seedRecords())
        records.push_back(makeRecord(seed));
    records.push_back(makeRecord({"C2H5", "ethyl", "superatom_group", 1013, 1, "", 0, 0, {6, 6}, {1}, {}}));
    writeDatabase(records);
    info().Init(1);
    struct Case {
        const char* what;
        bool stacked;
        bool gLowered;
        const char* expected;
    };
    const Case cases[] = {
        {"alone, g lowered", false, true, "C2H5"},
        {"under an unknown text, g lowered", true, true, "C2H5"},
        {"under an unknown text, g on the line", true, false, "C2Hg"},
        {"alone, g lowered, a 2 of an amino group", false, true, "NH2"},
    };
    for (const Case& c : cases) {
        // C and H 10 x 20 at rows 126 to 145; a lowered character starts at
        // row 138, a g on the line at row 130.
        const bool amino = std::string(c.expected) == "NH2";
        std::vector<MI_CharBox> boxes = {glyph(amino ? 'N' : 'C', 101, 126, 1),
                                         glyph(amino ? 'H' : '2', 112, amino ? 126 : 138, 1, 0, 20, amino ? 10 : 8,
                                               amino ? 20 : 12),
                                         glyph(amino ? '\0' : 'H', 121, 126, 1),
                                         c.gLowered ? glyph('g', 132, 138, 1, 0, 20, 8, 12)
                                                    : glyph('g', 132, 130, 1, 0, 20, 8, 18)};
        boxes = join({c.stacked ? word("Xq", 100, 100, 0) : word("Xq", 10, 10, 0, 1), boxes});
        SuperStrings strings;
        strings.createSuperAtomInfo(boxes.data(), static_cast<int>(boxes.size()));
        correctSuperatoms(strings);
        ASSERT_EQ(2, strings.size()) << c.what;
        EXPECT_EQ(c.expected, strings.getSuperatomString(1)) << c.what;
    }
}

// Subscript digits read as look-alike letters (a z for 2, an s for 5, a T
// for 7) in a condensed label the database does not hold: lowered (starting
// at the capitals' middle or below), the text reads with the digits when that
// makes a formula or two labels joined by a bond; set on the line, or making
// neither, the text stays unresolved.
TEST_F(SuperStringsTest, LoweredLookAlikesOfADigitMakeAFormula)
{
    struct Case {
        const char* what;
        const char* text;
        const char* lowered; // 'L' a lowered character, 'M' one starting at the middle of the capitals,
                             // 'B' a bracket reaching below the line, '.' one on the line
        const char* expected;
    };
    const Case cases[] = {
        {"two z of a chain", "CHzCHzOH", "..L..L..", "CH2CH2OH"},
        {"z and s of an ethyl", "OCzHs", "..L.L", "OC2H5"},
        {"z after a bond stroke", "HO-CHz", ".....L", "HO-CH2"},
        {"z on the line", "CHzCHzOH", "........", "?"},
        {"lowered letter making no formula", "CHzQq", "..L.L", "?"},
        {"s of a repeat after a bracket", "(CF2)sH", "B..LBL.", "(CF2)5H"},
        {"accented o of a repeat after a bracket", "(CF2)\xf3H", "B..LBL.", "(CF2)6H"},
        {"lowered S inside brackets", "(C2HS)2N", "B.L.LBL.", "(C2H5)2N"},
        {"T of a propyl", "C3HT", ".L.L", "C3H7"},
        {"T of a propyl starting at the middle", "C3HT", ".M.M", "C3H7"},
        {"T on the line", "C3HT", "....", "?"},
    };
    for (const Case& c : cases) {
        std::vector<MI_CharBox> boxes = word("Ph", 10, 10, 0, 0);
        int left = 100;
        for (size_t i = 0; c.text[i] != '\0'; ++i) {
            const bool low = c.lowered[i] == 'L' || c.lowered[i] == 'M';
            if (c.lowered[i] == 'B')
                boxes.push_back(glyph(c.text[i], left, 8, 1, 1, 20, 6, 26));
            else
                boxes.push_back(glyph(c.text[i], left, low ? (c.lowered[i] == 'M' ? 20 : 22) : 10, 1, 1, 20,
                                      low ? 8 : 10, low ? 12 : 20));
            left += low ? 9 : 11;
        }
        SuperStrings strings;
        strings.createSuperAtomInfo(boxes.data(), static_cast<int>(boxes.size()));
        correctSuperatoms(strings);
        ASSERT_EQ(2, strings.size()) << c.what;
        EXPECT_EQ(c.expected, strings.getSuperatomString(1)) << c.what;
        EXPECT_EQ(c.text, strings.getRecognisedString(1)) << c.what;
        EXPECT_EQ(std::string(c.expected) == "?" ? 0 : SuperStrings::FormulaCode, strings.getCode(1)) << c.what;
        EXPECT_EQ(strings.size(), strings.cursor()) << c.what;
    }
}

// A blurred subscript set so low that it shares too few rows with its
// letter to be aligned with it (a separate word) joins the text before it
// only when the two make a label.
TEST_F(SuperStringsTest, ALowSubscriptJoinsTheTextBeforeWhenTheyMakeALabel)
{
    struct Case {
        const char* what;
        char last;
        int left;
        int top;
        std::vector<std::string> texts;
    };
    // After a 10 x 20 "NH" whose rows are 10 to 29 and columns 10 to 29; the
    // subscript is 8 x 10.
    const std::vector<Case> cases = {
        {"2 two rows into the letters", '2', 32, 28, {"NH2"}}, {"Z read for the 2", 'Z', 32, 28, {"NH2"}},
        {"7 making no label", '7', 32, 28, {"NH", "7"}},       {"2 below the letters", '2', 32, 30, {"NH", "2"}},
        {"2 far to the right", '2', 40, 28, {"NH", "2"}},
    };
    for (const Case& c : cases) {
        const std::vector<MI_CharBox> boxes =
            join({word("NH", 10, 10, 0), {glyph(c.last, c.left, c.top, 1, 0, 20, 8, 10)}});
        SuperStrings strings;
        strings.createSuperAtomInfo(boxes.data(), static_cast<int>(boxes.size()));
        EXPECT_EQ(c.texts, texts(strings)) << c.what;
        if (c.texts.size() == 1) {
            EXPECT_EQ(1011, strings.getCode(0)) << c.what;
            ASSERT_EQ(3u, strings.CharBoxArray(0).size()) << c.what;
        }
    }
}

// A flat stroke after a label, level with the middle of its letters: the
// start of a bond that a gap cut off and the reader took for a minus or a
// tilde. It leaves the label when the rest is one; a minus raised as a
// charge stays.
TEST_F(SuperStringsTest, ABondStubEndingALabelLeavesIt)
{
    struct Case {
        const char* what;
        char last;
        int top;        // the stroke's row span; "OH" is 20 x 20 from row 10
        int height;
        std::string text;
        size_t characters;
    };
    const std::vector<Case> cases = {
        {"minus level with the middle", '-', 19, 2, "OH", 2},
        {"tilde level with the middle", '~', 18, 3, "OH", 2},
        {"minus raised as a charge", '-', 13, 2, "OH-", 3},
        {"minus at the foot", '-', 27, 2, "OH-", 3},
        {"a tall stroke is no stub", '-', 12, 16, "OH-", 3},
    };
    for (const Case& c : cases) {
        const std::vector<MI_CharBox> boxes =
            join({word("OH", 10, 10, 0), {glyph(c.last, 30, c.top, 0, 0, 20, 6, c.height)}});
        SuperStrings strings;
        strings.createSuperAtomInfo(boxes.data(), static_cast<int>(boxes.size()));
        correctSuperatoms(strings);
        ASSERT_EQ(1, strings.size()) << c.what;
        EXPECT_EQ(c.text, strings.getSuperatomString(0)) << c.what;
        EXPECT_EQ(c.characters, strings.CharBoxArray(0).size()) << c.what;
        if (c.text == "OH") {
            EXPECT_EQ(29, strings.getEnclosingBox(0).xMax) << c.what;
        }
    }
}

TEST_F(SuperStringsTest, StringLookupRules)
{
    struct Case {
        const char* text;
        bool found;
        unsigned char flags;
        int code;
    };
    const std::vector<Case> cases = {
        {"+", true, SuperStrings::LABEL, 0},   {"-", true, SuperStrings::LABEL, 0},
        {"?", true, SuperStrings::LABEL, 0},   {"12", true, SuperStrings::LABEL, 0},
        {" -3", true, SuperStrings::LABEL, 0}, {"0", false, 0, 0},
        {"12a", false, 0, 0},                  {"", false, 0, 0},
        {"MeO", true, SuperStrings::SUPERATOM, 1002}, {"N", true, SuperStrings::SUPERATOM, 7},
        {"R", true, SuperStrings::SUPERATOM, 4000},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        unsigned char flags = 0;
        int code = -1;
        EXPECT_EQ(c.found, SuperStrings::FindInDataBase(text, flags, code)) << c.text;
        if (c.found) {
            EXPECT_EQ(c.flags, flags) << c.text;
            EXPECT_EQ(c.code, code) << c.text;
        }
    }
}

TEST_F(SuperStringsTest, GenericCodeIsNumberedByTheText)
{
    std::list<std::string> lines;
    std::list<BasicBox<int>> boxes;
    std::list<std::vector<BasicBox<int>>> charBoxes;
    const char* words[] = {"Ph", "Et", "OMe", "+", "OH", "12", "CO", "R"};
    int x = 0;
    for (const char* text : words) {
        lines.push_back(text);
        boxes.push_back(box(x, 0, x + 19, 19));
        charBoxes.push_back(std::vector<BasicBox<int>>(std::string(text).size(), box(x, 0, x + 9, 19)));
        x += 100;
    }
    SuperStrings strings;
    strings.createSuperAtomInfo(lines, boxes, charBoxes);
    ASSERT_EQ(8, strings.size());
    EXPECT_EQ(4007, strings.getCode(7));
    EXPECT_TRUE(strings.isSuperatom(7));
    EXPECT_EQ(1000, strings.getCode(0));
    EXPECT_EQ(20, strings.GetHeight(3));

    // A replacement that resolves to the generic code goes to the matching text.
    strings.setCursor(0);
    EXPECT_EQ(1, strings.FindAndReplace("OH", "R", "OH?"));
    EXPECT_EQ("R", strings.getSuperatomString(4));
    EXPECT_EQ("OH?", strings.getRecognisedString(4));
    EXPECT_EQ(4004, strings.getCode(4));
    EXPECT_EQ(0, strings.cursor());
}

TEST_F(SuperStringsTest, TextLinesMayOverlapWhenStacked)
{
    const std::list<std::string> lines = {"CO", "OH", "Xq"};
    const std::list<BasicBox<int>> boxes = {box(100, 100, 119, 119), box(101, 112, 120, 131), box(300, 100, 319, 119)};
    SuperStrings strings;
    strings.createSuperAtomInfo(lines, boxes, {});
    EXPECT_EQ((std::vector<std::string>{"COOH", "", "?"}), texts(strings));
    EXPECT_EQ(SuperStrings::SUPERATOM | SuperStrings::VERTICAL_ABOVE, strings.getFlags(0));
    EXPECT_EQ(SuperStrings::SUPERATOM | SuperStrings::LABEL, strings.getFlags(2));
    EXPECT_EQ("Xq", strings.getRecognisedString(2));

    // Character boxes overlapping like this are not stacked on an image page.
    SuperStrings image;
    const std::vector<MI_CharBox> glyphs = join({word("CO", 100, 100, 0), word("OH", 101, 115, 1)});
    image.createSuperAtomInfo(glyphs.data(), 4);
    EXPECT_EQ((std::vector<std::string>{"CO", "OH"}), texts(image));
}

TEST_F(SuperStringsTest, FontSizesAreBalancedToTheMostFrequent)
{
    struct Case {
        std::vector<short> fonts;
        int height;
    };
    for (const Case& c : std::vector<Case>{{{20, 22, 22, 25}, 22}, {{20, 20, 22, 22}, 20}, {{18, 18, 18, 18}, 18}}) {
        const char* words[] = {"Ph", "Et", "OMe", "CO"};
        std::vector<MI_CharBox> boxes;
        for (short i = 0; i < 4; ++i) {
            const std::vector<MI_CharBox> part = word(words[i], 100 * i, 10, i, i, c.fonts[static_cast<size_t>(i)]);
            boxes.insert(boxes.end(), part.begin(), part.end());
        }
        SuperStrings strings;
        strings.createSuperAtomInfo(boxes.data(), static_cast<int>(boxes.size()));
        EXPECT_EQ(c.height, strings.BalanceFontSizeInBlocks());
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c.height, strings.GetHeight(i));
    }
    SuperStrings none;
    EXPECT_EQ(0, none.BalanceFontSizeInBlocks());
}

TEST_F(SuperStringsTest, HorizontalAlignmentTolerance)
{
    struct Case {
        const char* what;
        MI_CharBox a;
        MI_CharBox b;
        bool aligned;
    };
    const std::vector<Case> cases = {
        {"touching", glyph('a', 0, 0, 0), glyph('b', 10, 0, 1), true},
        {"gap 6", glyph('a', 0, 0, 0), glyph('b', 16, 0, 1), true},
        {"gap 7", glyph('a', 0, 0, 0), glyph('b', 17, 0, 1), false},
        {"tall box gap 9", glyph('a', 0, 0, 0, 0, 20, 10, 31), glyph('b', 19, 5, 1), true},
        {"tall box gap 10", glyph('a', 0, 0, 0, 0, 20, 10, 31), glyph('b', 20, 5, 1), false},
        {"few shared rows", glyph('a', 0, 0, 0), glyph('b', 10, 15, 1), false},
        {"six shared rows", glyph('a', 0, 0, 0), glyph('b', 10, 14, 1), true},
        {"inverted corners", inverted(glyph('a', 0, 0, 0)), glyph('b', 10, 0, 1), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.aligned, SuperStrings::horizontallyAligned(c.a, c.b)) << c.what;
}

TEST_F(SuperStringsTest, QueriesOutsideTheTextsAnswerEmpty)
{
    const std::vector<MI_CharBox> boxes = word("Ph", 10, 10, 0);
    SuperStrings strings;
    strings.createSuperAtomInfo(boxes.data(), 2);
    for (int i : {-1, 1, 1000}) {
        EXPECT_EQ("", strings.getSuperatomString(i)) << i;
        EXPECT_FALSE(strings.hasSuperatomString(i));
        EXPECT_EQ(0, strings.getEnclosingBox(i).xMax);
        EXPECT_FALSE(strings.isSuperatom(i));
        EXPECT_EQ(0, strings.GetHeight(i));
        EXPECT_TRUE(strings.CharBoxArray(i).empty());
    }
    SuperStrings empty;
    EXPECT_EQ("", empty.getSuperatomString(0));
    EXPECT_EQ(0, empty.getEnclosingBox(0).xMin);

    // No boxes: the texts of the last call stay.
    strings.createSuperAtomInfo(boxes.data(), 0);
    EXPECT_EQ("Ph", strings.getSuperatomString(0));
    strings.createSuperAtomInfo(std::list<std::string>(), {}, {});
    EXPECT_EQ(1, strings.size());
}

TEST_F(SuperStringsTest, ReplacementAnswersWhetherTheCursorTextTookIt)
{
    SuperStrings strings;
    strings.Reset(3);
    strings.SetText(0, "Yq", box(0, 0, 9, 19), {});
    strings.SetText(1, "Xq", box(100, 0, 109, 19), {});
    strings.SetText(2, "Zq", box(200, 0, 209, 19), {});
    // The match is text 1, but the cursor stands on text 0.
    EXPECT_EQ(0, strings.FindAndReplace("Xq", "?", nullptr));
    EXPECT_EQ((std::vector<std::string>{"Yq", "Xq", "Zq"}), texts(strings));
    EXPECT_EQ(0, strings.cursor());
    // A replacement that does not resolve changes nothing.
    strings.setCursor(1);
    EXPECT_EQ(0, strings.FindAndReplace("Xq", "Nonsense", nullptr));
    EXPECT_EQ(0, strings.FindAndReplace("Qq", "?", nullptr));
    EXPECT_EQ(1, strings.FindAndReplace("Xq", "OMe", "X q"));
    EXPECT_EQ("OMe", strings.getSuperatomString(1));
    EXPECT_EQ("X q", strings.getRecognisedString(1));
    EXPECT_EQ(1001, strings.getCode(1));
    EXPECT_EQ(2, strings.cursor());
}

TEST_F(SuperStringsTest, NextUnresolvedTextAndRemoval)
{
    const std::vector<MI_CharBox> boxes =
        join({word("Xq", 10, 10, 0, 0), word("Ph", 100, 10, 1, 1), word("Yq", 200, 10, 2, 2)});
    SuperStrings strings;
    strings.createSuperAtomInfo(boxes.data(), static_cast<int>(boxes.size()));
    std::string text;
    BasicBox<int> found;
    ASSERT_EQ(0, strings.CheckInDataBase(text, found));
    EXPECT_EQ("Xq", text);
    EXPECT_EQ(10, found.xMin);
    strings.FindAndRemove("Xq");
    EXPECT_EQ(SuperStrings::LABEL, strings.getFlags(0));
    EXPECT_EQ(1, strings.cursor());
    strings.MarkNearArrowFlag(2);
    EXPECT_EQ(1, strings.CheckInDataBase(text, found));
    EXPECT_EQ("Xq", text);

    std::ostringstream unresolved;
    strings.PrintUnrecognised(unresolved);
    EXPECT_EQ("List of Unrecognised SuperAtoms:\nSA:\"Yq\" is a reaction text!\n", unresolved.str());
    std::ostringstream shown;
    strings.ShowSuperAtoms(shown);
    EXPECT_EQ(0u, shown.str().find("0 Xq BasicBox[(10,29),(29,10)] 0  20 LABEL\n1 Ph "));
}
