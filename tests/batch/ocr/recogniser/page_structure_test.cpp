// The recogniser's page structure: position classes, box order, regions,
// groups of components, lines and their reference lines.

#include <gtest/gtest.h>

#include <sstream>

#include "PageFixtures.h"
#include "batch/imageanalysis/CcxImage.h"
#include "batch/ocr/PageStructure.h"
#include "batch/ocr/support/GlyphComponents.h"

using namespace ocrtest;

namespace {

// A component of the page without ink runs, in group 0.
CCX plainComponent(int x, int y, int width, int height)
{
    // The coordinates are narrowed to unsigned short, so they must lie between 0 and 65535. The
    // surface equals the full box area, which makes the component count as solid ink.
    CCX component(1);
    component.xmin = static_cast<unsigned short>(x);
    component.ymin = static_cast<unsigned short>(y);
    component.width = static_cast<unsigned short>(width);
    component.height = static_cast<unsigned short>(height);
    component.surface = static_cast<unsigned>(width * height);
    return component;
}

} // namespace

TEST(PositionClass, FollowsTheRulesOfTheLineShape)
{
    struct Case {
        const char* what;
        int top, bottom;
        int lineTop, meanLine, baseLine, lineBottom;
        int expected;
    };
    // Equal top and mean lines together with equal base and bottom lines mark a line without
    // references. There a glyph of full height is taken for a capital (7), while small marks are
    // told apart by place: rows 134 to 138 give 3, rows 100 to 104 give 4. With references, a mark
    // that starts below the base line gets 1, and one that crosses it from row 122 gets 9.
    const Case cases[] = {
        {"x-height letter", 110, 130, 100, 110, 130, 138, 5},
        {"capital", 100, 130, 100, 110, 130, 138, 7},
        {"letter with descender", 110, 138, 100, 110, 130, 138, 6},
        {"glyph from top to bottom", 100, 138, 100, 110, 130, 138, 8},
        {"wholly below the base line", 131, 138, 100, 110, 130, 138, 1},
        {"small mark on the base line", 126, 130, 100, 110, 130, 138, 3},
        {"mark from the top to the mean line", 100, 106, 100, 110, 130, 138, 4},
        {"mark just below the base line", 122, 137, 100, 110, 130, 138, 9},
        {"capital on a line without references", 100, 138, 100, 100, 138, 138, 7},
        {"dot on a line without references", 134, 138, 100, 100, 138, 138, 3},
        {"small mark high on a line without references", 100, 104, 100, 100, 138, 138, 4},
    };
    // Rows are inclusive, so the height passed last is 138 - 100 + 1 = 39.
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, GetOneChars_pos_in_line(c.top, c.bottom, c.lineTop, c.meanLine, c.baseLine,
                                                      c.lineBottom, c.lineBottom - c.lineTop + 1))
            << c.what;
}

