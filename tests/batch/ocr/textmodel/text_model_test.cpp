// The text model: counts and accessors, texts, character sizes, nearest
// characters, block queries and the links to structure tables.

#include "batch/document/model/ExtractionData.h"
#include "batch/imageanalysis/Ccx.h"
#include "batch/ocr/TextPage.h"
#include "batch/structuretable/ChemStrucTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <memory>
#include <string>
#include <vector>

using Ocr::TextBlock;
using Ocr::TextChar;
using Ocr::TextLine;
using Ocr::TextPage;
using Ocr::TextWord;

namespace {

// A word of one character per size, each size x size, side by side from x.
TextWord wordOfSizes(const std::vector<float>& sizes, float x = 0, float y = 0)
{
    TextWord word;
    // Sizes {8, 12, 3} from x 0 give characters at 0 to 8, 8 to 20 and 20 to 23.
    for (float size : sizes) {
        word.add(TextChar('a', x, y, x + size, y + size));
        x += size;
    }
    return word;
}

// A word spelling text with one 10 x 10 character per byte, from x.
TextWord wordOf(const std::string& text, float x, float y)
{
    // The box is worked out before the loop, which moves x: "CH3" from 0 gives a word from 0 to
    // 30.
    TextWord word(x, y, x + 10 * text.size(), y + 10);
    for (char c : text) {
        word.add(TextChar(c, x, y, x + 10, y + 10));
        x += 10;
    }
    return word;
}

// Words stand 10 apart: "CH3" and "OH" from x 0 cover 0 to 30 and 40 to 60. x then stands at 70,
// so the gap after the last word is taken off again to give x1 = 60. The list must hold a word, or
// x1 ends up left of x0.
TextLine lineOf(const std::vector<std::string>& words, float x, float y)
{
    TextLine line(x, y, x, y + 10);
    for (const std::string& text : words) {
        line.add(wordOf(text, x, y));
        x += 10 * text.size() + 10;
    }
    line.x1 = x - 10;
    return line;
}

// Lines are 10 high and start 20 apart: two lines from y 0 cover 0 to 10 and 20 to 30, y ends at
// 40 and y1 becomes 30. The right edge is that of the widest line.
TextBlock blockOf(const std::vector<std::vector<std::string>>& lines, float x, float y)
{
    TextBlock block(x, y, x, y);
    for (const std::vector<std::string>& words : lines) {
        block.add(lineOf(words, x, y));
        block.x1 = std::max(block.x1, block.lines.back().x1);
        y += 20;
    }
    block.y1 = y - 10;
    return block;
}

} // namespace

TEST(TextModelTest, FreshElementsHaveNoBoxAndUnsetCaches)
{
    const TextChar c;
    EXPECT_FALSE(c.hasText());
    EXPECT_EQ(-1, c.x0);
    EXPECT_EQ(-1, c.y1);
    const TextBlock block;
    EXPECT_EQ(-1, block.x0);
    EXPECT_EQ(-1, block.avgCharSize);
    EXPECT_EQ(-1, block.accumulatedCharSize);
    // The sizes use -1 for "not computed yet", but the count starts at 0, so the count alone does
    // not show whether the sums were made.
    EXPECT_EQ(0, block.accumulatedCharCount);
    EXPECT_FALSE(block.graphical);
    EXPECT_EQ(nullptr, block.rgroupBlock);
    EXPECT_TRUE(block.molecules.empty());
    const TextPage page;
    EXPECT_EQ(-1, page.getPageId());
    EXPECT_EQ(7, TextPage(7).getPageId());
    EXPECT_EQ(-1, page.avgTextCharSize);
    EXPECT_EQ(-1, page.avgGraphicalCharSize);
    EXPECT_EQ("ab", TextChar(std::string("ab"), 0, 0, 1, 1).getText());
    EXPECT_STREQ("q", TextChar('q', 0, 0, 1, 1).getTextC());
}

