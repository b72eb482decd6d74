// The page layout: tree operations, region lists, lookups, segmentation,
// graphic merges, separators, tables, footnotes and graphics in text.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <list>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "batch/imageanalysis/Bitmap.h"
#include "batch/imageanalysis/Ccx.h"
#include "batch/imageanalysis/CcxImage.h"
#include "batch/imageanalysis/RegionDetection.h"
#include "batch/ocr/TextPage.h"
#include "batch/vectorisation/Vectorizers.h"
#include "layout_fixtures.h"

namespace {

using namespace Image;

using layouttest::box;
using layouttest::Comp;

// A page of the given size whose components are the boxes, in order.
class BoxPage {
public:
    // The bitmap gets its size before the image is initialised from its address, and the
    // components go in only after that. InitConstants(300) sets the layout to 300 dpi, the
    // resolution that the pixel limits in these tests assume.
    BoxPage(int width, int height, const std::vector<Comp>& comps)
    {
        bitmap.init(width, height);
        image.Init(&bitmap);
        layouttest::addComponents(image, comps);
        layout.InitConstants(300);
    }
    CCX* ccx(int i) { return image.getCcxAt(i); }
    // Runs the page layout on the whole image. The tests read a true result as a tree with
    // content; it is false when every component has been taken out of the analysis.
    bool segment(OCR_PhaseType phase = OCR_Phase1) { return layout.segmentPage(image, phase); }
    // The letter node of component i.
    Node* letter(int i)
    {
        // Boxes include their last pixel, so the far edges are start plus size minus one: a
        // component of 20 by 30 at (100, 100) is looked up as (100, 100, 119, 129). The result can
        // be null, and callers that go on to its parent rely on the letter being in the tree.
        CCX* c = ccx(i);
        return layout.FindPreciseCCXForBox(layout.getRoot(),
                                           box(c->xmin, c->ymin, c->xmin + c->width - 1, c->ymin + c->height - 1));
    }
    // Climbs from n to the first node whose level is at least the one asked for. It returns null
    // when n is null or when the chain of parents ends too early.
    Node* ancestor(Node* n, int level)
    {
        while (n && n->level < level)
            n = n->parent;
        return n;
    }

    // Declared before the image, which is initialised with its address, so that it is destroyed
    // after the image.
    Bitmap bitmap;
    CcxImage image;
    RegionDetection layout;
};

// Counts by walking the sibling chain instead of reading the stored Node::childCount, so that a
// test can hold the two against each other. The node must not be null.
int childCount(const Node* n)
{
    int count = 0;
    for (const Node* c = n->firstChild; c; c = c->next)
        ++count;
    return count;
}

// Every level-3 box of the tree, in tree order.
std::vector<BasicBox<int>> levelThreeBoxes(const RegionDetection& layout, uint16_t low, uint16_t high)
{
    std::vector<BasicBox<int>> out;
    // A std::function and not a plain lambda, because the walk has to call itself by name.
    std::function<void(const Node*)> walk = [&](const Node* n) {
        if (!n)
            return;
        if (n->level == 3) {
            // Only kinds from low to high count, both ends included, and only boxes at least 10
            // pixels wide and high. Ten is 300/30, the size below which the layout leaves a block
            // out of its lists, so the result can be compared directly with textBlocks or
            // graphicalRegions. A box from y 0 to 8 is 9 high and is passed over.
            if (n->kind >= low && n->kind <= high && n->box.xMax - n->box.xMin + 1 >= 10
                && n->box.yMax - n->box.yMin + 1 >= 10)
                out.push_back(n->box);
            // Level-3 nodes are not entered, since what lies under them is of a lower level.
            return;
        }
        for (const Node* c = n->firstChild; c; c = c->next)
            walk(c);
    };
    walk(layout.getRoot());
    return out;
}

} // namespace

// ---------------------------------------------------------------- tree

TEST(RegionTree, MoveNodeRefusesLevelGapsAndMergesWords)
{
    RegionDetection layout;
    // The arguments after the parent are maxLink, the pixel count, the level, the box, the kind
    // and a height. A null parent makes a top node.
    Node* page = layout.New_Node(nullptr, 0, 0, 6, box(0, 0, 999, 999), 0, 0);
    Node* line = layout.New_Node(page, 0, 10, 2, box(0, 0, 50, 20), KindLine, 0);
    Node* letter = layout.New_Node(page, 0, 5, 0, box(60, 0, 70, 20), KindLetter, 20);
    // A line is level 2 and a letter level 0. A move needs equal levels or a step of one, so both
    // directions are refused, and the checks below make sure that a refusal leaves pixel counts
    // and parents as they were.
    EXPECT_FALSE(layout.Move_Node(line, letter, KindLine));
    EXPECT_FALSE(layout.Move_Node(letter, line, KindLine));
    EXPECT_EQ(10, line->pixels);
    EXPECT_EQ(5, letter->pixels);
    EXPECT_EQ(page, letter->parent);

    Node* dst = layout.New_Node(page, 3, 0, 1, box(100, 0, 120, 20), KindWord, 0);
    Node* d1 = layout.New_Node(dst, 0, 1, 0, box(100, 0, 110, 20), 0, 20);
    Node* src = layout.New_Node(page, 7, 0, 1, box(130, 0, 160, 25), KindWord, 0);
    Node* s1 = layout.New_Node(src, 0, 1, 0, box(130, 0, 140, 20), 0, 20);
    Node* s2 = layout.New_Node(src, 0, 1, 0, box(150, 0, 160, 25), 0, 20);
    // src children in chain order: s2, s1.
    const int before = page->childCount;
    // Both nodes are words, so src is dissolved into dst and its children change parent. They are
    // taken from the front of src and pushed to the front of dst one by one: s2 first, then s1,
    // which gives s1, s2, d1. The last argument becomes the kind of the merged node.
    EXPECT_TRUE(layout.Move_Node(dst, src, 70));
    EXPECT_EQ(before - 1, page->childCount);
    EXPECT_EQ(3, dst->childCount);
    EXPECT_EQ(s1, dst->firstChild);
    EXPECT_EQ(s2, dst->firstChild->next);
    EXPECT_EQ(d1, dst->firstChild->next->next);
    // The larger maxLink of the two, 7 against 3, survives, and the box becomes the union: x to
    // 160 and y to 25 both come from src.
    EXPECT_EQ(7, dst->maxLink);
    EXPECT_EQ(70, dst->kind);
    EXPECT_EQ(box(100, 0, 160, 25), dst->box);
    // The stored count was checked above; this walks the chain, so that a lost or doubled link
    // shows as well.
    EXPECT_EQ(3, childCount(dst));
}

TEST(RegionTree, ExtendFirstLayerDropsNoiseAndWrapsTheRest)
{
    RegionDetection layout;
    layout.InitConstants(300);
    Node* page = layout.New_Node(nullptr, 0, 0, 6, box(0, 0, 999, 999), 0, 0);
    // This node is 11 by 11 pixels with no ink, and it goes although it has a child. The next one
    // is a single pixel wider, 12 by 11, and stays, so the pair marks the size limit at 300 dpi.
    Node* noise = layout.New_Node(page, 0, 0, 2, box(0, 0, 10, 10), KindLine, 0);
    layout.New_Node(noise, 0, 0, 1, box(0, 0, 10, 10), KindWord, 0);
    Node* keptNoise = layout.New_Node(page, 0, 0, 2, box(20, 0, 31, 10), KindLine, 0);
    Node* line = layout.New_Node(page, 4, 9, 2, box(100, 0, 300, 30), KindLine, 0);
    Node* graphic = layout.New_Node(page, 0, 9, 2, box(100, 100, 300, 300), KindGraphic, 0);
    Node* block = layout.New_Node(page, 0, 9, 3, box(400, 100, 600, 300), KindBlockFirst, 0);
    // The result counts the children of the page afterwards: three new wrappers and the block,
    // which was already at level 3 and needs none. The noise node is no longer among them.
    EXPECT_EQ(4, layout.ExtendFirstLayer_with_VirtualNodes(page, 3, KindBlock));
    struct Case {
        Node* child;
        uint16_t kind;
    } cases[] = {{keptNoise, KindBlock}, {line, KindBlock}, {graphic, KindGraphic}};
    // Each wrapper lies between the page and its child and takes over the child's box. It gets the
    // kind that was asked for, except over a graphic, which passes its own kind up so that it is
    // not turned into a text block.
    for (const Case& c : cases) {
        ASSERT_NE(nullptr, c.child->parent);
        EXPECT_EQ(3, c.child->parent->level);
        EXPECT_EQ(c.kind, c.child->parent->kind);
        EXPECT_EQ(page, c.child->parent->parent);
        EXPECT_EQ(c.child->box, c.child->parent->box);
    }
    // The wrapper also inherits maxLink from the node it wraps.
    EXPECT_EQ(4, line->parent->maxLink);
    EXPECT_EQ(page, block->parent);
    EXPECT_EQ(0, layout.ExtendFirstLayer_with_VirtualNodes(nullptr, 3, KindBlock));
}

TEST(RegionTree, SortFirstLayerOrdersByBottomThenLeft)
{
    RegionDetection layout;
    Node* page = layout.New_Node(nullptr, 0, 0, 6, box(0, 0, 999, 999), 0, 0);
    Node* a = layout.New_Node(page, 0, 0, 1, box(10, 0, 20, 50), 1, 0);
    Node* b = layout.New_Node(page, 0, 0, 1, box(30, 0, 40, 50), 1, 0);
    Node* c = layout.New_Node(page, 0, 0, 1, box(0, 0, 40, 90), 1, 0);
    Node* d = layout.New_Node(page, 0, 0, 1, box(0, 0, 40, 10), 1, 0);
    // Mode 1 puts the largest bottom edge first and breaks ties by the larger left edge. The
    // bottoms are c 90, a and b 50, d 10; b starts at x 30 and a at x 10, so the order is c, b, a,
    // d.
    layout.SortFirstLayer(page, 1);
    std::vector<Node*> expected{c, b, a, d};
    std::vector<Node*> got;
    for (Node* n = page->firstChild; n; n = n->next)
        got.push_back(n);
    EXPECT_EQ(expected, got);
    // Mode 0 is the exact reverse, ties included.
    layout.SortFirstLayer(page, 0);
    got.clear();
    for (Node* n = page->firstChild; n; n = n->next)
        got.push_back(n);
    EXPECT_EQ((std::vector<Node*>{d, a, b, c}), got);
    // Sorting relinks the chain in both directions, so the new head must not keep a link to the
    // node that stood before it.
    EXPECT_EQ(nullptr, page->firstChild->prev);

    // A mode other than 0 and 1 is reported on the error stream, with the text compared in full.
    testing::internal::CaptureStderr();
    layout.SortFirstLayer(page, 2);
    EXPECT_EQ("ERROR in RegionDetection::SortFirstLayer in sort mode\n", testing::internal::GetCapturedStderr());
}

