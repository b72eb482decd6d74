// Graphics cut out of text blocks, and close graphical regions merged.

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "batch/imageanalysis/CcxImage.h"
#include "batch/imageanalysis/CcxImageMetricsMeta.h"
#include "batch/imageanalysis/RegionDetection.h"

using LayoutBoxes::height;
using LayoutBoxes::holds;

// Recomputes child count, pixels, longest link and box from the direct children alone, so lower
// nodes must be rebuilt first, a line before its block. A node without children keeps its old
// values.
void RegionDetection::rebuildValues(Node* node) const
{
    if (!node || !node->firstChild)
        return;
    node->childCount = 0;
    node->pixels = 0;
    node->maxLink = 0;
    // Starting from the first child's box, not the node's own, lets the box shrink after children
    // were cut out.
    node->box = node->firstChild->box;
    for (Node* c = node->firstChild; c; c = c->next) {
        ++node->childCount;
        node->pixels += c->pixels;
        node->maxLink = std::max(node->maxLink, c->maxLink);
        node->box = node->box + c->box;
    }
}

// Decides whether g must be cut out of text block t. True asks the caller to cut. False means
// either that g stays as it is, or that the whole block was turned into a graphic here, so a false
// result can still have changed the tree and the region lists.
bool RegionDetection::ChecGraphic(BasicBox<int> g, BasicBox<int> t)
{
    if (!root || root->level == 0)
        return false;
    Node* top = nullptr;
    for (Node* c = root->firstChild; c; c = c->next)
        if (holds(c->box, g)) {
            top = c;
            break;
        }
    Node* letter = top ? FindRegForBox(top, g, 0) : nullptr;
    if (!letter)
        return false;
    // A horizontal or vertical piece is cut without looking at its neighbours, so it needs no
    // word, line or block above it.
    if (letter->kind == KindHorizontalPiece || letter->kind == KindVerticalPiece)
        return true;
    Node* word = letter->parent;
    Node* line = word ? word->parent : nullptr;
    Node* block = line ? line->parent : nullptr;
    if (!word || !line || !block)
        return false;
    for (Node* w = line->firstChild; w; w = w->next)
        for (Node* x = w->firstChild; x; x = x->next) {
            if (x->box == g)
                continue;
            // A neighbour in the line with nearly the same height and bottom marks g as an
            // ordinary letter. For g 20 high with its bottom at 100, a letter 22 high ending at
            // 102 matches, and one 23 high does not.
            if (std::abs(height(g) - height(x->box)) <= 2 && std::abs(g.yMax - x->box.yMax) < 3)
                return false;
        }
    int left = -1;
    int right = -1;
    for (Node* x = word->firstChild; x; x = x->next) {
        const int d = g.XDistance(x->box);
        if (x->box.xMin < g.xMin && (left <= 0 || d < left))
            left = d;
        if (x->box.xMax > g.xMax && (right <= 0 || d < right))
            right = d;
    }
    // The wider of the gaps to the nearest letters left and right of g inside its own word. A side
    // without a letter still holds -1 and counts as 0.
    const int spacing = std::max(std::max(left, 0), std::max(right, 0));
    bool anyFar = false;
    // One other word farther from g than this spacing plus the slack shows that the block has text
    // of its own, so g is cut out instead of the block being retyped.
    for (Node* l = block->firstChild; l; l = l->next)
        for (Node* w = l->firstChild; w; w = w->next)
            if (w != word && w->box.Abs_Dist(g) > spacing + constants.wordSpacingSlack)
                anyFar = true;
    if (anyFar)
        return true;

    // The block is the graphic with a few letters near it.
    word->kind = line->kind = block->kind = KindGraphic;
    word->box = line->box = block->box = t;
    for (Node* l = block->firstChild; l; l = l->next)
        for (Node* w = l->firstChild; w;) {
            // The next sibling is read first because w may be deleted below.
            Node* following = w->next;
            if (w != word) {
                // The letters move to the surviving word before their old word is deleted;
                // otherwise they would go with it.
                while (w->firstChild) {
                    Node* x = w->firstChild;
                    Cut_Out_Node(x);
                    Insert_Node(x, word);
                }
                Delete_Node(&w);
            }
            w = following;
        }
    // The loop above removed all words of the other lines, so these lines are empty and can go.
    for (Node* l = block->firstChild; l;) {
        Node* following = l->next;
        if (l != line)
            Delete_Node(&l);
        l = following;
    }
    // The region lists must follow the tree: t changes from text to graphic only if it was listed
    // as text.
    auto found = std::find(textBlocks.begin(), textBlocks.end(), t);
    if (found != textBlocks.end()) {
        textBlocks.erase(found);
        graphicalRegions.push_back(t);
    }
    return false;
}