TEST(TextModelTest, AccessorsAnswerNullOutOfRange)
{
    TextBlock block = blockOf({{"CH3", "OH", "x"}}, 0, 0);
    TextLine& line = block.lines[0];
    TextWord& word = line.words[0];
    // Addresses are compared, not texts: the accessors must point at the stored elements, so that
    // changes through them reach the model.
    EXPECT_EQ(&word.chars[2], word.getChar(2));
    EXPECT_EQ(nullptr, word.getChar(3));
    EXPECT_EQ(nullptr, word.getChar(-1));
    EXPECT_EQ(&line.words[2], line.getWord(2));
    EXPECT_EQ(nullptr, line.getWord(3));
    EXPECT_EQ(nullptr, block.getLine(-1));
    EXPECT_EQ(nullptr, block.getLine(1));
    TextPage page;
    page.add(block);
    EXPECT_EQ(nullptr, page.getBlock(page.blockCount()));
    EXPECT_EQ(nullptr, page.getBlock(-1));
    EXPECT_NE(nullptr, page.getBlock(0));

    EXPECT_EQ(6, line.charCount());
    // With an index, the count is that of one child, here "OH"; an index out of range counts as 0
    // instead of failing.
    EXPECT_EQ(2, line.charCount(1));
    EXPECT_EQ(0, line.charCount(5));
    EXPECT_EQ(0, line.charCount(-1));
    EXPECT_EQ(3, block.wordCount());
    EXPECT_EQ(6, block.charCount());
    EXPECT_EQ(3, block.wordCount(0));
    EXPECT_EQ(6, block.charCount(0));
    EXPECT_EQ(0, block.wordCount(1));
    EXPECT_EQ(0, block.charCount(1));
}

TEST(TextModelTest, TextsJoinAsTheLevelsSay)
{
    TextBlock block = blockOf({{"CH3", "OH"}, {"Me"}}, 0, 0);
    EXPECT_EQ("CH3", block.lines[0].words[0].getText());
    EXPECT_EQ("CH3 OH", block.lines[0].getText());
    EXPECT_EQ("CH3 OH\nMe", block.getText());
    // getTextC hands over an array the caller must free with delete[], hence the unique_ptr to an
    // array.
    std::unique_ptr<char[]> copy(block.getTextC());
    EXPECT_STREQ("CH3 OH\nMe", copy.get());

    // A character with empty text stays in its word but is left out of the list: 7 characters give
    // 6 pointers, and the one at index 3 is now the H of "OH".
    block.lines[0].words[1].chars[0].text.clear();
    std::list<TextChar*> chars;
    block.getTextChars(chars);
    ASSERT_EQ(6u, chars.size());
    EXPECT_EQ(&block.lines[0].words[1].chars[1], *std::next(chars.begin(), 3));
}

TEST(TextModelTest, DisplayTextsEndEachWordWithABlank)
{
    TextBlock block = blockOf({{"CH3", "OH"}}, 12.7f, 30.9f);
    // A line without words still gets an entry, with an empty text. Positions are truncated toward
    // zero, so -3.6 gives -3, not -4.
    block.add(TextLine(-3.6f, 5, 8, 9));
    block.CalcDisplayText();
    ASSERT_EQ(2u, block.displayTexts.size());
    EXPECT_EQ("CH3 OH ", block.displayTexts.front().first);
    EXPECT_EQ(BasicPoint<int>(12, 30), block.displayTexts.front().second);
    EXPECT_EQ("", block.displayTexts.back().first);
    EXPECT_EQ(BasicPoint<int>(-3, 5), block.displayTexts.back().second);
    // A second call must rebuild the list, not append to it.
    block.CalcDisplayText();
    EXPECT_EQ(2u, block.displayTexts.size());
}

TEST(TextModelTest, BoxesAreKeptAsGivenAndOrderedOnRequest)
{
    // Both axes are reversed on purpose. The pointer form of GetBBox returns the edges as stored
    // and accepts null for those not wanted, while getBox swaps them into order.
    TextWord word(30.4f, 40.5f, 10.6f, -2.5f);
    float x0 = 0;
    float y1 = 0;
    word.GetBBox(&x0, nullptr, nullptr, &y1);
    EXPECT_EQ(30.4f, x0);
    EXPECT_EQ(-2.5f, y1);
    const BasicBox<float> ordered = word.getBox();
    EXPECT_EQ(10.6f, ordered.xMin);
    EXPECT_EQ(30.4f, ordered.xMax);
    EXPECT_EQ(-2.5f, ordered.yMin);
    EXPECT_EQ(40.5f, ordered.yMax);
    // Half added, then truncated toward zero: -2.5 gives -2, 40.5 gives 41.
    const BasicBox<int> rounded = word.GetBBox();
    // The integer box is ordered as well: 10.6 becomes 11.1 and then 11, and 30.4 becomes 30.9 and
    // then 30.
    EXPECT_EQ(11, rounded.xMin);
    EXPECT_EQ(30, rounded.xMax);
    EXPECT_EQ(-2, rounded.yMin);
    EXPECT_EQ(41, rounded.yMax);

    BasicBox<int> box(BasicPoint<int>(1, 2), BasicPoint<int>(3, 4));
    word.SetBBox(box);
    EXPECT_EQ(1, word.x0);
    EXPECT_EQ(2, word.y0);
    EXPECT_EQ(3, word.x1);
    EXPECT_EQ(4, word.y1);
}

