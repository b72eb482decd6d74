// Cutting touching characters: cut choice, piece scores, the 'i' test and
// contour counts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "PageFixtures.h"
#include "batch/imageanalysis/Ccx.h"
#include "batch/imageanalysis/CcxImage.h"
#include "batch/ocr/PageStructure.h"
#include "batch/ocr/TouchingCharacters.h"
#include "batch/ocr/support/GlyphComponents.h"

using namespace ocrtest;

namespace {

CharBitmap glyphOf(int rows, int columns)
{
    CharBitmap glyph(rows, columns);
    for (int x = 0; x < columns; ++x)
        for (int y = 0; y < rows; ++y)
            glyph.cells[static_cast<size_t>(x)][static_cast<size_t>(y)] = 1.0f;
    return glyph;
}

} // namespace

TEST(TouchingCut, ChoosesTheNextProjectionEntry)
{
    const CharBitmap tall = glyphOf(30, 20);
    const AND_X_Proj_vector projection[] = {{2, 9}, {2, 12}, {5, 7}, {12, 10}, {30, 0}};
    struct Case {
        const char* what;
        int lastCount, lastColumn;
        int expected;
    };
    const Case cases[] = {
        {"first call takes the best entry", 0, 0, 0},
        {"same count, larger column", 2, 9, 1},
        {"a larger count", 2, 12, 2},
        {"counts of a third of the height give up", 10, 10, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, GetTheFirstAfter(c.lastCount, c.lastColumn, tall, projection)) << c.what;
    const AND_X_Proj_vector blocked[] = {{2, 9}, {30, 0}};
    EXPECT_EQ(-1, GetTheFirstAfter(2, 9, tall, blocked)) << "an entry as high as the glyph gives up";
    const AND_X_Proj_vector flat[] = {{0, 6}, {0, 7}};
    EXPECT_EQ(-1, GetTheFirstAfter(0, 0, glyphOf(2, 20), flat)) << "fewer than three rows is never cut";
    EXPECT_EQ(-1, GetTheFirstAfter(0, 0, CharBitmap(), flat));
}

TEST(TouchingCut, PieceScores)
{
    struct Case {
        const char* members;
        int score;
    };
    const Case cases[] = {{"", 16}, {"a", 1}, {"l", 2}, {"ab", 4}, {"al", 8}, {",", 2}, {"tJ", 8}};
    for (const Case& c : cases) {
        CharFilter filter;
        filter.Load(c.members);
        EXPECT_EQ(c.score, Evaluate(filter)) << '"' << c.members << '"';
    }
}

TEST(TouchingCut, RetryRulesByThePieceScores)
{
    struct Case {
        int left, right;
        CutDecision decision;
    };
    const Case cases[] = {
        {1, 1, CutDecision::KeepBoth},    {2, 4, CutDecision::KeepBoth},     {8, 8, CutDecision::KeepBoth},
        {1, 8, CutDecision::KeepBoth},    {16, 1, CutDecision::NextColumn},  {16, 16, CutDecision::NextColumn},
        {1, 16, CutDecision::RecutRight}, {4, 16, CutDecision::RecutRight},  {2, 16, CutDecision::NextColumn},
        {8, 16, CutDecision::NextColumn},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.decision, DecideCut(c.left, c.right)) << c.left << " + " << c.right;
}

TEST(TouchingCut, TheITestOfAPieceOfTwoComponents)
{
    const BasicBox<int> dot = box(10, 0, 14, 4);    // 5 x 5
    const BasicBox<int> other = box(40, 0, 60, 30); // not in the piece
    struct Case {
        const char* what;
        BasicBox<int> piece;
        bool isI;
    };
    const Case cases[] = {
        {"holds the dot and reaches far below", box(9, 0, 16, 20), true},
        {"holds the dot but ends too high", box(9, 0, 16, 12), false},
        {"holds the dot but is too wide", box(0, 0, 30, 20), false},
        {"holds no component", box(20, 5, 30, 20), true},
    };
    for (const Case& c : cases) {
        CharFilter result;
        result.Load("xyz");
        RecogniseSegmentJoined(dot, other, c.piece, &result);
        EXPECT_EQ(c.isI ? 1 : 0, result.Number_of_Elements()) << c.what;
        EXPECT_EQ(c.isI, result.IsInFilter('i')) << c.what;
    }
}

TEST(TouchingCut, CountsOnlyHolesInsideThePiece)
{
    std::vector<CCX> components = GlyphTest::componentsFromAscii({
        "##########....##########",
        "#........#....#........#",
        "#........#....#........#",
        "#........######........#",
        "#........#....#........#",
        "#........#....#........#",
        "##########....##########",
    });
    ASSERT_EQ(1u, components.size());
    const CCX& c = components[0];
    ASSERT_EQ(3, c.nc);
    EXPECT_EQ(3, NumOfContours(c, box(0, 0, 23, 6)));
    EXPECT_EQ(2, NumOfContours(c, box(0, 0, 11, 6)));
    EXPECT_EQ(1, NumOfContours(c, box(3, 0, 20, 6)));
}

TEST(TouchingCut, NothingToCutGivesNoPieces)
{
    Talvo::Utils::RecognitionTables tables;
    ASSERT_TRUE(loadTables(tables));
    const SegmentTables segment = segmentTablesOf(tables);
    CCX component(1);
    // Two rows: never cut.
    CharBitmap low = glyphOf(2, 30);
    const AND_X_Proj_vector lowProjection[] = {{0, 15}};
    EXPECT_EQ(nullptr, SegmentCCX(component, 0, 0, low, lowProjection, 0, 0, segment));
    // A cut column next to the edge fails.
    CharBitmap tall = glyphOf(30, 30);
    const AND_X_Proj_vector edge[] = {{1, 3}, {30, 0}};
    EXPECT_EQ(nullptr, SegmentCCX(component, 0, 0, tall, edge, 0, 0, segment));
}

namespace {

// Vector shapes handed to a component the way the vectoriser's table does,
// without owning them.
struct GivenShapes {
    std::vector<CcxVectorShape> shapes;
};
void givenShapes(const CcxVectorData* data, std::vector<CcxVectorShape>& out)
{
    out = reinterpret_cast<const GivenShapes*>(data)->shapes;
}
int givenCount(const CcxVectorData* data)
{
    return static_cast<int>(reinterpret_cast<const GivenShapes*>(data)->shapes.size());
}
void giveShapes(CCX& component, GivenShapes& given)
{
    CcxVectorDataDeleter table;
    table.count = givenCount;
    table.shapes = givenShapes;
    component.vectorData = CcxVectorDataPtr(reinterpret_cast<CcxVectorData*>(&given), table);
}
CcxVectorShape stroke(int x1, int y1, int x2, int y2, int width = 2)
{
    CcxVectorShape s;
    s.first = BasicPoint<int>(x1, y1);
    s.second = BasicPoint<int>(x2, y2);
    s.length = s.first.distance(s.second);
    s.width = width;
    return s;
}

// An N of two-pixel strokes, 10 x 14, with a line leaving its top right.
const std::vector<std::string> kLetterOnLine = {
    "##......#################################", "###.....#################################",
    "###.....##...............................", "####....##...............................",
    "####....##...............................", "##.##...##...............................",
    "##..##..##...............................", "##..##..##...............................",
    "##...##.##...............................", "##....####...............................",
    "##....####...............................", "##.....###...............................",
    "##.....###...............................", "##......##...............................",
};
const std::vector<CcxVectorShape> kLetterStrokes = {stroke(0, 13, 0, 0), stroke(1, 0, 8, 13), stroke(8, 13, 8, 0)};
const CcxVectorShape kLeavingLine = stroke(9, 0, 40, 0);

int inkOf(const CharBitmap& glyph)
{
    int count = 0;
    for (const auto& column : glyph.cells)
        for (float cell : column)
            count += cell == 1.0f;
    return count;
}

} // namespace

TEST(LetterOnLine, FindsTheStrokesOfALetterThatALineLeaves)
{
    std::vector<CCX> components = GlyphTest::componentsFromAscii(kLetterOnLine);
    ASSERT_EQ(1u, components.size());
    CCX& line = components[0];
    struct Case {
        const char* what;
        bool leaving;
        int averageCharSize;
        size_t found;
    };
    const Case cases[] = {
        {"a letter with a line leaving it", true, 14, 1},
        {"the strokes alone are no letter on a line", false, 14, 0},
        {"strokes longer than a character", true, 8, 0},
        {"strokes spanning too little of a character", true, 30, 0},
        {"no character size", true, 0, 0},
    };
    for (const Case& c : cases) {
        GivenShapes given{kLetterStrokes};
        if (c.leaving)
            given.shapes.push_back(kLeavingLine);
        giveShapes(line, given);
        const std::vector<LetterOnLine> letters = FindLettersOnLines(line, c.averageCharSize);
        ASSERT_EQ(c.found, letters.size()) << c.what;
        if (c.found == 0)
            continue;
        const LetterOnLine& letter = letters[0];
        EXPECT_EQ(3u, letter.strokes.size()) << c.what;
        ASSERT_EQ(1u, letter.leaving.size()) << c.what;
        EXPECT_EQ(40, letter.leaving[0].second.x) << c.what;
        // The strokes grown by half their width, within the component.
        const BasicBox<int> expected = box(0, 0, 9, 13);
        EXPECT_EQ(expected.xMin, letter.box.xMin) << c.what;
        EXPECT_EQ(expected.xMax, letter.box.xMax) << c.what;
        EXPECT_EQ(expected.yMin, letter.box.yMin) << c.what;
        EXPECT_EQ(expected.yMax, letter.box.yMax) << c.what;
    }
    CCX plain = components[0];
    EXPECT_TRUE(FindLettersOnLines(plain, 14).empty()) << "a component without vectors";
}

namespace {

// A letter found on a line: its box, a stroke down its left side and the
// lines leaving it, each given as x1, y1, x2, y2.
LetterOnLine foundLetter(const BasicBox<int>& at, const std::vector<std::vector<int>>& leaving)
{
    LetterOnLine letter;
    letter.box = at;
    CcxVectorShape stem;
    stem.first = BasicPoint<int>(at.xMin, at.yMin);
    stem.second = BasicPoint<int>(at.xMin, at.yMax);
    stem.length = stem.first.distance(stem.second);
    stem.width = 3;
    letter.strokes.push_back(stem);
    for (const std::vector<int>& l : leaving) {
        CcxVectorShape line;
        line.first = BasicPoint<int>(l[0], l[1]);
        line.second = BasicPoint<int>(l[2], l[3]);
        line.length = line.first.distance(line.second);
        line.width = 3;
        letter.leaving.push_back(line);
    }
    return letter;
}

} // namespace

// The letters found sized as a mean character and as a capital, taken
// together: an N of 29 rows, 1.2 times the mean, that the mean search found
// only the top of is kept, whole, for when the top does not read; one it
// missed reads with a bond of 60 pixels leaving it, not with the strokes of
// the H beside it (as long as the N is tall) or a bond shorter than 1.25
// times its height; the capital-sized letter meeting both letters of a
// touching NH leaves them as they are.
TEST(LetterOnLine, ALetterSizedAsACapitalGrowsOneMeanLetterOrNeedsABond)
{
    const BasicBox<int> n = box(100, 50, 121, 78);
    const BasicBox<int> nTop = box(100, 50, 121, 70);
    const BasicBox<int> h = box(124, 50, 145, 78);
    const BasicBox<int> none = box(0, 0, -1, -1);
    const std::vector<int> bond = {121, 78, 151, 130};
    const std::vector<int> hStem = {124, 50, 124, 78};
    const std::vector<int> shortBond = {121, 78, 137, 108};
    struct Case {
        const char* what;
        std::vector<LetterOnLine> asMean, asCapital;
        std::vector<BasicBox<int>> read, grown;
    };
    const Case cases[] = {
        {"grown from its top", {foundLetter(nTop, {})}, {foundLetter(n, {bond})}, {nTop}, {n}},
        {"missed, a bond leaving it", {}, {foundLetter(n, {bond})}, {n}, {}},
        {"missed, beside the mean letter", {foundLetter(h, {})}, {foundLetter(n, {bond})}, {h, n}, {none}},
        {"missed, the H's stem leaving it", {}, {foundLetter(n, {hStem})}, {}, {}},
        {"missed, a short line leaving it", {}, {foundLetter(n, {shortBond})}, {}, {}},
        {"merging an N and an H",
         {foundLetter(nTop, {}), foundLetter(h, {})},
         {foundLetter(box(100, 50, 145, 78), {bond})},
         {nTop, h},
         {none, none}},
        {"two meeting one mean letter",
         {foundLetter(nTop, {})},
         {foundLetter(n, {bond}), foundLetter(box(98, 48, 119, 76), {bond})},
         {nTop},
         {n}},
        {"nothing sized as a capital", {foundLetter(nTop, {})}, {}, {nTop}, {none}},
    };
    for (const Case& c : cases) {
        std::vector<LetterOnLine> grown;
        const std::vector<LetterOnLine> read = LettersSizedAsCapitals(c.asMean, c.asCapital, grown);
        ASSERT_EQ(c.read.size(), read.size()) << c.what;
        for (size_t k = 0; k < read.size(); ++k) {
            EXPECT_EQ(c.read[k].xMin, read[k].box.xMin) << c.what;
            EXPECT_EQ(c.read[k].yMin, read[k].box.yMin) << c.what;
            EXPECT_EQ(c.read[k].xMax, read[k].box.xMax) << c.what;
            EXPECT_EQ(c.read[k].yMax, read[k].box.yMax) << c.what;
        }
        ASSERT_EQ(c.grown.size(), grown.size()) << c.what;
        for (size_t k = 0; k < grown.size(); ++k) {
            const bool any = c.grown[k].xMax >= c.grown[k].xMin;
            EXPECT_EQ(any, !grown[k].strokes.empty()) << c.what;
            if (any) {
                EXPECT_EQ(c.grown[k].xMin, grown[k].box.xMin) << c.what;
                EXPECT_EQ(c.grown[k].yMax, grown[k].box.yMax) << c.what;
            }
        }
    }
}

// A speck cutting the N's top left joint shortens its left stem: the stem
// still joins the letter while its end stays within four pixels of the
// diagonal's.
// The page structure keeps a letter found in a line as the reader reads it,
// except a V: two strokes read as a V are two bonds meeting at an atom (the
// F-C-F of a CF3), never a label's letter.
TEST(LetterOnLine, TwoStrokesReadAsAVAreBondsNoLetter)
{
    for (const unsigned char code : {static_cast<unsigned char>('N'), static_cast<unsigned char>('V')}) {
        // The line, and an O of the label size beside it.
        std::vector<std::string> ascii = kLetterOnLine;
        for (size_t row = 0; row < ascii.size(); ++row)
            ascii[row] += row == 0 || row + 1 == ascii.size() ? "....##########" : "....##......##";
        std::vector<CCX> components = GlyphTest::componentsFromAscii(ascii);
        ASSERT_EQ(2u, components.size());
        TinyLayout tiny;
        tiny.graphic(box(0, 0, 999, 999));
        Image::CcxImage image;
        image.Init(nullptr);
        for (CCX& c : components) {
            if (c.xmin > 40)
                tiny.graphicLetter(box(c.xmin, c.ymin, c.xmin + c.width - 1, c.ymin + c.height - 1));
            image.addCCX(c);
        }
        image.finishCcxRegistration();
        const int lineAt = image.getCcxAt(0)->xmin == 0 ? 0 : 1;
        image.getCcxAt(1 - lineAt)->regionKind = 1;
        image.getCcxAt(1 - lineAt)->CalcChar();
        image.move(image.getCcxAt(lineAt), Image::Graphics);
        CCX* line = nullptr;
        for (int i = 0; i < image.componentCount(); ++i)
            if (image.getCcxAt(i)->xmin == 0)
                line = image.getCcxAt(i);
        ASSERT_NE(nullptr, line);
        line->regionKind = 1;
        GivenShapes given{kLetterStrokes};
        given.shapes.push_back(kLeavingLine);
        giveShapes(*line, given);
        int asked = 0;
        const LetterOnLineReader reader = [code, &asked](CCX&, const LetterOnLine& letter, BasicBox<int>& extent) {
            ++asked;
            extent = letter.box;
            return code;
        };
        PageStructure page;
        createNewPageStructure(&image, &tiny.layout(), page, false, OCR_Phase1, reader);
        EXPECT_GE(asked, 1) << code;
        const long read = std::count_if(page.boxes.begin(), page.boxes.end(),
                                        [code](const MI_CharBox& b) { return b.ch == code; });
        EXPECT_EQ(code == 'V' ? 0 : 1, read) << code;
    }
}

TEST(LetterOnLine, AStemCutShortAtItsJointStillJoinsTheLetter)
{
    std::vector<CCX> components = GlyphTest::componentsFromAscii(kLetterOnLine);
    ASSERT_EQ(1u, components.size());
    CCX& line = components[0];
    struct Case {
        const char* what;
        int stemTop;
        size_t strokes;
    };
    const Case cases[] = {
        {"stem end two rows down", 2, 3},
        {"stem end three rows down, over three pixels away", 3, 3},
        {"stem end four rows down, over four pixels away", 4, 2},
    };
    for (const Case& c : cases) {
        GivenShapes given{{stroke(0, 13, 0, c.stemTop), stroke(1, 0, 8, 13), stroke(8, 13, 8, 0), kLeavingLine}};
        giveShapes(line, given);
        const std::vector<LetterOnLine> letters = FindLettersOnLines(line, 14);
        ASSERT_EQ(1u, letters.size()) << c.what;
        EXPECT_EQ(c.strokes, letters[0].strokes.size()) << c.what;
    }
}

TEST(LetterOnLine, TheGlyphLeavesOutTheLineButKeepsTheLetter)
{
    std::vector<CCX> components = GlyphTest::componentsFromAscii(kLetterOnLine);
    ASSERT_EQ(1u, components.size());
    CCX& line = components[0];
    GivenShapes given{kLetterStrokes};
    given.shapes.push_back(kLeavingLine);
    giveShapes(line, given);
    const std::vector<LetterOnLine> letters = FindLettersOnLines(line, 14);
    ASSERT_EQ(1u, letters.size());

    BasicBox<int> extent;
    const CharBitmap glyph = GlyphOfLetter(line, letters[0], extent);
    EXPECT_EQ(10, glyph.columns);
    EXPECT_EQ(14, glyph.rows);
    EXPECT_EQ(0, extent.xMin);
    EXPECT_EQ(9, extent.xMax);
    EXPECT_EQ(0, extent.yMin);
    EXPECT_EQ(13, extent.yMax);
    int letterInk = 0;
    for (const std::string& row : kLetterOnLine)
        for (size_t x = 0; x < 10; ++x)
            letterInk += row[x] == '#';
    EXPECT_EQ(letterInk, inkOf(glyph));

    // A box that holds only the line's ink gives no glyph.
    LetterOnLine lineOnly = letters[0];
    lineOnly.box = box(20, 0, 30, 1);
    lineOnly.strokes.clear();
    const CharBitmap none = GlyphOfLetter(line, lineOnly, extent);
    EXPECT_EQ(0, none.columns);
    EXPECT_EQ(0, none.rows);
}

// A letter the vectoriser leaves as a short stroke and a wide blob spans less
// than a character by its stroke ends; its ink within the blob's reach makes
// it one.
TEST(LetterOnLine, ABlobMuchWiderThanTheLinesIsSizedByItsInk)
{
    std::vector<CCX> components = GlyphTest::componentsFromAscii(kLetterOnLine);
    ASSERT_EQ(1u, components.size());
    CCX& line = components[0];
    struct Case {
        const char* what;
        int blobWidth;
        size_t found;
    };
    const Case cases[] = {
        {"a blob five times the lines' width", 10, 1},
        {"a stroke as wide as the lines", 2, 0},
    };
    for (const Case& c : cases) {
        GivenShapes given{{stroke(0, 13, 0, 8), stroke(2, 6, 6, 6, c.blobWidth), kLeavingLine}};
        giveShapes(line, given);
        const std::vector<LetterOnLine> letters = FindLettersOnLines(line, 16);
        ASSERT_EQ(c.found, letters.size()) << c.what;
        if (c.found == 0)
            continue;
        EXPECT_EQ(2u, letters[0].strokes.size()) << c.what;
        EXPECT_EQ(1u, letters[0].leaving.size()) << c.what;
        EXPECT_EQ(13, letters[0].box.yMax) << c.what;
        EXPECT_GE(letters[0].box.yMax - letters[0].box.yMin + 1, 10) << c.what;
    }
}

// A short stub of the line at the letter stays a line leaving it, and a line
// ending at the letter away from any stroke end still leaves it; without the
// letter's strokes the stub and the line make no letter.
TEST(LetterOnLine, ALineStubOrALineEndingInsideTheLetterLeavesIt)
{
    std::vector<CCX> components = GlyphTest::componentsFromAscii(kLetterOnLine);
    ASSERT_EQ(1u, components.size());
    CCX& line = components[0];
    struct Case {
        const char* what;
        std::vector<CcxVectorShape> lines;
        size_t found;
        size_t leaving;
    };
    const Case cases[] = {
        {"a stub as short as a stroke, then the line", {stroke(9, 0, 22, 0), stroke(22, 0, 40, 0)}, 1, 1},
        {"a line ending at the middle of the diagonal", {stroke(5, 6, 40, 0)}, 1, 1},
        {"a line ending outside the letter, away from it", {stroke(20, 6, 40, 0)}, 0, 0},
    };
    for (const Case& c : cases) {
        GivenShapes given{kLetterStrokes};
        given.shapes.insert(given.shapes.end(), c.lines.begin(), c.lines.end());
        giveShapes(line, given);
        const std::vector<LetterOnLine> letters = FindLettersOnLines(line, 14);
        ASSERT_EQ(c.found, letters.size()) << c.what;
        if (c.found == 0)
            continue;
        EXPECT_EQ(3u, letters[0].strokes.size()) << c.what;
        EXPECT_EQ(c.leaving, letters[0].leaving.size()) << c.what;
        EXPECT_EQ(9, letters[0].box.xMax) << c.what;
    }
}

// A line touching an N takes one stem into its own vector or cuts it short:
// the falling diagonal and one stem still hold the letter.
TEST(LetterOnLine, TheDiagonalAndOneStemHoldPartOfAnN)
{
    struct Case {
        const char* what;
        std::vector<CcxVectorShape> strokes;
        bool n;
    };
    const Case cases[] = {
        {"an N", kLetterStrokes, true},
        {"an N drawn the other way round", {stroke(8, 0, 8, 13), stroke(8, 13, 1, 0), stroke(0, 0, 0, 13)}, true},
        {"a mirrored N", {stroke(0, 0, 0, 13), stroke(0, 13, 8, 0), stroke(8, 0, 8, 13)}, false},
        {"the diagonal and the right stem", {stroke(1, 0, 8, 13), stroke(8, 13, 8, 0)}, true},
        {"the left stem and the diagonal", {stroke(0, 13, 0, 0), stroke(1, 0, 8, 13)}, true},
        {"the left stem cut short", {stroke(0, 13, 0, 6), stroke(1, 0, 8, 13), stroke(8, 13, 8, 0)}, true},
        {"both stems cut short", {stroke(0, 13, 0, 6), stroke(1, 0, 8, 13), stroke(8, 13, 8, 6)}, false},
        {"the diagonal alone", {stroke(1, 0, 8, 13)}, false},
        {"a rising diagonal and a stem", {stroke(0, 13, 0, 0), stroke(0, 13, 8, 0)}, false},
        {"an H", {stroke(0, 0, 0, 13), stroke(0, 7, 8, 7), stroke(8, 0, 8, 13)}, false},
        {"a V", {stroke(0, 0, 4, 13), stroke(4, 13, 8, 0)}, false},
        {"two stems on one side", {stroke(0, 0, 0, 13), stroke(1, 0, 8, 13), stroke(1, 0, 1, 13)}, false},
        {"an M",
         {stroke(0, 13, 0, 0), stroke(0, 0, 4, 13), stroke(4, 13, 8, 0), stroke(8, 0, 8, 13)},
         false},
    };
    for (const Case& c : cases) {
        LetterOnLine letter;
        letter.strokes = c.strokes;
        EXPECT_EQ(c.n, StrokesDrawPartOfN(letter)) << c.what;
    }
}

// A bold H touching the N under or over it is read by its strokes: two
// uprights and a bar across the middle. The bar may cut an upright in two,
// and a line may take an upright's part beyond the bar.
TEST(LetterOnLine, TwoUprightsAndAMiddleBarDrawAnH)
{
    struct Case {
        const char* what;
        std::vector<CcxVectorShape> strokes;
        bool h;
    };
    const Case cases[] = {
        {"an H", {stroke(0, 0, 0, 13), stroke(0, 7, 8, 7), stroke(8, 0, 8, 13)}, true},
        {"an H above an N, its left upright cut by the bar",
         {stroke(31, 23, 9, 22), stroke(5, 23, 3, 48), stroke(5, 19, 4, 0), stroke(35, 31, 35, 0)},
         true},
        {"an H under an N, its right upright's top in the N's stem",
         {stroke(6, 23, 5, 0), stroke(5, 47, 6, 26), stroke(10, 21, 32, 22), stroke(36, 21, 37, 47)},
         true},
        {"an H over an N, its right upright's foot in the N's stem",
         {stroke(9, 23, 30, 23), stroke(5, 32, 5, 50), stroke(5, 26, 5, 0), stroke(33, 20, 33, 1)},
         true},
        {"one upright off the bar", {stroke(0, 0, 0, 13), stroke(0, 7, 8, 7), stroke(8, 0, 8, 4)}, false},
        {"the bar at the top", {stroke(0, 0, 0, 13), stroke(0, 1, 8, 1), stroke(8, 0, 8, 13)}, false},
        {"no bar", {stroke(0, 0, 0, 13), stroke(8, 0, 8, 13), stroke(0, 13, 8, 13)}, false},
        {"a square", {stroke(0, 0, 0, 9), stroke(0, 0, 9, 0), stroke(9, 0, 9, 9), stroke(0, 9, 9, 9)}, false},
        {"uprights too short", {stroke(0, 0, 0, 4), stroke(0, 7, 8, 7), stroke(8, 9, 8, 13)}, false},
        {"a stroke in the middle", {stroke(0, 0, 0, 13), stroke(0, 7, 8, 7), stroke(8, 0, 8, 13), stroke(4, 0, 4, 6)},
         false},
        {"an N", kLetterStrokes, false},
        {"an M", {stroke(0, 13, 0, 0), stroke(0, 0, 4, 13), stroke(4, 13, 8, 0), stroke(8, 0, 8, 13)}, false},
        {"far wider than tall", {stroke(0, 0, 0, 13), stroke(0, 7, 30, 7), stroke(30, 0, 30, 13)}, false},
    };
    for (const Case& c : cases) {
        LetterOnLine letter;
        letter.strokes = c.strokes;
        EXPECT_EQ(c.h, StrokesDrawH(letter)) << c.what;
    }
}

// The N's right stem and a line rising from its foot come out as one
// vector: the left stem and the diagonal are its strokes, and the line,
// starting up to a third of the height above the foot, stands for the stem.
// The left stem and a line falling from the diagonal's head likewise.
TEST(LetterOnLine, ALineRunningOnFromTheDiagonalIsAStem)
{
    const std::vector<CcxVectorShape> stemAndDiagonal = {stroke(1, 18, 0, 0), stroke(12, 15, 1, 0)};
    struct Case {
        const char* what;
        std::vector<CcxVectorShape> strokes;
        std::vector<CcxVectorShape> leaving;
        bool n;
    };
    const Case cases[] = {
        {"the line leaving from the stem's middle", stemAndDiagonal, {stroke(13, 9, 26, -34)}, true},
        {"the line leaving from the foot", stemAndDiagonal, {stroke(12, 15, 21, -35)}, true},
        {"no line", stemAndDiagonal, {}, false},
        {"a line leaving the foot flat", stemAndDiagonal, {stroke(12, 15, 50, 10)}, false},
        {"a line leaving the foot downwards", stemAndDiagonal, {stroke(12, 15, 20, 50)}, false},
        {"a line rising from the left stem", stemAndDiagonal, {stroke(1, 9, 10, -34)}, false},
        {"a line rising only to the letter's middle", stemAndDiagonal, {stroke(12, 15, 13, 9)}, false},
        {"a rising diagonal", {stroke(1, 18, 0, 0), stroke(1, 18, 12, 0)}, {stroke(12, 3, 20, -35)}, false},
        {"the left stem falling from the head into a line", {stroke(13, 18, 13, 0), stroke(1, 1, 13, 18)},
         {stroke(0, 23, 1, 1)}, true},
        {"a line falling from the head only to the middle", {stroke(13, 18, 13, 0), stroke(1, 1, 13, 18)},
         {stroke(0, 9, 1, 1)}, false},
        {"a line falling from the right stem's top", {stroke(13, 18, 13, 0), stroke(1, 1, 13, 18)},
         {stroke(13, 0, 14, 30)}, false},
    };
    for (const Case& c : cases) {
        LetterOnLine letter;
        letter.strokes = c.strokes;
        letter.leaving = c.leaving;
        EXPECT_EQ(c.n, LineStandingForStem(letter) >= 0) << c.what;
    }
    // The line's index among the leaving ones.
    LetterOnLine letter;
    letter.strokes = stemAndDiagonal;
    letter.leaving = {stroke(12, 15, 50, 10), stroke(13, 9, 26, -34)};
    EXPECT_EQ(1, LineStandingForStem(letter));
    letter.leaving.pop_back();
    EXPECT_EQ(-1, LineStandingForStem(letter));
    letter.strokes = kLetterStrokes;
    letter.leaving = {stroke(9, 0, 12, -30)};
    EXPECT_EQ(-1, LineStandingForStem(letter)) << "an N of three strokes";
}

// The vectoriser leaves the turns of a curved letter (an S) out, so that
// its strokes end apart: up to about a third of a character they still make
// one letter, further apart they do not.
TEST(LetterOnLine, StrokesOfACurvedLetterJoinAcrossItsTurns)
{
    std::vector<CCX> components = GlyphTest::componentsFromAscii(kLetterOnLine);
    ASSERT_EQ(1u, components.size());
    CCX& line = components[0];
    struct Case {
        const char* what;
        CcxVectorShape middle;
        size_t found;
    };
    const Case cases[] = {
        {"turns five pixels wide at a character of 20", stroke(1, 5, 8, 8), 1},
        {"a lower turn over eight pixels wide", stroke(1, 5, 6, 5), 0},
    };
    for (const Case& c : cases) {
        GivenShapes given{{stroke(9, 0, 3, 0), c.middle, stroke(9, 13, 2, 13), kLeavingLine}};
        giveShapes(line, given);
        const std::vector<LetterOnLine> letters = FindLettersOnLines(line, 20);
        ASSERT_EQ(c.found, letters.size()) << c.what;
        if (c.found == 0)
            continue;
        EXPECT_EQ(3u, letters[0].strokes.size()) << c.what;
        EXPECT_EQ(1u, letters[0].leaving.size()) << c.what;
    }
    GivenShapes given{{stroke(9, 0, 3, 0), stroke(1, 5, 8, 8), stroke(9, 13, 2, 13), kLeavingLine}};
    giveShapes(line, given);
    EXPECT_TRUE(FindLettersOnLines(line, 12).empty()) << "the same gaps at a character of 12";
}

// A blob's reach covers the line beside the letter: the letter's box still
// ends at the letter's right stem.
TEST(LetterOnLine, TheLineBesideABlobIsNotTheLetters)
{
    std::vector<CCX> components = GlyphTest::componentsFromAscii(kLetterOnLine);
    ASSERT_EQ(1u, components.size());
    CCX& line = components[0];
    // The leaving line vectorised one pixel wide, thinner than the strokes.
    GivenShapes given{{stroke(0, 13, 0, 8), stroke(3, 4, 7, 4, 10), stroke(9, 13, 9, 3), stroke(10, 0, 40, 0, 1)}};
    giveShapes(line, given);
    const std::vector<LetterOnLine> letters = FindLettersOnLines(line, 16);
    ASSERT_EQ(1u, letters.size());
    EXPECT_EQ(3u, letters[0].strokes.size());
    ASSERT_EQ(1u, letters[0].leaving.size());
    EXPECT_EQ(0, letters[0].box.xMin);
    EXPECT_LE(letters[0].box.xMax, 10);
    EXPECT_EQ(0, letters[0].box.yMin);
    EXPECT_EQ(13, letters[0].box.yMax);
}

// The l of Cl touching the bond that leaves it, right after a C at
// (0, 0) - (8, 12): an upright run of the line's ink as tall as the C on
// its baseline.
TEST(LetterOnLine, AnLAfterACIsAnUprightRunAsTallAsTheC)
{
    const BasicBox<int> c = box(0, 0, 8, 12);
    // An upright stroke in one column (two when wide) from row first to row
    // last, and a bond rising from near its top to the right.
    const auto picture = [](int column, int first, int last, bool wide) {
        std::vector<std::string> rows(20, std::string(24, '.'));
        for (int y = first; y <= last; ++y) {
            rows[static_cast<size_t>(y)][static_cast<size_t>(column)] = '#';
            if (wide)
                rows[static_cast<size_t>(y)][static_cast<size_t>(column + 1)] = '#';
        }
        for (int k = 1; k <= 6; ++k)
            rows[static_cast<size_t>(6 - k)][static_cast<size_t>(column + (wide ? 1 : 0) + k)] = '#';
        return rows;
    };
    struct Case {
        const char* what;
        std::vector<std::string> picture;
        bool found;
        BasicBox<int> l;
    };
    const Case cases[] = {
        {"an l touching its bond", picture(10, 0, 12, false), true, box(10, 0, 10, 12)},
        {"an l two pixels wide", picture(10, 0, 12, true), true, box(10, 0, 11, 12)},
        {"an l right against the C", picture(9, 0, 12, false), true, box(9, 0, 9, 12)},
        {"a line running past the C", picture(10, 0, 19, false), false, BasicBox<int>()},
        {"a stroke half as tall", picture(10, 6, 12, false), false, BasicBox<int>()},
        {"a stroke standing lower", picture(10, 4, 16, false), false, BasicBox<int>()},
        {"a stroke beyond the C's reach", picture(14, 0, 12, false), false, BasicBox<int>()},
    };
    for (const Case& k : cases) {
        std::vector<CCX> components = GlyphTest::componentsFromAscii(k.picture);
        ASSERT_EQ(1u, components.size()) << k.what;
        BasicBox<int> l;
        ASSERT_EQ(k.found, FindLAfterC(components[0], c, l)) << k.what;
        if (k.found) {
            EXPECT_TRUE(l == k.l) << k.what << ": " << l.xMin << " " << l.yMin << " " << l.xMax << " " << l.yMax;
        }
    }
}

// A blurred scan runs the bond's end into the top of the l: the run starts
// up to a quarter of the C's height above the C (at (0, 4) - (8, 16)).
TEST(LetterOnLine, AnLWhoseBondBlursIntoItsTopIsStillTheL)
{
    const BasicBox<int> c = box(0, 4, 8, 16);
    const auto picture = [](int first) {
        std::vector<std::string> rows(26, std::string(24, '.'));
        for (int y = first; y <= 16; ++y)
            rows[static_cast<size_t>(y)][10] = '#';
        for (int k = 1; k <= 6 && first - k >= 0; ++k)
            rows[static_cast<size_t>(first - k)][static_cast<size_t>(10 + k)] = '#';
        return rows;
    };
    struct Case {
        const char* what;
        int first;
        bool found;
    };
    const Case cases[] = {
        {"two rows above the C", 2, true},
        {"three rows above the C", 1, true},
        {"four rows above the C", 0, false},
    };
    for (const Case& k : cases) {
        std::vector<CCX> components = GlyphTest::componentsFromAscii(picture(k.first));
        ASSERT_EQ(1u, components.size()) << k.what;
        BasicBox<int> l;
        ASSERT_EQ(k.found, FindLAfterC(components[0], c, l)) << k.what;
        if (k.found) {
            EXPECT_TRUE(l == box(10, k.first, 10, 16)) << k.what << ": " << l.xMin << " " << l.yMin << " " << l.xMax
                                                        << " " << l.yMax;
        }
    }
}

// The r of Br drawn into the bond that leaves it, right after a B at
// (0, 0) - (8, 12): an upright run of the line's ink shorter than the B,
// standing on its baseline.
TEST(LetterOnLine, AnRAfterABIsALowUprightRunOnItsBaseline)
{
    const BasicBox<int> b = box(0, 0, 8, 12);
    // An upright stroke in one column (two when wide) from row first to row
    // last, and a bond rising from near its top to the right.
    const auto picture = [](int column, int first, int last, bool wide) {
        std::vector<std::string> rows(24, std::string(24, '.'));
        for (int y = first; y <= last; ++y) {
            rows[static_cast<size_t>(y)][static_cast<size_t>(column)] = '#';
            if (wide)
                rows[static_cast<size_t>(y)][static_cast<size_t>(column + 1)] = '#';
        }
        for (int k = 1; k <= 6 && first + 1 - k >= 0; ++k)
            rows[static_cast<size_t>(first + 1 - k)][static_cast<size_t>(column + (wide ? 1 : 0) + k)] = '#';
        return rows;
    };
    struct Case {
        const char* what;
        std::vector<std::string> picture;
        bool found;
        BasicBox<int> r;
    };
    const Case cases[] = {
        {"an r touching its bond", picture(10, 6, 12, false), true, box(10, 6, 10, 12)},
        {"an r two pixels wide", picture(10, 6, 12, true), true, box(10, 6, 11, 12)},
        {"an r right against the B", picture(9, 6, 12, false), true, box(9, 6, 9, 12)},
        {"an r whose arm rises above the x-height", picture(10, 3, 12, false), true, box(10, 3, 10, 12)},
        {"an l as tall as the capital", picture(10, 0, 12, false), false, BasicBox<int>()},
        {"a short stroke standing off the baseline", picture(10, 6, 9, false), false, BasicBox<int>()},
        {"a line running down past the B", picture(10, 6, 20, false), false, BasicBox<int>()},
        {"a stroke beyond the B's reach", picture(14, 6, 12, false), false, BasicBox<int>()},
    };
    for (const Case& k : cases) {
        std::vector<CCX> components = GlyphTest::componentsFromAscii(k.picture);
        ASSERT_EQ(1u, components.size()) << k.what;
        BasicBox<int> r;
        ASSERT_EQ(k.found, FindRAfterB(components[0], b, r)) << k.what;
        if (k.found) {
            EXPECT_TRUE(r == k.r) << k.what << ": " << r.xMin << " " << r.yMin << " " << r.xMax << " " << r.yMax;
        }
    }
}

namespace {

// A picture 60 x 60 of a hole centred at (24, 30) ringed by ink of the
// given width, with a bond three pixels thick leaving the ring to the right
// edge of the picture.
std::vector<std::string> ringOnLine(const std::function<bool(int, int)>& hole, int width)
{
    std::vector<std::string> rows(60, std::string(60, '.'));
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) {
            if (hole(x, y))
                continue;
            bool near = false;
            for (int dy = -width; dy <= width && !near; ++dy)
                for (int dx = -width; dx <= width && !near; ++dx)
                    near = dx * dx + dy * dy <= width * width && hole(x + dx, y + dy);
            if (near || (x >= 24 && y >= 29 && y <= 31 && !hole(x, y)))
                rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = '#';
        }
    return rows;
}

std::function<bool(int, int)> ellipseHole(double rx, double ry)
{
    return [rx, ry](int x, int y) {
        const double dx = (x - 24) / rx, dy = (y - 30) / ry;
        return dx * dx + dy * dy <= 1.0;
    };
}

} // namespace

