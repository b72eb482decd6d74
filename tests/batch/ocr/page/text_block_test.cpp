/*
 * Checks how a text block turns the blocks of a zone into lines of characters: the typical block
 * height, the sorting of blocks into small, normal and big against it, the spaces put into wide
 * gaps, and a tall block kept apart as the initial of its line. The early tests call the static
 * steps on hand-made boxes. The last one takes an image from file through layout and page, so
 * there the steps have to work together.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "batch/ocr/feature/OcrCharacter.h"
#include "batch/ocr/feature/OcrCharset.h"
#include "batch/ocr/feature/OcrTextBlock.h"
#include "batch/ocr/feature/OcrTextLine.h"
#include "batch/ocr/feature/OcrPageImage.h"
#include "batch/ocr/feature/OcrTextPage.h"

#include "PageInputs.h"

using OCR::OCR_Block;
using OCR::OCR_BlockLine;
using OCR::OCR_BlockLines;
using OCR::OCR_Character;
using OCR::OCR_TextBlock;
using OCR::OCR_TextLine;

namespace {

// Both corners are inclusive: {0, 0, 9, 19} is 10 columns wide and 20 rows high.
struct Box {
    int left, top, right, bottom;
};

OCR_BlockLine blockLine(const std::vector<Box>& boxes)
{
    OCR_BlockLine line;
    for (const Box& b : boxes)
        line.push_back(std::make_unique<OCR_Block>(b.left, b.top, b.right, b.bottom));
    return line;
}

// Characters of the given width and height 20 on one base line, separated
// by the given gaps (columns between neighbours).
std::unique_ptr<OCR_TextLine> lineWithGaps(int width, const std::vector<int>& gaps)
{
    auto line = std::make_unique<OCR_TextLine>();
    int left = 100;
    // Runs once more than there are gaps, since n gaps lie between n + 1 characters. Width 10 with
    // gaps 1, 1, 12, 1 puts the left edges at 100, 111, 122, 144 and 155.
    for (size_t i = 0; i <= gaps.size(); ++i) {
        line->shift_characterp(new OCR_Character(new OCR_Block(left, 100, left + width - 1, 119)));
        if (i < gaps.size())
            left += width + gaps[i];
    }
    // Set once the line is complete, after the last character, and before the line goes to
    // insert_spaces.
    line->set_track();
    return line;
}

// The indexes are those after insertion, so each space found also shifts the characters behind it
// by one.
std::vector<int> spaceIndexes(const OCR_TextLine& line)
{
    std::vector<int> result;
    for (int i = 0; i < line.characters(); ++i)
        if (line.character(i)->maybe(' '))
            result.push_back(i);
    return result;
}

} // namespace

TEST(OcrTextBlock, TypicalHeightOfABlockLine)
{
    struct Case {
        const char* name;
        std::vector<Box> boxes;
        int expected;
    };
    // Three low blocks of heights 5, 6 and 7 give their mean, 6. With nine blocks of 20 and one of
    // 100 the plain mean would be 28, so 20 shows that the tall one was left out. Likewise the
    // block 40 wide and 12 high would pull the mean down to 16. An empty line must give 0 and not
    // divide by its count.
    const std::vector<Case> cases = {
        {"one block", {{0, 0, 9, 19}}, 20},
        {"all under 10 pixels count all", {{0, 0, 4, 4}, {10, 0, 14, 5}, {20, 0, 24, 6}}, 6},
        {"one tall block among nine is left out",
         {{0, 0, 9, 19}, {10, 0, 19, 19}, {20, 0, 29, 19}, {30, 0, 39, 19}, {40, 0, 49, 19},
          {50, 0, 59, 19}, {60, 0, 69, 19}, {70, 0, 79, 19}, {80, 0, 89, 19}, {90, 0, 99, 99}},
         20},
        {"wide blocks are left out when others qualify", {{0, 0, 39, 11}, {50, 0, 59, 19}}, 20},
        {"empty line", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, OCR_TextBlock::typical_height(blockLine(c.boxes)));
    }
}

TEST(OcrTextBlock, ClassifiesBlocksAgainstTheTypicalHeight)
{
    struct Case {
        int height;
        OCR_TextBlock::BlockKind kind;
    };
    // Against a typical height of 20 the limits are half and double, both inclusive: 10 is still
    // small, 40 is already big, and 11 to 39 are normal.
    const std::vector<Case> cases = {
        {5, OCR_TextBlock::small_block},   {10, OCR_TextBlock::small_block}, {11, OCR_TextBlock::normal_block},
        {20, OCR_TextBlock::normal_block}, {39, OCR_TextBlock::normal_block}, {40, OCR_TextBlock::big_block},
        {90, OCR_TextBlock::big_block},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        const OCR_Block block(0, 0, 9, c.height - 1);
        EXPECT_EQ(c.kind, OCR_TextBlock::classify(block, 20));
    }
}

TEST(OcrTextBlock, InsertsSpacesFromTheGaps)
{
    struct Case {
        const char* name;
        int width;
        std::vector<int> gaps;
        std::vector<int> spaces; // indexes of the space characters afterwards
    };
    // A gap at index k lies between characters k and k + 1, so the first space lands at index k +
    // 1: the gap of 12 at index 2 gives a space at 3. In the last case the gap of 20 would be wide
    // enough, but characters one pixel wide switch the step off.
    const std::vector<Case> cases = {
        {"gaps 1, 1, 12, 1 at width 10: one space", 10, {1, 1, 12, 1}, {3}},
        {"even gaps: none", 10, {2, 2, 2, 2}, {}},
        {"touching characters: none", 10, {0, 0, 0}, {}},
        {"gap beyond three widths ends the word", 10, {1, 40}, {2}},
        {"mean width below 2: skipped", 1, {1, 20, 1}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<OCR_TextLine> line = lineWithGaps(c.width, c.gaps);
        OCR_TextBlock::insert_spaces(*line);
        EXPECT_EQ(c.spaces, spaceIndexes(*line));
        EXPECT_EQ(static_cast<int>(c.gaps.size() + 1 + c.spaces.size()), line->characters());
    }
}

TEST(OcrTextBlock, SpaceBetweenWordsOffersATab)
{
    std::unique_ptr<OCR_TextLine> line = lineWithGaps(10, {1, 40});
    OCR_TextBlock::insert_spaces(*line);
    ASSERT_EQ(4, line->characters());
    const OCR_Character& space = *line->character(2);
    // The space is the first guess and the tab (code 9) the second, with the lower value, so a
    // reader of the best guess gets a space.
    ASSERT_EQ(2, space.guess_count());
    EXPECT_EQ(' ', space.guess(0).code);
    EXPECT_EQ(1, space.guess(0).value);
    EXPECT_EQ(9, space.guess(1).code);
    EXPECT_EQ(0, space.guess(1).value);
    // The space fills the gap exactly: the second character ends at column 120 and the third
    // starts at 161, which leaves the 40 columns 121 to 160.
    EXPECT_EQ(121, space.extent().left());
    EXPECT_EQ(160, space.extent().right());
}

TEST(OcrTextBlock, ZoneWithoutBlocksHoldsNoLine)
{
    OCR_BlockLines lines;
    OCR_TextBlock block(OCR::OCR_Rectangle(0, 0, 99, 99), OCR::OCR_Charset(), lines);
    EXPECT_EQ(0, block.line_count());
    EXPECT_EQ(0, block.characters());
    // Asking for a character of an empty block answers null, so callers have to check the pointer.
    EXPECT_EQ(nullptr, block.character(0));
}

TEST(OcrTextBlock, TallBlockBeforeTheLineBecomesItsBigInitial)
{
    struct Case {
        const char* file;
        bool initial;
    };
    for (const Case& c : {Case{"initial-left.png", true}, Case{"initial-right.png", false}}) {
        SCOPED_TRACE(c.file);
        CharBitmap glyph;
        ASSERT_TRUE(PageTest::glyphFromFile(PageTest::inputPath(c.file), glyph));
        OCR::OCR_PageImage image(glyph);
        // Has to come before the page is built: the page takes its text blocks from the zones, and
        // without this call there are none.
        image.analyse_layout(0);
        OCR::OCR_TextPage page(image);
        ASSERT_EQ(1, page.text_block_count());
        const OCR_TextBlock& block = page.text_block(0);
        ASSERT_EQ(1, block.line_count());
        const OCR_TextLine& line = block.line(0);
        int letters = 0;
        for (int i = 0; i < line.characters(); ++i) {
            const OCR_Character& character = *line.character(i);
            // Inserted spaces have no blocks of their own and are not letters.
            if (character.block_count() == 0)
                continue;
            ++letters;
            // The tall L is never an ordinary character of the line.
            EXPECT_LT(character.extent().height(), 2 * line.mean_height());
        }
        // Both pictures hold four ordinary letters; a fifth would mean that the tall one was taken
        // into the line.
        EXPECT_EQ(4, letters);
        if (c.initial) {
            ASSERT_NE(nullptr, line.big_initial());
            EXPECT_GE(line.big_initial()->extent().height(), 3 * line.mean_height());
            // The initial stands wholly to the left of the first character; a tall block after the
            // line, as in the other picture, is not taken as one.
            EXPECT_LT(line.big_initial()->extent().right(), line.character(0)->extent().left());
        } else {
            EXPECT_EQ(nullptr, line.big_initial());
        }
    }
}