TEST(TextModelTest, CharacterSizesAveragePerLevel)
{
    // The line average is the mean of its words' averages, so {7} and {1} give (7 + 1) / 2 = 4,
    // and {10, 10} beside an empty word gives 10 / 2 = 5. The accumulated values take single
    // characters and leave out small ones: of 3, 8 and 12 only 8 + 12 = 20 counts, with a count of
    // 2. Size 6.5 is left out and 7 is kept.
    struct Case {
        const char* what;
        std::vector<std::vector<float>> words;
        float average;
        float accumulated;
        int count;
    };
    const Case cases[] = {
        {"one word", {{3, 8, 12}}, 23.0f / 3, 20, 2},
        {"an empty word counts in the divisor", {{10, 10}, {}}, 5, 20, 2},
        {"small characters only", {{2, 6.5f}}, 4.25f, 0, 0},
        {"sizes of 7 count", {{7}, {1}}, 4, 7, 1},
    };
    for (const Case& c : cases) {
        TextLine line;
        for (const std::vector<float>& sizes : c.words)
            line.add(wordOfSizes(sizes));
        EXPECT_FLOAT_EQ(c.average, line.GetAvgCharSize()) << c.what;
        EXPECT_FLOAT_EQ(c.accumulated, line.getAccumulatedCharSize()) << c.what;
        EXPECT_EQ(c.count, line.getAccumulatedCharCount()) << c.what;
    }

    TextWord empty;
    EXPECT_EQ(-1, empty.GetAvgCharSize());
    // Asked twice because the first answer may be cached; an empty word must keep answering -1.
    EXPECT_EQ(-1, empty.GetAvgCharSize());
    // The larger signed side: a reversed box has a negative size.
    TextWord reversed;
    // The width is 0 - 10 = -10 and the height 4 - 10 = -6; the larger of the two is -6.
    reversed.add(TextChar('a', 10, 10, 0, 4));
    EXPECT_FLOAT_EQ(-6, reversed.GetAvgCharSize());
}

TEST(TextModelTest, CachesStayUntilRecomputed)
{
    TextWord word = wordOfSizes({10});
    EXPECT_FLOAT_EQ(10, word.GetAvgCharSize());
    // Adding a character does not reset the cached average; only the explicit recompute brings in
    // the new one, (10 + 20) / 2 = 15.
    word.add(TextChar('b', 0, 0, 20, 20));
    EXPECT_FLOAT_EQ(10, word.GetAvgCharSize());
    word.CalcAvgCharSize();
    EXPECT_FLOAT_EQ(15, word.GetAvgCharSize());
}

