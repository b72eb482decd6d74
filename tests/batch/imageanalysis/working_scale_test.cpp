#include <gtest/gtest.h>

#include "batch/imageanalysis/Bitmap.h"
#include "batch/imageanalysis/WorkingScale.h"

#include <cmath>
#include <cstring>

namespace {

// A white bitmap with a black square outline of the given stroke width;
// antialiased, a mid-grey rim inside the stroke.
Bitmap outline(int side, int stroke, bool antialiased = true)
{
    Bitmap bitmap;
    bitmap.init(side, side);
    const int lo = side / 4;
    const int hi = side - side / 4;
    for (int y = lo; y < hi; ++y)
        for (int x = lo; x < hi; ++x)
            if (x < lo + stroke || x >= hi - stroke || y < lo + stroke || y >= hi - stroke)
                bitmap.draw_pixel(x, y, 0x000000);
            else if (antialiased && (x == lo + stroke || x == hi - stroke - 1 || y == lo + stroke ||
                                     y == hi - stroke - 1))
                bitmap.draw_pixel(x, y, 0x808080);
    return bitmap;
}

int inkCount(Bitmap& bitmap)
{
    int count = 0;
    for (int y = 0; y < bitmap.getHeight(); ++y)
        for (int x = 0; x < bitmap.getWidth(); ++x)
            count += bitmap.is_set(x, y) ? 1 : 0;
    return count;
}

TEST(WorkingScale, MeasuresTheStrokeWidthAndScalesAsItSays)
{
    // The outline of a square of side / 2 fills its box as a drawing of
    // bonds side / 8 long does.
    struct Case {
        int side;
        int stroke;
        int enlarging;
        int reduction;
    };
    const Case cases[] = {{80, 1, WorkingScale::EnlargingFactor, 1}, // bonds of 10 px
                          {200, 1, WorkingScale::EnlargingFactor, 1}, // 25 px
                          {280, 1, 1, 1},                            // 35 px
                          {400, 1, 1, 1},                            // 50 px
                          {200, 2, 1, 1}, {200, 3, 1, 1}, {200, 5, 1, 1},
                          {200, 8, 1, 1}, {200, 9, 1, 1}, {200, 10, 1, 3}, {200, 14, 1, 4}};
    for (const Case& c : cases) {
        Bitmap bitmap = outline(c.side, c.stroke);
        EXPECT_EQ(WorkingScale::medianStrokeWidthPx(bitmap), c.stroke) << c.side << " " << c.stroke;
        EXPECT_EQ(WorkingScale::workingScaleFactor(bitmap), c.enlarging) << c.side << " " << c.stroke;
        EXPECT_EQ(WorkingScale::reductionFactor(bitmap), c.reduction) << c.side << " " << c.stroke;
    }
    Bitmap square = outline(200, 1);
    EXPECT_NEAR(WorkingScale::bondLengthPx(square, 1), 200.0 / 8, 0.5);
    EXPECT_TRUE(WorkingScale::isAntialiased(square));
    // A two-level drawing of the same strokes stays as it is.
    Bitmap twoLevel = outline(200, 1, false);
    EXPECT_FALSE(WorkingScale::isAntialiased(twoLevel));
    EXPECT_EQ(WorkingScale::medianStrokeWidthPx(twoLevel), 1);
    EXPECT_EQ(WorkingScale::workingScaleFactor(twoLevel), 1);
}

TEST(WorkingScale, ThinStrokesOnLongBondsAreHalved)
{
    // Bonds of side / 8: halved above 140 px while the strokes keep two
    // pixels; thick strokes go by their width alone.
    struct Case {
        int side;
        int stroke;
        int reduction;
    };
    const Case cases[] = {{1200, 3, 1}, {1200, 4, 2}, {1200, 6, 2}, {1200, 9, 2}, {1200, 12, 4},
                          {1100, 6, 1}, {1000, 9, 1}, {2400, 5, 2}};
    for (const Case& c : cases) {
        Bitmap bitmap = outline(c.side, c.stroke);
        EXPECT_EQ(WorkingScale::medianStrokeWidthPx(bitmap), c.stroke) << c.side << " " << c.stroke;
        EXPECT_EQ(WorkingScale::reductionFactor(bitmap), c.reduction) << c.side << " " << c.stroke;
    }
}

TEST(WorkingScale, OutlinedLettersKeepTheirWorkingHeight)
{
    // The strokes and bonds set the reduction; letters that would end
    // below WorkingLetterPx lower it.
    struct Case {
        int side;
        int stroke;
        double letterPx;
        double reduction;
    };
    const double working = WorkingScale::WorkingLetterPx;
    const Case cases[] = {{1200, 6, 38, 38 / working}, // Liberation Sans labels on 14.4-pt bonds at 576 dpi
                          {1200, 6, 45, 1.5},
                          {1200, 6, 70, 2},            // RDKit's labels on 30-pt bonds
                          {1200, 6, 20, 1},            // never enlarged
                          {1200, 6, 0, 2},             // no letters: strokes and bonds alone
                          {1200, 6, -1, 2},
                          {400, 5, 70, 1},             // bonds short enough as they are
                          {400, 12, 60, 2},
                          {400, 12, 200, 4},
                          {400, 12, 1e300, 4}};
    for (const Case& c : cases) {
        Bitmap bitmap = outline(c.side, c.stroke);
        ASSERT_EQ(WorkingScale::medianStrokeWidthPx(bitmap), c.stroke);
        EXPECT_NEAR(WorkingScale::reductionFactor(bitmap, c.letterPx), c.reduction, 1e-9)
            << c.side << " " << c.stroke << " " << c.letterPx;
    }
}

TEST(WorkingScale, AFractionalReductionWeighsWhatEachPixelCovers)
{
    // Black columns 0 and 1 of 10: at 1.5 the first output column covers
    // columns 0 and half of 1, the second the other half of 1 and all of
    // 2 (a third black), the third 3 and half of 4.
    Bitmap bitmap;
    bitmap.init(10, 10);
    bitmap.setResolution(576);
    bitmap.setBinaryThreshold(110);
    for (int y = 0; y < 10; ++y)
        bitmap.horizontal(y, 0, 1, 0x000000);
    ASSERT_TRUE(WorkingScale::reduce(bitmap, 1.5));
    EXPECT_EQ(bitmap.getWidth(), 7);
    EXPECT_EQ(bitmap.getHeight(), 7);
    EXPECT_EQ(bitmap.getResolution(), 576);
    EXPECT_EQ(bitmap.getBinaryThreshold(), 110);
    const unsigned char* pixels = bitmap.getBuffer();
    for (int y = 0; y < 7; ++y) {
        EXPECT_EQ(pixels[(y * 7 + 0) * 3], 0) << y;
        EXPECT_EQ(pixels[(y * 7 + 1) * 3], 170) << y;
        EXPECT_EQ(pixels[(y * 7 + 2) * 3], 255) << y;
        EXPECT_EQ(pixels[(y * 7 + 6) * 3], 255) << y; // the last span holds one column
    }

    // A span starting just short of the edge still covers a pixel: 10 rows
    // at 1.9 make 6, the last of row 9 alone.
    Bitmap white;
    white.init(10, 10);
    ASSERT_TRUE(WorkingScale::reduce(white, 1.9));
    ASSERT_EQ(white.getHeight(), 6);
    for (int i = 0; i < 6 * 6 * 3; ++i)
        ASSERT_EQ(white.getBuffer()[i], 255) << i;

    // A whole factor gives what the block reduction gives.
    Bitmap whole = outline(201, 12);
    Bitmap blocks = outline(201, 12);
    ASSERT_TRUE(WorkingScale::reduce(whole, 4.0));
    ASSERT_TRUE(WorkingScale::reduce(blocks, 4));
    ASSERT_EQ(whole.getWidth(), blocks.getWidth());
    ASSERT_EQ(whole.getHeight(), blocks.getHeight());
    EXPECT_EQ(0, std::memcmp(whole.getBuffer(), blocks.getBuffer(),
                             static_cast<size_t>(whole.getWidth()) * whole.getHeight() * 3));

    // Factors too close to 1, not numbers, or beyond the bitmap change nothing.
    Bitmap kept = outline(40, 1);
    for (double factor : {1.0, 1.04, 0.5, -2.0, std::nan(""), 40.5, 1e300}) {
        EXPECT_FALSE(WorkingScale::reduce(kept, factor)) << factor;
        EXPECT_EQ(kept.getWidth(), 40);
    }
    Bitmap none;
    EXPECT_FALSE(WorkingScale::reduce(none, 1.5));
}

TEST(WorkingScale, LoneDotsAndPaleGreyDoNotThinTheStrokes)
{
    Bitmap bitmap = outline(200, 3);
    // Speckle: many more lone dots than stroke runs.
    for (int y = 1; y < 200; y += 4)
        for (int x = 1; x < 200; x += 4)
            if (!bitmap.is_set(x, y) && !bitmap.is_set(x - 1, y) && !bitmap.is_set(x + 1, y))
                bitmap.draw_pixel(x, y, 0x000000);
    EXPECT_EQ(WorkingScale::medianStrokeWidthPx(bitmap), 3);
    // The rim of an antialiased stroke: pale grey beside it.
    Bitmap rimmed = outline(200, 1);
    for (int y = 51; y < 149; ++y)
        rimmed.draw_pixel(51, y, 0xA0A0A0);
    EXPECT_EQ(WorkingScale::medianStrokeWidthPx(rimmed), 1);
    Bitmap empty;
    empty.init(50, 50);
    EXPECT_EQ(WorkingScale::medianStrokeWidthPx(empty), 0);
    EXPECT_EQ(WorkingScale::bondLengthPx(empty, 1), 0.0);
    EXPECT_EQ(WorkingScale::workingScaleFactor(empty), 1);
}

TEST(WorkingScale, EnlargingAndReducingKeepTheDrawingAndItsSettings)
{
    Bitmap bitmap = outline(90, 1);
    bitmap.setResolution(150);
    bitmap.setBinaryThreshold(120);
    const int ink = inkCount(bitmap);
    ASSERT_TRUE(WorkingScale::enlarge(bitmap, 3));
    EXPECT_EQ(bitmap.getWidth(), 270);
    EXPECT_EQ(bitmap.getHeight(), 270);
    EXPECT_EQ(bitmap.getResolution(), 150);
    EXPECT_EQ(bitmap.getBinaryThreshold(), 120);
    EXPECT_GE(WorkingScale::medianStrokeWidthPx(bitmap), 2);
    EXPECT_GT(inkCount(bitmap), 4 * ink);
    // The corners of the outline stay where they were, three times further out.
    EXPECT_TRUE(bitmap.is_set(3 * 22 + 1, 3 * 22 + 1));
    EXPECT_FALSE(bitmap.is_set(135, 135));

    Bitmap thick = outline(201, 12);
    ASSERT_TRUE(WorkingScale::reduce(thick, 4));
    EXPECT_EQ(thick.getWidth(), 51); // a partial block at the edge
    EXPECT_EQ(WorkingScale::medianStrokeWidthPx(thick), 3);
    EXPECT_FALSE(thick.is_set(25, 25));
}

TEST(WorkingScale, RefusesWhatItCannotScale)
{
    Bitmap bitmap = outline(40, 1);
    EXPECT_FALSE(WorkingScale::enlarge(bitmap, 1));
    EXPECT_FALSE(WorkingScale::reduce(bitmap, 1));
    EXPECT_FALSE(WorkingScale::reduce(bitmap, 41));
    EXPECT_EQ(bitmap.getWidth(), 40);
    // Beyond the largest side the picture stays as it is.
    Bitmap wide;
    wide.init(WorkingScale::MaxSidePx / 2, 3);
    wide.horizontal(1, 0, wide.getWidth() - 1, 0x000000);
    wide.horizontal(2, 0, wide.getWidth() - 1, 0x808080);
    ASSERT_TRUE(WorkingScale::isAntialiased(wide));
    ASSERT_EQ(WorkingScale::medianStrokeWidthPx(wide), 1);
    ASSERT_LT(WorkingScale::bondLengthPx(wide, 1), 20.0);
    EXPECT_EQ(WorkingScale::workingScaleFactor(wide), 1);
    EXPECT_FALSE(WorkingScale::enlarge(wide, 3));
    EXPECT_EQ(wide.getWidth(), WorkingScale::MaxSidePx / 2);
    Bitmap none;
    EXPECT_FALSE(WorkingScale::enlarge(none, 3));
    EXPECT_FALSE(WorkingScale::reduce(none, 3));
}

TEST(WorkingScale, MagnificationStopsAtTheWorkingStroke)
{
    struct Case {
        int stroke; // 0: no ink
        int requested;
        int factor;
    };
    const Case cases[] = {{1, 2, 2}, {1, 3, 2}, {1, 4, 2}, {1, 7, 2}, {2, 2, 1}, {2, 4, 1},
                          {3, 4, 1}, {5, 3, 1}, {0, 4, 4}, {0, 9, 4}, {0, 2, 2}};
    for (const Case& c : cases) {
        Bitmap bitmap;
        if (c.stroke > 0)
            bitmap = outline(200, c.stroke, false);
        else
            bitmap.init(200, 200);
        int measured = -1;
        EXPECT_EQ(WorkingScale::magnifyingFactor(bitmap, c.requested, &measured), c.factor)
            << c.stroke << " " << c.requested;
        EXPECT_EQ(measured, c.stroke);
    }
}

} // namespace