// An O touching its bond leaves a round hole in the line component; the
// other holes of a drawing are no O.
TEST(LetterOnLine, AnOTouchingALineIsTheRoundHoleItRings)
{
    const auto stadium = [](int x, int y) {
        // Straight sides, round ends: a narrow face's O.
        const int dy = y < 25 ? 25 - y : (y > 35 ? y - 35 : 0);
        return (x - 24) * (x - 24) + dy * dy <= 16;
    };
    const auto triangle = [](int x, int y) { return y <= 37 && y >= 21 && 2 * std::abs(x - 24) <= y - 21; };
    const auto square = [](int x, int y) { return std::abs(x - 24) <= 8 && std::abs(y - 30) <= 8; };
    const auto dShape = [](int x, int y) { return x >= 18 && (x - 18) * (x - 18) + (y - 30) * (y - 30) <= 81; };
    struct Case {
        const char* what;
        std::function<bool(int, int)> hole;
        int width;
        bool found;
    };
    const Case cases[] = {
        {"a round O", ellipseHole(7, 9), 3, true},
        {"a narrow face's O with straight sides", stadium, 4, true},
        {"a thin O", ellipseHole(7, 9), 2, true},
        {"a triangle, as a small ring draws it", triangle, 3, false},
        {"a square", square, 3, false},
        {"a D", dShape, 3, false},
        {"a hole of half an O, a P's or an e's", ellipseHole(3, 4), 3, false},
        {"a ring of bonds larger than a letter", ellipseHole(20, 20), 3, false},
    };
    for (const Case& c : cases) {
        std::vector<CCX> components = GlyphTest::componentsFromAscii(ringOnLine(c.hole, c.width));
        ASSERT_EQ(1u, components.size()) << c.what;
        const std::vector<LetterOnLine> rings = FindRingsOnLines(components[0], 24);
        ASSERT_EQ(c.found ? 1u : 0u, rings.size()) << c.what;
        if (!c.found)
            continue;
        const LetterOnLine& o = rings[0];
        EXPECT_TRUE(o.ring) << c.what;
        // The hole grown by the ring's width: the bond's ink past it is not
        // the letter's.
        EXPECT_NEAR(24, (o.box.xMin + o.box.xMax) / 2.0, 1.5) << c.what;
        EXPECT_NEAR(30, (o.box.yMin + o.box.yMax) / 2.0, 1.5) << c.what;
        EXPECT_LT(o.box.xMax, 24 + 16) << c.what;
        BasicBox<int> extent;
        const CharBitmap glyph = GlyphOfLetter(components[0], o, extent);
        EXPECT_GT(inkOf(glyph), 0) << c.what;
        EXPECT_LE(extent.xMax, o.box.xMax) << c.what;
    }
    EXPECT_TRUE(FindRingsOnLines(GlyphTest::componentsFromAscii(ringOnLine(ellipseHole(7, 9), 3))[0], 0).empty())
        << "no character size";
}