TEST(TextModelTest, PageAverageWeighsCharactersOfBlocksOfOneKind)
{
    TextPage empty;
    EXPECT_EQ(-1, empty.GetAvgCharSize(false, false));

    TextBlock text;
    TextLine line;
    // The 3 is too small to count, so this word adds 20 over 2 characters.
    line.add(wordOfSizes({8, 12, 3}));
    text.add(line);
    TextBlock graphicalBlock = text;
    graphicalBlock.graphical = true;
    // Changed before any size is asked for, so no stale cache is involved: the first character is
    // now 40 wide, and the block's average becomes (40 + 12) / 2 = 26.
    graphicalBlock.lines[0].words[0].chars[0].x1 = 40;

    // A block of the other kind answers 0 and computes nothing.
    EXPECT_EQ(0, text.getAccumulatedCharSize(true));
    EXPECT_EQ(-1, text.accumulatedCharSize);
    EXPECT_EQ(0, text.getAccumulatedCharCount(true));

    TextPage allGraphical;
    allGraphical.add(graphicalBlock);
    // A page with blocks but none of the wanted kind answers 0, unlike the page without blocks
    // above, which answers -1.
    EXPECT_EQ(0, allGraphical.GetAvgCharSize(false, false));

    TextPage page;
    page.add(text);
    page.add(text);
    page.add(graphicalBlock);
    EXPECT_FLOAT_EQ(10, page.GetAvgCharSize(false, false));
    EXPECT_FLOAT_EQ(26, page.GetAvgCharSize(true, false));
    // The character grows from 8 to 28, but the page's average is cached and stays at 10.
    page.blocks[0].lines[0].words[0].chars[0].x1 = 28;
    EXPECT_FLOAT_EQ(10, page.GetAvgCharSize(false, false));
    // Recomputing the block alone changes nothing, as its line still holds the old sum.
    page.blocks[0].calcAccumulatedCharSize();
    EXPECT_FLOAT_EQ(10, page.GetAvgCharSize(false, false));
    // Each level sums its children's caches: refreshed from the bottom up.
    page.blocks[0].lines[0].words[0].calcAccumulatedCharSize();
    page.blocks[0].lines[0].calcAccumulatedCharSize();
    page.blocks[0].calcAccumulatedCharSize();
    // The second argument makes the page recompute. The changed block now adds 28 + 12 = 40 and
    // the other text block 20, each over 2 characters: 60 / 4 = 15.
    EXPECT_FLOAT_EQ(15, page.GetAvgCharSize(false, true));
}

TEST(TextModelTest, NearestCharacterOverAllChildren)
{
    // Words "ab" at x 0..20 and "cd" at x 30..50; the query sits on "d".
    TextLine line(0, 0, 50, 10);
    line.add(wordOf("ab", 0, 0));
    line.add(wordOf("cd", 30, 0));
    const BasicBox<float> nearD(BasicPoint<float>(46, 2), BasicPoint<float>(48, 4));
    ASSERT_NE(nullptr, line.FindClosestChar(nearD));
    EXPECT_EQ("d", line.FindClosestChar(nearD)->getText());

    // Ties go to the first character.
    TextWord word = wordOf("xy", 0, 0);
    // The query is centred on x = 10, the edge shared by "x" and "y", so both are equally near.
    const BasicBox<float> between(BasicPoint<float>(9.5f, 20), BasicPoint<float>(10.5f, 21));
    EXPECT_EQ(&word.chars[0], word.FindClosestChar(between));
    EXPECT_EQ(nullptr, TextWord().FindClosestChar(between));

    // A line farther away than its average size answers nothing.
    const BasicBox<float> far(BasicPoint<float>(0, 30), BasicPoint<float>(5, 35));
    // The line's average size is 10 and its lower edge is at y 10. This query starts 20 below that
    // edge and is refused; the one at y 15 is only 5 below and finds "a".
    EXPECT_EQ(nullptr, line.FindClosestChar(far));
    const BasicBox<float> near(BasicPoint<float>(0, 15), BasicPoint<float>(5, 18));
    EXPECT_EQ(&line.words[0].chars[0], line.FindClosestChar(near));

    // Pages and blocks take the nearest over blocks and lines.
    TextPage page;
    page.add(blockOf({{"ab"}}, 0, 0));
    page.add(blockOf({{"cd"}}, 30, 0));
    ASSERT_NE(nullptr, page.FindClosestChar(nearD));
    EXPECT_EQ("d", page.FindClosestChar(nearD)->getText());
    // The distance limit holds through the page too: both blocks end at y 10, so neither has a
    // character to offer.
    EXPECT_EQ(nullptr, page.FindClosestChar(far));
}