TEST(PageStructureOrder, SortsByRegionLineWordAndPosition)
{
    TinyLayout tiny;
    KESTO_box_node* block = tiny.block(box(0, 0, 500, 200));
    KESTO_box_node* upper = tiny.line(block, box(0, 0, 500, 40));
    KESTO_box_node* lower = tiny.line(block, box(0, 60, 500, 100));
    KESTO_box_node* left = tiny.word(upper, box(0, 0, 100, 40));
    KESTO_box_node* right = tiny.word(upper, box(200, 0, 300, 40));
    KESTO_box_node* below = tiny.word(lower, box(0, 60, 100, 100));

    // The boxes are placed so that a rule applied too early would give the wrong answer: d has the
    // smallest left edge of the boxes with words, yet must come after a, whose line ends at row 40
    // and not at row 100.
    MI_CharBox a = charBox(210, 5, 10, 30), b = charBox(10, 5, 10, 30), c = charBox(30, 5, 10, 30);
    MI_CharBox d = charBox(5, 65, 10, 30), e = charBox(30, 5, 10, 10), f = charBox(30, 20, 10, 10);
    a.word = right;
    b.word = left;
    c.word = left;
    d.word = below;
    e.word = left;
    f.word = left;
    EXPECT_TRUE(CharBoxBefore(b, a)) << "words by their left";
    EXPECT_TRUE(CharBoxBefore(b, c)) << "within a word by left";
    EXPECT_TRUE(CharBoxBefore(e, f)) << "same left: by top";
    EXPECT_TRUE(CharBoxBefore(a, d)) << "lines by their bottom";
    // This box lies at the page's corner and has no word, so position would put it first. Region 1
    // after region 0 must outweigh that.
    MI_CharBox g = charBox(0, 0, 5, 5);
    g.region = 1;
    EXPECT_TRUE(CharBoxBefore(d, g)) << "regions first";

    // h covers rows 0 to 19 and k rows 10 to 29; they overlap, so the left edge decides and k
    // comes first. m starts at row 40, below h, and comes later in spite of its smaller left edge.
    MI_CharBox h = charBox(50, 0, 10, 20), k = charBox(10, 10, 10, 20), m = charBox(0, 40, 10, 10);
    EXPECT_TRUE(CharBoxBefore(k, h)) << "overlapping rows without words: by left";
    EXPECT_TRUE(CharBoxBefore(h, m)) << "separate rows without words: by top";
    // A box with a word and one without are before each other in neither direction, so a sort
    // promises no order between them.
    EXPECT_FALSE(CharBoxBefore(a, h));
    EXPECT_FALSE(CharBoxBefore(h, a)) << "with and without a word compare equal";
}

TEST(PageStructureRegions, PrefersASmallerDrawingInsideATextRegion)
{
    // A text region covers the page, a smaller text region sits in its corner and a drawing (type
    // 1) lies in the middle. Both small ones are nested in region 0, so containment alone would
    // leave the choice open.
    std::vector<MI_RegionBox> regions(3);
    regions[0].box = box(0, 0, 1000, 1000);
    regions[0].type = 0;
    regions[1].box = box(0, 0, 100, 100);
    regions[1].type = 0;
    regions[2].box = box(400, 400, 600, 600);
    regions[2].type = 1;
    // The third argument is the region where the scan starts. Starting at 0, the box fits region 0
    // at once, but the smaller drawing around it still wins.
    EXPECT_EQ(2, FindRegionForCCX(regions.data(), 3, 0, box(450, 450, 460, 460)));
    EXPECT_EQ(1, FindRegionForCCX(regions.data(), 3, 1, box(10, 10, 20, 20)));
    // The same box gave 1 when the scan started there. From 0 it stays in region 0: a smaller text
    // region, unlike a drawing, is not preferred to the one already found.
    EXPECT_EQ(0, FindRegionForCCX(regions.data(), 3, 0, box(10, 10, 20, 20)));
    EXPECT_EQ(0, FindRegionForCCX(regions.data(), 3, 2, box(700, 700, 720, 720))) << "the scan wraps";
    // The box begins inside region 0 but runs past its edge at 1000. Overlap is not enough, and -1
    // reports that no region holds it.
    EXPECT_EQ(-1, FindRegionForCCX(regions.data(), 3, 0, box(990, 990, 1200, 1200)));
}

