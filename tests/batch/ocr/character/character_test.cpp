// OCR_Character: blocks, guesses, dispatch and the one-block recognisers
// with holes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/ocr/feature/OcrBlock.h"
#include "batch/ocr/feature/OcrCharacter.h"
#include "batch/ocr/feature/OcrCharset.h"
#include "batch/ocr/feature/OcrFeatures.h"
#include "batch/ocr/support/GlyphCharacter.h"

using OCR::OCR_Block;
using OCR::OCR_Character;
using OCR::OCR_Charset;
using OCR::OCR_Rectangle;
using Guess = OCR_Character::Guess;
using Guesses = std::vector<Guess>;

namespace {

// Both corners are inclusive, so (0, 0, 3, 3) gives 16 inked cells. The block comes from new and
// no test deletes it; each caller hands it straight to an OCR_Character, through the constructor
// or shift_blockp.
OCR_Block* solidBlock(int left, int top, int right, int bottom)
{
    auto* block = new OCR_Block(left, top, right, bottom);
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            block->set_cell(y, x, 1);
    return block;
}

std::string describe(const OCR_Character& c)
{
    return GlyphTest::describeGuesses(c.guesses());
}

} // namespace

TEST(OcrCharacterTest, GuessListOperationsKeepOrder)
{
    OCR_Character c(solidBlock(0, 0, 3, 3));
    EXPECT_EQ(c.guess_count(), 0);
    c.add_guess('a', 0);
    c.add_guess('o', 1);
    EXPECT_TRUE(c.maybe('o'));
    EXPECT_FALSE(c.maybe('e'));

    // Whole entries change places, so each value travels with its code.
    c.swap_guesses(0, 1);
    EXPECT_EQ(c.guesses(), (Guesses{{'o', 0}, {'a', 1}}));

    // The new guess takes the given index and pushes the later ones back: 'a' moves from 1 to 2.
    c.insert_guess(1, 'e', 2);
    EXPECT_EQ(c.guesses(), (Guesses{{'o', 0}, {'e', 2}, {'a', 1}}));
    c.insert_guess(0, 'x', 0);
    EXPECT_EQ(c.guess(0), (Guess{'x', 0}));

    // Indices outside the list change nothing.
    c.swap_guesses(0, 9);
    EXPECT_EQ(c.guess(0), (Guess{'x', 0}));

    // Replaces the entire list, here three guesses, not just the first one.
    c.only_guess('c', 1);
    EXPECT_EQ(c.guesses(), (Guesses{{'c', 1}}));
}

TEST(OcrCharacterTest, ShiftBlockpOrdersByVerticalThenHorizontalCentre)
{
    struct Case {
        const char* name;
        std::vector<OCR_Rectangle> added; // after the first block (10, 10, 14, 14)
        // Left edges serve as block names, so within one case they must all differ.
        std::vector<int> expectedLefts;   // block lefts in resulting order
    };
    // The first block has its centre at row 12, column 12. In "three rows" the added blocks have
    // centre rows 30, 0 and 12. The last ties with the first block, so the column decides and 30
    // follows 10, giving 5, 10, 30, 0.
    const std::vector<Case> cases = {
        {"lower goes after", {{0, 20, 4, 24}}, {10, 0}},
        {"higher goes before", {{20, 0, 24, 4}}, {20, 10}},
        {"same row, left goes before", {{0, 10, 4, 14}}, {0, 10}},
        {"same row, right goes after", {{20, 10, 24, 14}}, {10, 20}},
        // Equal centres: the new block goes after the existing one.
        {"equal centres go last", {{11, 11, 13, 13}, {9, 9, 15, 15}}, {10, 11, 9}},
        {"three rows", {{0, 30, 1, 31}, {5, 0, 6, 1}, {30, 12, 31, 12}}, {5, 10, 30, 0}},
    };
    for (const Case& k : cases) {
        OCR_Character c(solidBlock(10, 10, 14, 14));
        OCR_Rectangle expectedExtent(10, 10, 14, 14);
        for (const OCR_Rectangle& r : k.added) {
            c.shift_blockp(solidBlock(r.left(), r.top(), r.right(), r.bottom()));
            // The extent must cover all blocks whatever their order, so it is built up separately
            // from the same rectangles.
            expectedExtent.add_rectangle(r);
        }
        std::vector<int> lefts;
        for (int i = 0; i < c.block_count(); ++i)
            lefts.push_back(c.block(i).left());
        EXPECT_EQ(lefts, k.expectedLefts) << k.name;
        EXPECT_EQ(c.extent().left(), expectedExtent.left()) << k.name;
        EXPECT_EQ(c.extent().top(), expectedExtent.top()) << k.name;
        EXPECT_EQ(c.extent().right(), expectedExtent.right()) << k.name;
        EXPECT_EQ(c.extent().bottom(), expectedExtent.bottom()) << k.name;
    }
}