// An H drawn touching an O, both in one component filed with the graphics:
// once the O is read from its ring, the ink outside the ring's box is the H.
// A bond leaving the O or a speck on it is no letter.
TEST(LetterOnLine, ALetterTouchingAnOIsTheInkBesideItsRing)
{
    const auto hole = ellipseHole(7, 9);
    const auto ringAnd = [&hole](const std::function<bool(int, int)>& beside) {
        std::vector<std::string> rows(60, std::string(60, '.'));
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x) {
                bool ring = false;
                for (int dy = -3; dy <= 3 && !ring; ++dy)
                    for (int dx = -3; dx <= 3 && !ring; ++dx)
                        ring = dx * dx + dy * dy <= 9 && hole(x + dx, y + dy);
                if ((ring && !hole(x, y)) || beside(x, y))
                    rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = '#';
            }
        return rows;
    };
    const auto h = [](int x, int y) {
        const bool stem = (x >= 35 && x <= 37) || (x >= 46 && x <= 48);
        const bool bar = x >= 35 && x <= 48 && y >= 29 && y <= 31;
        return y >= 18 && y <= 42 && (stem || bar);
    };
    const auto bond = [](int x, int y) { return x >= 34 && y >= 29 && y <= 31; };
    const auto speck = [](int x, int y) { return x >= 34 && x <= 36 && y >= 29 && y <= 31; };
    struct Case {
        const char* what;
        std::function<bool(int, int)> beside;
        int averageCharSize;
        bool found;
    };
    const Case cases[] = {
        {"an H touching the O's right", h, 24, true},
        {"a bond leaving the O", bond, 24, false},
        {"a speck on the O", speck, 24, false},
        {"a larger character size", h, 60, false},
    };
    for (const Case& c : cases) {
        std::vector<CCX> components = GlyphTest::componentsFromAscii(ringAnd(c.beside));
        ASSERT_EQ(1u, components.size()) << c.what;
        const std::vector<LetterOnLine> rings = FindRingsOnLines(components[0], 24);
        ASSERT_EQ(1u, rings.size()) << c.what;
        const std::vector<LetterOnLine> letters = FindLettersBesideRing(components[0], rings[0].box, c.averageCharSize);
        ASSERT_EQ(c.found ? 1u : 0u, letters.size()) << c.what;
        if (!c.found)
            continue;
        const LetterOnLine& letter = letters[0];
        EXPECT_GT(letter.box.xMin, rings[0].box.xMax) << c.what;
        EXPECT_EQ(48, letter.box.xMax) << c.what;
        EXPECT_EQ(18, letter.box.yMin) << c.what;
        EXPECT_EQ(42, letter.box.yMax) << c.what;
        BasicBox<int> extent;
        const CharBitmap glyph = GlyphOfLetter(components[0], letter, extent);
        EXPECT_EQ(letter.box.xMin, extent.xMin) << c.what;
        EXPECT_GE(glyph.rows, 25) << c.what;
    }
}