TEST(RegionTree, NodesAreRecycledFromTheFreeList)
{
    RegionDetection layout;
    Node* page = layout.New_Node(nullptr, 0, 0, 6, box(0, 0, 99, 99), 0, 0);
    // The page and these 499 children fill the 500 nodes of one store, so the next node is the
    // first to need a second store.
    for (int i = 0; i < 499; ++i)
        layout.New_Node(page, 0, 0, 0, box(0, 0, 1, 1), 0, 0);
    EXPECT_EQ(1, layout.nodeStoreCount());
    Node* extra = layout.New_Node(page, 0, 0, 0, box(0, 0, 1, 1), 0, 0);
    EXPECT_EQ(2, layout.nodeStoreCount());
    // Deleting takes the node out of its parent's chain and count, and sets the caller's pointer
    // to null through the address passed in.
    layout.Delete_Node(&extra);
    EXPECT_EQ(nullptr, extra);
    EXPECT_EQ(499, page->childCount);
    Node* again = layout.New_Node(page, 0, 0, 0, box(0, 0, 1, 1), 0, 0);
    EXPECT_EQ(2, layout.nodeStoreCount());
    EXPECT_EQ(500, childCount(page));
    (void)again;
    // Gives up the node stores as well, which is why the node pointers taken above are not used
    // after it.
    layout.clear(true);
    EXPECT_EQ(0, layout.nodeStoreCount());
}

TEST(RegionTree, PrintNodeWritesChildrenFirst)
{
    RegionDetection layout;
    Node* word = layout.New_Node(nullptr, 0, 0, 1, box(1, 2, 30, 40), KindWord, 0);
    layout.New_Node(word, 0, 0, 0, box(1, 2, 10, 40), 0, 0);
    std::ostringstream out;
    layout.Print_Node(word, out);
    const std::string text = out.str();
    // A box prints as its left and bottom edge followed by its right and top edge, so box(1, 2,
    // 10, 40) reads (1,40),(10,2). Letter and word differ only in the right edge and the type,
    // which is enough to find each line.
    const size_t letter = text.find("BasicBox[(1,40),(10,2)] \ttype=\t0\n");
    const size_t parent = text.find("BasicBox[(1,40),(30,2)] \ttype=\t1\n");
    ASSERT_NE(std::string::npos, letter);
    ASSERT_NE(std::string::npos, parent);
    EXPECT_LT(letter, parent);
    // What follows "at:" varies from run to run, so only the part before it is compared.
    EXPECT_NE(std::string::npos, text.find("\t #child=\t1\t at:\t"));
}

// ---------------------------------------------------------------- lists

TEST(RegionLists, CopiesListEveryBlockAndKeepEarlierEntries)
{
    // The counts run from an empty column up to 2500 blocks, so that a list of a fixed length or
    // one that stops early would be noticed.
    struct Case {
        int blocks;
    } cases[] = {{0}, {1}, {2000}, {2500}};
    for (const Case& c : cases) {
        RegionDetection layout;
        layout.InitConstants(300);
        // Put in before the copy so that it can be seen to survive: copying the tree adds to the
        // lists and must leave this region at index 0.
        layout.AppendGraphicalRegions({box(1, 1, 5, 5)});
        Node* page = layout.New_Node(nullptr, 0, 0, 6, box(0, 0, 99999, 99999), 0, 0);
        Node* column = layout.New_Node(page, 0, 0, 4, box(0, 0, 99999, 99999), KindColumn, 0);
        // Each block is 16 high, from 20i to 20i + 15, and so passes the height limit of 10. The
        // last of 2500 ends at y 49995, still inside the page box.
        for (int i = 0; i < c.blocks; ++i)
            layout.New_Node(column, 0, 0, 3, box(0, 20 * i, 50, 20 * i + 15), KindBlock, 0);
        layout.New_Node(column, 0, 0, 3, box(0, 0, 50, 8), KindBlock, 0); // lower than res/30
        layout.New_Node(column, 0, 0, 3, box(0, 0, 50, 50), KindGraphic, 0);
        layout.setRoot(page);
        layout.CpyBlocks_Regions(page);
        EXPECT_EQ(c.blocks, layout.getTextBlockCount());
        ASSERT_EQ(2, layout.getGraphicalBlockCount());
        EXPECT_EQ(box(1, 1, 5, 5), layout.graphicalRegions[0]);
        EXPECT_EQ(box(0, 0, 50, 50), layout.graphicalRegions[1]);
    }
}

TEST(RegionListMends, MergeKeepsAppendedRegionsInFront)
{
    // This layout gets a tree and a root but no call that fills its lists, so the regions that
    // Merge hands over have to be drawn from the tree.
    RegionDetection other;
    other.InitConstants(300);
    Node* page = other.New_Node(nullptr, 0, 0, 6, box(0, 0, 999, 999), 0, 0);
    Node* column = other.New_Node(page, 0, 0, 4, box(0, 0, 999, 999), KindColumn, 0);
    Node* block = other.New_Node(column, 0, 0, 3, box(0, 0, 300, 100), KindBlock, 0);
    Node* line = other.New_Node(block, 0, 0, 2, box(0, 0, 300, 40), KindLine, 0);
    other.New_Node(line, 0, 0, 1, box(0, 0, 100, 40), KindWord, 0);
    other.New_Node(column, 0, 0, 3, box(0, 200, 300, 400), KindGraphic, 0);
    other.setRoot(page);

    RegionDetection layout;
    Ocr::TextPage text;
    Ocr::TextBlock kept(10, 10, 60, 30);
    kept.add(Ocr::TextLine(10, 10, 60, 30));
    text.add(kept);
    // Append brings in one text block with its line but no words. That is why the merge below ends
    // with two blocks and two lines but a single word.
    layout.Append(&text);
    layout.AppendGraphicalRegions({box(7, 7, 70, 70)});
    layout.Merge(&other);
    ASSERT_EQ(2, layout.getTextBlockCount());
    // The regions already present keep their indexes and the merged ones follow, so an index held
    // from before the merge stays valid.
    EXPECT_EQ(text.blocks[0].GetBBox(), layout.textBlocks[0]);
    EXPECT_EQ(box(0, 0, 300, 100), layout.textBlocks[1]);
    ASSERT_EQ(2, layout.getGraphicalBlockCount());
    EXPECT_EQ(box(7, 7, 70, 70), layout.graphicalRegions[0]);
    ASSERT_EQ(2, layout.getTextLineCount());
    EXPECT_EQ(box(0, 0, 300, 40), layout.textLines[1]);
    EXPECT_EQ(1, layout.getTextWordCount());
}

