// The recogniser for one block without holes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/ocr/feature/OcrBlock.h"
#include "batch/ocr/feature/OcrCharacter.h"
#include "batch/ocr/feature/OcrCharset.h"
#include "batch/ocr/feature/OcrFeatures.h"
#include "batch/ocr/support/GlyphCharacter.h"

using OCR::OCR_Character;
using OCR::OCR_Charset;
using OCR::OCR_Rectangle;
using Guesses = std::vector<OCR_Character::Guess>;

namespace {

struct Case {
    const char* name;
    std::vector<std::string> rows;
    Guesses expected;
};

void runCases(const std::vector<Case>& cases)
{
    const OCR_Charset charset;
    for (const Case& k : cases) {
        auto g = GlyphTest::characterFromAscii(k.rows);
        ASSERT_TRUE(g.character) << k.name;
        ASSERT_EQ(g.character->block_count(), 1) << k.name;
        ASSERT_EQ(g.character->block(0).holes(), 0) << k.name;
        g.character->recognize1(charset, g.charbox);
        EXPECT_EQ(g.character->guesses(), k.expected)
            << k.name << ": " << GlyphTest::describeGuesses(g.character->guesses());
    }
}

} // namespace

TEST(Recognize110Test, EasyShapesAndTheSizeFilter)
{
    runCases({
        // Wider than high and across the line's middle: a dot or a dash.
        {"wide solid block", {"#####", "#####", "#####", "#####"}, {{'.', 1}, {'-', 0}}},
        {"square solid block", {"#####", "#####", "#####", "#####", "#####"}, {{'.', 0}}},
        // Four rows that no easy test reads: too small for the other tests.
        {"four-row zigzag",
         {"#..#..#..#..#",
          ".##.##.##.##.",
          "#..#..#..#..#",
          ".##.##.##.##."},
         {}},
        {"seven rows, five columns",
         {"#...#",
          ".#.#.",
          "..#..",
          ".#.#.",
          "#...#",
          ".#.#.",
          "#...#"},
         {}},
    });
}

TEST(Recognize110Test, WideDotAboveTheLineMiddleIsOnlyADot)
{
    const OCR_Charset charset;
    auto g = GlyphTest::characterFromAscii({"#####", "#####", "#####", "#####"});
    // A line whose middle lies below the block.
    const OCR_Rectangle& e = g.character->extent();
    const OCR_Rectangle line(e.left(), e.top() - 2, e.right(), e.bottom() + 20);
    g.character->recognize1(charset, line);
    EXPECT_EQ(g.character->guesses(), (Guesses{{'.', 0}}));
}

// The shapes with legs: a 'u' whose left side has no top pit is read without
// any split search; an 'h' whose right side reaches the bottom where its leg
// test asks for a gap gets nothing.
TEST(Recognize110Test, LegShapes)
{
    const std::vector<std::string> u = {
        "####......####",
        "####......####",
        "####......####",
        "####......####",
        "####......####",
        "####......####",
        "####......####",
        "####......####",
        "####......####",
        "####......####",
        "####......####",
        "#####....#####",
        ".############.",
        "..##########..",
        "....######....",
    };
    const std::vector<std::string> mirroredH = {
        "..........####",
        "..........####",
        "..........####",
        "..........####",
        "..........####",
        "..........####",
        "...###########",
        ".#############",
        "#######...####",
        "#####.....####",
        "####......####",
        "####......####",
        "####......####",
        "####......####",
        "####......####",
        "####......####",
        "####......####",
        "####......####",
    };
    const OCR_Charset charset;
    {
        auto g = GlyphTest::characterFromAscii(u);
        OCR::OCR_Features F(g.character->block(0));
        ASSERT_EQ(F.test_HKMNUuvwYy(g.charbox), 'u');
        ASSERT_FALSE(F.left_profile.istpit());
    }
    {
        auto g = GlyphTest::characterFromAscii(mirroredH);
        OCR::OCR_Features F(g.character->block(0));
        ASSERT_EQ(F.bottom_profile.minima(g.character->block(0).height() / 8), 2);
        ASSERT_EQ(F.test_hknwx(), 'h');
        ASSERT_LT(F.right_profile[F.right_profile.pos(70)], 2);
    }
    runCases({
        {"u", u, {{'u', 0}}},
        {"mirrored h", mirroredH, {}},
    });
}