TEST(TextModelTest, LineThroughTwoPointsTouchesTheBox)
{
    const TextChar c('x', 10, 10, 20, 20);
    struct Case {
        const char* what;
        BasicPoint<float> a;
        BasicPoint<float> b;
        bool touches;
    };
    // The test is for the endless line through both points, not the segment: (30, 15) and (40, 15)
    // lie right of the box, yet their line runs through it at y 15. Points only 4 apart count as
    // touching wherever they are, although the line x = 100 misses the box. Edges and corners
    // belong to the box.
    const Case cases[] = {
        {"points 4 apart", {100, 100}, {100, 104}, true}, {"a point inside", {15, 15}, {100, 100}, true},
        {"a point on an edge", {20, 12}, {100, 0}, true}, {"passes through", {0, 15}, {40, 15}, true},
        {"through a corner", {0, 0}, {5, 5}, true},       {"the line beyond the segment", {30, 15}, {40, 15}, true},
        {"misses above", {0, 30}, {40, 31}, false},       {"misses beside", {25, 0}, {26, 40}, false},
    };
    for (const Case& k : cases)
        EXPECT_EQ(k.touches, c.passThrough(k.a, k.b)) << k.what;
    EXPECT_EQ(BasicPoint<float>(15, 15), c.getCenter());
}

