/*
 * Checks how OCR_PageImage turns a glyph matrix into a page: set cells become black (0) pixels,
 * shifted by a white margin of 50 on each side. A new image has no zones; analyse_layout then adds
 * one that spans the whole image, margin included. The tests build an image, run the layout where
 * zones matter, and compare edges, pixels and thresholds.
 */
#include <gtest/gtest.h>

#include "batch/ocr/feature/OcrPageImage.h"

#include "PageInputs.h"

using OCR::OCR_PageImage;

namespace {

// Scans the whole image with inclusive edges, margin too, so a stray black pixel anywhere changes
// the count.
int blackPixels(const OCR_PageImage& image)
{
    int count = 0;
    for (int row = image.top(); row <= image.bottom(); ++row)
        for (int column = image.left(); column <= image.right(); ++column)
            count += image.pixel(row, column) == 0;
    return count;
}

} // namespace

TEST(OcrPageImage, AddsFiftyPixelWhiteMarginAroundTheGlyph)
{
    struct Case {
        const char* name;
        int rows;
        int columns;
        std::vector<std::pair<int, int>> cells; // (column, row) set in the matrix
    };
    const std::vector<Case> cases = {
        {"empty 0 x 0", 0, 0, {}},
        {"blank 4 x 5", 4, 5, {}},
        {"first cell", 3, 7, {{0, 0}}},
        {"last cell", 3, 7, {{6, 2}}},
        {"both corners", 9, 2, {{0, 0}, {1, 8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CharBitmap glyph(c.rows, c.columns);
        for (const auto& cell : c.cells)
            glyph.cells[static_cast<size_t>(cell.first)][static_cast<size_t>(cell.second)] = 1.0f;
        OCR_PageImage image(glyph);
        EXPECT_EQ(0, image.left());
        EXPECT_EQ(0, image.top());
        // Edges are inclusive: 7 columns and two margins of 50 make 107 pixels, so the last column
        // is 106.
        EXPECT_EQ(c.columns + 99, image.right());
        EXPECT_EQ(c.rows + 99, image.bottom());
        EXPECT_EQ(127, image.threshold());
        EXPECT_TRUE(image.zones().empty());
        EXPECT_EQ(static_cast<int>(c.cells.size()), blackPixels(image));
        // The matrix is indexed column first but pixel() takes the row first, so the pair is
        // swapped: cell {6, 2} is looked up at pixel(52, 56).
        for (const auto& cell : c.cells)
            EXPECT_EQ(0, image.pixel(cell.second + 50, cell.first + 50));
        // Outside the image reads white.
        EXPECT_EQ(255, image.pixel(-1, 0));
        EXPECT_EQ(255, image.pixel(0, c.columns + 100));
    }
}

TEST(OcrPageImage, ZeroByZeroMatrixGivesWhiteHundredSquareWithOneZone)
{
    OCR_PageImage image{CharBitmap()};
    EXPECT_EQ(100, image.width());
    EXPECT_EQ(100, image.height());
    EXPECT_EQ(0, blackPixels(image));
    EXPECT_EQ(1, image.analyse_layout(0));
    ASSERT_EQ(1u, image.zones().size());
    EXPECT_EQ(0, image.zones()[0].left());
    EXPECT_EQ(99, image.zones()[0].right());
    EXPECT_EQ(99, image.zones()[0].bottom());
}

TEST(OcrPageImage, LayoutTwiceLeavesOneZoneAndOneThreshold)
{
    OCR_PageImage image(PageTest::solidGlyph(5, 6));
    EXPECT_EQ(1, image.analyse_layout(0));
    // A second run must replace the zone and its threshold, not append to them, even with a
    // different argument.
    EXPECT_EQ(1, image.analyse_layout(7));
    ASSERT_EQ(1u, image.zones().size());
    ASSERT_EQ(1u, image.zone_thresholds().size());
    EXPECT_EQ(127, image.zone_thresholds()[0]);
    // 5 rows and 6 columns give an image 105 high and 106 wide, so the last row is 104.
    EXPECT_EQ(104, image.zones()[0].bottom());
    EXPECT_EQ(106, image.zones()[0].width());
}

TEST(OcrPageImage, LeavesTheCallersMatrixAlone)
{
    CharBitmap glyph = PageTest::solidGlyph(3, 3);
    OCR_PageImage image(glyph);
    EXPECT_EQ(3, glyph.rows);
    EXPECT_TRUE(glyph.is_set(2, 2));
    EXPECT_EQ(9, blackPixels(image));
}
