// Blanking of raster pixels outside the selected regions.

#include "../document_test_support.h"
#include "batch/document/extraction/DocumentDataExtractor.h"
#include "batch/document/model/Document.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using Talvo::Document::Document;
using Talvo::Document::Page;

namespace {

// Differs from white and from the red background used below, so a pixel that was painted over can
// be told from one that was kept.
const unsigned long kInk = 0x102030;

class MaskingTest : public doctest::OptionsTest {
};

BasicPolygon<int> polygon(const std::vector<std::pair<int, int>>& points)
{
    BasicPolygon<int> result;
    for (const auto& p : points)
        result.points.push_back(BasicPoint<int>(p.first, p.second));
    return result;
}

// Goes round the four corners, so either of two opposite corners may come first: (100, 60, -5, -5)
// covers the same area as (-5, -5, 100, 60).
BasicPolygon<int> rectangle(int x1, int y1, int x2, int y2)
{
    return polygon({{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}});
}

// Ink everywhere but a white frame column at x = 0.
Bitmap inked(int width, int height)
{
    // A newly initialised bitmap is white, so skipping x = 0 is enough to leave the frame column.
    Bitmap bitmap;
    bitmap.init(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 1; x < width; ++x)
            bitmap.draw_pixel(x, y, kInk);
    return bitmap;
}

// Reads three bytes per pixel. The length is passed explicitly, so zero bytes in the picture don't
// cut the string short.
std::string bytesOf(Bitmap& bitmap)
{
    return std::string(reinterpret_cast<const char*>(bitmap.getBuffer()),
                       static_cast<size_t>(bitmap.getPixelCount()) * 3);
}

// The pixels that are not the background colour.
std::vector<bool> inkMap(Bitmap& bitmap)
{
    // Lists the pixels row by row, so two maps of bitmaps with the same size can be compared entry
    // by entry.
    std::vector<bool> ink;
    for (int y = 0; y < bitmap.getHeight(); ++y)
        for (int x = 0; x < bitmap.getWidth(); ++x)
            ink.push_back(!bitmap.is_color(x, y, bitmap.getBackgroundColor()));
    return ink;
}

// An image sub-page of a bitmap document holding the picture.
Page* imagePage(Document& document, const Bitmap& bitmap)
{
    document.setDocumentType(Talvo::Document::ImageDocumentType);
    Page* page = document.addPage();
    return new Page(&document, bitmap, page, true);
}

} // namespace