TEST(RegionLists, AppendTakesTextBlocksAndTheirLinesOnly)
{
    RegionDetection layout;
    Ocr::TextPage page;
    Ocr::TextBlock graphical(0, 0, 10, 10);
    graphical.graphical = true;
    graphical.add(Ocr::TextLine(0, 0, 10, 10));
    page.add(graphical);
    // The only block on the page is graphical, so neither it nor its line is taken. A null page
    // and an empty list likewise leave the lists as they are.
    layout.Append(&page);
    layout.Append(nullptr);
    layout.Append(std::list<Ocr::TextBlock*>());
    EXPECT_EQ(0, layout.getTextBlockCount());
    EXPECT_EQ(0, layout.getTextLineCount());

    Ocr::TextBlock text(20, 20, 80, 60);
    text.add(Ocr::TextLine(20, 20, 80, 38));
    text.add(Ocr::TextLine(20, 42, 80, 60));
    page.add(text);
    // The same page is appended again, now with a text block behind the graphical one. Since the
    // graphical block is still skipped, the counts are one block and two lines.
    layout.Append(&page);
    EXPECT_EQ(1, layout.getTextBlockCount());
    EXPECT_EQ(2, layout.getTextLineCount());
    layout.AppendNoninterpretableGraphicalRegions(std::list<BasicBox<int>>{box(1, 2, 3, 4), box(5, 6, 7, 8)});
    EXPECT_EQ(2, layout.getNoninterpretableGraphicalRegionCount());
    EXPECT_EQ(box(5, 6, 7, 8), layout.getNoninterpretableGraphicalRegions()[1]);
    // Letter heights stay with their regions; regions of a list have none.
    layout.AppendNoninterpretableGraphicalRegions(box(9, 9, 20, 20), 7.5f);
    // A negative letter height is stored as 0, the value that stands for no height.
    layout.AppendNoninterpretableGraphicalRegions(box(30, 30, 40, 40), -3.0f);
    ASSERT_EQ(4, layout.getNoninterpretableGraphicalRegionCount());
    // One entry for each region in order of arrival: two from the list without a height, then 7.5,
    // then the negative one turned into 0. An index outside the list also reads as 0 and needs no
    // check by the caller.
    const float heights[] = {0, 0, 7.5f, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(heights[i], layout.getNoninterpretableLetterHeight(i)) << i;
    EXPECT_EQ(0, layout.getNoninterpretableLetterHeight(-1));
    EXPECT_EQ(0, layout.getNoninterpretableLetterHeight(4));
    // Clearing has to empty the heights together with the regions, because the two are matched by
    // index.
    layout.clearRegions();
    layout.AppendNoninterpretableGraphicalRegions(box(1, 1, 2, 2));
    EXPECT_EQ(0, layout.getNoninterpretableLetterHeight(0));
}

// ---------------------------------------------------------------- lookups

TEST(RegionLookups, PreciseLookupNeedsTheExactComponentBox)
{
    // The first two components leave 5 blank columns between them, x 120 to 124, which is below
    // the word gap. They form one word from x 100 to 144; the third is too far away to join.
    BoxPage page(600, 400, {{100, 100, 20, 30}, {125, 100, 20, 30}, {300, 300, 20, 30}});
    ASSERT_TRUE(page.segment());
    const BasicBox<int> first = box(100, 100, 119, 129);
    // The box names a component and the number the level wanted: the lookup finds the letter and
    // returns the word above it, whose box is larger than the one passed in.
    Node* word = page.layout.FindPreciseReg(first, 1);
    ASSERT_NE(nullptr, word);
    EXPECT_EQ(1, word->level);
    EXPECT_EQ(box(100, 100, 144, 129), word->box);
    // One pixel further left than the component, and nothing is found: the precise lookup does not
    // settle for a box that merely covers it.
    EXPECT_EQ(nullptr, page.layout.FindPreciseReg(box(99, 100, 119, 129), 1));
    Node* block = page.layout.FindReg(first, 3);
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(3, block->level);
    // The page node itself is at level 6 and is not given out by this lookup, so null has to be
    // expected here.
    EXPECT_EQ(nullptr, page.layout.FindReg(first, 6));
}

// ---------------------------------------------------------------- segmentation

TEST(RegionSegmentation, LinePiecesByShapeAndThickness)
{
    // Both the proportions and the thickness count. At a length of 80 a thickness of 5 makes a
    // piece, while 31 leaves a letter, whichever way it lies. A rule 2000 long may be 20 thick, as
    // it is still a hundred times longer than thick.
    struct Case {
        Comp comp;
        uint16_t kind;
    } cases[] = {{{100, 100, 80, 5}, KindHorizontalPiece},
                 {{100, 100, 80, 31}, KindLetter},
                 {{100, 100, 5, 80}, KindVerticalPiece},
                 {{100, 100, 31, 80}, KindLetter},
                 {{100, 100, 2000, 20}, KindHorizontalPiece}};
    for (const Case& c : cases) {
        BoxPage page(2400, 400, {c.comp});
        ASSERT_TRUE(page.segment());
        Node* letter = page.letter(0);
        ASSERT_NE(nullptr, letter) << c.comp.w << "x" << c.comp.h;
        EXPECT_EQ(c.kind, letter->kind) << c.comp.w << "x" << c.comp.h;
    }
}

TEST(RegionSegmentation, WordGapAtThreeHundredDpi)
{
    struct Case {
        int gap;
        int words;
    } cases[] = {{9, 1}, {10, 2}};
    for (const Case& c : cases) {
        // The first letter ends at x 119, so the gap is the number of blank columns between the
        // two. Nine columns keep them in one word, while ten, which is 300/30, start a new one.
        BoxPage page(800, 400, {{100, 100, 20, 30}, {120 + c.gap, 100, 20, 30}});
        ASSERT_TRUE(page.segment());
        EXPECT_EQ(c.words, page.layout.getTextWordCount()) << c.gap;
        EXPECT_EQ(c.words == 1, page.letter(0)->parent == page.letter(1)->parent) << c.gap;
        // The wider gap splits only the word; both words stay in the same line and block.
        EXPECT_EQ(1, page.layout.getTextLineCount());
        EXPECT_EQ(1, page.layout.getTextBlockCount());
    }
}

TEST(RegionSegmentation, AccentJoinsItsLetterOnlyInPhaseTwo)
{
    struct Case {
        int gap;
        OCR_PhaseType phase;
        bool joined;
    } cases[] = {{10, OCR_Phase2, true}, {11, OCR_Phase2, false}, {10, OCR_Phase1, false}};
    for (const Case& c : cases) {
        // The second box is 20 high and ends gap rows above the letter: with a gap of 10 it covers
        // y 70 to 89 and leaves 90 to 99 blank. Along x the two share columns 110 to 119, so it
        // stands over the letter like an accent.
        BoxPage page(800, 400, {{100, 100, 20, 30}, {110, 100 - c.gap - 20, 20, 20}});
        // The components are put into the group that goes with the phase before segmenting:
        // NonStructureText for phase two, Characters for phase one.
        for (int i = 0; i < 2; ++i)
            page.image.move(page.ccx(i), c.phase == OCR_Phase2 ? NonStructureText : Characters);
        ASSERT_TRUE(page.segment(c.phase));
        Node* a = page.letter(0);
        Node* b = page.letter(1);
        ASSERT_TRUE(a && b);
        // Words merge later by containment too; the spanning tree decides the word here.
        EXPECT_EQ(c.joined, page.layout.getTextWordCount() == 1) << c.gap << " phase " << c.phase;
    }
}

TEST(RegionSegmentation, TablesAndSeparatorsLeaveTheAnalysis)
{
    BoxPage page(2400, 1200, {{100, 100, 2000, 40}, {100, 300, 1000, 600}});
    // The vector covers the rule from its first to its last column, 100 to 2099, which marks the
    // component as a separator line.
    page.ccx(0)->addVector(Vectorizers::Vector(Vectorizers::Section(100, 120, 2099, 120)));
    // Five horizontal and six vertical vectors across the second component form a grid, with rows
    // at y 300, 450, 600, 750 and 900 and columns every 199 pixels from x 100. This makes it a
    // table.
    for (int i = 0; i < 5; ++i)
        page.ccx(1)->addVector(Vectorizers::Vector(Vectorizers::Section(100, 300 + 150 * i, 1099, 300 + 150 * i)));
    for (int i = 0; i < 6; ++i)
        page.ccx(1)->addVector(Vectorizers::Vector(Vectorizers::Section(100 + 199 * i, 300, 100 + 199 * i, 899)));
    // Both components are moved to other groups and nothing is left to segment, so the call
    // returns false. The root still exists, without children, and can be read.
    EXPECT_FALSE(page.segment());
    EXPECT_EQ(SeparatorLines, page.ccx(0)->group);
    EXPECT_EQ(Tables, page.ccx(1)->group);
    EXPECT_EQ(0, page.layout.getRoot()->childCount);
    EXPECT_EQ(0, page.layout.getTextBlockCount());
}

TEST(RegionSegmentation, RulesWithShortVectorsStayInTheTree)
{
    BoxPage page(2400, 1200, {{100, 100, 2000, 40}, {100, 300, 1000, 600}});
    // The boxes are those of the preceding test, but the vectors are too little to go by: one of
    // 90 pixels on a rule 2000 wide, and a single vertical stroke where the grid was. Both
    // components therefore stay Characters and take part in the layout.
    page.ccx(0)->addVector(Vectorizers::Vector(Vectorizers::Section(100, 120, 189, 120)));
    page.ccx(1)->addVector(Vectorizers::Vector(Vectorizers::Section(100, 300, 100, 899)));
    EXPECT_TRUE(page.segment());
    EXPECT_EQ(Characters, page.ccx(0)->group);
    EXPECT_EQ(Characters, page.ccx(1)->group);
}

TEST(RegionSegmentation, LetterHeightsIgnoreSmallLetters)
{
    // A word of letters 30 and 11 high: the word's letter height is 30.
    BoxPage page(800, 400, {{100, 100, 20, 30}, {123, 119, 8, 11}});
    ASSERT_TRUE(page.segment());
    Node* word = page.letter(0)->parent;
    ASSERT_EQ(word, page.letter(1)->parent);
    // The height is not the mean of the letters, which would be 20.5: the letter of 11 is left out
    // and the one of 30 decides. The line then takes over the value from its word.
    EXPECT_EQ(30, word->charHeight);
    EXPECT_EQ(30, word->parent->charHeight);

    // A line whose only word has letter height 12 gets 0.
    BoxPage low(800, 400, {{100, 100, 12, 12}, {114, 100, 12, 12}});
    ASSERT_TRUE(low.segment());
    // Here the word has no taller letter to go by and keeps 12. That is too low to count for the
    // line, so a line can have height 0 above a word with a positive one.
    EXPECT_EQ(12, low.letter(0)->parent->charHeight);
    EXPECT_EQ(0, low.letter(0)->parent->parent->charHeight);
}

TEST(RegionSegmentation, TwoColumnsOfParagraphs)
{
    // Two columns of three lines of four words each.
    std::vector<Comp> comps;
    // Letters 20 wide stand 22 apart and leave 2 blank columns, while words start every 90 and
    // leave 26, well over the word gap of 10. Lines start every 45 and leave 15 rows. The first
    // column ends at x 433 and the second begins at 1300.
    for (int column = 0; column < 2; ++column)
        for (int line = 0; line < 3; ++line)
            for (int word = 0; word < 4; ++word)
                for (int letter = 0; letter < 3; ++letter)
                    comps.push_back({100 + 1200 * column + 90 * word + 22 * letter, 100 + 45 * line, 20, 30});
    BoxPage page(2480, 1000, comps);
    ASSERT_TRUE(page.segment());
    // Two columns of three lines of four words make 24 words and 6 lines.
    EXPECT_EQ(24, page.layout.getTextWordCount());
    EXPECT_EQ(6, page.layout.getTextLineCount());
    ASSERT_EQ(2, page.layout.getTextBlockCount());
    EXPECT_EQ(0, page.layout.getGraphicalBlockCount());
    Node* root = page.layout.getRoot();
    EXPECT_EQ(6, root->level);
    // Every child is exactly one level below its parent.
    std::function<void(const Node*)> check = [&](const Node* n) {
        // The stored count has to agree with the chain at each node of the tree.
        EXPECT_EQ(childCount(n), n->childCount);
        for (const Node* c = n->firstChild; c; c = c->next) {
            EXPECT_EQ(n->level - 1, c->level);
            check(c);
        }
    };
    check(root);
    // Components are numbered in the order of adding and each column has 36, so 0 and 36 are the
    // first letters of the two columns. They must lie under different blocks.
    EXPECT_NE(page.ancestor(page.letter(0), 3), page.ancestor(page.letter(36), 3));
}

TEST(RegionSegmentation, BlockEdgesNeedSimilarLetterHeights)
{
    // The blank space between the two lines is 15 rows in both cases, so only the letter height
    // can make the difference. 30 beside 30 joins, while 45, one and a half times as high, keeps
    // the blocks apart.
    struct Case {
        int secondHeight;
        int blocks;
    } cases[] = {{30, 1}, {45, 2}};
    for (const Case& c : cases) {
        std::vector<Comp> comps;
        for (int word = 0; word < 4; ++word)
            for (int letter = 0; letter < 3; ++letter) {
                comps.push_back({100 + 90 * word + 22 * letter, 100, 20, 30});
                comps.push_back({100 + 90 * word + 22 * letter, 145, 20, c.secondHeight});
            }
        BoxPage page(1200, 600, comps);
        ASSERT_TRUE(page.segment());
        // Both lines are found in either case; it is their joining into a block that depends on
        // the height.
        EXPECT_EQ(2, page.layout.getTextLineCount());
        EXPECT_EQ(c.blocks, page.layout.getTextBlockCount()) << c.secondHeight;
    }
}

TEST(RegionSegmentation, LongRuleEndsTheColumnPairsOfTheBlockAbove)
{
    struct Case {
        int ruleWidth;
        // Index 0 is the block above, 1 the rule and 2 the block below. The rule of 1001 pixels is
        // long enough to cut off the upper block: both of its pairs go and only rule and lower
        // block remain. The rule of 800 cuts nothing, and all three pairs are kept.
        std::vector<std::pair<int, int>> pairs; // indexes of nodeA, nodeB
    } cases[] = {{1001, {{1, 2}}}, {800, {{0, 1}, {0, 2}, {1, 2}}}};
    for (const Case& c : cases) {
        RegionDetection layout;
        layout.InitConstants(300);
        layout.setPageSize(2480, 3508);
        Node* page = layout.New_Node(nullptr, 0, 0, 6, box(0, 0, 2480, 3508), 0, 0);
        // The nodes are added from the bottom of the page to the top, because a new child goes to
        // the front of the chain. The chain then reads above, rule, below.
        Node* below = layout.New_Node(page, 0, 0, 3, box(100, 400, 1000, 600), KindBlock, 0);
        Node* rule = layout.New_Node(page, 0, 0, 3, box(100, 350, 100 + c.ruleWidth - 1, 354), KindSeparator, 0);
        Node* above = layout.New_Node(page, 0, 0, 3, box(100, 100, 1000, 300), KindBlock, 0);
        const Node* nodes[] = {above, rule, below};
        std::vector<KESTO_box_dist> edges;
        ASSERT_EQ(static_cast<int>(c.pairs.size()), layout.CalcDist(page, edges, 4)) << c.ruleWidth;
        std::vector<std::pair<int, int>> found;
        // Pointers are turned into indexes and the pairs sorted, so that the order in which
        // CalcDist lists its edges does not matter. The order within a pair does matter: nodeA has
        // to be the upper node.
        for (const KESTO_box_dist& e : edges) {
            const int a = static_cast<int>(std::find(std::begin(nodes), std::end(nodes), e.nodeA) - std::begin(nodes));
            const int b = static_cast<int>(std::find(std::begin(nodes), std::end(nodes), e.nodeB) - std::begin(nodes));
            found.emplace_back(a, b);
        }
        std::sort(found.begin(), found.end());
        EXPECT_EQ(c.pairs, found) << c.ruleWidth;
    }
}

// ---------------------------------------------------------------- graphics and merges

namespace {

// A page node with level-1 children of the given boxes and kinds.
struct FlatTree {
    explicit FlatTree(int width = 2480, int height = 3508)
    {
        layout.InitConstants(300);
        layout.setPageSize(width, height);
        root = layout.New_Node(nullptr, 0, 0, 6, box(0, 0, width, height), 0, 0);
        layout.setRoot(root);
    }
    // Puts a node of any level straight under the page, without the levels between. A negative
    // pixel count stands for a fully inked box, so box(0, 0, 89, 89) gets 8100. Each child has the
    // box of its parent, which makes the parent's box right from the start.
    Node* add(const BasicBox<int>& b, uint16_t kind, uint8_t level = 1, int pixels = -1, int children = 1)
    {
        const int area = (b.xMax - b.xMin + 1) * (b.yMax - b.yMin + 1);
        Node* n = layout.New_Node(root, 0, pixels < 0 ? area : pixels, level, b, kind, b.yMax - b.yMin + 1);
        // Level 0 has no level below it; the subtraction would wrap round in the unsigned byte.
        if (level > 0)
            for (int i = 0; i < children; ++i)
                layout.New_Node(n, 0, 0, static_cast<uint8_t>(level - 1), b, kind == KindGraphic ? 0 : kind, 0);
        return n;
    }
    // Owns the nodes; root only points into it.
    RegionDetection layout;
    Node* root;
};

} // namespace

TEST(RegionGraphics, OneLetterWordOfThreeCharacterSizesIsAGraphic)
{
    // The word is 90 by 90. With characters of 30 it is three characters in size and counts as a
    // graphic even when solid. With characters of 10 the solid word does not, but at 500 of 8100
    // pixels, about 6 percent ink, it does.
    struct Case {
        int avg;
        int pixels;
        bool graphic;
    } cases[] = {{30, 8100, true}, {10, 8100, false}, {10, 500, true}};
    for (const Case& c : cases) {
        FlatTree tree;
        tree.layout.setAvgCharSize(c.avg);
        Node* word = tree.add(box(0, 0, 89, 89), KindWord, 1, c.pixels);
        EXPECT_EQ(c.graphic, tree.layout.IsGraphic_Segment(word)) << c.avg << " " << c.pixels;
    }
}

TEST(RegionGraphics, VerticalBondJoinsTheWordsAtItsEndsIntoAGraphic)
{
    // Words 24 high, 41 wide; the piece runs from y 141 down, the upper word
    // ends topGap above it, the lower word starts bottomGap below its end.
    struct Case {
        const char* name;
        int topGap;
        int bottomGap;
        int pieceX; // the words span x 100 to 140
        int length;
        bool joined;
    } cases[] = {
        {"bond close to both labels", 6, 3, 106, 50, true},
        {"bond a letter height from its labels", 24, 24, 106, 60, true},
        {"lower word out of reach", 6, 40, 106, 50, false},
        {"beside the words", 6, 3, 160, 50, false},
        {"rule much longer than the letters", 6, 3, 106, 200, false},
        {"speck shorter than half a letter", 6, 3, 106, 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlatTree tree(600, 600);
        // The letter height that the reach and the length of the piece are measured against. A
        // speck of 10 is below half of 24, and a rule of 200 is more than eight times as long as a
        // letter is high.
        tree.layout.setAvgCharSize(24);
        const int top = 141;
        const int bottom = top + c.length - 1;
        // In the first case the upper word covers y 112 to 135, the piece 141 to 190 and the lower
        // word 193 to 216. A gap is thus the step from one edge to the next edge, not the number
        // of blank rows.
        Node* upper = tree.add(box(100, top - c.topGap - 23, 140, top - c.topGap), KindWord);
        Node* piece = tree.add(box(c.pieceX, top, c.pieceX + 2, bottom), KindVerticalPiece, 0);
        tree.add(box(100, bottom + c.bottomGap, 140, bottom + c.bottomGap + 23), KindWord);
        // The result counts the joins made. A join takes both words and the piece together, so
        // three children of the page become one.
        EXPECT_EQ(c.joined ? 1 : 0, tree.layout.JoinWordsAcrossVerticalBonds());
        EXPECT_EQ(c.joined ? 1 : 3, tree.root->childCount);
        // The upper word is the node that survives: it turns into the graphic, and the piece hangs
        // under it. Pointers to the upper word stay usable after a join.
        EXPECT_EQ(c.joined ? KindGraphic : KindWord, upper->kind);
        EXPECT_EQ(c.joined ? upper : tree.root, piece->parent);
    }
}

TEST(RegionGraphics, LabelsJoinedOnlyByVerticalBondsMakeAGraphicalRegion)
{
    // H above N, O above C and H above N, joined by vertical strokes, over
    // the row "-N-C-N-": a drawing with no stroke long enough to look like
    // one. Letters cover a third of their boxes.
    const std::vector<Comp> comps = {
        {100, 12, 19, 24, 150}, {180, 12, 23, 24, 180}, {268, 12, 19, 24, 150}, // H O H
        {106, 41, 3, 52},       {185, 41, 3, 51},       {196, 41, 2, 51},       {275, 41, 3, 52},
        {22, 106, 75, 3},       {100, 96, 19, 24, 150}, {123, 106, 55, 3},      // - N -
        {181, 95, 22, 25, 180}, {208, 106, 57, 3},      {268, 96, 19, 24, 150}, // C - N
        {291, 106, 70, 3},                                                      // -
    };
    BoxPage page(384, 134, comps);
    ASSERT_TRUE(page.segment());
    ASSERT_EQ(1, page.layout.getGraphicalBlockCount());
    const BasicBox<int> region = page.layout.graphicalRegions.front();
    // The region must cover the whole drawing: 22 is the left end of the first dash, 360 the right
    // end of the last one (291 + 70 - 1), 12 the top of the upper labels and 119 the bottom of the
    // lower row. It may be larger, so the limits are one-sided.
    EXPECT_LE(region.xMin, 22);
    EXPECT_GE(region.xMax, 360);
    EXPECT_LE(region.yMin, 12);
    EXPECT_GE(region.yMax, 119);
}

TEST(RegionGraphics, InlineFormulaWithAStrokeToALabelIsAGraphic)
{
    // "-CH2-CH-CH2" with an O above joined to CH and CH2 by two thin
    // diagonal strokes (an epoxide written in line), as scanned at 300 dpi.
    // Only the dashes of bond length with a stroke of bond thickness to the
    // label make it a drawing; hyphens, or a letter in place of the strokes,
    // leave it text.
    struct Case {
        const char* name;
        int dashWidth; // the two inner dashes
        int strokeInk; // percent of the scanned strokes' ink
        bool strokes;
        bool graphic;
    } cases[] = {
        {"as scanned", 29, 100, true, true},
        {"hyphens", 7, 100, true, false},
        {"letters in place of the strokes", 29, 300, true, false},
        {"no strokes", 29, 100, false, false},
    };
    for (const Case& c : cases) {
        // The dash after the second C H is scaled from the other two in whole numbers: a width of
        // 29 gives 17 and a width of 7 gives 4. The ink follows the width, so shortening the
        // dashes does not change how solid they look.
        std::vector<Comp> comps = {
            {158, 24, 23, 24, 235},                                               // O
            {20, 79, 24, 4, 72},    {48, 70, 20, 24, 204}, {69, 70, 19, 24, 211}, // - C H
            {88, 88, 11, 15, 89},   {92, 78, c.dashWidth, 3, 3 * c.dashWidth},    // 2 -
            {124, 69, 21, 24, 203}, {145, 69, 19, 24, 213},                       // C H
            {168, 78, c.dashWidth * 17 / 29, 4, 3 * c.dashWidth * 17 / 29},     // -
            {189, 70, 21, 24, 210}, {211, 70, 30, 33, 303},                       // C H2
        };
        // At 300 percent the ink of the first stroke rises from 49 to 147, about the 143 pixels of
        // its box. It is then a filled shape and no longer reads as a thin diagonal.
        if (c.strokes) {
            comps.push_back({145, 51, 11, 13, 49 * c.strokeInk / 100});
            comps.push_back({178, 50, 11, 15, 54 * c.strokeInk / 100});
        }
        BoxPage page(272, 130, comps);
        ASSERT_TRUE(page.segment()) << c.name;
        EXPECT_EQ(c.graphic ? 1 : 0, page.layout.getGraphicalBlockCount()) << c.name;
        if (c.graphic) {
            // The region runs from the first dash at x 20 to the end of the last group at 240 and
            // up to the top of the O at y 24. No text block may remain, or the same ink would be
            // listed as text and as graphic.
            const BasicBox<int> region = page.layout.graphicalRegions.front();
            EXPECT_LE(region.xMin, 20) << c.name;
            EXPECT_GE(region.xMax, 240) << c.name;
            EXPECT_LE(region.yMin, 24) << c.name;
            EXPECT_EQ(0, page.layout.getTextBlockCount()) << c.name;
        }
    }
}

TEST(RegionGraphics, CloseGraphicsMergeByDistance)
{
    struct Case {
        int gap;
        bool merged;
    } cases[] = {{10, true}, {11, false}};
    for (const Case& c : cases) {
        FlatTree tree;
        tree.add(box(100, 100, 300, 300), KindGraphic, 2, 1000);
        // The gap is the number of blank columns after x 300. Ten still merge and eleven do not.
        // Both graphics are at the same level, so a merge leaves one child under the page.
        tree.add(box(301 + c.gap, 100, 500, 300), KindGraphic, 2, 1000);
        EXPECT_EQ(c.merged, tree.layout.MergeIntersectingSegments(KindGraphic, KindGraphic, true)) << c.gap;
        EXPECT_EQ(c.merged ? 1 : 2, tree.root->childCount);
    }
}

TEST(RegionGraphics, DotOfAnIMergesIntoItsWord)
{
    struct Case {
        int dotGap;
        bool merged;
    } cases[] = {{5, true}, {10, false}};
    for (const Case& c : cases) {
        FlatTree tree;
        Node* word = tree.add(box(100, 100, 160, 130), KindWord);
        // The dot is 6 high and ends dotGap rows above the word: with 5 it covers y 89 to 94. The
        // boxes do not touch, so it is the nearness above the word and not containment that merges
        // them.
        Node* dot = tree.add(box(105, 100 - c.dotGap - 6, 110, 99 - c.dotGap), KindWord);
        tree.layout.MergeContainingSegments(tree.root, KindWord, KindWord, 0.6f);
        EXPECT_EQ(c.merged ? 1 : 2, tree.root->childCount) << c.dotGap;
        (void)word;
        (void)dot;
    }
}

namespace {

// The whole subtree: boxes, kinds, levels, sizes and child order.
void describe(const Node* n, std::ostream& out)
{
    // The level is an 8-bit number and would be written as a character without the cast. Links and
    // counts are in the text too, so two trees with equal text agree in their bookkeeping and not
    // just in their boxes.
    out << '(' << n->box.xMin << ',' << n->box.yMin << ',' << n->box.xMax << ',' << n->box.yMax << " k" << n->kind
        << " l" << int(n->level) << " p" << n->pixels << " m" << n->maxLink << " c" << n->childCount;
    for (const Node* c = n->firstChild; c; c = c->next)
        describe(c, out);
    out << ')';
}

std::string describe(const Node* n)
{
    std::ostringstream out;
    describe(n, out);
    return out.str();
}

// Random clustered boxes of mixed kinds and levels, so that containment,
// pieces beside words, marks over letters, refused moves (level gaps) and
// beside words all occur.
void addRandomBoxes(FlatTree& tree, unsigned seed, int count)
{
    // The generator is local and seeded by the caller, so two calls with the same seed and count
    // add the same boxes. The comparison of two trees depends on this, and on each draw being made
    // in a fixed order.
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // Words are listed three times and horizontal pieces twice to make them more frequent: a word
    // comes up in three of nine draws on average.
    const uint16_t kinds[] = {KindLetter, KindWord, KindWord, KindWord, KindLine,
                              KindHorizontalPiece, KindHorizontalPiece, KindVerticalPiece, KindGraphic};
    for (int i = 0; i < count; ++i) {
        const uint16_t kind = kinds[pick(0, 8)];
        const int x = pick(0, 500);
        const int y = pick(0, 300);
        int w = pick(2, 40);
        int h = pick(2, 30);
        if (kind == KindHorizontalPiece)
            h = pick(2, 6);
        if (kind == KindVerticalPiece)
            w = pick(2, 6);
        // About one box in ten is made large whatever its kind, even a piece. Such boxes contain
        // others and give the merges something to absorb.
        if (pick(0, 9) == 0) {
            w = pick(60, 200);
            h = pick(30, 90);
        }
        // Eight in ten nodes get level 1, one in ten level 0 and one in ten level 2. A level-0
        // node beside a level-2 node is the gap at which a move is refused.
        const int levelDraw = pick(0, 9);
        const uint8_t level = levelDraw == 0 ? 0 : levelDraw == 1 ? 2 : 1;
        tree.add(box(x, y, x + w - 1, y + h - 1), kind, level, -1, level > 0 ? pick(1, 3) : 0);
    }
}

} // namespace

TEST(RegionGraphics, ContainingMergesIncrementalEqualsFullRescan)
{
    struct Step {
        uint16_t absorbed;
        uint16_t absorber;
    };
    // The steps run in this order on the same two trees, each starting from what the one before
    // left. A difference is therefore caught at the step that causes it, before later merges can
    // hide it.
    const Step road[] = {{KindHorizontalPiece, KindWord}, {KindVerticalPiece, KindWord}, {KindWord, KindWord},
                         {KindLetter, KindWord},          {KindHorizontalPiece, KindGraphic},
                         {KindVerticalPiece, KindGraphic}, {KindLine, KindGraphic}};
    int merged = 0;
    // Eight seeds and two character sizes give 16 rounds of 240 to 520 boxes. The two sizes put
    // the same boxes on different sides of the limits that depend on the average character.
    for (unsigned seed = 1; seed <= 8; ++seed)
        for (int avg : {8, 20}) {
            FlatTree full;
            FlatTree incremental;
            const int count = 200 + 40 * static_cast<int>(seed);
            addRandomBoxes(full, seed, count);
            addRandomBoxes(incremental, seed, count);
            full.layout.setAvgCharSize(avg);
            incremental.layout.setAvgCharSize(avg);
            // Makes sure that both trees start out equal, so that a later difference can only come
            // from the merging.
            ASSERT_EQ(describe(full.root), describe(incremental.root));
            for (const Step& step : road) {
                const int before = full.root->childCount;
                // The last argument is the one thing that differs between the two calls: false
                // scans everything again after a merge, true works on from what has changed. The
                // result has to be the same, child order included.
                full.layout.MergeContainingSegments(full.root, step.absorbed, step.absorber, 0.6f, false);
                incremental.layout.MergeContainingSegments(incremental.root, step.absorbed, step.absorber, 0.6f,
                                                           true);
                merged += before - full.root->childCount;
                ASSERT_EQ(describe(full.root), describe(incremental.root))
                    << "seed " << seed << " avg " << avg << " kinds " << step.absorbed << "->" << step.absorber;
            }
        }
    // Equal trees would prove nothing if hardly any merge took place, so the total number of
    // merges has to be large.
    EXPECT_GT(merged, 1000);
}

TEST(RegionGraphics, LongRowOfPiecesMergesIntoItsWordQuickly)
{
    // A row of pieces reached one by one by a word growing from its right end,
    // listed after many words elsewhere that never take a piece.
    const int pieces = 1500;
    // The page is far wider than usual because the row needs 12 columns for each of its 1500
    // pieces.
    FlatTree tree(20000, 3508);
    tree.layout.setAvgCharSize(20);
    // Nodes are listed in the reverse order of their adding.
    const int end = 10 + 12 * pieces;
    // Added first and therefore last in the chain. It starts 7 blank columns after the last piece,
    // which ends at x 18005, and at first only that piece is within reach.
    tree.add(box(end + 3, 100, end + 40, 107), KindWord);
    for (int i = 0; i < pieces; ++i)
        tree.add(box(100 + 12 * i, 2000, 107 + 12 * i, 2007), KindWord);
    // Adding from right to left puts the leftmost piece at the front of the chain. The word grows
    // the other way, so a pass that starts at the front again meets the pieces out of reach before
    // the next one it can take. This is the order in which repeated full scans cost most.
    for (int i = pieces - 1; i >= 0; --i)
        tree.add(box(10 + 12 * i, 100, 17 + 12 * i, 107), KindHorizontalPiece);
    const auto start = std::chrono::steady_clock::now();
    tree.layout.MergeContainingSegments(tree.root, KindHorizontalPiece, KindWord, 0.6f);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The other 1500 words are untouched, and the growing word is the one node added to them.
    EXPECT_EQ(pieces + 1, tree.root->childCount);
    const Node* last = tree.root->firstChild;
    while (last->next)
        last = last->next;
    // The growing word keeps its place at the end of the chain. Its left edge at 10 is that of the
    // first piece, so the whole row was absorbed.
    EXPECT_EQ(KindWord, last->kind);
    EXPECT_EQ(10, last->box.xMin);
    // A wide limit that holds on slow machines and still fails if the time grows too steeply with
    // the number of pieces.
    EXPECT_LT(seconds, 10.0);
}

TEST(RegionGraphics, WordsOverlappingAlongXInOneLineBecomeOne)
{
    FlatTree tree;
    // Created with no children, so that the three words below are all that the line holds.
    Node* line = tree.add(box(100, 100, 400, 140), KindLine, 2, -1, 0);
    tree.layout.New_Node(line, 0, 0, 1, box(100, 100, 200, 140), KindWord, 0);
    tree.layout.New_Node(line, 0, 0, 1, box(150, 100, 250, 140), KindWord, 0);
    tree.layout.New_Node(line, 0, 0, 1, box(300, 100, 400, 140), KindWord, 0);
    // The first two words share columns 150 to 200 and become one. The third starts at 300, after
    // the end of the joined word at 250, and stays by itself.
    tree.layout.MergeWordsInOneLine_Vertically(tree.root);
    EXPECT_EQ(2, line->childCount);
}

// ---------------------------------------------------------------- separators, tables, footnotes

TEST(RegionSeparators, LongLinesBecomeSeparatorsShortOnesJoinGraphics)
{
    // The share of the page width decides: half of 2480 makes a separator and 85 percent a full
    // one. At a fifth, 496 pixels, the line is too short for either and goes to the graphic 5
    // blank rows below it.
    struct Case {
        double widthRatio;
        uint16_t kind;
    } cases[] = {{0.5, KindSeparator}, {0.85, KindFullSeparator}, {0.2, KindAbsorbedPiece}};
    for (const Case& c : cases) {
        FlatTree tree(2480, 3508);
        const int width = static_cast<int>(c.widthRatio * 2480);
        Node* graphic = tree.add(box(200, 1006, 200 + width, 1400), KindGraphic, 1, 20000);
        Node* line = tree.add(box(200, 995, 200 + width - 1, 1000), KindHorizontalPiece);
        // The children are put in descending order of their bottom edges before the lines are
        // classified, so the graphic, which ends at 1400, comes before the line.
        tree.layout.SortFirstLayer(tree.root, 1);
        tree.layout.ClassifyHorizLines();
        EXPECT_EQ(c.kind, line->kind) << c.widthRatio;
        // Absorbing moves the upper edge of the graphic from 1006 to the top of the line at 995. A
        // separator leaves the graphic as it was.
        EXPECT_EQ(c.kind == KindAbsorbedPiece ? 995 : 1006, graphic->box.yMin) << c.widthRatio;
    }
}

TEST(RegionSeparators, ThinVerticalBondTouchingAGraphicIsAbsorbed)
{
    struct Case {
        int width;
        bool absorbed;
    } cases[] = {{5, true}, {12, false}};
    for (const Case& c : cases) {
        FlatTree tree;
        Node* graphic = tree.add(box(100, 100, 400, 400), KindGraphic, 1, 10000);
        // The piece begins in the column right after the graphic, so distance plays no part and
        // only the width varies. At 91 high, a width of 5 passes as a thin stroke and 12 does not.
        Node* bond = tree.add(box(401, 150, 400 + c.width, 240), KindVerticalPiece);
        tree.layout.ClassifyVerticalLines();
        // The absorbed piece keeps its node and is only marked by its kind, while the box of the
        // graphic widens to take it in.
        EXPECT_EQ(c.absorbed ? KindAbsorbedPiece : KindVerticalPiece, bond->kind) << c.width;
        EXPECT_EQ(c.absorbed ? 400 + c.width : 400, graphic->box.xMax);
    }
}

namespace {

// Three rules 1000 wide at y 100, 300 and 600 with one-word blocks between
// them; the blocks hold a line holding a word.
struct TablePage : FlatTree {
    // The two arguments each spoil one condition of a table: a third rule of another length, or a
    // block from x 900 to 1300 that passes the right end of the rules at 1099.
    TablePage(int thirdRuleWidth, bool stickingOut)
    {
        rules[0] = add(box(100, 100, 1099, 104), KindHorizontalPiece, 3);
        rules[1] = add(box(100, 300, 1099, 304), KindHorizontalPiece, 3);
        rules[2] = add(box(100, 600, 100 + thirdRuleWidth - 1, 604), KindHorizontalPiece, 3);
        block(box(110, 150, 400, 190));
        block(box(110, 350, 350, 390));
        block(box(110, 450, 380, 490));
        if (stickingOut)
            block(box(900, 420, 1300, 460));
        // The chain is brought into ascending order of bottom edges before the table search: rule
        // 104, block 190, rule 304, blocks 390 and 490, rule 604.
        layout.SortFirstLayer(root, 0);
    }
    void block(const BasicBox<int>& b)
    {
        Node* n = layout.New_Node(root, 0, 100, 3, b, KindBlock, 0);
        Node* line = layout.New_Node(n, 0, 100, 2, b, KindLine, 0);
        layout.New_Node(line, 0, 100, 1, b, KindWord, 0);
    }
    Node* rules[3];
};

} // namespace

TEST(RegionTables, ThreeRulesAroundAlignedBlocksMakeATable)
{
    struct Case {
        int thirdRuleWidth;
        bool stickingOut;
        bool table;
    } cases[] = {{1000, false, true}, {1000, true, false}, {900, false, false}};
    for (const Case& c : cases) {
        TablePage page(c.thirdRuleWidth, c.stickingOut);
        page.layout.SetTable();
        Node* table = nullptr;
        for (Node* n = page.root->firstChild; n; n = n->next)
            if (n->kind == KindTable)
                table = n;
        EXPECT_EQ(c.table, table != nullptr) << c.thirdRuleWidth << " " << c.stickingOut;
        // Without a table the rules have to keep their kind, so that a failed attempt leaves no
        // half-changed nodes behind.
        for (Node* rule : page.rules)
            EXPECT_EQ(c.table ? KindTableRule : KindHorizontalPiece, rule->kind);
        if (!table)
            continue;
        // The table is one level above the blocks, and its box runs from the top of the first rule
        // to the bottom of the last.
        EXPECT_EQ(4, table->level);
        EXPECT_EQ(box(100, 100, 1099, 604), table->box);
        int header = 0, body = 0;
        for (Node* n = table->firstChild; n; n = n->next) {
            // Adds 1 for each match. One block lies between the first two rules and two between
            // the last two, yet there is one header and one body: blocks in the same strip are
            // gathered under one node.
            header += n->kind == KindTableHeader;
            body += n->kind == KindTableBody;
        }
        EXPECT_EQ(1, header);
        EXPECT_EQ(1, body);
    }
}

TEST(RegionFootnotes, BlocksUnderASeparatorWithinItsMargin)
{
    // The overhang is a share of the separator's width of 1000. At 0.05 the note starts at x 450,
    // 50 to the left of the separator, and is accepted; at 0.15 it starts at 350 and is not.
    struct Case {
        double overhang;
        bool footnote;
    } cases[] = {{0.05, true}, {0.15, false}};
    for (const Case& c : cases) {
        FlatTree tree;
        tree.add(box(500, 3000, 1499, 3004), KindSeparator, 3);
        Node* note = tree.layout.New_Node(
            tree.root, 0, 100, 3, box(500 - static_cast<int>(c.overhang * 1000), 3020, 1400, 3100), KindBlock, 0);
        Node* above = tree.layout.New_Node(tree.root, 0, 100, 3, box(500, 2000, 1400, 2100), KindBlock, 0);
        tree.layout.SortFirstLayer(tree.root, 0);
        tree.layout.SetFootNotes();
        EXPECT_EQ(c.footnote ? KindFootnote : KindBlock, note->kind) << c.overhang;
        // This block is well aligned with the separator but lies above it, so alignment alone does
        // not make a footnote.
        EXPECT_EQ(KindBlock, above->kind);
    }
}

// ---------------------------------------------------------------- close graphical regions

TEST(RegionGraphics, CloseGraphicalRegionsMergeByCharacterSize)
{
    struct Case {
        int gap;
        int charSize; // 0: no image
        int regions;
    } cases[] = {{15, 0, 1}, {16, 0, 2}, {16, 16, 1}, {16, 14, 2}, {15, 14, 1}};
    // Without an image the limit is 15 blank columns. With one, the character size takes its place
    // if it is larger: 16 lets a gap of 16 merge. A size of 14 does not lower the limit, as a gap
    // of 15 still merges.
    for (const Case& c : cases) {
        std::vector<Comp> comps;
        for (int i = 0; i < 3; ++i)
            comps.push_back({10 + 30 * i, 10, c.charSize > 0 ? c.charSize : 1, 5});
        BoxPage page(400, 400, comps);
        page.layout.AppendGraphicalRegions({box(100, 100, 200, 200), box(201 + c.gap, 100, 300, 200)});
        // The result is the number of regions left after merging.
        EXPECT_EQ(c.regions, page.layout.MergeCloseGraphicalBlocks(c.charSize > 0 ? &page.image : nullptr))
            << c.gap << " " << c.charSize;
    }
    RegionDetection chain;
    // The first two regions are 49 columns apart and can join only through the third, which is 14
    // from each of them. The merged box must be compared again with the rest, even with regions
    // already passed.
    chain.AppendGraphicalRegions({box(0, 0, 10, 10), box(60, 0, 70, 10), box(25, 0, 45, 10)});
    EXPECT_EQ(1, chain.MergeCloseGraphicalBlocks(nullptr));
    EXPECT_EQ(box(0, 0, 70, 10), chain.graphicalRegions[0]);
}

// ---------------------------------------------------------------- memory

TEST(RegionSegmentationMends, IsolatedSpecksNeedNoEdgeForEveryPair)
{
    std::vector<Comp> comps;
    // The specks are 9 by 9 and start every 60 pixels, so 51 blank pixels lie between neighbours
    // and none join. 2000 specks would make 1,999,000 pairs, which is why edges must not be stored
    // for each of them.
    for (int row = 0; row < 40; ++row)
        for (int column = 0; column < 50; ++column)
            comps.push_back({20 + 60 * column, 20 + 60 * row, 9, 9});
    BoxPage page(3100, 2500, comps);
    ASSERT_TRUE(page.segment());
    EXPECT_EQ(2000, page.layout.getTextWordCount());
    EXPECT_EQ(2000, page.layout.getTextLineCount());
    EXPECT_EQ(0, page.layout.getTextBlockCount()); // 9 px is below res/30
}

// ---------------------------------------------------------------- graphics in text blocks

namespace {

// page > strip > column > one block; lines of words of letters, by box.
typedef std::vector<BasicBox<int>> Letters;
typedef std::vector<Letters> Words;
struct BlockTree {
    // The boxes are not given but built up from the letters: each word, line and block starts with
    // an empty placeholder and grows as its children are finished. The lists are filled at the
    // end, when the boxes are final.
    explicit BlockTree(const std::vector<Words>& lines)
    {
        layout.InitConstants(300);
        layout.setPageSize(1000, 1000);
        root = layout.New_Node(nullptr, 0, 0, 6, box(0, 0, 1000, 1000), 0, 0);
        layout.setRoot(root);
        Node* strip = layout.New_Node(root, 0, 0, 5, box(0, 0, 1000, 1000), KindStrip, 0);
        column = layout.New_Node(strip, 0, 0, 4, box(0, 0, 1000, 1000), KindColumn, 0);
        block = layout.New_Node(column, 0, 0, 3, box(0, 0, 0, 0), KindBlock, 0);
        bool firstLine = true;
        // Added in reverse so that the chains read in the given order.
        for (auto l = lines.rbegin(); l != lines.rend(); ++l) {
            Node* line = layout.New_Node(block, 0, 0, 2, box(0, 0, 0, 0), KindLine, 0);
            bool firstWord = true;
            for (auto w = l->rbegin(); w != l->rend(); ++w) {
                Node* word = layout.New_Node(line, 0, 0, 1, box(0, 0, 0, 0), KindWord, 0);
                bool firstLetter = true;
                for (auto x = w->rbegin(); x != w->rend(); ++x) {
                    layout.New_Node(word, 0, 10, 0, *x, 0, x->yMax - x->yMin + 1);
                    grow(word, *x, firstLetter);
                }
                grow(line, word->box, firstWord);
            }
            grow(block, line->box, firstLine);
        }
        layout.CpyBlocks_Regions(root);
    }
    static void grow(Node* n, const BasicBox<int>& b, bool& first)
    {
        // The first box replaces the placeholder. A union with it would stretch the node to the
        // corner of the page at (0, 0).
        n->box = first ? b : n->box + b;
        n->pixels += 10;
        first = false;
    }
    RegionDetection layout;
    Node* root;
    Node* column;
    Node* block;
};

std::vector<BasicBox<int>> blockBoxes(const Node* column, uint16_t low, uint16_t high)
{
    std::vector<BasicBox<int>> out;
    for (const Node* b = column->firstChild; b; b = b->next)
        if (b->kind >= low && b->kind <= high)
            out.push_back(b->box);
    // Sorted by top edge and then by left edge, so that the expected lists can be written in
    // reading order whatever the order of the chain.
    std::sort(out.begin(), out.end(), [](const BasicBox<int>& a, const BasicBox<int>& b) {
        return std::make_pair(a.yMin, a.xMin) < std::make_pair(b.yMin, b.xMin);
    });
    return out;
}

// Lies between the two outer lines, which end at y 130 and start at y 270, and so meets the middle
// line alone.
const BasicBox<int> kGraphic = box(300, 150, 400, 250);

// The argument is the left edge of the word after the graphic, which ends at x 400. With 500 the
// word is clear of it; with 350 the two overlap by 51 columns.
std::vector<Words> threeLines(int rightWordStart)
{
    return {{{box(100, 100, 700, 130)}},
            {{box(100, 200, 140, 230), box(160, 200, 200, 230)},
             {kGraphic},
             {box(rightWordStart, 200, 560, 230), box(640, 200, 700, 230)}},
            {{box(100, 270, 700, 300)}}};
}

} // namespace

TEST(RegionGraphicsInText, GraphicInTheMiddleLineSplitsTheBlock)
{
    BlockTree tree(threeLines(500));
    ASSERT_EQ(1, tree.layout.getTextBlockCount());
    tree.layout.GraphicsInTextRegProcess(kGraphic, tree.block->box);
    // The outer lines become blocks of their own, and the middle line gives one block on each side
    // of the graphic: x 100 to 200 on the left and 500 to 700 on the right.
    EXPECT_EQ((std::vector<BasicBox<int>>{box(100, 100, 700, 130), box(100, 200, 200, 230), box(500, 200, 700, 230),
                                          box(100, 270, 700, 300)}),
              blockBoxes(tree.column, 4, 15));
    EXPECT_EQ((std::vector<BasicBox<int>>{kGraphic}), blockBoxes(tree.column, 70, 70));
    EXPECT_EQ(4, tree.layout.getTextBlockCount());
    ASSERT_EQ(1, tree.layout.getGraphicalBlockCount());
    EXPECT_EQ(kGraphic, tree.layout.graphicalRegions[0]);
    // The list must follow the tree in content and order after the split, not just in number.
    EXPECT_EQ(std::vector<BasicBox<int>>(levelThreeBoxes(tree.layout, 4, 15)), tree.layout.textBlocks);
}

TEST(RegionGraphicsInTextMends, IntersectingWordLeavesTreeAndListsAlone)
{
    BlockTree tree(threeLines(350));
    const std::vector<BasicBox<int>> before = tree.layout.textBlocks;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // The right word begins inside the graphic, so the block has no clean cut. The call only warns
    // on the error stream and must stop before it changes anything.
    tree.layout.GraphicsInTextRegProcess(kGraphic, tree.block->box);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ("", out);
    EXPECT_NE(std::string::npos, err.find("\n WARNING: GraphicNode intersect node\n"));
    EXPECT_EQ(before, tree.layout.textBlocks);
    EXPECT_EQ(levelThreeBoxes(tree.layout, 4, 15), tree.layout.textBlocks);
    EXPECT_EQ(levelThreeBoxes(tree.layout, 16, 70), tree.layout.graphicalRegions);
    // Still one block with its three lines: no part was split off before the overlap was noticed.
    EXPECT_EQ(1, tree.column->childCount);
    EXPECT_EQ(3, tree.block->childCount);
}

TEST(RegionGraphicsInText, GraphicWithNearLettersTurnsTheBlockGraphical)
{
    const BasicBox<int> graphic = box(100, 100, 250, 250);
    BlockTree tree({{{graphic, box(260, 200, 280, 230)}}});
    const BasicBox<int> text = tree.block->box;
    // The result is false although the call changes the layout: the letter is 9 columns from the
    // graphic and belongs to it, so the whole block becomes graphical. Callers learn this from the
    // lists and the kind of the block, not from the return value.
    EXPECT_FALSE(tree.layout.ChecGraphic(graphic, text));
    EXPECT_EQ(0, tree.layout.getTextBlockCount());
    ASSERT_EQ(1, tree.layout.getGraphicalBlockCount());
    EXPECT_EQ(text, tree.layout.graphicalRegions[0]);
    EXPECT_EQ(KindGraphic, tree.block->kind);
}

TEST(RegionGraphicsInText, LetterOfTheLinesHeightStaysText)
{
    const BasicBox<int> letter = box(300, 200, 320, 230);
    // The letter is 31 high and its neighbours are 32 and 31, so it passes as an ordinary letter
    // of the line. The return value is again false, but this time the block stays text.
    BlockTree tree({{{box(100, 200, 120, 231)}, {letter}, {box(500, 200, 520, 230)}}});
    EXPECT_FALSE(tree.layout.ChecGraphic(letter, tree.block->box));
    EXPECT_EQ(1, tree.layout.getTextBlockCount());
    testing::internal::CaptureStderr();
    // The second box is that of no block in the tree, so there is nothing to work on and only a
    // warning is written.
    tree.layout.GraphicsInTextRegProcess(letter, box(0, 0, 10, 10));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("WARNING1"));
}

// ---------------------------------------------------------------- offered members

namespace {

// What the call writes on the error stream.
std::string errorOutput(const std::function<void()>& call)
{
    std::ostringstream captured;
    // Diverts std::cerr to a local buffer. The old one is put back before the function ends,
    // because the stream must not be left pointing at a buffer that is about to be destroyed.
    std::streambuf* old = std::cerr.rdbuf(captured.rdbuf());
    call();
    std::cerr.rdbuf(old);
    return captured.str();
}

} // namespace

TEST(RegionTree, PreOrderTraversalOutlinesTheTreeParentFirst)
{
    struct Case {
        const char* name;
        uint8_t topLevel;
        int countSlack; // added to the top node's child count
        std::string expected;
    } cases[] = {
        {"page", 6, 0,
         "Page: constains strips: 1, type: 0\n\tStrip: constains columns: 1, type: 90\n"
         "\t\tColumn: constains blocks: 1, type: 80\n\t\t\tBlock: constains lines: 1, type: 4\n"
         "\t\t\t\tLine: constains words: 1, type: 2\n\t\t\t\t\tWord: constains letters: 1, type: 1\n"},
        {"unknown level", 7, 0,
         "ERR: non existsent page level code: 7, type: 0"
         "Page: constains strips: 0, type: 90\n"},
        {"count too large", 6, 1,
         "Page: constains strips: 2, type: 0\nERR: in RegionDetection::PreOrder_Traversal\n"
         "There should be only 2 children, at level: 6 children\n"},
    };
    // The outline has one line for each node down to the words. Letters show only in the count of
    // their word. For an unknown level the message has no line break, so the line of the child
    // follows directly.
    for (const Case& c : cases) {
        RegionDetection layout;
        Node* top = layout.New_Node(nullptr, 0, 0, c.topLevel, box(0, 0, 99, 99), 0, 0);
        Node* n = layout.New_Node(top, 0, 0, c.topLevel == 7 ? 6 : 5, box(0, 0, 99, 99), KindStrip, 0);
        if (c.topLevel == 6) {
            n = layout.New_Node(n, 0, 0, 4, box(0, 0, 99, 99), KindColumn, 0);
            n = layout.New_Node(n, 0, 0, 3, box(0, 0, 99, 99), KindBlock, 0);
            n = layout.New_Node(n, 0, 0, 2, box(0, 0, 99, 99), KindLine, 0);
            n = layout.New_Node(n, 0, 0, 1, box(0, 0, 99, 99), KindWord, 0);
            layout.New_Node(n, 0, 0, 0, box(0, 0, 99, 99), KindLetter, 0);
        }
        // Raises the stored count without adding a node, so that count and chain disagree and the
        // traversal reports it.
        top->childCount += c.countSlack;
        std::string text = errorOutput([&] { layout.PreOrder_Traversal(top); });
        // Only the beginning is compared here; what the traversal writes after the error is left
        // open.
        if (c.countSlack != 0)
            text = text.substr(0, c.expected.size());
        EXPECT_EQ(c.expected, text) << c.name;
        // Puts the count back so that the layout is torn down with a consistent tree.
        top->childCount -= c.countSlack;
    }
    RegionDetection layout;
    EXPECT_EQ("", errorOutput([&] { layout.PreOrder_Traversal(nullptr); }));
}

TEST(RegionTree, AllBlocksListedByTopAndByLeftWithTheirWordHeights)
{
    FlatTree tree;
    Node* column = tree.add(box(0, 0, 999, 999), KindColumn, 4, 0, 0);
    // Blocks: a (left, lower), b (right, upper), c (left, upper; no words), a rule.
    Node* a = tree.layout.New_Node(column, 0, 0, 3, box(10, 500, 400, 600), KindBlock, 0);
    Node* line = tree.layout.New_Node(a, 0, 0, 2, box(10, 500, 400, 530), KindLine, 0);
    tree.layout.New_Node(line, 0, 0, 1, box(10, 500, 100, 519), KindWord, 0);
    tree.layout.New_Node(line, 0, 0, 1, box(120, 500, 200, 524), KindWord, 0);
    Node* b = tree.layout.New_Node(column, 0, 0, 3, box(500, 100, 900, 200), KindBlock, 0);
    line = tree.layout.New_Node(b, 0, 0, 2, box(500, 100, 900, 130), KindLine, 0);
    tree.layout.New_Node(line, 0, 0, 1, box(500, 100, 600, 129), KindWord, 0);
    // This block and the rule hang straight under the page while a and b are under the column. The
    // listing has to find level-3 nodes at both places.
    Node* c = tree.layout.New_Node(tree.root, 0, 0, 3, box(10, 100, 400, 200), KindGraphic, 0);
    Node* rule = tree.layout.New_Node(tree.root, 0, 0, 3, box(10, 800, 900, 802), KindHorizontalPiece, 0);
    tree.layout.New_Node(rule, 0, 0, 1, box(10, 800, 900, 802), KindHorizontalPiece, 0);

    int n = -1;
    std::vector<KESTO_box_dist> byTop, byLeft;
    tree.layout.MergeAllBlocks(&n, &byTop, &byLeft);
    ASSERT_EQ(4, n);
    ASSERT_EQ(4u, byTop.size());
    ASSERT_EQ(4u, byLeft.size());
    // By top edge c and b both start at y 100 and the smaller left edge decides. By left edge c, a
    // and rule share x 10 and follow their top edges 100, 500 and 800, with b at x 500 last.
    const std::vector<Node*> top = {c, b, a, rule}, left = {c, a, rule, b};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(top[i], byTop[i].nodeA) << i;
        EXPECT_EQ(left[i], byLeft[i].nodeA) << i;
    }
    // The height is the mean over the words: 20 and 25 give 22.5 for a. The graphic has no words,
    // and the level-1 child of the rule is not of kind word, so both get 0. A dist of -1 means
    // that the value is not checked.
    struct Case {
        Node* block;
        float height;
        int dist;
    } cases[] = {{a, 22.5f, -1}, {b, 30.0f, -1}, {c, 0.0f, -1}, {rule, 0.0f, 0}};
    for (const Case& k : cases)
        for (const KESTO_box_dist& e : byTop)
            if (e.nodeA == k.block) {
                EXPECT_FLOAT_EQ(k.height, distAsFloat(e));
                if (k.dist >= 0) {
                    EXPECT_EQ(k.dist, e.dist);
                }
            }

    RegionDetection empty;
    n = -1;
    // A layout without a root reports 0 and also empties the two lists, which still hold four
    // entries each from the call above. The count pointer may be null.
    empty.MergeAllBlocks(&n, &byTop, &byLeft);
    EXPECT_EQ(0, n);
    EXPECT_TRUE(byTop.empty());
    empty.MergeAllBlocks(nullptr, &byTop, &byLeft);
}

