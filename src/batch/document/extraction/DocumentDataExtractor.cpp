/*
 * Picks the extractor that suits a page's document kind, passes requests on to it, and confines
 * pages to their selected regions. DocumentDataExtractor holds one extractor at a time and looks
 * up the page's document on each page request, replacing the extractor when the kind changes.
 * Regions are first dealt out to image sub-pages by placement, still in document units; masking
 * later moves and scales them into pixels and paints what lies outside. Both stages work on copies
 * of the region lists they read, so a page's own regions keep their units.
 */
#include "batch/document/extraction/DocumentDataExtractor.h"

#include "batch/document/loaders/EngineDocument.h"
#include "batch/document/loaders/OfficeDocument.h"
#include "batch/document/loaders/PdfDocument.h"
#include "batch/document/model/Document.h"
#include "batch/geometry/BasicPolygon.h"
#include "batch/geometry/PolygonClip.h"
#include "batch/settings/Options.h"
#include "batch/settings/TalvoTracer.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Talvo {
namespace Io {

using Document::Page;

namespace {

typedef std::list<BasicPolygon<int>> PolygonList;

// A polygon reaching far beyond the bitmap is cut to a window some bitmap
// sizes wide, so that building its scan-line region stays bounded. Pixels
// of the bitmap keep their winding number.
void clipToWindow(BasicPolygon<int>& polygon, int width, int height)
{
    // A bitmap 1000 pixels wide gives a window from -4064 to 5064; the 64 keeps some margin around
    // very small bitmaps.
    Geometry::clipPolygonToWindow(polygon, Geometry::ClipWindow{-4.0 * width - 64, -4.0 * height - 64,
                                                                5.0 * width + 64, 5.0 * height + 64});
}

// A null page, a page without a data holder and an empty list all count as having no regions.
bool hasRegions(Page* page)
{
    return page && page->hasEngineDataHolder() && !page->getEngineDataHolder()->mRegions.empty();
}

} // namespace

// ---- Selected regions --------------------------------------------------------

void BaseDocumentDataExtractor::unmarkUnselectedImages(Page* page)
{
    if (!page || !page->isDocumentPage())
        return;
    // Here no regions means nothing was chosen on this page, so the page and its images are all
    // unselected. The masking methods treat the same case the other way and leave the raster as it
    // is.
    if (!hasRegions(page)) {
        page->setSelected(false);
        for (int i = 0; i < page->getImagePageCount(); ++i)
            page->getImagePage(i)->setSelected(false);
        return;
    }
    // Placements must be known before the overlap test below reads them; the call is virtual, so
    // each document kind fills them in its own way.
    extractDocumentCoordinates(page);

    PolygonList regions = page->getEngineDataHolder()->mRegions;
    const Document::Document* document = page->getDocument();
    if (document && document->getDocumentType() == Document::PdfDocumentType) {
        // Back from 288-dpi units into points, the unit of placements.
        for (BasicPolygon<int>& region : regions)
            for (BasicPoint<int>& p : region.points) {
                // 288 dpi is four units to a point, so 288 becomes 72.
                p.x = Geometry::truncateToInt(static_cast<float>(p.x) * 0.25f);
                p.y = Geometry::truncateToInt(static_cast<float>(p.y) * 0.25f);
            }
    }
    // Boxes are computed after the conversion, because the overlap test compares them with
    // placements in the same unit.
    for (BasicPolygon<int>& region : regions)
        region.calcEnclosingBox();

    for (int i = 0; i < page->getImagePageCount(); ++i) {
        Page* image = page->getImagePage(i);
        std::list<BasicPolygon<int>>& imageRegions = image->getEngineDataHolder()->mRegions;
        // Clearing first keeps a second run from adding the same regions twice.
        imageRegions.clear();
        // The sums are made in 64 bits so that position plus size cannot overflow. Taking the
        // minimum and maximum afterwards allows for a negative width or height.
        const long long x1 = image->getDocumentX();
        const long long x2 = x1 + image->getDocumentWidth();
        const long long y1 = image->getDocumentY();
        const long long y2 = y1 + image->getDocumentHeight();
        const long long xLow = std::min(x1, x2);
        const long long xHigh = std::max(x1, x2);
        const long long yLow = std::min(y1, y2);
        const long long yHigh = std::max(y1, y2);
        for (const BasicPolygon<int>& region : regions) {
            const BasicBox<int>& box = region.enclosingBox;
            // Touching edges count as overlap: an image from 0 to 100 and a box from 100 to 150
            // give 100 <= 100. The test uses the region's enclosing box, so a slanted region may
            // be given to an image that its outline misses.
            const bool xOverlap = std::max<long long>(xLow, box.xMin) <= std::min<long long>(xHigh, box.xMax);
            const bool yOverlap = std::max<long long>(yLow, box.yMin) <= std::min<long long>(yHigh, box.yMax);
            if (xOverlap && yOverlap) {
                BasicPolygon<int> copy;
                copy.points = region.points;
                imageRegions.push_back(copy);
            }
        }
        // Images are only ever unselected here; one that was already unselected stays so even when
        // a region touches it.
        if (imageRegions.empty())
            image->setSelected(false);
    }
}

// ---- Masking ------------------------------------------------------------------

void BaseDocumentDataExtractor::removeUnselectedBitmapRegionsBasedOnGdk(Page* page, float scale,
                                                                       const BasicPoint<int>& offset)
{
    if (!hasRegions(page) || page->getPixelWidth() <= 0 || page->getPixelHeight() <= 0)
        return;
    Bitmap& bitmap = page->getBitmap();
    const int width = bitmap.getWidth();
    const int height = bitmap.getHeight();
    unsigned char* pixels = bitmap.getBuffer();
    // The loops below trust width and height for their addressing, so a raster holding fewer
    // pixels than that is left alone. The product is taken in 64 bits to avoid overflow.
    if (!pixels || width <= 0 || height <= 0 || static_cast<long long>(width) * height > bitmap.getPixelCount())
        return;

    PolygonList regions = page->getEngineDataHolder()->mRegions;
    const unsigned long background = bitmap.getBackgroundColor();
    std::vector<BasicGdkPolygon<int>> insideTests;
    for (BasicPolygon<int>& region : regions) {
        for (BasicPoint<int>& p : region.points) {
            // The offset is in the region's own units and must come before the scale: 150 with
            // offset -100 and scale 2 gives 100, while scaling first would give 200.
            if (offset.x != 0 || offset.y != 0) {
                p.x = Geometry::clampToInt(static_cast<long long>(p.x) + offset.x);
                p.y = Geometry::clampToInt(static_cast<long long>(p.y) + offset.y);
            }
            if (scale != 1.0f) {
                p.x = Geometry::truncateToInt(static_cast<float>(p.x) * scale);
                p.y = Geometry::truncateToInt(static_cast<float>(p.y) * scale);
            }
        }
        // Regions add up, so one that covers the whole raster leaves nothing to paint, whatever
        // the others are. The test needs the region's own corners and so runs before clipping; no
        // pixel has been changed yet when it returns.
        if (region.points.size() == 4) {
            std::list<BasicPoint<int>>::const_iterator third = region.points.begin();
            std::advance(third, 2);
            const BasicBox<int> corners(region.points.front(), *third);
            region.calcEnclosingBox();
            if (region.enclosingBox == corners && corners.xMin <= 0 && corners.yMin <= 0 &&
                corners.xMax >= page->getPixelWidth() && corners.yMax >= page->getPixelHeight())
                return; // one rectangle covers everything
        }
        clipToWindow(region, width, height);
        BasicGdkPolygon<int> test;
        test.points = region.points;
        test.calcEnclosingBox();
        insideTests.push_back(test);
    }

    // The colour is packed with red in the high byte and blue in the low one: 0xFF8000 gives 255,
    // 128 and 0.
    const unsigned char red = static_cast<unsigned char>((background >> 16) & 0xFF);
    const unsigned char green = static_cast<unsigned char>((background >> 8) & 0xFF);
    const unsigned char blue = static_cast<unsigned char>(background & 0xFF);
    for (int y = 0; y < height; ++y) {
        // Rows follow each other without padding, three bytes to a pixel.
        unsigned char* pixel = pixels + static_cast<size_t>(y) * static_cast<size_t>(width) * 3;
        for (int x = 0; x < width; ++x, pixel += 3) {
            // Painting would not change a pixel that already has the background colour, so the
            // costlier polygon tests are skipped.
            if (pixel[0] == red && pixel[1] == green && pixel[2] == blue)
                continue;
            const BasicPoint<int> point(x, y);
            bool inside = false;
            // Lying inside one region is enough to keep the pixel.
            for (const BasicGdkPolygon<int>& test : insideTests)
                if (test.BasicGdkPolygon<int>::isPointInside(point)) {
                    inside = true;
                    break;
                }
            if (!inside) {
                pixel[0] = red;
                pixel[1] = green;
                pixel[2] = blue;
            }
        }
    }
}

void BaseDocumentDataExtractor::removeUnselectedBitmapRegions(Page* page, float scale, const BasicPoint<int>& offset)
{
    removeUnselectedBitmapRegionsBasedOnGdk(page, scale, offset);
}

void BaseDocumentDataExtractor::removeUnselectedImageRegions(Page* page)
{
    if (!page || page->isDocumentPage() || !hasRegions(page))
        return;
    // The placement gives both the offset and the scale below, so it has to be filled in first.
    extractDocumentCoordinates(page);
    if (page->getPixelWidth() < 1)
        return;
    // A page placed with no width has no scale into its pixels.
    if (page->getDocumentWidth() <= 0)
        return;
    // Subtracting the placement makes the image's corner the origin. For an image placed at x 100,
    // 150 units wide and 300 pixels across, region x 130 becomes 30 and then, at scale 2, pixel
    // 60.
    const BasicPoint<int> offset(Geometry::truncateToInt(-static_cast<float>(page->getDocumentX())),
                                 Geometry::truncateToInt(-static_cast<float>(page->getDocumentY())));
    // The one factor comes from the widths and serves both axes.
    const float scale = static_cast<float>(page->getPixelWidth()) / static_cast<float>(page->getDocumentWidth());
    removeUnselectedBitmapRegionsBasedOnGdk(page, scale, offset);
}

// ---- Image documents ------------------------------------------------------------

void BaseDocumentDataExtractor::getDocumentPageSize(Page* page, int& width, int& height)
{
    // The size is read from the document page, so a sub-page reports its parent's size and not its
    // own.
    page = page->getDocumentPage();
    width = page->getDocumentWidth();
    height = page->getDocumentHeight();
}

void ImageDocumentDataExtractor::extractBitmap(Page* page, bool)
{
    // Regions are given in the picture's pixels as decoded; preprocessing
    // may have enlarged the raster since.
    float scale = 1.0f;
    // A picture decoded 400 wide and enlarged to 800 gives a scale of 2. When either width is
    // unknown the scale stays 1 and regions are taken as raster pixels.
    if (page && page->getDocumentWidth() > 0 && page->getPixelWidth() > 0)
        scale = static_cast<float>(page->getPixelWidth()) / static_cast<float>(page->getDocumentWidth());
    removeUnselectedBitmapRegions(page, scale, BasicPoint<int>(0, 0));
}

void ImageDocumentDataExtractor::extractDocumentCoordinates(Page* page)
{
    // The size is recorded once and then kept, so this must first run while the raster still has
    // its decoded size. Recording it again after an enlargement would bring the scale in
    // extractBitmap back to 1 and misplace the regions.
    if (!page || page->isDocumentPage() || page->getDocumentWidth() > 0)
        return;
    page->setDocumentPosition(0, 0);
    page->setDocumentSize(page->getPixelWidth(), page->getPixelHeight());
}

// ---- Dispatcher -----------------------------------------------------------------

void DocumentDataExtractor::createDocumentDataExtractor(Document::Document* document)
{
    if (!document)
        return;
    int kind = NoKind;
    switch (document->getDocumentType()) {
    case Document::ImageDocumentType:
        kind = ImageKind;
        break;
    case Document::PdfDocumentType:
        kind = PdfKind;
        break;
    case Document::EngineDocumentType:
        kind = EngineKind;
        break;
    case Document::OfficeDocumentType:
        kind = OfficeKind;
        break;
    default:
        kind = NoKind;
        break;
    }
    // Documents of the same kind share the extractor, which therefore lives on from one document
    // to the next.
    if (kind == mKind)
        return;
    // Pointers handed out earlier by getExtractor() are dangling from here on. For an unlisted
    // document type nothing replaces the old extractor and requests get their defaults.
    mpExtractor.reset();
    mKind = kind;
    if (kind == ImageKind)
        mpExtractor.reset(new ImageDocumentDataExtractor());
    else if (kind == PdfKind)
        mpExtractor.reset(new PdfDocumentDataExtractor());
    else if (kind == EngineKind)
        mpExtractor.reset(new EngineDocumentDataExtractor());
    else if (kind == OfficeKind)
        mpExtractor.reset(new OfficeDocumentDataExtractor());
}

void DocumentDataExtractor::createDocumentDataExtractor(Page* page)
{
    if (page && page->getDocument())
        createDocumentDataExtractor(page->getDocument());
}

void DocumentDataExtractor::clear()
{
    // Both members are reset together: with the old kind kept, the next request for that kind
    // would return early and find no extractor.
    mpExtractor.reset();
    mKind = NoKind;
}

// Choosing again on each request lets pages of different documents be mixed freely, at the price
// of a new extractor whenever the kind changes.
BaseDocumentDataExtractor* DocumentDataExtractor::forPage(Page* page)
{
    if (!page || !page->getDocument())
        return nullptr;
    createDocumentDataExtractor(page->getDocument());
    return mpExtractor.get();
}

bool DocumentDataExtractor::extractTextPage(Page* page)
{
    BaseDocumentDataExtractor* extractor = forPage(page);
    // Having no extractor counts as success, since false is kept for a broken text buffer.
    return !extractor || extractor->extractTextPage(page);
}

void DocumentDataExtractor::extractGraphics(Page* page)
{
    if (BaseDocumentDataExtractor* extractor = forPage(page))
        extractor->extractGraphics(page);
}

bool DocumentDataExtractor::extractVectorGraphics(Page* page)
{
    BaseDocumentDataExtractor* extractor = forPage(page);
    return !extractor || extractor->extractVectorGraphics(page);
}

void DocumentDataExtractor::createEmptyBitmaps(Page* page)
{
    if (BaseDocumentDataExtractor* extractor = forPage(page))
        extractor->createEmptyBitmaps(page);
}

void DocumentDataExtractor::extractBitmap(Page* page, bool render)
{
    if (BaseDocumentDataExtractor* extractor = forPage(page))
        extractor->extractBitmap(page, render);
}

void DocumentDataExtractor::extractBitmaps(Page* page)
{
    if (BaseDocumentDataExtractor* extractor = forPage(page))
        extractor->extractBitmaps(page);
}

void DocumentDataExtractor::extractEmbeddedObjects(Page* page)
{
    if (BaseDocumentDataExtractor* extractor = forPage(page))
        extractor->extractEmbeddedObjects(page);
}

void DocumentDataExtractor::extractDocumentCoordinates(Page* page)
{
    if (BaseDocumentDataExtractor* extractor = forPage(page))
        extractor->extractDocumentCoordinates(page);
}

void DocumentDataExtractor::getDocumentPageSize(Page* page, int& width, int& height)
{
    // The outputs are set first so that they are defined even when no extractor answers.
    width = 0;
    height = 0;
    if (BaseDocumentDataExtractor* extractor = forPage(page))
        extractor->getDocumentPageSize(page, width, height);
}

bool DocumentDataExtractor::extractNoninterpretableVectorGraphicsBitmaps(Page* page)
{
    BaseDocumentDataExtractor* extractor = forPage(page);
    // Unlike the text and vector requests, this one answers false without an extractor, as the
    // base class does.
    return extractor ? extractor->extractNoninterpretableVectorGraphicsBitmaps(page) : false;
}

void DocumentDataExtractor::unmarkUnselectedImages(Document::Document* document)
{
    // This early return matters: without the option, pages holding no regions would all be
    // unselected by the loop below.
    if (!document || Options::OptionStoreFactory::create()->mSelectedRegions.empty())
        return;
    Tracers::TalvoTracerFactory::create()->writeMessage("Unmarking unselected images\n", true);
    createDocumentDataExtractor(document);
    if (!mpExtractor)
        return;
    // The pages all belong to one document, so the extractor chosen above serves the whole loop.
    for (int i = 0; i < document->getPageCount(); ++i)
        mpExtractor->unmarkUnselectedImages(document->getDocumentPage(i));
}

} // namespace Io
} // namespace Talvo