TEST(PageStructureBuild, PlacesOnlyComponentsWithWordLineAndBlock)
{
    TinyLayout tiny;
    KESTO_box_node* block = tiny.block(box(0, 0, 300, 100));
    tiny.block(box(1000, 1000, 1100, 1100)); // listed, holds nothing
    KESTO_box_node* line = tiny.line(block, box(0, 0, 300, 40));
    KESTO_box_node* first = tiny.word(line, box(0, 0, 60, 40));
    KESTO_box_node* second = tiny.word(line, box(100, 0, 140, 40));
    // Layout boxes give inclusive corners and components give sizes: columns 0 to 19 and rows 10
    // to 39 here are the component at (0, 10) of 20 x 30 below.
    tiny.letter(first, box(0, 10, 19, 39));
    tiny.letter(first, box(30, 10, 49, 39));
    tiny.letter(second, box(100, 10, 119, 39));
    // A word straight under the page: no line, no block.
    KESTO_box_node* stray = tiny.layout().New_Node(tiny.layout().getRoot(), 0, 0, 1, box(2000, 0, 2040, 40), 1, 0);
    tiny.letter(stray, box(2000, 10, 2019, 39));

    Image::CcxImage image;
    image.Init(nullptr);
    // The components are listed from right to left, so the order checked later must come from
    // sorting. The fourth lies on the stray word and the fifth on nothing in the layout; both have
    // to be left out.
    CCX components[] = {plainComponent(100, 10, 20, 30), plainComponent(30, 10, 20, 30),
                        plainComponent(0, 10, 20, 30), plainComponent(2000, 10, 20, 30),
                        plainComponent(3000, 3000, 20, 30)};
    for (CCX& c : components)
        image.addCCX(c);
    // Registration is closed after the last component is added and before the page is built from
    // the image.
    image.finishCcxRegistration();

    PageStructure page;
    ASSERT_TRUE(createNewPageStructure(&image, &tiny.layout(), page, false, OCR_Phase1));
    // This must be an ASSERT, since the lines after it index the boxes.
    ASSERT_EQ(3u, page.boxes.size());
    EXPECT_EQ(0, page.boxes[0].left);
    EXPECT_EQ(30, page.boxes[1].left);
    EXPECT_EQ(100, page.boxes[2].left);
    for (const MI_CharBox& b : page.boxes) {
        EXPECT_EQ(0, b.region);
        EXPECT_NE(nullptr, b.word);
        EXPECT_NE(nullptr, b.ccx);
    }
    ASSERT_EQ(2u, page.regions.size());
    // last_ind is inclusive, so three boxes end at 2. A region's boxes start right after the
    // last_ind of the region before, and repeating that value makes the range of the second region
    // empty.
    EXPECT_EQ(2, page.regions[0].last_ind);
    EXPECT_EQ(2, page.regions[1].last_ind) << "a region without boxes repeats the one before";
    ASSERT_EQ(1u, page.lines.size());
    EXPECT_EQ(0, page.lines[0].first_ind);
    EXPECT_EQ(2, page.lines[0].last_ind);
}

TEST(PageStructureBuild, NothingWithoutRegionsOrComponents)
{
    TinyLayout tiny;
    Image::CcxImage image;
    image.Init(nullptr);
    PageStructure page;
    // Neither regions nor components exist at this point. The block added next leaves the missing
    // components as the one cause of the second refusal, and the page must still hold no boxes
    // after it.
    EXPECT_FALSE(createNewPageStructure(&image, &tiny.layout(), page, false, OCR_Phase1));
    tiny.block(box(0, 0, 100, 100));
    EXPECT_FALSE(createNewPageStructure(&image, &tiny.layout(), page, false, OCR_Phase1));
    EXPECT_TRUE(page.boxes.empty());
}

TEST(PageStructureBuild, BlockKindOutsideTextKindsKeepsNoWord)
{
    TinyLayout tiny;
    // The 2 is the block's kind. Word, line and block are all present, so the kind alone explains
    // why the box is kept on the page but its word comes back null.
    KESTO_box_node* block = tiny.block(box(0, 0, 300, 100), 2);
    KESTO_box_node* word = tiny.word(tiny.line(block, box(0, 0, 300, 40)), box(0, 0, 60, 40));
    tiny.letter(word, box(0, 10, 19, 39));
    Image::CcxImage image;
    image.Init(nullptr);
    CCX c = plainComponent(0, 10, 20, 30);
    image.addCCX(c);
    image.finishCcxRegistration();
    PageStructure page;
    ASSERT_TRUE(createNewPageStructure(&image, &tiny.layout(), page, false, OCR_Phase1));
    ASSERT_EQ(1u, page.boxes.size());
    EXPECT_EQ(nullptr, page.boxes[0].word);
}