// Cuts graphic g out of text block t and splits the rest of the block around it. The word holding
// g ends up in a graphic block of its own; text to its left, its right, above and below is shared
// out among text blocks. Each early return comes before the cutting starts.
void RegionDetection::GraphicsInTextRegProcess(BasicBox<int> g, BasicBox<int> t)
{
    if (!holds(t, g)) {
        std::cerr << "\n WARNING1: RegionDetection::GrapgicsInTextRegProcess : GraphicBox is outside  TextBox\n";
        return;
    }
    if (!ChecGraphic(g, t))
        return;
    auto firstHolder = [this](const BasicBox<int>& box) -> Node* {
        for (Node* c = root->firstChild; c; c = c->next)
            if (holds(c->box, box))
                return c;
        return nullptr;
    };
    Node* word = nullptr;
    Node* block = nullptr;
    // Words are looked up at level 1 and blocks at level 3, so the root has to lie above level 3.
    if (root && root->level > 3) {
        Node* gTop = firstHolder(g);
        Node* tTop = firstHolder(t);
        word = gTop ? FindRegForBox(gTop, g, 1) : nullptr;
        block = tTop ? FindRegForBox(tTop, t, 3) : nullptr;
    }
    if (!word || !block || !word->parent || !block->parent) {
        std::cerr << "\n WARNING: RegionDetection::Cut_Out_Graphic_From_TextBloc : ( (GraphicNode == NULL) || "
                     "(TextNode == NULL) )\n";
        return;
    }
    Node* line = word->parent;
    Node* column = block->parent;
    if (word->box.xMin < line->box.xMin && word->box.xMax > line->box.xMax && line->box.yMin < block->box.yMin
        && line->box.yMax > block->box.yMax) {
        std::cerr << "\n WARNING2: RegionDetection::Cut_Out_Graphic_From_TextBloc : GraphicBox is outside  TextBox\n";
        return;
    }
    // Counts the sides on which the line reaches beyond the word: 0 means the word fills the line,
    // 1 text on one side, 2 text on both. In a line from 10 to 200, a word from 80 to 120 gives 2
    // and one from 10 to 40 gives 1.
    const int p = (word->box.xMin <= line->box.xMin ? 0 : 1) + (word->box.xMax >= line->box.xMax ? 0 : 1);
    // The same count for the block above and below the line.
    const int q = (line->box.yMin <= block->box.yMin ? 0 : 1) + (line->box.yMax >= block->box.yMax ? 0 : 1);

    // Both intersect conditions are tested before the tree changes.
    if (p == 2)
        for (Node* y = line->firstChild; y; y = y->next)
            if (y != word && y->box.xMax > g.xMin && y->box.xMin < g.xMax) {
                std::cerr << "\n WARNING: GraphicNode intersect node\n";
                Print_Node(word, std::cerr);
                Print_Node(y, std::cerr);
                return;
            }
    if (q == 2 && !(p == 0 && q == 0)) {
        // With p at 0 the whole line is cut out, otherwise just the word. A line that covers this
        // height belongs neither above nor below the cut.
        const BasicBox<int> graphicLine = p == 0 ? line->box : word->box;
        for (Node* z = block->firstChild; z; z = z->next)
            if (z != line && z->box.yMax >= graphicLine.yMax && z->box.yMin <= graphicLine.yMin) {
                std::cerr << "\n WARNING: Line intersect node\n";
                return;
            }
    }

    word->kind = KindGraphic;
    if (q == 0 && p == 0) {
        block->kind = KindGraphic;
        if (block->firstChild)
            block->firstChild->kind = KindGraphic;
    } else {
        // The graphic gets a block of its own under the same column, with a line and a word below
        // it, so the levels stay as in a text block.
        Node* graphicBlock = New_Node(column, word->maxLink, word->pixels, 3, word->box, KindGraphic, 0);
        Node* graphicLine = nullptr;
        bool toStep8 = false;
        if (p == 0) {
            Cut_Out_Node(line);
            line->kind = KindGraphic;
            Insert_Node(line, graphicBlock);
            graphicLine = line;
            toStep8 = true;
        } else {
            Cut_Out_Node(word);
            graphicLine = New_Node(graphicBlock, word->maxLink, word->pixels, 2, word->box, KindGraphic, 0);
            Insert_Node(word, graphicLine);
            if (p == 2) {
                Node* leftLine = New_Node(block, 0, 0, 2, word->box, KindLine, 0);
                for (Node* y = line->firstChild; y;) {
                    Node* following = y->next;
                    // The test above ruled out words that overlap g along x, so each remaining
                    // word lies wholly on one side. Those on the left leave, those on the right
                    // stay in the line.
                    if (y->box.xMax <= g.xMin) {
                        Cut_Out_Node(y);
                        Insert_Node(y, leftLine);
                    }
                    y = following;
                }
                rebuildValues(leftLine);
                Cut_Out_Node(leftLine);
                Node* leftBlock = New_Node(column, leftLine->maxLink, leftLine->pixels, 3, leftLine->box, KindBlock, 0);
                Insert_Node(leftLine, leftBlock);
            }
            rebuildValues(line);
            // The line was the full height of the block, so the block stays with what is left of
            // the line. Otherwise that rest becomes a separate block, and the lines above and
            // below are handled next.
            if (q == 0) {
                block->pixels -= word->pixels;
                block->box = line->box;
            } else {
                Cut_Out_Node(line);
                Node* rest = New_Node(column, line->maxLink, line->pixels, 3, line->box, KindBlock, 0);
                Insert_Node(line, rest);
                toStep8 = true;
            }
        }
        if (toStep8) {
            // The block has just lost a line, so its box and sums must be renewed before they are
            // used for the upper block.
            rebuildValues(block);
            if (q == 2) {
                Node* upper = New_Node(column, 0, 0, 3, block->box, KindBlock, 0);
                for (Node* z = block->firstChild; z;) {
                    Node* following = z->next;
                    // Smaller y is higher on the page: lines ending above the graphic's bottom go
                    // to the upper block, the others stay.
                    if (z->box.yMax < graphicLine->box.yMax) {
                        Cut_Out_Node(z);
                        Insert_Node(z, upper);
                    }
                    z = following;
                }
                rebuildValues(upper);
                rebuildValues(block);
                Move_Node(column, upper, column->kind);
            }
        }
    }
    // Both lists are emptied before being filled again from the tree, or the boxes from before the
    // split would remain beside the new ones.
    textBlocks.clear();
    graphicalRegions.clear();
    CpyBlocks_Regions(root);
}