TEST(OcrCharacterTest, CopiesAreDeepAndJoinMovesBlocks)
{
    OCR_Character a(solidBlock(0, 0, 2, 2));
    a.add_guess('.', 0);
    OCR_Character copy(a);
    // Clearing a cell in the copy must not reach the original; a shared block would show 0 in
    // both.
    copy.block(0).set_cell(1, 1, 0);
    EXPECT_EQ(a.block(0).cell(1, 1), 1);
    EXPECT_EQ(copy.guesses(), a.guesses());
    EXPECT_NE(&copy.block(0), &a.block(0));

    // Starts with a block at 50, so a left edge of 0 after the assignment proves that the old
    // block was replaced and not kept beside the new one.
    OCR_Character assigned(solidBlock(50, 50, 51, 51));
    assigned = a;
    EXPECT_EQ(assigned.block_count(), 1);
    EXPECT_EQ(assigned.block(0).left(), 0);
    EXPECT_EQ(assigned.extent().right(), 2);
    // Self-assignment must keep the block; releasing the old blocks before copying would lose it.
    assigned = assigned;
    EXPECT_EQ(assigned.block_count(), 1);

    OCR_Character other(solidBlock(0, 10, 2, 12));
    other.shift_blockp(solidBlock(0, 20, 2, 22));
    a.join(other);
    // The blocks change owner: other ends up empty, and a holds its own block followed by the two
    // from other, with its extent grown to row 22.
    EXPECT_EQ(other.block_count(), 0);
    ASSERT_EQ(a.block_count(), 3);
    EXPECT_EQ(a.block(2).top(), 20);
    EXPECT_EQ(a.extent().bottom(), 22);
}

TEST(OcrCharacterTest, Recognize1GivesNothingForFourBlocksOrThreeHoles)
{
    const OCR_Charset charset;
    // Four solid dots.
    auto dots = GlyphTest::characterFromAscii({
        "##...##",
        "##...##",
        ".......",
        "##...##",
        "##...##",
    });
    // Confirms that the picture really splits into four blocks, since an empty guess list could
    // otherwise have another cause.
    ASSERT_EQ(dots.character->block_count(), 4);
    dots.character->recognize1(charset, dots.charbox);
    EXPECT_EQ(dots.character->guess_count(), 0) << describe(*dots.character);

    // One block with three holes.
    auto holes = GlyphTest::characterFromAscii({
        "#################",
        "#...#.....#.....#",
        "#...#.....#.....#",
        "#...#.....#.....#",
        "#...#.....#.....#",
        "#################",
    });
    ASSERT_EQ(holes.character->block_count(), 1);
    // The one-cell strokes at columns 4 and 10 keep the three holes apart; a gap in either would
    // merge two of them.
    ASSERT_EQ(holes.character->block(0).holes(), 3);
    holes.character->recognize1(charset, holes.charbox);
    EXPECT_EQ(holes.character->guess_count(), 0) << describe(*holes.character);
}

TEST(OcrCharacterTest, SingleGlyphCharboxIsTheTrackOfItsRectangle)
{
    struct Case {
        OCR_Rectangle extent;
    };
    // An even height, an odd height and a single cell, because the halves below round down.
    for (const Case& k : std::vector<Case>{{{3, 10, 9, 19}}, {{3, 10, 9, 18}}, {{0, 0, 0, 0}}}) {
        const OCR_Rectangle cb = GlyphTest::singleCharbox(k.extent);
        const int c = (k.extent.top() + k.extent.bottom()) / 2, h = k.extent.height();
        // For rows 10 to 19, c = 14 and h = 10, so the box runs from 14 - 10 + 5 + 1 = 10 to 14 +
        // 5 = 19. For rows 10 to 18, c = 14 and h = 9, which gives 10 to 18. The box thus keeps
        // the rows of the rectangle in both cases.
        EXPECT_EQ(cb.top(), c - h + h / 2 + 1);
        EXPECT_EQ(cb.bottom(), c + h / 2);
        EXPECT_EQ(cb.height(), h);
        EXPECT_EQ(cb.left(), k.extent.left());
        EXPECT_EQ(cb.right(), k.extent.right());
    }
}

