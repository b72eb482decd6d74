// Filling the text model from recognised boxes, from word strings on a grid
// and from a string with character boxes.

#include <gtest/gtest.h>

#include <deque>

#include "PageFixtures.h"
#include "batch/ocr/PageStructure.h"
#include "batch/ocr/TextPage.h"

using namespace ocrtest;

namespace {

// Layout nodes linked by parent only, as the builder reads them.
class Nodes {
public:
    // The lines argument becomes the node's childCount, and the builder takes no more lines from
    // the block than that. A test can therefore hang more lines on a block than it declares and
    // check that the extra ones are dropped.
    KESTO_box_node* block(const BasicBox<int>& b, int lines) { return make(nullptr, b, lines); }
    KESTO_box_node* line(KESTO_box_node* block, const BasicBox<int>& b) { return make(block, b, 1); }
    KESTO_box_node* word(KESTO_box_node* line, const BasicBox<int>& b) { return make(line, b, 1); }

private:
    // Links child to parent only: childCount is simply the number passed in and is not raised when
    // a child is made later, so the two may disagree on purpose.
    KESTO_box_node* make(KESTO_box_node* parent, const BasicBox<int>& b, int children)
    {
        mNodes.emplace_back();
        KESTO_box_node& node = mNodes.back();
        node.parent = parent;
        node.box = b;
        node.childCount = children;
        return &node;
    }
    // A deque, because emplace_back at its end leaves references to earlier elements valid. In a
    // vector, growth would leave the parent and word pointers already handed out dangling.
    std::deque<KESTO_box_node> mNodes;
};

// The box only borrows the word node, so the Nodes object must outlive the boxes. Region numbers
// count from 0, which makes the default the first text region.
MI_CharBox inWord(const KESTO_box_node* word, int left, unsigned char ch, short region = 0)
{
    MI_CharBox b = charBox(left, 10, 8, 12, ch);
    b.word = word;
    b.region = region;
    return b;
}

// Brackets mark where each block starts and ends, so one string comparison checks both the text
// and its split into blocks: two blocks read as "[ab\nc][ef]".
std::string pageText(const Ocr::TextPage& page)
{
    std::string text;
    for (const Ocr::TextBlock& block : page.blocks)
        text += "[" + block.getText() + "]";
    return text;
}

} // namespace

TEST(TextPageCreate, NothingWithoutTextRegions)
{
    Nodes nodes;
    KESTO_box_node* block = nodes.block(box(0, 0, 100, 40), 1);
    KESTO_box_node* word = nodes.word(nodes.line(block, box(0, 0, 100, 40)), box(0, 0, 40, 40));
    std::vector<MI_CharBox> boxes = {inWord(word, 0, 'a'), inWord(word, 10, 'b')};
    Ocr::TextPage page;
    EXPECT_EQ(0, page.create(boxes.data(), 2, 0));
    // With a region count of 1 only region 0 holds text, so region 1 is already past the end.
    boxes[0].region = boxes[1].region = 1;
    EXPECT_EQ(0, page.create(boxes.data(), 2, 1)) << "the first box in a graphical region";
    EXPECT_EQ(0, page.create(boxes.data(), 0, 1));
    EXPECT_TRUE(page.blocks.empty());
}

