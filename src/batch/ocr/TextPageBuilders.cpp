// Filling the text model from recognised character boxes, from word strings
// laid out on a grid, and from a string with one box per character.

#include <algorithm>

#include "batch/imageanalysis/RegionDetection.h"
#include "batch/ocr/MI_CharBox.h"
#include "batch/ocr/TextPage.h"

namespace Ocr {

namespace {

// The layout nodes of a box of the text regions; a box of a graphical
// region holds a word number instead, and has none.
struct BoxNodes {
    const KESTO_box_node* word = nullptr;
    const KESTO_box_node* line = nullptr;
    const KESTO_box_node* block = nullptr;
};

// Walks up from the word to its line and block and stops at the first missing parent, so a null
// block can come with a valid word and line. The region test has to come before wordNode, because
// the number in a graphical box is no layout node.
BoxNodes nodesOf(const MI_CharBox& box, int regionCount)
{
    BoxNodes nodes;
    if (box.region >= regionCount)
        return nodes;
    nodes.word = wordNode(box);
    nodes.line = nodes.word ? nodes.word->parent : nullptr;
    nodes.block = nodes.line ? nodes.line->parent : nullptr;
    return nodes;
}

template <class Element> Element fromNode(const KESTO_box_node* node)
{
    return Element(static_cast<float>(node->box.xMin), static_cast<float>(node->box.yMin),
                   static_cast<float>(node->box.xMax), static_cast<float>(node->box.yMax));
}

// Takes a whole box as well as one of its pieces, since both carry the four sides.
template <class Box> TextChar charOf(unsigned char code, const Box& box)
{
    return TextChar(static_cast<char>(code), box.left, box.top, box.right, box.bottom);
}

} // namespace

// Builds blocks, lines and words from runs of neighbouring boxes, opening a new element when the
// layout node above a box changes. Returns the index at which it stopped, which is count or the
// first graphical box met after the starting one. A result of 0 means unusable arguments or no box
// with a block.
int TextPage::create(const MI_CharBox* boxes, int count, int regionCount)
{
    if (!boxes || count <= 0 || regionCount <= 0 || boxes[0].region >= regionCount)
        return 0;
    const auto nodes = [boxes, regionCount](int index) { return nodesOf(boxes[index], regionCount); };
    int i = 0;
    // The start below dereferences the block of this box, so boxes without a full chain of nodes
    // are passed over first.
    while (i < count && !nodes(i).block)
        ++i;
    if (i >= count)
        return 0;

    TextBlock block;
    TextLine line;
    const KESTO_box_node* blockNode = nullptr;
    const KESTO_box_node* lineNode = nullptr;
    int blocksStarted = 0;
    int linesStarted = 0;
    bool skip = true;
    if (nodes(i).block->childCount >= 1) {
        blockNode = nodes(i).block;
        lineNode = nodes(i).line;
        block = fromNode<TextBlock>(blockNode);
        line = fromNode<TextLine>(lineNode);
        blocksStarted = linesStarted = 1;
        skip = false;
    }
    const auto closeLine = [&]() {
        if (!line.words.empty())
            block.add(line);
    };
    // The open line has to go into the block first, or the last line of a block would be lost.
    // Lines without words and blocks without lines are dropped.
    const auto closeBlock = [&]() {
        closeLine();
        if (!block.lines.empty())
            add(block);
    };

    // The index at the end of the last pass. A pass that ends where the previous one did sets
    // skip, and the next pass then steps over the box. Without this, a box that has no word node
    // would hold the loop for ever.
    int previous = -1;
    // The break at the end of the body keeps i below count, so the box can be read here.
    while (boxes[i].region < regionCount) {
        if (skip) {
            ++i;
        } else if (nodes(i).word && nodes(i).line == lineNode && nodes(i).block == blockNode) {
            const KESTO_box_node* node = nodes(i).word;
            TextWord word = fromNode<TextWord>(node);
            // A word ends at the first box with another node. The test of i has to come before
            // nodes(i), which reads the box.
            for (; i < count && nodes(i).word == node; ++i) {
                const MI_CharBox& box = boxes[i];
                // With a zero code the characters are in the chain of pieces, and they are added
                // in chain order.
                if (box.ch == 0) {
                    for (const MI_SubCharBox* piece = box.pieces; piece; piece = piece->next)
                        if (piece->ch != ' ')
                            word.add(charOf(piece->ch, *piece));
                } else if (box.ch != ' ') {
                    word.add(charOf(box.ch, box));
                }
            }
            if (!word.chars.empty())
                line.add(word);
        }

        if (i < count) {
            const BoxNodes here = nodes(i);
            const KESTO_box_node* boxLine = here.line;
            const KESTO_box_node* boxBlock = here.block;
            if (boxes[i].region >= regionCount || !here.word || !boxLine) {
                skip = i == previous;
            } else {
                bool checkLine = true;
                // At most regionCount blocks are started, and boxes of further blocks are skipped.
                // A block met again after another one has been opened counts as a new start.
                if (boxBlock && boxBlock != blockNode && blocksStarted < regionCount) {
                    closeBlock();
                    block = fromNode<TextBlock>(boxBlock);
                    line = fromNode<TextLine>(boxLine);
                    blockNode = boxBlock;
                    lineNode = boxLine;
                    ++blocksStarted;
                    linesStarted = 1;
                    skip = false;
                } else if (!boxBlock || boxBlock != blockNode) {
                    skip = true;
                    checkLine = false;
                }
                if (checkLine) {
                    if (boxLine != lineNode) {
                        // The block node's child count limits the lines in the same way: with
                        // three children, the first line and two changes of line are taken, and a
                        // further change is skipped.
                        if (boxLine->parent == blockNode && linesStarted < blockNode->childCount) {
                            closeLine();
                            line = fromNode<TextLine>(boxLine);
                            lineNode = boxLine;
                            ++linesStarted;
                            skip = false;
                        } else {
                            skip = true;
                        }
                    } else {
                        skip = false;
                    }
                }
                if (i == previous)
                    skip = true;
            }
        }
        previous = i;
        if (i >= count)
            break;
    }
    if (blocksStarted > 0)
        closeBlock();
    return i;
}

// Replaces the lines by the given lines of words, set in cells of equal width. Cell width, line
// height and gap are measured on the old lines, so all of that has to happen before they are
// cleared. An empty text leaves the block without lines and its box as it was.
void TextBlock::setText(std::list<std::list<std::string>>& text)
{
    if (lines.empty() || displayTexts.empty())
        return;
    size_t longest = 0;
    size_t k = 0;
    size_t at = 0;
    // Among equally long texts the first one wins. Its position is then used as an index into
    // lines, hence the range check after the loop.
    for (const auto& display : displayTexts) {
        if (display.first.size() > longest) {
            longest = display.first.size();
            k = at;
        }
        ++at;
    }
    if (longest == 0 || k >= lines.size())
        return;
    const BasicBox<int> widest = lines[k].GetBBox();
    // A line box from x 100 to 219 with a text of 12 characters gives cells 120 / 12 = 10 wide.
    const float w = static_cast<float>(widest.xMax - widest.xMin + 1) / static_cast<float>(longest);
    const int n = static_cast<int>(lines.size());
    long long heights = 0;
    long long gaps = 0;
    for (int l = 0; l < n; ++l) {
        const BasicBox<int> box = lines[static_cast<size_t>(l)].GetBBox();
        heights += box.yMax - box.yMin;
        if (l + 1 < n)
            gaps += lines[static_cast<size_t>(l + 1)].GetBBox().yMin - box.yMax;
    }
    lines.clear();
    if (text.empty())
        return;
    const float h = static_cast<float>(heights) / static_cast<float>(n);
    // A single line has no gap to measure and gets a fixed one.
    const float g = n <= 1 ? 10.0f : static_cast<float>(gaps) / static_cast<float>(n);
    const float left = x0;
    float top = y0;
    float right = -1;
    for (const std::list<std::string>& words : text) {
        // One empty cell separates two words: "ab" and "cde" take 1 + 2 + 3 = 6 cells, and "cde"
        // begins at cell 3.
        int length = static_cast<int>(words.size()) - 1;
        for (const std::string& word : words)
            length += static_cast<int>(word.size());
        TextLine line(left, top, left + static_cast<float>(length) * w, top + h);
        right = std::max(right, line.x1);
        int p = 0;
        for (const std::string& word : words) {
            const float start = left + static_cast<float>(p) * w;
            TextWord element(start, top, start + static_cast<float>(word.size()) * w, top + h);
            for (size_t j = 0; j < word.size(); ++j)
                element.add(TextChar(word[j], left + static_cast<float>(p + static_cast<int>(j)) * w, top,
                                     left + static_cast<float>(p + static_cast<int>(j) + 1) * w, top + h));
            line.add(element);
            p += static_cast<int>(word.size()) + 1;
        }
        add(line);
        top = line.y1 + g;
    }
    // The block now ends at the right side of its widest line and at the bottom of its last one.
    x1 = right;
    y1 = lines.back().y1;
}

TextLine::TextLine(const std::string& text, const BasicBox<int>& box, const std::vector<BasicBox<int>>& charBoxes)
    : TextGroup(static_cast<float>(box.xMin), static_cast<float>(box.yMin), static_cast<float>(box.xMax),
                static_cast<float>(box.yMax))
{
    add(text, charBoxes, true);
}

// Pairs the characters with the boxes in order. A space ends the word and uses up no box, so "ab
// c" needs three. When the boxes run out, the rest of the text is dropped, but the word begun so
// far is still added. With atEnd false, the new words go in from index 0 on and keep their order
// before the old ones.
void TextLine::add(const std::string& text, const std::vector<BasicBox<int>>& charBoxes, bool atEnd)
{
    size_t next = 0;
    int wordIndex = 0;
    std::list<TextChar> chars;
    BasicBox<int> wordBox;
    const auto finishWord = [&]() {
        if (chars.empty())
            return;
        add(wordBox, chars, wordIndex++, atEnd);
        chars.clear();
    };
    for (char c : text) {
        if (c == ' ') {
            finishWord();
            continue;
        }
        if (next >= charBoxes.size())
            break;
        const BasicBox<int>& box = charBoxes[next++];
        if (chars.empty()) {
            wordBox = box;
        } else {
            wordBox.xMin = std::min(wordBox.xMin, box.xMin);
            wordBox.yMin = std::min(wordBox.yMin, box.yMin);
            wordBox.xMax = std::max(wordBox.xMax, box.xMax);
            wordBox.yMax = std::max(wordBox.yMax, box.yMax);
        }
        chars.emplace_back(c, static_cast<float>(box.xMin), static_cast<float>(box.yMin),
                           static_cast<float>(box.xMax), static_cast<float>(box.yMax));
    }
    finishWord();
}

// An index past the last word appends and a negative one inserts at the front. A word without
// characters is not added.
void TextLine::add(const BasicBox<int>& box, const std::list<TextChar>& chars, int index, bool atEnd)
{
    if (chars.empty())
        return;
    TextWord word(static_cast<float>(box.xMin), static_cast<float>(box.yMin), static_cast<float>(box.xMax),
                  static_cast<float>(box.yMax));
    for (const TextChar& c : chars)
        word.add(c);
    if (atEnd || index >= static_cast<int>(words.size()))
        words.push_back(word);
    else
        words.insert(words.begin() + std::max(0, index), word);
}

void create_helper(std::vector<TextWord>* target, std::vector<TextWord>* source)
{
    *target = std::move(*source);
    // A vector that has been moved from is valid but its content is unspecified, so only the clear
    // makes sure that the source is empty.
    source->clear();
}

} // namespace Ocr