TEST(PageStructureBuild, DenseBlobOfTextDashesKeepsNoContours)
{
    // The left component is a solid 8 x 4 block, 32 of 32 pixels inked. The ring inks 20 of the 36
    // pixels of its 6 x 6 box, so the two lie on different sides of the density rule.
    std::vector<CCX> ink = GlyphTest::componentsFromAscii({
        "..................",
        ".########...######",
        ".########...#....#",
        ".########...#....#",
        ".########...#....#",
        "............#....#",
        "............######",
    });
    ASSERT_EQ(2u, ink.size());
    TinyLayout tiny;
    KESTO_box_node* block = tiny.block(box(0, 0, 100, 100));
    KESTO_box_node* line = tiny.line(block, box(0, 0, 100, 40));
    KESTO_box_node* word = tiny.word(line, box(0, 0, 100, 40));
    // The component's position and size are turned into inclusive corners, hence the - 1, so that
    // every letter box of the layout matches its component exactly.
    for (const CCX& c : ink)
        tiny.letter(word, box(c.xmin, c.ymin, c.xmin + c.width - 1, c.ymin + c.height - 1));
    Image::CcxImage image;
    image.Init(nullptr);
    for (CCX& c : ink)
        image.addCCX(c);
    image.finishCcxRegistration();
    // The components are filed as text dashes after registration and before the page is built,
    // because the rule under test concerns that group.
    for (int i = 0; i < image.componentCount(); ++i)
        image.move(image.getCcxAt(i), Image::TextDashes);

    PageStructure page;
    ASSERT_TRUE(createNewPageStructure(&image, &tiny.layout(), page, false, OCR_Phase1));
    ASSERT_EQ(2u, page.boxes.size());
    // Boxes of one word are ordered by their left edge, so the block at column 1 comes before the
    // ring at column 12.
    const MI_CharBox& solid = page.boxes[0];
    const MI_CharBox& ring = page.boxes[1];
    EXPECT_EQ(0, solid.cont) << "a dense blob";
    EXPECT_GT(ring.cont, 0) << "a sparse ring is not dense";

    // Filling a single box directly, without a word, gives the blob no contours either. It also
    // gets class 3, the one for a small mark low on the line.
    MI_CharBox blob;
    SetCharBox_Char(&blob, image.getCcxAt(0), 0, nullptr, 0);
    EXPECT_EQ(3, blob.pos_in_line);
    EXPECT_EQ(0, blob.cont);
}

TEST(PageStructureGroups, OverlappingColumnsOfOneWordBecomeAGroup)
{
    // The two ints merely lend distinct addresses. Grouping has to tell words apart by pointer, as
    // there is no layout node behind them to read.
    int wordA = 0, wordB = 0;
    std::vector<MI_CharBox> boxes = {
        charBox(0, 0, 6, 6),    // dot of an i
        charBox(0, 10, 6, 20),  // its stem
        charBox(20, 10, 10, 20),
        charBox(22, 0, 6, 6),   // overlaps the stem box only by its columns in another word
        charBox(40, 10, 10, 3), // upper bar of '='
        charBox(40, 16, 10, 3), // lower bar
    };
    for (MI_CharBox& b : boxes)
        b.word = &wordA;
    boxes[3].word = &wordB;
    // joined holds the index of the next member and -1 ends the chain: the dot points to 1 and the
    // stem ends it; the upper bar points to 5. Each of these pairs shares its columns and its
    // word. The mark at column 22 shares columns with the box at 20 but not its word, so both keep
    // a cont of 1.
    GroupTextCharacters(boxes.data(), static_cast<int>(boxes.size()));
    EXPECT_EQ(GroupMemberCont, boxes[0].cont);
    EXPECT_EQ(1, boxes[0].joined) << "the first member heads the chain";
    EXPECT_EQ(-1, boxes[1].joined);
    EXPECT_EQ(1, boxes[2].cont) << "the mark of another word joins nothing";
    EXPECT_EQ(1, boxes[3].cont);
    EXPECT_EQ(5, boxes[4].joined);
    EXPECT_EQ(-1, boxes[5].joined);
}

