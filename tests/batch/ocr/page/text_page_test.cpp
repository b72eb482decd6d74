/*
 * Checks the path from image to text page: collect_blocks gathers the connected ink of a zone into
 * lines of blocks, clean_blocks drops noise and trims stray edges, and the page reads a character
 * from what is left. Helpers stop after either of the first two steps, so that each can be tested
 * alone. Small pictures pin down the limits, and random ink is compared with a separate flood
 * fill. Block positions are in image coordinates, 50 more than in the picture because of the
 * margin.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "batch/ocr/feature/OcrPageImage.h"
#include "batch/ocr/feature/OcrTextPage.h"

#include "PageInputs.h"

using OCR::OCR_BlockLines;
using OCR::OCR_PageImage;
using OCR::OCR_TextPage;

namespace {

// Gives the blocks before any cleaning. The layout has to run first, since it creates the zone and
// the threshold read at index 0. Callers use the blocks after the local image is gone, so a block
// must not depend on it.
OCR_BlockLines collect(const CharBitmap& glyph)
{
    OCR_PageImage image(glyph);
    image.analyse_layout(0);
    return OCR_TextPage::collect_blocks(image, image.zones()[0], image.zone_thresholds()[0]);
}

// Cleaning works in place on the collected lines, which may lose blocks or have their edges moved.
OCR_BlockLines collectAndClean(const CharBitmap& glyph)
{
    OCR_BlockLines lines = collect(glyph);
    OCR_TextPage::clean_blocks(lines);
    return lines;
}

// Counts over all lines, so the result does not depend on how the blocks are spread or on lines
// left empty.
int blockCount(const OCR_BlockLines& lines)
{
    int count = 0;
    for (const auto& line : lines)
        count += static_cast<int>(line.size());
    return count;
}

std::vector<std::string> rows(int count, const std::string& row) { return std::vector<std::string>(count, row); }

} // namespace

TEST(OcrTextPage, DropsNoiseAndSlivers)
{
    struct Case {
        const char* name;
        CharBitmap glyph;
        int kept;
    };
    // The cases come in pairs on either side of a limit. In a 4 x 3 or 4 x 4 box five cells are
    // too few and six are enough. A flat block may be up to 25 times as long as it is high: 25 for
    // one row, 50 for two. An upright one a single column wide may reach 35 rows. Cells that touch
    // only at a corner still form one block, as in the diagonal.
    const std::vector<Case> cases = {
        {"one pixel", PageTest::solidGlyph(1, 1), 0},
        {"2 x 2 square", PageTest::solidGlyph(2, 2), 0},
        {"3 x 3 square", PageTest::solidGlyph(3, 3), 1},
        {"4 columns, 3 rows, five cells", PageTest::glyphFromAscii({"###.", "...#", "...#"}), 0},
        {"4 columns, 3 rows, six cells", PageTest::glyphFromAscii({"####", "...#", "...#"}), 1},
        {"4 x 4 diagonal, four cells", PageTest::glyphFromAscii({"#...", ".#..", "..#.", "...#"}), 0},
        {"4 x 4 with six cells", PageTest::glyphFromAscii({"##..", ".##.", "..#.", "...#"}), 1},
        {"line 26 long", PageTest::solidGlyph(1, 26), 0},
        {"line 25 long", PageTest::solidGlyph(1, 25), 1},
        {"two rows 50 long", PageTest::solidGlyph(2, 50), 1},
        {"two rows 51 long", PageTest::solidGlyph(2, 51), 0},
        {"column 36 high", PageTest::solidGlyph(36, 1), 0},
        {"column 35 high", PageTest::solidGlyph(35, 1), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.kept, blockCount(collectAndClean(c.glyph)));
    }
}

TEST(OcrTextPage, UShapeMergesIntoItsHigherArm)
{
    // x is a separate speck created between the two arms, so the block
    // order tells which arm survived: the survivor keeps its place.
    struct Case {
        const char* name;
        std::vector<std::string> picture;
    };
    const std::vector<Case> cases = {
        {"left arm higher",
         {"#.........", "#.........", "#.......#.", "#..#....#.", "#..#....#.", "#.......#.", "#########."}},
        {"right arm higher",
         {"........#.", "........#.", "#.......#.", "#..#....#.", "#..#....#.", "#.......#.", "#########."}},
        {"equal tops", {"#..#....#.", "#..#....#.", "#.......#.", "#.......#.", "#########."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CharBitmap glyph = PageTest::glyphFromAscii(c.picture);
        OCR_BlockLines lines = collect(glyph);
        ASSERT_EQ(1u, lines.size());
        ASSERT_EQ(2u, lines[0].size());
        // With equal tops the left arm is met first, then the speck, then the right arm, so
        // finding the U in first place there means that the left arm was kept.
        const OCR::OCR_Block& u = *lines[0][0];
        EXPECT_EQ(50, u.left());
        EXPECT_EQ(58, u.right());
        EXPECT_EQ(50, u.top());
        // The bottom edge is inclusive: 7 rows starting at 50 end at 56.
        EXPECT_EQ(50 + static_cast<int>(c.picture.size()) - 1, u.bottom());
        int ink = 0;
        for (const std::string& row : c.picture)
            for (char cell : row)
                ink += cell == '#';
        // The two cells of the speck belong to its own block. The first picture has 21 marks, so
        // the merged U must have area 19, which shows that the cells of both arms were added up
        // once.
        EXPECT_EQ(ink - 2, u.area());
        EXPECT_EQ(53, lines[0][1]->left());
    }
}

TEST(OcrTextPage, BlankRowSeparatesBlockLines)
{
    std::vector<std::string> picture = rows(4, "..###..");
    picture.push_back(".......");
    for (const std::string& row : rows(20, "..###.."))
        picture.push_back(row);
    OCR_BlockLines lines = collectAndClean(PageTest::glyphFromAscii(picture));
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(1u, lines[0].size());
    EXPECT_EQ(1u, lines[1].size());
    // Four rows, then the blank one, put the second part at row 5 of the picture, which is row 55
    // of the image.
    EXPECT_EQ(55, lines[1][0]->top());
}

TEST(OcrTextPage, TrimsAtMostOneStrayRowOrColumnAtEachEnd)
{
    struct Case {
        const char* name;
        std::vector<std::string> picture;
        int left, top, right, bottom; // offsets from the glyph's image origin
    };
    // The spikes touch each other and the body by corners or edges, so everything is one block of
    // 20 rows. Both spike rows hold a single pixel, yet only row 0 may go: the top becomes 1 and
    // the bottom stays 19.
    std::vector<std::string> twoSpikes = {"..#...", "...#.."};
    for (const std::string& row : rows(18, "######"))
        twoSpikes.push_back(row);
    std::vector<std::string> footed = rows(15, "######");
    footed.push_back("#.....");
    std::vector<std::string> sideSpur = rows(6, ".######");
    // Only this row reaches column 0, so the left column holds one pixel and is trimmed, moving
    // the left edge to 1.
    sideSpur[2] = "#######";
    // Its top row has a single pixel too, but at 4 rows the block is too low to be trimmed.
    std::vector<std::string> shortBlock = {"..#...", "######", "######", "######"};
    const std::vector<Case> cases = {
        {"two single-pixel top rows lose only the first", twoSpikes, 0, 1, 5, 19},
        {"single-pixel bottom row", footed, 0, 0, 5, 14},
        {"single-pixel left column", sideSpur, 1, 0, 6, 5},
        {"low block keeps its rows", shortBlock, 0, 0, 5, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OCR_BlockLines lines = collectAndClean(PageTest::glyphFromAscii(c.picture));
        // Stops here unless exactly one block is left, because the next line reads it by index.
        ASSERT_EQ(1, blockCount(lines));
        const OCR::OCR_Block& block = *lines[0][0];
        EXPECT_EQ(50 + c.left, block.left());
        EXPECT_EQ(50 + c.top, block.top());
        EXPECT_EQ(50 + c.right, block.right());
        EXPECT_EQ(50 + c.bottom, block.bottom());
    }
}

TEST(OcrTextPage, NoInkOrNoiseOnlyGivesNoCharacter)
{
    // No cells at all, cells but none set, one pixel, and six pixels that do not touch: the last
    // two have ink, but cleaning removes it all.
    const std::vector<CharBitmap> glyphs = {CharBitmap(), CharBitmap(20, 30), PageTest::solidGlyph(1, 1),
                                            PageTest::glyphFromAscii({"#.#.#", ".....", "#.#.#"})};
    for (const CharBitmap& glyph : glyphs) {
        OCR_PageImage image(glyph);
        image.analyse_layout(0);
        OCR_TextPage page(image);
        EXPECT_EQ(0, page.text_block_count());
        char out = 'x';
        EXPECT_FALSE(page.GetChar(out));
        EXPECT_EQ('x', out);
    }
}

// Leaves out analyse_layout on purpose: without a zone the page finds no text, although 200 cells
// are black, but it still takes its extent from the image.
TEST(OcrTextPage, ImageWithoutZonesHoldsNothing)
{
    OCR_PageImage image(PageTest::solidGlyph(20, 10));
    OCR_TextPage page(image);
    EXPECT_EQ(0, page.text_block_count());
    EXPECT_EQ(image.right(), page.right());
}

namespace {

// Compares all five values in a fixed order, so that two lists found in different orders can be
// sorted and then matched one to one.
struct Found {
    int left, top, right, bottom, area;
    bool operator<(const Found& o) const
    {
        return std::tie(left, top, right, bottom, area) < std::tie(o.left, o.top, o.right, o.bottom, o.area);
    }
    bool operator==(const Found& o) const { return !(*this < o) && !(o < *this); }
};

// 8-connected components by flood fill, in image coordinates.
std::vector<Found> floodComponents(const std::vector<std::string>& picture)
{
    const int h = static_cast<int>(picture.size());
    // An empty picture has no first row to measure, so its width is set to 0.
    const int w = h ? static_cast<int>(picture[0].size()) : 0;
    std::vector<std::vector<bool>> seen(h, std::vector<bool>(w, false));
    std::vector<Found> result;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (picture[y][x] != '#' || seen[y][x])
                continue;
            Found f{x, y, x, y, 0};
            std::vector<std::pair<int, int>> stack{{x, y}};
            // Cells are marked when pushed, not when popped; otherwise a cell could be pushed by
            // several neighbours and counted more than once in the area.
            seen[y][x] = true;
            while (!stack.empty()) {
                // Copies the pair, since pop_back destroys the element it came from.
                const auto [px, py] = stack.back();
                stack.pop_back();
                ++f.area;
                f.left = std::min(f.left, px);
                f.right = std::max(f.right, px);
                f.top = std::min(f.top, py);
                f.bottom = std::max(f.bottom, py);
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = px + dx, ny = py + dy;
                        // The bounds are tested before the lookups, which would otherwise read
                        // outside the picture. The cell itself (dx and dy both 0) is already
                        // marked and drops out here.
                        if (nx >= 0 && ny >= 0 && nx < w && ny < h && !seen[ny][nx] && picture[ny][nx] == '#') {
                            seen[ny][nx] = true;
                            stack.push_back({nx, ny});
                        }
                    }
            }
            result.push_back({f.left + 50, f.top + 50, f.right + 50, f.bottom + 50, f.area});
        }
    }
    std::sort(result.begin(), result.end());
    return result;
}

} // namespace

TEST(OcrTextPage, CollectsTheEightConnectedComponentsOfRandomInk)
{
    // The fixed seed gives the same 150 pictures on every run, so a failing round can be repeated.
    std::mt19937 random(20261213);
    for (int round = 0; round < 150; ++round) {
        const int w = 1 + static_cast<int>(random() % 60);
        const int h = 1 + static_cast<int>(random() % 60);
        // Between 20 and 69 percent ink, from scattered specks to large joined shapes with many
        // merges.
        const unsigned density = 20 + random() % 50;
        std::vector<std::string> picture(h, std::string(w, '.'));
        for (std::string& row : picture)
            for (char& cell : row)
                if (random() % 100 < density)
                    cell = '#';
        SCOPED_TRACE(testing::Message() << "round " << round << ", " << w << " x " << h);
        // Uses the blocks before cleaning, because cleaning would drop the specks that the flood
        // fill also reports.
        OCR_BlockLines lines = collect(PageTest::glyphFromAscii(picture));
        std::vector<Found> collected;
        for (const auto& line : lines)
            for (const auto& block : line)
                collected.push_back({block->left(), block->top(), block->right(), block->bottom(), block->area()});
        std::sort(collected.begin(), collected.end());
        EXPECT_EQ(floodComponents(picture), collected);
        // Whatever the ink, the whole sequence answers without failing.
        char out = 0;
        OCR_PageImage image(PageTest::glyphFromAscii(picture));
        image.analyse_layout(0);
        OCR_TextPage page(image);
        // The answer is ignored, as random ink has no right letter; the call only has to return.
        page.GetChar(out);
    }
}