// A 150-dpi F run into the bond that leaves its top left corner: the
// vectoriser gives the bond alone, the F's strokes no vectors. The ink out of
// reach of the bond's vector is the letter, the bond leaving it; with a
// vector down the F's stem too, or at another character size, what is left
// is no letter, and the ink left by a bond half vectorised runs past one.
TEST(LetterOnLine, AnUnvectorisedLetterAtALineEndIsTheInkNoVectorReaches)
{
    const std::vector<std::string> fOnLine = {
        "##................", ".##...............", "..##..............", "...##.............",
        "....##............", ".....##...........", "......##..........", ".......##.........",
        "........##........", ".........##.......", "..........########", "..........########",
        "..........##......", "..........##......", "..........##......", "..........##......",
        "..........#######.", "..........#######.", "..........##......", "..........##......",
        "..........##......", "..........##......", "..........##......",
    };
    std::vector<CCX> components = GlyphTest::componentsFromAscii(fOnLine);
    ASSERT_EQ(1u, components.size());
    CCX& line = components[0];
    struct Case {
        const char* what;
        std::vector<CcxVectorShape> shapes;
        int averageCharSize;
        size_t found;
    };
    const Case cases[] = {
        {"the bond alone has a vector", {stroke(0, 0, 10, 10)}, 14, 1},
        {"a vector down the stem too", {stroke(0, 0, 10, 10), stroke(10, 11, 10, 22)}, 14, 0},
        {"a larger character size", {stroke(0, 0, 10, 10)}, 30, 0},
        {"the bond half vectorised: the ink left runs past a character", {stroke(0, 0, 4, 4)}, 14, 0},
    };
    for (const Case& c : cases) {
        GivenShapes given{c.shapes};
        giveShapes(line, given);
        const std::vector<LetterOnLine> letters = FindBlobsOnLines(line, c.averageCharSize);
        ASSERT_EQ(c.found, letters.size()) << c.what;
        if (c.found == 0)
            continue;
        const LetterOnLine& letter = letters[0];
        EXPECT_TRUE(letter.strokes.empty()) << c.what;
        ASSERT_EQ(1u, letter.leaving.size()) << c.what;
        EXPECT_LE(letter.box.xMin, 11) << c.what;
        EXPECT_EQ(17, letter.box.xMax) << c.what;
        EXPECT_LE(letter.box.yMin, 12) << c.what;
        EXPECT_EQ(22, letter.box.yMax) << c.what;
        BasicBox<int> extent;
        const CharBitmap glyph = GlyphOfLetter(line, letter, extent);
        EXPECT_GE(glyph.rows, 11) << c.what;
        EXPECT_GE(glyph.columns, 7) << c.what;
    }
}