TEST_F(MaskingTest, PixelsOutsideTheRegionsTakeTheBackgroundColour)
{
    const int width = 100;
    const int height = 60;
    struct Case {
        const char* what;
        std::vector<BasicPolygon<int>> regions;
        // Whether the ink at (x, y) stays.
        std::function<bool(int, int)> kept;
    };
    // Right and lower edges are exclusive: a rectangle to (50, 60) keeps x up to 49, and one to
    // (99, 59) loses column 99 and row 59 of the 100 by 60 bitmap. An empty list masks nothing,
    // whereas a polygon of two points encloses no area and so masks everything. In the triangle
    // pixel (10, 20) stays, but (10, 10) on the diagonal goes.
    const Case cases[] = {
        {"no regions", {}, [](int, int) { return true; }},
        {"left half", {rectangle(0, 0, 50, 60)}, [](int x, int) { return x < 50; }},
        {"whole bitmap by opposite corners beside a small one",
         {rectangle(5, 5, 6, 6), rectangle(-5, -5, 100, 60)},
         [](int, int) { return true; }},
        {"whole bitmap given from its far corner", {rectangle(100, 60, -5, -5)}, [](int, int) { return true; }},
        {"the bitmap's own extent is tested pixel by pixel",
         {rectangle(0, 0, 99, 59)},
         [](int x, int y) { return x < 99 && y < 59; }},
        {"a two-point polygon selects nothing", {polygon({{0, 0}, {100, 60}})}, [](int, int) { return false; }},
        {"a lower-left triangle", {polygon({{0, 0}, {60, 60}, {0, 60}})}, [](int x, int y) { return x < y; }},
        {"two regions together",
         {rectangle(0, 0, 10, 60), rectangle(90, 0, 100, 60)},
         [](int x, int) { return x < 10 || x >= 90; }},
    };
    for (const Case& c : cases) {
        Document document;
        const Bitmap original = inked(width, height);
        Page* page = imagePage(document, original);
        for (const BasicPolygon<int>& region : c.regions)
            page->getEngineDataHolder()->mRegions.push_back(region);

        // Scale 1 and offset (0, 0) leave the regions in pixel coordinates, so the predicates can
        // be written directly in x and y.
        Talvo::Io::BaseDocumentDataExtractor().removeUnselectedBitmapRegions(page, 1.0f, BasicPoint<int>(0, 0));
        // Builds the expected picture from the predicate alone, independently of the masking code.
        Bitmap expected = inked(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (!c.kept(x, y))
                    expected.draw_pixel(x, y, expected.getBackgroundColor());
        // The map shows whether the right pixels were masked; the byte comparison after it also
        // requires their exact colours.
        EXPECT_EQ(inkMap(expected), inkMap(page->getBitmap())) << c.what;
        EXPECT_EQ(bytesOf(expected), bytesOf(page->getBitmap())) << c.what;
        // The page's own polygons are not changed.
        EXPECT_EQ(c.regions.size(), page->hasEngineDataHolder() ? page->getEngineDataHolder()->mRegions.size() : 0u);
    }
}

TEST_F(MaskingTest, PaintsWithTheBitmapsBackgroundAndMovesThenScalesRegions)
{
    Document document;
    Page* page = imagePage(document, inked(40, 40));
    // Set after the ink is drawn, so the column at x = 0 stays white and is no longer background.
    page->getBitmap().setBackgroundColor(0xFF0000);
    // (10, 10)-(20, 20) moved by (-10, -10), then doubled: (0, 0)-(20, 20).
    page->getEngineDataHolder()->mRegions.push_back(rectangle(10, 10, 20, 20));
    Talvo::Io::BaseDocumentDataExtractor().removeUnselectedBitmapRegionsBasedOnGdk(page, 2.0f,
                                                                                  BasicPoint<int>(-10, -10));
    Bitmap& bitmap = page->getBitmap();
    // Tells the order of the steps apart: scaling before moving would give (10, 10)-(30, 30) and
    // paint this pixel over.
    EXPECT_TRUE(bitmap.is_color(5, 5, kInk));
    EXPECT_TRUE(bitmap.is_color(19, 19, kInk));
    EXPECT_TRUE(bitmap.is_color(20, 5, 0xFF0000));
    EXPECT_TRUE(bitmap.is_color(5, 30, 0xFF0000));
    // White is not this bitmap's background: outside it is painted too.
    EXPECT_TRUE(bitmap.is_color(0, 30, 0xFF0000));
    // Inside the region nothing is repainted, so white stays white although the background is now
    // red.
    EXPECT_TRUE(bitmap.is_color(0, 5, 0xFFFFFF));
}

TEST_F(MaskingTest, PlacedImageRegionsMoveIntoItsPixels)
{
    // A PDF image at (100, 200) points, 50 points and 500 pixels wide.
    Document document;
    document.setDocumentType(Talvo::Document::PdfDocumentType);
    Page* page = document.addPage();
    Bitmap black;
    black.init(500, 500);
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 500; ++x)
            black.draw_pixel(x, y, 0x000000);
    Page* image = new Page(&document, black, page, true);
    // The region is given in document points. Subtracting the position turns (120, 220)-(130, 240)
    // into (20, 20)-(30, 40), and 500 pixels over 50 points multiply that by 10.
    image->setDocumentPosition(100, 200);
    image->setDocumentSize(50, 50);
    image->getEngineDataHolder()->mRegions.push_back(rectangle(120, 220, 130, 240));

    Talvo::Io::BaseDocumentDataExtractor().removeUnselectedImageRegions(image);
    Bitmap& bitmap = image->getBitmap();
    // The points straddle the region's edges: x 200 and 299 are kept, 199 and 300 are not, and
    // likewise y 200 and 399 against 199 and 400.
    struct Case {
        int x, y;
        bool ink;
    };
    // The region becomes (200, 200)-(300, 400) in pixels.
    const Case cases[] = {{250, 300, true},  {200, 200, true},  {299, 399, true},  {199, 300, false},
                          {300, 300, false}, {250, 199, false}, {250, 400, false}, {0, 0, false}};
    for (const Case& c : cases)
        EXPECT_EQ(c.ink, bitmap.is_color(c.x, c.y, 0x000000)) << c.x << "," << c.y;

    // A document page, and a sub-page placed without width, stay as they are.
    Bitmap unplacedPicture;
    unplacedPicture.init(20, 20);
    unplacedPicture.draw_pixel(15, 15, kInk);
    Page* unplaced = new Page(&document, unplacedPicture, page, true);
    // With a width of 0 no pixels-per-point scale can be derived, so masking is skipped. The ink
    // at (15, 15) survives although the region ends at (1, 1).
    unplaced->setDocumentSize(0, 50);
    unplaced->getEngineDataHolder()->mRegions.push_back(rectangle(0, 0, 1, 1));
    Talvo::Io::BaseDocumentDataExtractor().removeUnselectedImageRegions(unplaced);
    EXPECT_TRUE(unplaced->getBitmap().is_color(15, 15, kInk));
}