TEST(PageStructureGroups, ABoxInAGroupJoinsNoOther)
{
    int word = 0;
    // 2 overlaps both 0 and 1; it joins 0's group first and then stays out
    // of 1's, so every chain stays whole.
    std::vector<MI_CharBox> boxes = {charBox(0, 0, 10, 5), charBox(12, 20, 10, 5), charBox(5, 10, 12, 5)};
    for (MI_CharBox& b : boxes)
        b.word = &word;
    // Box 2 covers columns 5 to 16. It shares 5 to 9 with box 0 and 12 to 16 with box 1, while 0
    // and 1 have no column in common.
    GroupTextCharacters(boxes.data(), 3);
    EXPECT_EQ(2, boxes[0].joined);
    EXPECT_EQ(-1, boxes[2].joined);
    // Zero means that the box is in no chain, which is different from the -1 at a chain's end.
    EXPECT_EQ(0, boxes[1].joined);
    EXPECT_NE(GroupMemberCont, boxes[1].cont);
}

TEST(PageStructureLines, LinesWithoutAPeakTakeTheirBottomAsBaseLine)
{
    // Region 180 is used below, so the array needs 181 entries. All are drawings, where lines are
    // formed from word numbers.
    std::vector<MI_RegionBox> regions(181);
    for (MI_RegionBox& r : regions)
        r.type = 1;
    struct Case {
        const char* what;
        std::vector<MI_CharBox> boxes;
    };
    std::vector<Case> cases;
    {
        Case one{"one pixel high", {charBox(10, 200, 30, 1)}};
        cases.push_back(one);
    }
    {
        // Both boxes are marked as group members, which leaves no ordinary character to find a
        // base line from. They end in row 229, and that bottom is expected as the base line.
        Case members{"only group members", {charBox(10, 200, 10, 30), charBox(30, 210, 10, 20)}};
        for (MI_CharBox& b : members.boxes)
            b.cont = GroupMemberCont;
        cases.push_back(members);
    }
    for (Case& c : cases) {
        // One region and one word number make the boxes of a case a single line, so the count of 1
        // below holds for both cases.
        for (MI_CharBox& b : c.boxes) {
            b.region = 180;
            setWordNumber(b, 1);
        }
        std::vector<MI_LineBox> lines;
        ASSERT_EQ(1, getLineInfo(c.boxes.data(), lines, regions.data(), static_cast<int>(c.boxes.size())))
            << c.what;
        EXPECT_EQ(180, lines[0].region) << c.what;
        EXPECT_EQ(lines[0].bottom, lines[0].base_line) << c.what;
        EXPECT_EQ(lines[0].top, lines[0].mean_line) << c.what;
        EXPECT_EQ(30000, lines[0].cap_line) << c.what;
        EXPECT_NE(0, lines[0].base_line) << c.what;
    }
}

TEST(PageStructureLines, GraphicalWordsEndLines)
{
    std::vector<MI_RegionBox> regions(2);
    regions[0].type = 1;
    regions[1].type = 1;
    // The last box repeats the first one's place and word number but lies in another region. It
    // must start a line of its own, so a line ends at a change of region as well as at a change of
    // word: {0, 1}, {2}, {3}.
    std::vector<MI_CharBox> boxes = {charBox(0, 0, 10, 20), charBox(12, 0, 10, 20), charBox(100, 0, 10, 20),
                                     charBox(0, 0, 10, 20)};
    setWordNumber(boxes[0], 1);
    setWordNumber(boxes[1], 1);
    setWordNumber(boxes[2], 2);
    setWordNumber(boxes[3], 1);
    boxes[3].region = 1;
    std::vector<MI_LineBox> lines;
    ASSERT_EQ(3, getLineInfo(boxes.data(), lines, regions.data(), 4));
    EXPECT_EQ(0, lines[0].first_ind);
    EXPECT_EQ(1, lines[0].last_ind);
    // The line's box encloses its members, and its right edge is inclusive: 12 + 10 - 1 = 21.
    EXPECT_EQ(21, lines[0].right);
    EXPECT_EQ(2, lines[1].first_ind);
    EXPECT_EQ(1, lines[2].region);
}