TEST(TextPageCreate, CutBoxesGiveTheirPiecesAndBlanksNothing)
{
    Nodes nodes;
    KESTO_box_node* block = nodes.block(box(0, 0, 100, 40), 1);
    KESTO_box_node* word = nodes.word(nodes.line(block, box(0, 0, 100, 40)), box(0, 0, 60, 40));
    std::vector<MI_CharBox> boxes = {inWord(word, 0, 'N'), inWord(word, 10, 0), inWord(word, 30, 'l'),
                                     inWord(word, 40, ' ')};
    // The box with character 0 stands for a cut one: its text comes from this list of pieces, here
    // an 'a' followed by a blank.
    MI_SubCharBox* first = new MI_SubCharBox;
    MI_SubCharBox* blank = new MI_SubCharBox;
    first->ch = 'a';
    first->left = 10;
    first->right = 15;
    blank->ch = ' ';
    first->next = blank;
    boxes[1].pieces = first;
    Ocr::TextPage page;
    // The result counts boxes, not characters: four boxes go in, but only 'N', 'a' and 'l' come
    // out.
    EXPECT_EQ(4, page.create(boxes.data(), 4, 1));
    ASSERT_EQ(1u, page.blocks.size());
    ASSERT_EQ(1, page.blocks[0].lineCount());
    ASSERT_EQ(1, page.blocks[0].lines[0].wordCount());
    EXPECT_EQ("Nal", page.blocks[0].lines[0].words[0].getText());
    // The character takes its edges from the piece, 10 to 15, not from the box that was cut.
    EXPECT_FLOAT_EQ(10, page.blocks[0].lines[0].words[0].chars[1].x0);
    EXPECT_FLOAT_EQ(15, page.blocks[0].lines[0].words[0].chars[1].x1);
    EXPECT_FALSE(page.blocks[0].graphical);
    dispose_SubCharBoxes(boxes.data(), 4);
}

TEST(TextPageCreate, BlocksBeyondTheRegionCountAndLinesBeyondTheChildCount)
{
    Nodes nodes;
    KESTO_box_node* first = nodes.block(box(0, 0, 200, 200), 2);
    KESTO_box_node* l1 = nodes.line(first, box(0, 0, 200, 20));
    KESTO_box_node* l2 = nodes.line(first, box(0, 30, 200, 50));
    KESTO_box_node* l3 = nodes.line(first, box(0, 60, 200, 80));
    KESTO_box_node* second = nodes.block(box(0, 300, 200, 400), 1);
    KESTO_box_node* l4 = nodes.line(second, box(0, 300, 200, 320));
    KESTO_box_node* w1 = nodes.word(l1, box(0, 0, 50, 20));
    KESTO_box_node* w2 = nodes.word(l2, box(0, 30, 50, 50));
    KESTO_box_node* w3 = nodes.word(l3, box(0, 60, 50, 80));
    KESTO_box_node* w4 = nodes.word(l4, box(0, 300, 50, 320));
    // 'e' and 'f' are in region 0 like the boxes before them, yet hang under the second block
    // node. That separates the limit on blocks from the region number of a box.
    std::vector<MI_CharBox> boxes = {inWord(w1, 0, 'a'),    inWord(w1, 10, 'b'),   inWord(w2, 0, 'c'),
                                     inWord(w3, 0, 'd'),    inWord(w4, 0, 'e', 0), inWord(w4, 10, 'f', 0),
                                     inWord(nullptr, 0, 'g', 1)};
    setWordNumber(boxes[6], 1); // a drawing's word number is no node
    Ocr::TextPage page;
    // Six boxes precede the one in region 1. The count includes 'd', 'e' and 'f', although none of
    // them reaches the text.
    EXPECT_EQ(6, page.create(boxes.data(), 7, 1));
    EXPECT_EQ("[ab\nc]", pageText(page)) << "one block node used; its third line passed over";

    // Keeps the last box outside the text when the count rises to 2, since regions 0 and 1 now
    // count as text.
    boxes[6].region = 2;
    Ocr::TextPage both;
    EXPECT_EQ(6, both.create(boxes.data(), 7, 2));
    EXPECT_EQ("[ab\nc][ef]", pageText(both));
}