namespace {

// A sans-serif C, 16 x 23, with three-pixel strokes.
const std::vector<std::string> kCapitalC = {
    "....#########...", "..############..", ".####.......###.", "###...........##", "###.............",
    "###.............", "###.............", "###.............", "###.............", "###.............",
    "###.............", "###.............", "###.............", "###.............", "###.............",
    "###.............", "###.............", "###.............", "###.............", "###...........##",
    ".####.......###.", "..############..", "....#########..."};

// The C with a three-pixel line of `length` rows hanging from its bottom at
// the columns from `column`.
std::vector<std::string> cOverLine(int column, int length)
{
    std::vector<std::string> rows = kCapitalC;
    for (int y = 0; y < length; ++y) {
        std::string row(16, '.');
        for (int x = column; x < column + 3; ++x)
            row[static_cast<size_t>(x)] = '#';
        rows.push_back(row);
    }
    return rows;
}

} // namespace

// The bond runs diagonally into the C's lower left corner, its vector ending
// inside the C's stroke: the ink out of reach of the vector lacks the
// corner. Taken with the line's end, the blob's glyph holds the whole C and
// no more of the line than its reach.
TEST(LetterOnLine, ABlobTakenWithItsLineEndsKeepsTheInkTheLineRanInto)
{
    const int left = 12;
    std::vector<std::string> picture(35, std::string(left + 16, '.'));
    for (size_t y = 0; y < kCapitalC.size(); ++y)
        picture[y].replace(left, 16, kCapitalC[y]);
    for (int k = 0; k <= 14; ++k)
        for (int w = 0; w < 3; ++w) {
            const int x = k + w, y = 34 - k;
            if (x < left + 16 && y >= 0)
                picture[static_cast<size_t>(y)][static_cast<size_t>(x)] = '#';
        }
    std::vector<CCX> components = GlyphTest::componentsFromAscii(picture);
    ASSERT_EQ(1u, components.size());
    CCX& line = components[0];
    GivenShapes given{{stroke(1, 34, left + 2, 21, 3)}};
    giveShapes(line, given);
    const std::vector<LetterOnLine> blobs = FindBlobsOnLines(line, 24);
    ASSERT_EQ(1u, blobs.size());
    ASSERT_EQ(1u, blobs[0].leaving.size());
    const auto holdsTheC = [&](const CharBitmap& glyph, const BasicBox<int>& extent) {
        for (int y = 0; y < static_cast<int>(kCapitalC.size()); ++y)
            for (int x = 0; x < 16; ++x) {
                if (kCapitalC[static_cast<size_t>(y)][static_cast<size_t>(x)] != '#')
                    continue;
                const int gx = left + x - extent.xMin, gy = y - extent.yMin;
                if (gx < 0 || gy < 0 || gx >= glyph.columns || gy >= glyph.rows
                    || glyph.cells[static_cast<size_t>(gx)][static_cast<size_t>(gy)] < 0.5f)
                    return false;
            }
        return true;
    };
    BasicBox<int> cut;
    const CharBitmap lacking = GlyphOfLetter(line, blobs[0], cut);
    EXPECT_FALSE(holdsTheC(lacking, cut)) << "the line's reach took none of the C";

    const LetterOnLine whole = BlobWithLineEnds(line, blobs[0]);
    EXPECT_TRUE(whole.strokes.empty());
    EXPECT_LE(whole.box.xMin, blobs[0].box.xMin);
    EXPECT_GE(whole.box.yMax, blobs[0].box.yMax);
    ASSERT_EQ(1u, whole.leaving.size());
    BasicBox<int> extent;
    const CharBitmap glyph = GlyphOfLetter(line, whole, extent);
    EXPECT_TRUE(holdsTheC(glyph, extent));
    const int reach = (3 + 1) / 2 + 1;
    EXPECT_GE(extent.xMin, left - 2 * reach);
    EXPECT_LE(extent.yMax, 22 + 2 * reach);
    EXPECT_EQ(0, extent.yMin);
    EXPECT_EQ(left + 15, extent.xMax);
}