TEST(PageStructureLines, CapitalLineFromCapitalsAboveTheLowerCase)
{
    // Everything ends in row 129. T and O start at row 100, H at 101 and the small a at 110, so
    // the result shows which characters were counted.
    std::vector<MI_CharBox> boxes = {charBox(0, 100, 10, 30, 'T'), charBox(12, 110, 10, 20, 'a'),
                                     charBox(24, 100, 10, 30, 'O'), charBox(36, 101, 10, 29, 'H')};
    MI_LineBox line;
    line.first_ind = 0;
    line.last_ind = 3;
    line.top = 100;
    line.bottom = 129;
    CalcLine_Attr(boxes.data(), &line, CapLine);
    EXPECT_EQ(100, line.cap_line) << "'O' counts only in class 7";
    // With the T gone, H at 101 is the remaining capital that counts. The O still starts at 100
    // but has no class 7, so it must not pull the line up.
    boxes[0].ch = 'x';
    CalcLine_Attr(boxes.data(), &line, CapLine);
    EXPECT_EQ(101, line.cap_line);
    // A capital and a small o have the same shape, so the reading does not settle the height;
    // class 7, the capital's class, does. Now the O counts and the line returns to 100.
    boxes[2].pos_in_line = 7;
    CalcLine_Attr(boxes.data(), &line, CapLine);
    EXPECT_EQ(100, line.cap_line);
}

TEST(PageStructureDumps, PrintLineAndRegionRecords)
{
    // Nine different values make swapped fields visible. The record prints the box, then region,
    // mean line and base line, then the index range; cap_line does not appear in it.
    MI_LineBox line;
    line.left = 1;
    line.top = 2;
    line.right = 3;
    line.bottom = 4;
    line.region = 5;
    line.mean_line = 6;
    line.base_line = 7;
    line.first_ind = 8;
    line.last_ind = 9;
    std::ostringstream out;
    PrintLineBox(&line, out);
    EXPECT_EQ("1 2 3 4    5 6 7    8 9\n", out.str());

    MI_CharBox b = charBox(1, 2, 3, 4, 0);
    std::ostringstream charOut;
    PrintCharBox(&b, charOut, 1);
    // The corners are inclusive, 1 + 3 - 1 = 3 and 2 + 4 - 1 = 5, and a zero character is printed
    // as an escape. Finding the text at position 0 checks the start of the record and leaves open
    // what follows the word label.
    EXPECT_EQ(0u, charOut.str().find("Ch: '\\0': [(1,2),(3,5)] reg.#:0 word: "));
}