// A ring whose hole has 5 black rows above and below is centred: the
// answer is that of the centred-hole test. With 9 rows above and 2 below a
// hole 8 rows high (tolerance 2) it is off-centre low, and the low-hole
// test decides.
TEST(OcrCharacterTest, Recognize111PicksTheTestByHolePosition)
{
    const OCR_Charset charset;
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        // Rows between the block's top and the hole's top, and between the hole's bottom and the
        // block's bottom.
        int lt, lb;
        bool centred;
    };
    const std::vector<Case> cases = {
        {"centred o",
         {"....#####....",
          "..#########..",
          ".####...####.",
          "####.....####",
          "####.....####",
          "###.......###",
          "###.......###",
          "###.......###",
          "###.......###",
          "###.......###",
          "####.....####",
          "####.....####",
          ".####...####.",
          "..#########..",
          "....#####...."},
         2, 2, true},
        {"thick centred ring",
         {"..#########..",
          ".###########.",
          "#############",
          "#############",
          "#############",
          "####.....####",
          "###.......###",
          "###.......###",
          "###.......###",
          "####.....####",
          "#############",
          "#############",
          "#############",
          ".###########.",
          "..#########.."},
         5, 5, true},
        {"b with low hole",
         {"###..........",
          "###..........",
          "###..........",
          "###..........",
          "###..........",
          "###..........",
          "###..........",
          "###..#####...",
          "###########..",
          "####.....####",
          "###.......###",
          "###.......###",
          "###.......###",
          "###.......###",
          "###.......###",
          "###.......###",
          "####.....####",
          "###########..",
          "###..#####..."},
         9, 2, false},
    };
    for (const Case& k : cases) {
        auto g = GlyphTest::characterFromAscii(k.rows);
        ASSERT_TRUE(g.character) << k.name;
        OCR_Character& c = *g.character;
        ASSERT_EQ(c.block_count(), 1) << k.name;
        const OCR_Block& B = c.block(0);
        ASSERT_EQ(B.holes(), 1) << k.name;
        // The chosen test depends on these distances, so a redrawn picture must still match its lt
        // and lb before the result means anything.
        ASSERT_EQ(B.hole(0)->top() - B.top(), k.lt) << k.name;
        ASSERT_EQ(B.bottom() - B.hole(0)->bottom(), k.lb) << k.name;

        // The expected list comes from calling the feature test directly on the same block. The
        // comparison therefore checks which test recognize1 picks and how it files the answer, not
        // which letter the picture shows.
        Guesses expected;
        {
            OCR::OCR_Features F(B);
            if (k.centred) {
                const int code = F.test_4ADQao(charset, g.charbox);
                // A 'Q' whose strokes above and below the hole are similar gets 'a' placed in
                // front of it, so the list becomes 'a' with value 1, then 'Q' with value 0. The
                // order counts because whole lists are compared.
                if (code == 'Q' && OCR::similar(k.lt, k.lb, 40, 2))
                    expected.push_back({'a', 1});
                // Code 0 means the feature test found no letter, and nothing is added.
                if (code)
                    expected.push_back({code, 0});
            } else {
                const int code = F.test_6abd(charset);
                if (code)
                    expected.push_back({code, 0});
            }
        }
        c.recognize1(charset, g.charbox);
        EXPECT_EQ(c.guesses(), expected) << k.name << ": " << describe(c);
        // Two empty lists would also compare equal, so an answer is demanded separately.
        EXPECT_GT(c.guess_count(), 0) << k.name;
    }
}

// A block with two holes side by side in its upper half, a flat top and two
// legs at the bottom reads as 'w' and nothing else; with the holes in the
// lower half over a flat bottom it reads as 'm'.
TEST(OcrCharacterTest, Recognize112SideBySideHoles)
{
    const OCR_Charset charset;
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        Guesses expected;
    };
    // Each picture has 16 rows. The holes fill rows 2 to 7 in the closed w and rows 8 to 13 in the
    // closed m. The third picture keeps the legs of the w but lacks columns 9 to 11 in its top two
    // rows; with the top no longer flat, no guess is expected.
    const std::vector<Case> cases = {
        {"closed w",
         {"#####################",
          "#####################",
          "##.......###.......##",
          "##.......###.......##",
          "##.......###.......##",
          "##.......###.......##",
          "##.......###.......##",
          "##.......###.......##",
          "#####################",
          "...#####.....#####...",
          "...#####.....#####...",
          "....###.......###....",
          "....###.......###....",
          "....###.......###....",
          ".....#.........#.....",
          ".....#.........#....."},
         {{'w', 0}}},
        {"closed m",
         {".....#.........#.....",
          ".....#.........#.....",
          "....###.......###....",
          "....###.......###....",
          "...#####.....#####...",
          "...#####.....#####...",
          "...#####.....#####...",
          "#####################",
          "##.......###.......##",
          "##.......###.......##",
          "##.......###.......##",
          "##.......###.......##",
          "##.......###.......##",
          "##.......###.......##",
          "#####################",
          "#####################"},
         {{'m', 0}}},
        {"w with a notch in its top",
         {"#########...#########",
          "#########...#########",
          "#####################",
          "##.......###.......##",
          "##.......###.......##",
          "##.......###.......##",
          "##.......###.......##",
          "##.......###.......##",
          "#####################",
          "...#####.....#####...",
          "...#####.....#####...",
          "....###.......###....",
          "....###.......###....",
          "....###.......###....",
          ".....#.........#.....",
          ".....#.........#....."},
         {}},
    };
    for (const Case& k : cases) {
        auto g = GlyphTest::characterFromAscii(k.rows);
        ASSERT_EQ(g.character->block_count(), 1) << k.name;
        // The notch must stay outside the holes: row 2 closes them from above, so this picture
        // also has two.
        ASSERT_EQ(g.character->block(0).holes(), 2) << k.name;
        g.character->recognize1(charset, g.charbox);
        // Comparing the whole list makes an additional guess fail too, not only a wrong first one.
        EXPECT_EQ(g.character->guesses(), k.expected) << k.name << ": " << describe(*g.character);
    }
}