TEST(TextBlockSetText, LaysCharactersOnTheWidestLinesGrid)
{
    Ocr::TextBlock block(100, 200, 200, 230);
    Ocr::TextLine line(100, 200, 200, 220);
    Ocr::TextWord word(100, 200, 200, 220);
    word.add(Ocr::TextChar('x', 100, 200, 110, 220));
    line.add(word);
    block.add(line);
    // The ten characters set the grid: the line spans 100 to 200, 101 pixels counting both ends,
    // so a cell is 101 / 10 = 10.1 wide.
    block.displayTexts.push_back({"abcdefghij", BasicPoint<int>(100, 200)});
    std::list<std::list<std::string>> text = {{"ab", "c"}, {"d"}};
    block.setText(text);
    ASSERT_EQ(2, block.lineCount());
    const Ocr::TextLine& first = block.lines[0];
    ASSERT_EQ(2, first.wordCount());
    EXPECT_FLOAT_EQ(100, first.words[0].chars[0].x0);
    EXPECT_FLOAT_EQ(110.1f, first.words[0].chars[0].x1);
    EXPECT_FLOAT_EQ(110.1f, first.words[0].chars[1].x0);
    // 'a' and 'b' fill cells 0 and 1 and the blank cell 2, so 'c' starts at 100 + 3 * 10.1 =
    // 130.3.
    EXPECT_FLOAT_EQ(100 + 3 * 10.1f, first.words[1].chars[0].x0) << "one cell for the blank";
    EXPECT_FLOAT_EQ(100 + 4 * 10.1f, first.x1);
    EXPECT_FLOAT_EQ(220, first.y1) << "line height: the old lines' mean";
    EXPECT_FLOAT_EQ(230, block.lines[1].y0) << "a one-line block steps by 10";
    // The second line starts at 220 + 10 = 230 and is 20 high, which moves the block's bottom from
    // 230 to 250.
    EXPECT_FLOAT_EQ(250, block.y1);
    // The right edge shrinks from 200 to the end of the longer new line, four cells wide.
    EXPECT_FLOAT_EQ(100 + 4 * 10.1f, block.x1);
    EXPECT_FLOAT_EQ(100, block.x0);
}

TEST(TextBlockSetText, BlockWithoutLinesOrDisplayTextsChangesNothing)
{
    std::list<std::list<std::string>> text = {{"ab"}};
    Ocr::TextBlock empty(1, 2, 3, 4);
    empty.setText(text);
    EXPECT_EQ(0, empty.lineCount());
    EXPECT_FLOAT_EQ(3, empty.x1);

    Ocr::TextBlock unshown(1, 2, 30, 40);
    unshown.add(Ocr::TextLine(1, 2, 30, 20));
    unshown.setText(text);
    EXPECT_EQ(1, unshown.lineCount()) << "without display texts the lines stay";
    EXPECT_FLOAT_EQ(30, unshown.x1);
}

TEST(TextLineFromString, ABlankTakesNoBox)
{
    const std::vector<BasicBox<int>> boxes = {box(0, 0, 9, 20), box(10, 2, 19, 22), box(30, 0, 39, 20),
                                              box(40, 0, 49, 25)};
    // Five characters share four boxes: the blank ends a word without using one up, so 'c' gets
    // the third box, at x 30.
    Ocr::TextLine line("ab cd", box(0, 0, 49, 25), boxes);
    ASSERT_EQ(2, line.wordCount());
    EXPECT_EQ("ab", line.words[0].getText());
    EXPECT_EQ("cd", line.words[1].getText());
    // The word's bottom is the lower of its two boxes' bottoms, 20 and 22.
    EXPECT_FLOAT_EQ(22, line.words[0].y1);
    EXPECT_FLOAT_EQ(30, line.words[1].x0);
    EXPECT_FLOAT_EQ(-1, line.avgCharSize);

    Ocr::TextLine shortOfBoxes("abc", box(0, 0, 49, 25), {box(0, 0, 9, 20)});
    EXPECT_EQ("a", shortOfBoxes.getText()) << "the walk stops when the boxes run out";

    // The word goes in front although its box at x 60 lies right of the others, so the 0 decides
    // its place, not its coordinates.
    line.add(box(60, 0, 70, 20), {Ocr::TextChar('z', 60, 0, 70, 20)}, 0, false);
    EXPECT_EQ("z ab cd", line.getText());
    // An empty character list adds no word, so the count stays at 3.
    line.add(box(60, 0, 70, 20), {}, 0, false);
    EXPECT_EQ(3, line.wordCount());
}