TEST_F(MaskingTest, FarReachingRegionsMaskLikeTheirNearCopies)
{
    // Both polygons of a case cut the 80 by 50 bitmap in the same way; the far one merely has
    // corners near the limits of int. The steep edge spans 4294966000 in y, which does not fit in
    // 32 bits. Between y 0 and 50 it lies far left of the bitmap, so both copies keep x < 30.
    struct Case {
        const char* what;
        BasicPolygon<int> far;
        BasicPolygon<int> near;
    };
    const Case cases[] = {
        {"diagonal", polygon({{0, 0}, {2000000000, 2000000000}, {0, 2000000000}}),
         polygon({{0, 0}, {1000, 1000}, {0, 1000}})},
        {"left of a steep edge",
         polygon({{-2147483000, -2147483000}, {30, -2147483000}, {30, 2147483000}, {-5, 2147483000}}),
         polygon({{-5, -5}, {30, -5}, {30, 100}, {-5, 100}})},
    };
    for (const Case& c : cases) {
        Document farDocument;
        Page* farPage = imagePage(farDocument, inked(80, 50));
        farPage->getEngineDataHolder()->mRegions.push_back(c.far);
        Talvo::Io::BaseDocumentDataExtractor().removeUnselectedBitmapRegions(farPage, 1.0f, BasicPoint<int>(0, 0));

        Document nearDocument;
        Page* nearPage = imagePage(nearDocument, inked(80, 50));
        nearPage->getEngineDataHolder()->mRegions.push_back(c.near);
        Talvo::Io::BaseDocumentDataExtractor().removeUnselectedBitmapRegions(nearPage, 1.0f, BasicPoint<int>(0, 0));
        EXPECT_EQ(inkMap(nearPage->getBitmap()), inkMap(farPage->getBitmap())) << c.what;
    }

    // A huge scale on a huge offset saturates instead of overflowing.
    Document document;
    Page* page = imagePage(document, inked(10, 10));
    // Adding the offset of 2000 to 2147483000 already exceeds the largest int, 2147483647, before
    // the factor 1000 is applied. The region has to stay far to the right of the bitmap, so the
    // ink at (5, 5) turns into white background.
    page->getEngineDataHolder()->mRegions.push_back(rectangle(2147483000, 0, 2147483600, 10));
    Talvo::Io::BaseDocumentDataExtractor().removeUnselectedBitmapRegions(page, 1000.0f, BasicPoint<int>(2000, 0));
    EXPECT_TRUE(page->getBitmap().is_color(5, 5, 0xFFFFFF));
}
