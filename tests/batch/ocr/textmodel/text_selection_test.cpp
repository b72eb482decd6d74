// Pruning a text page by selection polygons: blocks, lines and words must
// touch a polygon's box; characters must have their rounded centre inside.

#include "batch/ocr/TextPage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Ocr::SelectionPolygons;
using Ocr::TextBlock;
using Ocr::TextChar;
using Ocr::TextLine;
using Ocr::TextPage;
using Ocr::TextWord;

namespace {

struct Box {
    float x0, y0, x1, y1;
};

// One block of one line of one word of one character, named by the text;
// each level with its own box.
TextBlock nested(const std::string& name, Box block, Box line, Box word, Box c)
{
    TextWord w(word.x0, word.y0, word.x1, word.y1);
    w.add(TextChar(name, c.x0, c.y0, c.x1, c.y1));
    TextLine l(line.x0, line.y0, line.x1, line.y1);
    l.add(w);
    TextBlock b(block.x0, block.y0, block.x1, block.y1);
    b.add(l);
    return b;
}

// All levels share the character's box.
TextBlock single(const std::string& name, Box box)
{
    return nested(name, box, box, box, box);
}

// Only the points are filled in; enclosingBox is not set here, so pruning has to work it out
// before it can compare boxes.
BasicPolygon<int> polygon(const std::vector<BasicPoint<int>>& points)
{
    BasicPolygon<int> p;
    p.points.assign(points.begin(), points.end());
    return p;
}

// Inside for x in 10..49 and y in 10..49.
const BasicPolygon<int> square = polygon({{10, 10}, {50, 10}, {50, 50}, {10, 50}});

// The semicolon after each text shows the count and order of the blocks in one string; a page
// without blocks gives an empty one.
std::string names(TextPage& page)
{
    std::string all;
    for (int i = 0; i < page.blockCount(); ++i)
        all += page.getBlock(i)->getText() + ";";
    return all;
}

} // namespace

TEST(TextSelectionTest, WithoutPolygonsNothingChanges)
{
    TextPage page;
    page.add(single("far", {500, 500, 510, 510}));
    page.removeUnselectedText({});
    EXPECT_EQ("far;", names(page));
    // An empty polygon list means no restriction, for the block as for the character; it is not a
    // selection that contains nothing.
    EXPECT_TRUE(page.blocks[0].isSelected({}));
    EXPECT_TRUE(page.blocks[0].lines[0].words[0].chars[0].isSelected({}));
}

TEST(TextSelectionTest, BlocksMustTouchAPolygonBox)
{
    // The character's centre (25, 25) lies inside; only the block box varies.
    const Box inner{20, 20, 30, 30};
    struct Case {
        const char* what;
        Box block;
        bool kept;
    };
    // The square's box runs from 10 to 50 on both axes. A block ending at x = 9 is adjacent to 10,
    // one ending at 8 leaves column 9 free; below, 51 follows 50 directly and 52 leaves row 51
    // free. 8.5 is rounded to 9 before the comparison.
    const Case cases[] = {
        {"overlapping", {5, 5, 15, 15}, true},
        {"next to the left edge, no pixel between", {0, 20, 9, 30}, true},
        {"one pixel between", {0, 20, 8, 30}, false},
        {"next to the bottom edge", {20, 51, 30, 60}, true},
        {"rounded onto the edge", {0, 20, 8.5f, 30}, true},
        {"below, two pixels away", {20, 52, 30, 60}, false},
    };
    for (const Case& c : cases) {
        TextPage page;
        page.add(nested("x", c.block, inner, inner, inner));
        page.removeUnselectedText({square});
        EXPECT_EQ(c.kept ? 1 : 0, page.blockCount()) << c.what;
    }
}