TEST(RegionGraphics, LinePiecesJoinANearTextBlockElseANearGraphic)
{
    struct Case {
        const char* name;
        uint16_t pieceKind;
        uint16_t dir;
        int blockGap; // -1: no block
        int graphicGap;
        uint16_t into; // kind of the node holding the piece afterwards; 0: untouched
    } cases[] = {
        {"near block", KindHorizontalPiece, KindHorizontalPiece, 5, 5, KindBlock},
        {"block too far", KindHorizontalPiece, KindHorizontalPiece, 40, 5, KindGraphic},
        {"no block", KindVerticalPiece, KindVerticalPiece, -1, 11, KindGraphic},
        {"all too far", KindHorizontalPiece, KindHorizontalPiece, 40, 40, 0},
        {"other direction", KindVerticalPiece, KindHorizontalPiece, 5, 5, 0},
        {"not a direction", KindHorizontalPiece, KindWord, 5, 5, 0},
    };
    for (const Case& c : cases) {
        FlatTree tree;
        ASSERT_EQ(11, tree.layout.getNearDist());
        // The shape is the same in each case and only the kind varies, so it is the kind that has
        // to match the direction asked for. A mismatch, or a direction that is not a piece kind,
        // leaves the page as it is.
        Node* piece = tree.add(box(500, 500, 700, 503), c.pieceKind, 3, 800);
        // The block starts blockGap rows below the piece and the graphic ends graphicGap columns
        // to the left of it. In the first case both are 5 away, and the text block has precedence.
        Node* block = c.blockGap < 0 ? nullptr : tree.add(box(500, 504 + c.blockGap, 900, 600), KindBlock, 3, 5000);
        Node* graphic = tree.add(box(200, 400, 499 - c.graphicGap, 700), KindGraphic, 3, 5000);
        const int before = tree.root->childCount;
        tree.layout.TextLines_with_GraphicLines_intoGraphic(c.dir);
        if (c.into == 0) {
            EXPECT_EQ(before, tree.root->childCount) << c.name;
            EXPECT_EQ(c.pieceKind, piece->kind) << c.name;
            continue;
        }
        Node* holder = c.into == KindBlock ? block : graphic;
        EXPECT_EQ(before - 1, tree.root->childCount) << c.name;
        EXPECT_EQ(c.into, holder->kind) << c.name;
        // The box of the holder must grow over the piece. The graphic ended before x 500, so
        // reaching 700 shows that the piece was really taken in.
        EXPECT_LE(holder->box.xMin, 500) << c.name;
        EXPECT_GE(holder->box.xMax, 700) << c.name;
        // Holder and piece each came with one child, so at least two are expected after the merge.
        EXPECT_GE(childCount(holder), 2) << c.name;
    }
}