// Joins regions that lie within a threshold of each other until the growing region reaches no
// later one, and returns how many are left.
int RegionDetection::MergeCloseGraphicalBlocks(Image::CcxImage* pageImage)
{
    // The distance is at least 15 and follows the average character size above that: an average of
    // 12 gives 15, one of 22 gives 22.
    int threshold = 15;
    const int average = Image::CcxImageMetricsMeta::getAvgCharacterSize(pageImage, true);
    if (average > 14)
        threshold = average;
    // Merged regions are overwritten with this marker and erased at the end, so the indices stay
    // valid during the loops.
    const BasicBox<int> removed(BasicPoint<int>(-1, -1), BasicPoint<int>(-1, -1));
    std::vector<BasicBox<int>>& regions = graphicalRegions;
    for (size_t i = 0; i < regions.size(); ++i) {
        if (regions[i] == removed)
            continue;
        for (size_t j = i + 1; j < regions.size(); ++j) {
            if (regions[j] == removed)
                continue;
            if (regions[i].Abs_Dist(regions[j]) <= threshold) {
                regions[i] = regions[i] + regions[j];
                regions[j] = removed;
                // The region has grown and may now reach one that was too far before, so the scan
                // starts again at i + 1.
                j = i;
            }
        }
    }
    regions.erase(std::remove(regions.begin(), regions.end(), removed), regions.end());
    return static_cast<int>(regions.size());
}