TEST(TextSelectionTest, CharactersNeedTheirRoundedCentreInside)
{
    struct Case {
        const char* what;
        Box c;
        bool kept;
    };
    // Centres on the varied axis: (4 + 15) / 2 = 9.5 rounds to 10, inside; 9.45 rounds to 9,
    // outside. On the right 49.45 becomes 49, inside, and 49.5 becomes 50, outside. At the top
    // 9.55 becomes 10.
    const Case cases[] = {
        {"well inside", {20, 20, 30, 30}, true},
        {"straddling the left edge, centre on it", {4, 20, 15, 30}, true},
        {"straddling the left edge, centre rounds to 9", {3.9f, 20, 15, 30}, false},
        {"straddling the right edge, centre rounds to 49", {45, 20, 53.9f, 30}, true},
        {"straddling the right edge, centre rounds to 50", {45, 20, 54, 30}, false},
        {"straddling the top edge", {20, 5, 30, 14.1f}, true},
        {"outside", {60, 20, 70, 30}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.kept, TextChar("x", c.c.x0, c.c.y0, c.c.x1, c.c.y1).isSelected({square})) << c.what;
        TextPage page;
        // The straddling boxes touch the square's box, so where such a block goes, it is because
        // its only character was refused and left its parents empty.
        page.add(single("x", c.c));
        page.removeUnselectedText({square});
        EXPECT_EQ(c.kept ? 1 : 0, page.blockCount()) << c.what;
    }
}

TEST(TextSelectionTest, LevelsThatLoseAllChildrenGo)
{
    // A triangle whose box is the square's; its inside is the lower left half.
    const BasicPolygon<int> triangle = polygon({{10, 10}, {50, 50}, {10, 50}});
    const Box whole{10, 10, 50, 50};
    TextWord word(10, 10, 50, 50);
    // The centre (14, 42) has y greater than x and lies in the triangle. The centre of "out", (42,
    // 14), is within the triangle's box but across the diagonal, so only the character rule can
    // remove it.
    word.add(TextChar("in", 12, 40, 16, 44));
    word.add(TextChar("out", 40, 12, 44, 16));
    // This word's own box matches the polygon's, so it can go only for want of characters; through
    // lost the same happens to a line and a block.
    TextWord outside(10, 10, 50, 50);
    outside.add(TextChar("out", 40, 12, 44, 16));
    TextLine line(10, 10, 50, 50);
    line.add(word);
    line.add(outside);
    TextBlock kept(whole.x0, whole.y0, whole.x1, whole.y1);
    kept.add(line);
    TextLine lost(10, 10, 50, 50);
    lost.add(outside);
    TextBlock gone(whole.x0, whole.y0, whole.x1, whole.y1);
    gone.add(lost);

    TextPage page;
    // An emptied block stands on either side of the kept one, so removal is checked both before
    // and after a survivor.
    page.add(gone);
    page.add(kept);
    page.add(gone);
    page.removeUnselectedText({triangle});
    ASSERT_EQ(1, page.blockCount());
    ASSERT_EQ(1, page.blocks[0].lineCount());
    ASSERT_EQ(1, page.blocks[0].lines[0].wordCount());
    EXPECT_EQ("in", page.blocks[0].getText());
}

TEST(TextSelectionTest, RemainingBlocksKeepTheirOrderOverAnyPolygon)
{
    // Block "b" at x 60 to 70 lies between the two polygons: a single box around both would
    // wrongly keep it. "a" and "e" fall in the square, "c" in this one, "d" in neither.
    const BasicPolygon<int> right = polygon({{100, 10}, {150, 10}, {150, 50}, {100, 50}});
    TextPage page;
    const char* labels[] = {"a", "b", "c", "d", "e"};
    const Box boxes[] = {{20, 20, 30, 30}, {60, 20, 70, 30}, {110, 20, 120, 30}, {300, 0, 310, 5}, {40, 40, 45, 45}};
    for (int i = 0; i < 5; ++i)
        page.add(single(labels[i], boxes[i]));
    // A named list, because the computed box is read back from it after the call.
    SelectionPolygons polygons{square, right};
    page.removeUnselectedText(polygons);
    EXPECT_EQ("a;c;e;", names(page));
    // The boxes were computed once and kept.
    EXPECT_EQ(100, polygons.back().enclosingBox.xMin);
}