TEST(RegionGraphics, ArrowTextLiesAlongThePieceWithinALineHeight)
{
    struct Case {
        const char* name;
        uint16_t dir;
        BasicBox<int> piece;
        BasicBox<int> text;
        uint16_t textKind;
        int lines;
        bool arrow;
    } cases[] = {
        {"label above", KindHorizontalPiece, box(100, 200, 400, 202), box(150, 170, 350, 189), KindLine, 1, true},
        {"label a line height off", KindHorizontalPiece, box(100, 200, 400, 202), box(150, 160, 350, 179), KindLine, 1,
         true},
        {"label too far", KindHorizontalPiece, box(100, 200, 400, 202), box(150, 150, 350, 169), KindLine, 1, false},
        {"label mostly beyond the end", KindHorizontalPiece, box(100, 200, 400, 202), box(350, 170, 550, 189), KindLine,
         1, false},
        // A two-line block 40 high: line height 20.
        {"block, gap of one line", KindHorizontalPiece, box(100, 200, 400, 202), box(150, 140, 350, 179), KindBlock, 2,
         true},
        {"block, gap beyond one line", KindHorizontalPiece, box(100, 200, 400, 202), box(150, 139, 350, 178), KindBlock,
         2, false},
        {"beside a vertical arrow", KindVerticalPiece, box(300, 100, 302, 400), box(310, 200, 360, 219), KindLine, 1,
         true},
        {"a word is no label", KindHorizontalPiece, box(100, 200, 400, 202), box(150, 170, 350, 189), KindWord, 1,
         false},
        {"not a direction", KindLine, box(100, 200, 400, 202), box(150, 170, 350, 189), KindLine, 1, false},
    };
    for (const Case& c : cases) {
        FlatTree tree;
        // For the last case the piece stays an ordinary horizontal one, so that only the direction
        // passed in is wrong. The cast gives both branches of the choice the same type.
        Node* piece = tree.add(c.piece, c.dir == KindLine ? uint16_t(KindHorizontalPiece) : c.dir, 3);
        // The number of lines is passed as the number of children, and the height of the box is
        // divided by it: 40 by 2 gives 20. Text ending at y 179 leaves 20 blank rows above the
        // piece at 200 and is accepted; ending at 178 it leaves 21 and is not.
        tree.add(c.text, c.textKind, 3, -1, c.lines);
        EXPECT_EQ(c.arrow, tree.layout.IsArrowText(piece, c.dir)) << c.name;
    }
    FlatTree tree;
    EXPECT_FALSE(tree.layout.IsArrowText(nullptr, KindHorizontalPiece));
}