TEST(TextModelTest, BlockMostlyInsideAQueryBox)
{
    TextPage page;
    page.add(TextBlock(0, 0, 9, 9));
    page.add(TextBlock(100, 100, 119, 109));
    struct Case {
        const char* what;
        BasicBox<int> query;
        int block;
    };
    // Edges are inclusive, so the first block is 10 wide. A query from 1 to 9 covers 9 of 10 on
    // each axis and passes, though that is only 81 of 100 cells; one from x 2 covers 8 of 10 and
    // fails. For the second block, 102 to 119 is 18 of 20, exactly nine tenths.
    const Case cases[] = {
        {"whole block", BasicBox<int>(BasicPoint<int>(-5, -5), BasicPoint<int>(20, 20)), 0},
        {"nine tenths", BasicBox<int>(BasicPoint<int>(1, 1), BasicPoint<int>(9, 9)), 0},
        {"less than nine tenths", BasicBox<int>(BasicPoint<int>(2, 0), BasicPoint<int>(9, 9)), -1},
        {"the second block", BasicBox<int>(BasicPoint<int>(102, 100), BasicPoint<int>(130, 109)), 1},
        {"nothing there", BasicBox<int>(BasicPoint<int>(50, 50), BasicPoint<int>(60, 60)), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.block < 0 ? nullptr : page.getBlock(c.block), page.getBlock(c.query)) << c.what;

    // Here the component is the part that must lie inside. Width 20 spans 101 to 120, with 19 of
    // 20 columns in the block, and 9 of its 10 rows are inside too. Width 22 leaves 19 of 22,
    // below nine tenths.
    CCX inside;
    inside.xmin = 101;
    inside.ymin = 101;
    inside.width = 20;
    inside.height = 10;
    EXPECT_TRUE(page.isCCXIn(inside));
    inside.width = 22;
    EXPECT_FALSE(page.isCCXIn(inside));
}

TEST(TextModelTest, GraphicalBlocksAreCountedListedAndRemoved)
{
    TextPage page;
    for (int i = 0; i < 4; ++i) {
        // x0 records the order of adding, so the checks after the removal can tell which blocks
        // are left.
        page.add(TextBlock(static_cast<float>(i), 0, 1, 1));
        page.blocks.back().graphical = i % 2 == 1;
    }
    EXPECT_EQ(2, page.textBlockCount());
    EXPECT_EQ(2, page.graphicalBlockCount());
    const std::list<TextBlock*> graphicalBlocks = page.GetGraphicalBlocks();
    ASSERT_EQ(2u, graphicalBlocks.size());
    // The list points into the page's own blocks, so it must not be used once
    // removeGraphicalBlocks has run.
    EXPECT_EQ(&page.blocks[1], graphicalBlocks.front());
    page.removeGraphicalBlocks();
    ASSERT_EQ(2, page.blockCount());
    EXPECT_EQ(0, page.blocks[0].x0);
    EXPECT_EQ(2, page.blocks[1].x0);
}

TEST(TextModelTest, MoleculeLinksAreKeptOnce)
{
    ChemStrucTable a;
    ChemStrucTable b;
    TextBlock block;
    block.AddMolecule(&a);
    block.AddMolecule(&a);
    EXPECT_EQ(1u, block.molecules.size());
    block.AddMolecule(&b);
    // b is already linked when it takes a's place, so it is now held twice: {a, b} becomes {b, b}.
    // RemoveMolecule then takes out one of them, which is why one link is left and b still counts
    // as connected.
    block.ReplaceMolecule(&a, &b);
    EXPECT_FALSE(block.IsConnectedToMolecule(&a));
    block.RemoveMolecule(&b);
    EXPECT_EQ(1u, block.molecules.size());
    EXPECT_TRUE(block.IsConnectedToMolecule(&b));
    block.ClearMolecules();
    EXPECT_TRUE(block.molecules.empty());
}

TEST(TextModelTest, EmptyBlocksAreFilledByTheLastAndTablesAreTold)
{
    // The program installs these links at start-up.
    Ocr::setStructureTableLinks(&Talvo::ExtractionData::documentStructureTableLinks());
    Talvo::ExtractionData::ExtractionDataHolderStore store;
    TextPage& page = *store.create()->mpDocumentTextPage;
    ChemStrucTable tableOfA;
    ChemStrucTable tableOfC;
    page.add(TextBlock(1, 0, 0, 0));  // A, empty
    page.add(blockOf({{"B"}}, 2, 0)); // B
    page.add(blockOf({{"C"}}, 3, 0)); // C
    // These pointers are taken after the last add, since adding blocks can move the ones already
    // stored.
    TextBlock* a = page.getBlock(0);
    TextBlock* c = page.getBlock(2);
    // A link has two sides, the block's list and the table's list, and each is set here by hand.
    a->AddMolecule(&tableOfA);
    tableOfA.AddTextBlock(a);
    c->AddMolecule(&tableOfC);
    tableOfC.AddTextBlock(c);

    // The last block fills the gap, so order is not kept: A, B, C becomes C, B.
    page.removeEmptyBlocks();
    ASSERT_EQ(2, page.blockCount());
    EXPECT_EQ("C", page.getBlock(0)->getText());
    EXPECT_EQ("B", page.getBlock(1)->getText());
    // The table of the removed block must forget it, or it would keep a pointer to a block that
    // now holds C.
    EXPECT_TRUE(tableOfA.text_blocks.empty());
    ASSERT_EQ(1u, tableOfC.text_blocks.size());
    // C has moved from index 2 to 0, so its table must point at the new address and the block must
    // still know its table.
    EXPECT_EQ(page.getBlock(0), tableOfC.text_blocks.front());
    EXPECT_TRUE(page.getBlock(0)->IsConnectedToMolecule(&tableOfC));

    // Trailing and repeated holes.
    page.add(TextBlock());
    page.add(TextBlock());
    // With one hole in front and two behind, the last block is itself empty when the front one is
    // to be filled, so trailing holes have to be dropped as well. The insertion also shifts the
    // blocks, so a and c are of no use from here on.
    page.blocks.insert(page.blocks.begin(), TextBlock());
    page.removeEmptyBlocks();
    EXPECT_EQ(2, page.blockCount());
}

TEST(TextModelTest, BlocksShareTheirRgroupRecord)
{
    // The record's type is the R-group parser's; the test only owns memory
    // under its name.
    std::weak_ptr<std::vector<int>> watch;
    {
        auto storage = std::make_shared<std::vector<int>>(64, 7);
        watch = storage;
        TextBlock block;
        // This shared_ptr shares the count of storage but exposes another pointer type. The vector
        // is what gets destroyed at the end, so RBlkStruc needs no complete type here; the pointer
        // must never be dereferenced.
        block.rgroupBlock = std::shared_ptr<RBlkStruc>(storage, reinterpret_cast<RBlkStruc*>(storage.get()));
        // Drops the test's own share, so that from here only blocks keep the record alive.
        storage.reset();
        TextBlock copy = block;
        TextBlock moved = std::move(block);
        EXPECT_EQ(copy.rgroupBlock, moved.rgroupBlock);
        // Moving from a block leaves its record in place: for this member a move acts as a copy,
        // and the source stays usable.
        EXPECT_EQ(copy.rgroupBlock, block.rgroupBlock);
        TextBlock assigned;
        assigned = std::move(moved);
        EXPECT_EQ(copy.rgroupBlock, assigned.rgroupBlock);
        std::vector<TextBlock> blocks(3, copy);
        // Erasing the first element assigns the later ones forward, which must neither lose nor
        // double a share.
        blocks.erase(blocks.begin());
        copy.rgroupBlock.reset();
        EXPECT_FALSE(watch.expired());
    }
    // All owners are gone with the scope; a share that was not released would keep the record
    // alive here.
    EXPECT_TRUE(watch.expired());
}