// A letter drawn at the end of a line in one component, the vectoriser
// running the line's vector on into the letter's stroke: the wide end one
// character long is the letter, the rest, as thin as the line, the line
// leaving it, which stops short of the letter. A line alone, one too short
// for a bond, one with no vector of its own (it would go with the letter)
// or another character size is no such letter.
TEST(LetterOnLine, ALetterCappingALineIsTheWideEndOfItsComponent)
{
    struct Case {
        const char* what;
        std::vector<std::string> picture;
        std::vector<CcxVectorShape> shapes;
        int averageCharSize;
        bool found;
    };
    std::vector<std::string> lineAlone(43, std::string("###"));
    const Case cases[] = {
        {"the line leaving the C's foot", cOverLine(1, 20), {stroke(2, 42, 2, 8, 3)}, 24, true},
        {"the line leaving the tip of the lower arm", cOverLine(13, 20),
         {stroke(14, 42, 14, 19, 3), stroke(1, 3, 1, 19, 3)}, 24, true},
        {"the line drawn upwards, the C at its far end", cOverLine(1, 20), {stroke(2, 8, 2, 42, 3)}, 24, true},
        {"a line alone", lineAlone, {stroke(1, 0, 1, 42, 3)}, 24, false},
        {"a line too short for a bond", cOverLine(1, 4), {stroke(2, 26, 2, 8, 3)}, 24, false},
        {"the letter's vectors alone", cOverLine(1, 20), {stroke(1, 2, 1, 21, 3), stroke(4, 0, 12, 0, 2)}, 24,
         false},
        {"a larger character size", cOverLine(1, 20), {stroke(2, 42, 2, 8, 3)}, 60, false},
        {"no character size", cOverLine(1, 20), {stroke(2, 42, 2, 8, 3)}, 0, false},
    };
    for (const Case& c : cases) {
        std::vector<CCX> components = GlyphTest::componentsFromAscii(c.picture);
        ASSERT_EQ(1u, components.size()) << c.what;
        CCX& line = components[0];
        GivenShapes given{c.shapes};
        giveShapes(line, given);
        const std::vector<LetterOnLine> letters = FindLettersCappingLines(line, c.averageCharSize);
        ASSERT_EQ(c.found ? 1u : 0u, letters.size()) << c.what;
        if (!c.found)
            continue;
        const LetterOnLine& letter = letters[0];
        EXPECT_TRUE(letter.strokes.empty()) << c.what;
        EXPECT_FALSE(letter.ring) << c.what;
        EXPECT_EQ(0, letter.box.xMin) << c.what;
        EXPECT_EQ(0, letter.box.yMin) << c.what;
        EXPECT_EQ(15, letter.box.xMax) << c.what;
        EXPECT_EQ(22, letter.box.yMax) << c.what;
        // The line from the component's end to short of the letter.
        ASSERT_EQ(1u, letter.leaving.size()) << c.what;
        const CcxVectorShape& leaving = letter.leaving[0];
        EXPECT_GE(std::max(leaving.first.y, leaving.second.y), 41) << c.what;
        EXPECT_GT(std::min(leaving.first.y, leaving.second.y), 22 + 1) << c.what;
        // The glyph is the C's ink, all of it.
        BasicBox<int> extent;
        const CharBitmap glyph = GlyphOfLetter(line, letter, extent);
        EXPECT_EQ(0, extent.xMin) << c.what;
        EXPECT_EQ(0, extent.yMin) << c.what;
        EXPECT_EQ(15, extent.xMax) << c.what;
        EXPECT_EQ(22, extent.yMax) << c.what;
        int cInk = 0;
        for (const std::string& row : kCapitalC)
            cInk += static_cast<int>(std::count(row.begin(), row.end(), '#'));
        EXPECT_EQ(cInk, inkOf(glyph)) << c.what;
    }
}

