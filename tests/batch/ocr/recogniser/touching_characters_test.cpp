// Cutting touching characters: cut choice, piece scores, the 'i' test and
// contour counts.

#include <gtest/gtest.h>

#include "PageFixtures.h"
#include "batch/imageanalysis/Ccx.h"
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