// Strokes filed as lines that count as characters beside a 20 x 26 letter
// at (100, 50).
TEST(PageStructure, StrokesBesideACharacter)
{
    const MI_CharBox letter = charBox(100, 50, 20, 26, 'C');
    struct Case {
        const char* what;
        BasicBox<int> stroke;
        bool beside;
    };
    // The letter covers columns 100 to 119 and rows 50 to 75. On the right the reach is half its
    // width: a stroke at 131 leaves 11 blank columns, one more than 10. On the left it is a
    // quarter: the stroke ending at 93 leaves six, more than 5, while the one ending at 98 leaves
    // one. A flat stroke is also held to the upper half, so rows 54 and 55 pass and 70 does not.
    const Case cases[] = {
        {"upright, aligned, three pixels away", box(123, 48, 126, 75), true},
        {"upright, touching the letter's box", box(120, 50, 123, 75), true},
        {"upright, half a letter lower", box(123, 61, 126, 88), false},
        {"upright, much taller than the letter", box(123, 40, 126, 85), false},
        {"upright, too short", box(123, 55, 126, 75), false},
        {"upright, just left of the capital (the I of IH)", box(95, 50, 98, 75), true},
        {"upright, left beyond a quarter of the width", box(90, 50, 93, 75), false},
        {"upright, beyond half a letter width", box(131, 50, 134, 75), false},
        {"flat, level with the upper half", box(123, 54, 130, 55), true},
        {"flat, below the middle", box(123, 70, 130, 71), false},
        {"flat, as long as a bond", box(123, 60, 160, 61), false},
        {"flat, a speck", box(123, 54, 124, 54), false},
        {"a square blob", box(123, 54, 130, 61), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.beside, StrokeBesideCharacter(c.stroke, letter)) << c.what;
    // The same stroke was accepted beside the capital. Just the case of the letter differs, so the
    // reach to the left is for capitals.
    EXPECT_FALSE(StrokeBesideCharacter(box(95, 50, 98, 75), charBox(100, 50, 20, 26, 'c'))) << "left of a small letter";
}

// A flat stroke right after a 20 x 26 C at (100, 50), level with its
// middle: a letter of the C's height starting right after it makes the
// stroke a bond between two labels (C-HC); a small or distant letter, or one
// the stroke is not level with, leaves it a minus sign.
TEST(PageStructure, FlatStrokeBeforeALetterIsABond)
{
    const MI_CharBox c = charBox(100, 50, 20, 26, 'C');
    // The stroke is ten columns by three rows and lies around the C's middle, between rows 62 and
    // 63. It ends in column 133, from which the gaps in the table are counted.
    const BasicBox<int> stroke = box(124, 62, 133, 64);
    struct Case {
        const char* what;
        BasicBox<int> stroke;
        MI_CharBox after;
        bool between;
    };
    // A capital at 136 leaves two blank columns, and one at 145 leaves 11, past half of the 20
    // pixel width. The lowered capital starts at row 66, under the stroke's last row 64, so the
    // stroke does not point at it. The e is 14 high against 26 and does not count as a label of
    // the C's height.
    const Case cases[] = {
        {"capital two pixels after", stroke, charBox(136, 50, 20, 26, 'H'), true},
        {"capital touching the stroke", stroke, charBox(134, 50, 20, 26, 'H'), true},
        {"capital beyond half a letter width", stroke, charBox(145, 50, 20, 26, 'H'), false},
        {"small letter after", stroke, charBox(136, 62, 10, 14, 'e'), false},
        {"capital lower than the stroke", stroke, charBox(136, 66, 20, 26, 'H'), false},
        {"letter left of the stroke", stroke, charBox(96, 50, 20, 26, 'H'), false},
        {"upright stroke", box(123, 50, 126, 75), charBox(130, 50, 20, 26, 'H'), false},
    };
    for (const Case& k : cases)
        EXPECT_EQ(k.between, LetterAfterFlatStroke(k.stroke, c, k.after)) << k.what;
    // StrokeBesideCharacter accepts the very stroke that is a bond when an H follows. It cannot
    // tell the two apart alone, so the letter after the stroke has to be checked as well.
    EXPECT_TRUE(StrokeBesideCharacter(stroke, c)) << "alone it reads as a minus";
}

// An H drawn touching the N under it: the two boxes read from one line
// component share a few rows, split at their middle; close above one another
// they make a pair as they are; letters side by side, apart or one inside
// the other are no pair.
TEST(PageStructureLettersOnLines, StackedLettersSharingRowsAreSplit)
{
    std::vector<std::pair<BasicBox<int>, unsigned char>> letters
        = {{box(141, 61, 180, 118), 'N'}, {box(140, 19, 180, 72), 'H'}};
    // The boxes are corrected in place, and the result holds one box around each pair. The lower
    // letter is listed first here, so the function must find out by itself which one is on top.
    const std::vector<BasicBox<int>> pairs = SeparateStackedLetters(letters);
    ASSERT_EQ(1u, pairs.size());
    EXPECT_EQ(19, pairs[0].yMin);
    EXPECT_EQ(118, pairs[0].yMax);
    EXPECT_EQ(140, pairs[0].xMin);
    // The shared rows are 61 to 72 with their middle at 66. The H now ends at 65 and the N starts
    // at 66, so no row belongs to both and none is lost; the outer edges stay.
    EXPECT_EQ(66, letters[0].first.yMin);
    EXPECT_EQ(65, letters[1].first.yMax);
    EXPECT_EQ(19, letters[1].first.yMin);
    EXPECT_EQ(118, letters[0].first.yMax);

    struct Case {
        const char* what;
        BasicBox<int> a, b;
    };
    // Each case misses one condition of a pair: no common column, 13 blank rows between the boxes,
    // 31 of 51 rows shared, or one box enclosed by the other.
    const Case kept[] = {
        {"side by side", box(0, 0, 40, 50), box(41, 10, 80, 60)},
        {"one above the other, apart", box(0, 0, 40, 50), box(0, 64, 40, 100)},
        {"sharing most rows", box(0, 0, 40, 50), box(10, 20, 50, 70)},
        {"one inside the other", box(0, 0, 40, 50), box(10, 10, 30, 40)},
    };
    // Close above one another: one pair, boxes kept.
    std::vector<std::pair<BasicBox<int>, unsigned char>> close
        = {{box(579, 121, 615, 171), 'H'}, {box(580, 178, 615, 223), 'N'}};
    // Rows 172 to 177 are blank, six in all, against the 13 that keep letters apart in the table
    // above. With no shared rows there is nothing to split, so both inner edges must stay.
    const std::vector<BasicBox<int>> closePairs = SeparateStackedLetters(close);
    ASSERT_EQ(1u, closePairs.size());
    EXPECT_EQ(121, closePairs[0].yMin);
    EXPECT_EQ(223, closePairs[0].yMax);
    EXPECT_EQ(171, close[0].first.yMax);
    EXPECT_EQ(178, close[1].first.yMin);

    for (const Case& c : kept) {
        std::vector<std::pair<BasicBox<int>, unsigned char>> two = {{c.a, 'H'}, {c.b, 'N'}};
        EXPECT_TRUE(SeparateStackedLetters(two).empty()) << c.what;
        // These are the two edges that a split would move, the bottom of the first box and the top
        // of the second.
        EXPECT_EQ(c.a.yMax, two[0].first.yMax) << c.what;
        EXPECT_EQ(c.b.yMin, two[1].first.yMin) << c.what;
    }
}

// A letter found on a line and an O's ring found in the same component: a
// letter beside the O, above or under it shares few of its columns or rows
// and is read; one sitting across a quarter of the ring both ways is the
// O's ink and its lines' (the narrow hole between a double bond's strokes
// next to the O, read as a second O) and is not.
TEST(PageStructureLettersOnLines, LetterAcrossARingIsTheRingsInk)
{
    const BasicBox<int> ring = box(292, 169, 316, 196);
    struct Case {
        const char* what;
        BasicBox<int> letter;
        bool onRing;
    };
    // The ring is 25 columns by 28 rows. The hole shares 13 columns and 8 rows with it, above a
    // quarter both ways (6.25 and 7). The touching H shares all the rows but three columns, and
    // the letter below all the columns but three rows, so being over a quarter in one direction is
    // not enough.
    const Case cases[] = {
        {"a double bond's hole below and right of the O", box(304, 189, 329, 219), true},
        {"the ring itself", ring, true},
        {"an H touching the O on the right", box(314, 169, 338, 196), false},
        {"a letter under the O sharing three rows", box(292, 194, 316, 221), false},
        {"a letter apart", box(340, 169, 364, 196), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.onRing, LetterLiesOnRing(c.letter, ring)) << c.what;
}