// A small graphic about one character in size is taken whole, its strokes
// the letter's; one much smaller or larger than a character, or without
// vectors, is none. Only a capital with curves stands for such a letter.
TEST(LetterOnLine, ALoneLetterFiledWithTheGraphicsIsTakenWhole)
{
    std::vector<CCX> components = GlyphTest::componentsFromAscii(kCapitalC);
    ASSERT_EQ(1u, components.size());
    CCX& c = components[0];
    struct Case {
        const char* what;
        int averageCharSize;
        bool vectorised;
        bool found;
    };
    const Case cases[] = {
        {"a C of the drawing's letter size", 24, true, true},
        {"letters much larger", 48, true, false},
        {"letters much smaller", 12, true, false},
        {"no vectors", 24, false, false},
        {"no character size", 0, true, false},
    };
    for (const Case& k : cases) {
        GivenShapes given{{stroke(1, 2, 1, 20, 3), stroke(3, 0, 12, 1, 2), stroke(3, 22, 12, 21, 2)}};
        if (k.vectorised)
            giveShapes(c, given);
        else
            c.vectorData = CcxVectorDataPtr();
        const std::vector<LetterOnLine> letters = FindLoneLetters(c, k.averageCharSize);
        ASSERT_EQ(k.found ? 1u : 0u, letters.size()) << k.what;
        if (!k.found)
            continue;
        EXPECT_EQ(3u, letters[0].strokes.size()) << k.what;
        EXPECT_TRUE(letters[0].leaving.empty()) << k.what;
        EXPECT_EQ(0, letters[0].box.xMin) << k.what;
        EXPECT_EQ(15, letters[0].box.xMax) << k.what;
        EXPECT_EQ(22, letters[0].box.yMax) << k.what;
        BasicBox<int> extent;
        EXPECT_GT(inkOf(GlyphOfLetter(c, letters[0], extent)), 0) << k.what;
    }
    for (unsigned char code : std::string("BCDGJOPQRSU"))
        EXPECT_TRUE(CurvedCapital(code)) << code;
    for (unsigned char code : std::string("AEFHIKLMNTVWXYZclo1"))
        EXPECT_FALSE(CurvedCapital(code)) << code;
    EXPECT_FALSE(CurvedCapital(0));
}

namespace {

// An H over an N, 10 x 14 each, the H's stems running on into the N's.
const std::vector<std::string> kHOverN = {
    "##......##", "##......##", "##......##", "##......##", "##......##", "##......##", "##########",
    "##########", "##......##", "##......##", "##......##", "##......##", "##......##", "##......##",
    "##......##", "###.....##", "####....##", "####....##", "##.##...##", "##..##..##", "##..##..##",
    "##...##.##", "##....####", "##....####", "##.....###", "##.....###", "##......##", "##......##",
};
// The stems traced through both letters, as the vectoriser gives them.
const std::vector<CcxVectorShape> kHOverNStrokes = {stroke(0, 0, 0, 27), stroke(0, 6, 9, 6), stroke(9, 0, 9, 27),
                                                    stroke(1, 15, 8, 26)};

} // namespace

// Two letters drawn one over the other and touching are cut at their joint;
// a single letter, two side by side or a line is no such pair.
TEST(LetterOnLine, TwoStackedLettersAreCutAtTheirJoint)
{
    std::vector<CCX> components = GlyphTest::componentsFromAscii(kHOverN);
    ASSERT_EQ(1u, components.size());
    CCX& pair = components[0];
    GivenShapes given{kHOverNStrokes};
    giveShapes(pair, given);
    const std::vector<LetterOnLine> letters = SplitStackedLetters(pair, 14);
    ASSERT_EQ(2u, letters.size());
    // The cut at the first row of the N, where the stems alone pass.
    EXPECT_EQ(0, letters[0].box.yMin);
    EXPECT_EQ(13, letters[0].box.yMax);
    EXPECT_EQ(14, letters[1].box.yMin);
    EXPECT_EQ(27, letters[1].box.yMax);
    for (const LetterOnLine& letter : letters) {
        EXPECT_EQ(0, letter.box.xMin);
        EXPECT_EQ(9, letter.box.xMax);
        EXPECT_TRUE(letter.leaving.empty());
    }
    // The bar is the H's, the diagonal the N's; the stems through both
    // are neither's alone.
    ASSERT_EQ(1u, letters[0].strokes.size());
    EXPECT_EQ(6, letters[0].strokes[0].first.y);
    ASSERT_EQ(1u, letters[1].strokes.size());
    EXPECT_EQ(26, letters[1].strokes[0].second.y);
    BasicBox<int> extent;
    EXPECT_EQ(10 * 2 + 12 * 4, inkOf(GlyphOfLetter(pair, letters[0], extent)));
    EXPECT_EQ(13, extent.yMax);

    struct Case {
        const char* what;
        std::vector<std::string> rows;
        int averageCharSize;
    };
    const std::vector<std::string> hAlone(kHOverN.begin(), kHOverN.begin() + 14);
    std::vector<std::string> sideBySide;
    for (size_t y = 0; y < kHOverN.size(); ++y)
        sideBySide.push_back(kHOverN[y] + "##" + kHOverN[y]);
    const Case cases[] = {
        {"one letter", hAlone, 14},
        {"two pairs side by side", sideBySide, 14},
        {"a pair higher than two characters", kHOverN, 10},
        {"no character size", kHOverN, 0},
    };
    for (const Case& c : cases) {
        std::vector<CCX> parts = GlyphTest::componentsFromAscii(c.rows);
        ASSERT_FALSE(parts.empty()) << c.what;
        GivenShapes shapes{kHOverNStrokes};
        giveShapes(parts[0], shapes);
        EXPECT_TRUE(SplitStackedLetters(parts[0], c.averageCharSize).empty()) << c.what;
    }
    GivenShapes two{{stroke(0, 0, 0, 27), stroke(9, 0, 9, 27)}};
    giveShapes(pair, two);
    EXPECT_TRUE(SplitStackedLetters(pair, 14).empty()) << "two lines";
}
