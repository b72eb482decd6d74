#include "batch/document/loaders/PdfDocument.h"

#include "batch/document/loaders/EngineBuffers.h"
#include "batch/document/model/Document.h"
#include "batch/document/model/ExtractionData.h"
#include "batch/geometry/BasicBox.h"
#include "batch/geometry/PolygonClip.h"
#include "batch/imageanalysis/RegionDetection.h"
#include "batch/imageanalysis/WorkingScale.h"
#include "batch/ocr/TextPage.h"
#include "batch/vectorgraphics/VgExtractionEngine.h"
#include "batch/vectorgraphics/VgPrimitiveReading.h"
#include "plugins/poppler/PopplerDocumentFactory.h"
#include "plugins/poppler/glib/PopplerPageFunctions.h"
#include "utility/BaseSingletonFactory.h"
#include "utility/Exceptions.h"

#include <boost/filesystem/operations.hpp>

#include <malloc.h>

#include <cstdio>

#include <list>
#include <memory>
#include <string>
#include <vector>

namespace Talvo {
namespace Io {

using Document::Page;

namespace {

typedef VectorGraphics::Engine::VgExtractionEngine<float> VgEngine;

// Non-interpretable regions are rendered at 576 dpi and placed in points.
const float kRegionRenderScale = 8.0f;
const int kRegionPixelsPerPoint = 8;
// Whole pages at 288 dpi times the document's scale.
const float kPageRenderScale = 4.0f;

[[noreturn]] void fail(Exceptions::ErrorCodeType code)
{
    throw Exceptions::BaseException(code, Exceptions::Error);
}

[[noreturn]] void fail(Exceptions::ErrorCodeType code, const std::string& reason)
{
    throw Exceptions::BaseException(code, reason);
}

struct PageRelease {
    void operator()(PopplerPage* page) const { g_object_unref(page); }
};
typedef std::unique_ptr<PopplerPage, PageRelease> PdfPageHandle;

struct BufferRelease {
    void operator()(unsigned char* buffer) const { delete[] buffer; }
};
typedef std::unique_ptr<unsigned char[], BufferRelease> PluginBuffer;

// The open PDF's page behind a page or sub-page; null when there is none.
PdfPageHandle pdfPageOf(Page* page)
{
    if (!page)
        return PdfPageHandle();
    return PdfPageHandle(Plugins::Poppler::PopplerDocumentFactory::getPage(page->getDocumentPage()->getId()));
}

// The plug-in's buffers come from array-new, which takes its memory from
// malloc here, so the block's usable size bounds every read.
ByteCursor cursorOver(const PluginBuffer& buffer)
{
    return ByteCursor(buffer.get(), malloc_usable_size(buffer.get()));
}

// 2 x (high - low) + 1 through single precision, as a pixel count.
int doubledExtent(int low, int high)
{
    const float doubled = 2.0f * static_cast<float>(static_cast<long long>(high) - low);
    return Geometry::clampToInt(static_cast<long long>(Geometry::truncateToInt(doubled)) + 1);
}

// A size in points: whole points without a fraction.
std::string points(double value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.10g", value);
    return text;
}

const std::list<BasicPolygon<int>>& regionsOf(Page* page)
{
    static const std::list<BasicPolygon<int>> none;
    return page->hasEngineDataHolder() ? page->getEngineDataHolder()->mRegions : none;
}

} // namespace

// ---- PdfDocumentLoader -----------------------------------------------------------

void PdfDocumentLoader::load(const char* path)
{
    BaseDocumentLoader::load(path);
    if (!mpDocument)
        return;
    if (mpDocument->getDocumentType() != Document::NotLoadedDocumentType)
        fail(Exceptions::InvalidInputFileType);

    // The plug-in opens file URIs, which need an absolute path.
    boost::filesystem::path file(path);
    if (!file.is_absolute()) {
        boost::system::error_code error;
        const boost::filesystem::path current = boost::filesystem::current_path(error);
        if (!error)
            file = boost::filesystem::absolute(file, current);
    }
    Plugins::Poppler::PopplerDocumentFactory::open(file.string().c_str());
    if (!Plugins::Poppler::PopplerDocumentFactory::isOpen())
        fail(Exceptions::CannotOpenInputFile,
             file.string() + ": " + Plugins::Poppler::PopplerDocumentFactory::getOpenFailure());

    mpDocument->setDocumentType(Document::PdfDocumentType);
    const int count = poppler_document_get_n_pages(Plugins::Poppler::PopplerDocumentFactory::get());
    // Page by page (each counts its images in the PDF), so that a stop is
    // noticed between pages.
    addPagesByRanges(count);
    if (mpDocument->getPageCount() == 0)
        failWithoutPages(count);
    // A page larger than a PDF page may be is a damaged file; its size is
    // checked before it is turned into integers or pixels anywhere.
    for (int i = 0; i < mpDocument->getPageCount(); ++i) {
        Page* page = mpDocument->getDocumentPage(i);
        PdfPageHandle pdfPage = pdfPageOf(page);
        if (!pdfPage)
            continue;
        double widthPt = 0;
        double heightPt = 0;
        poppler_page_get_size(pdfPage.get(), &widthPt, &heightPt);
        if (!Geometry::fitsPageWindow(widthPt, heightPt))
            fail(Exceptions::CannotOpenInputFile,
                 file.string() + ": page " + std::to_string(page->getId() + 1) + " measures " + points(widthPt) +
                     " x " + points(heightPt) + " points, more than the largest PDF page of " +
                     points(Geometry::LargestPageSidePt) + " points a side");
    }
}

// ---- PdfDocumentDataExtractor ----------------------------------------------------

bool PdfDocumentDataExtractor::extractTextPage(Page* page)
{
    PdfPageHandle pdfPage = pdfPageOf(page);
    if (!pdfPage)
        return true;
    PluginBuffer buffer(poppler_page_get_structured_text(pdfPage.get()));
    if (!buffer)
        return true;
    Ocr::TextPage* textPage = page->getExtractionDataHolder()->mpDocumentTextPage;
    if (!textPage)
        return true;
    // The plug-in's buffer holds no page id.
    ByteCursor cursor = cursorOver(buffer);
    if (!textPage->readBuffer(cursor, page->getDocumentPage()->getId()))
        return false;
    textPage->removeUnselectedText(regionsOf(page));
    return true;
}

void PdfDocumentDataExtractor::extractGraphics(Page* page)
{
    PdfPageHandle pdfPage = pdfPageOf(page);
    if (!pdfPage)
        return;
    PluginBuffer buffer(poppler_page_get_vector_graphics(pdfPage.get()));
    if (!buffer)
        return;
    VgEngine::clear();
    ByteCursor cursor = cursorOver(buffer);
    // The primitives' 288-dpi units become the model's coordinates here: what
    // lies far off the page is moved to its reach, so that no later step
    // overflows an int.
    double widthPt = 0;
    double heightPt = 0;
    poppler_page_get_size(pdfPage.get(), &widthPt, &heightPt);
    const Geometry::ClipWindow window = Geometry::pageWindow(widthPt, heightPt, 4);
    if (!VectorGraphics::Engine::VgPrimitiveReader::read(cursor, &window))
        return;
    VectorGraphics::Engine::VgUnselectedPrimitiveEraser::erase(regionsOf(page));
    VgEngine::mPrimitiveReadFromBuffer = true;
}

void PdfDocumentDataExtractor::createEmptyBitmaps(Page* page)
{
    // Once per page: extractBitmaps asks again.
    if (!page || !page->isDocumentPage() || page->getImagePageCount() > 0)
        return;
    PdfPageHandle pdfPage = pdfPageOf(page);
    if (!pdfPage)
        return;
    const int count = poppler_page_get_image_count(pdfPage.get());
    for (int i = 0; i < count; ++i)
        new Page(page->getDocument(), page, true); // owned by page
}

void PdfDocumentDataExtractor::extractImageBitmap(Page* page)
{
    // A rendered region is no image of the PDF page.
    if (page->getBitmap().getWidth() > 0 || page->isMadeFromNoninterpretableVectorGraphics())
        return;
    PdfPageHandle pdfPage = pdfPageOf(page);
    if (!pdfPage)
        return;
    // An image above the pixel budget is not decoded: its page keeps the
    // size alone.
    extractDocumentCoordinates(page);
    if (page->getPixelWidth() > 0 && page->getPixelHeight() > 0 &&
        !Bitmap::fitsPictureBudget(page->getPixelWidth(), page->getPixelHeight()))
        return;
    initPageBitmap(page, poppler_page_get_image_pixbuf(pdfPage.get(), page->getIndex()), true);
    removeUnselectedImageRegions(page);
}

void PdfDocumentDataExtractor::extractBitmap(Page* page, bool render)
{
    if (!page)
        return;
    if (page->isImagePage()) {
        extractImageBitmap(page);
        return;
    }
    if (!page->isDocumentPage() || !render || page->getBitmap().getWidth() > 0)
        return;
    PdfPageHandle pdfPage = pdfPageOf(page);
    if (!pdfPage)
        return;
    const float scale = kPageRenderScale * (page->getDocument() ? page->getDocument()->getScale() : 1.0f);
    initPageBitmap(page, poppler_page_get_page_pixbuf(pdfPage.get(), scale));
    if (page->getBitmap().getWidth() > 0)
        page->getBitmap().setResolution(Geometry::roundToInt(72.0 * scale));
}

void PdfDocumentDataExtractor::extractBitmaps(Page* page)
{
    if (!page || !page->isDocumentPage())
        return;
    createEmptyBitmaps(page);
    for (int i = 0; i < page->getImagePageCount(); ++i)
        extractImageBitmap(page->getImagePage(i));
}

void PdfDocumentDataExtractor::getDocumentPageSize(Page* page, int& width, int& height)
{
    BaseDocumentDataExtractor::getDocumentPageSize(page, width, height);
    if (width >= 1)
        return;
    if (PdfPageHandle pdfPage = pdfPageOf(page->getDocumentPage()))
        poppler_page_get_page_size(pdfPage.get(), &width, &height);
}

void PdfDocumentDataExtractor::extractDocumentCoordinates(Page* page)
{
    if (!page)
        return;
    // A sub-page's placement comes with its document page's coordinates.
    page = page->getDocumentPage();
    if (page->getDocumentWidth() >= 1)
        return;
    PdfPageHandle pdfPage = pdfPageOf(page);
    if (!pdfPage)
        return;

    int width = 0;
    int height = 0;
    poppler_page_get_page_size(pdfPage.get(), &width, &height);
    page->setDocumentSize(width, height);
    if (page->getBitmap().getWidth() <= 0)
        page->setPixelSize(width, height);

    const int imageCount = page->getImagePageCount();
    if (imageCount == 0)
        return;
    if (page->getImagePage(0)->getDocumentWidth() == 0) {
        GList* mapping = poppler_page_get_image_mapping(pdfPage.get());
        int entries = 0;
        for (GList* item = mapping; item && entries < imageCount; item = item->next, ++entries) {
            const PopplerImageMapping* placement = static_cast<const PopplerImageMapping*>(item->data);
            Page* image = placement ? page->getImagePage(placement->image_id) : nullptr;
            if (!image)
                continue;
            const int x = Geometry::roundToInt(placement->area.x1);
            const int y = Geometry::roundToInt(placement->area.y1);
            image->setDocumentPosition(x, y);
            const long long x2 = Geometry::roundToInt(placement->area.x2);
            const long long y2 = Geometry::roundToInt(placement->area.y2);
            image->setDocumentSize(Geometry::clampToInt(x2 - x), Geometry::clampToInt(y2 - y));
        }
        if (mapping)
            poppler_page_free_image_mapping(mapping);
    }
    if (page->getImagePage(0)->getPixelWidth() == 0) {
        for (int i = 0; i < imageCount; ++i) {
            // A rendered region is no image of the PDF page; each look-up
            // draws the whole page again.
            if (page->getImagePage(i)->isMadeFromNoninterpretableVectorGraphics())
                continue;
            int imageWidth = 0;
            int imageHeight = 0;
            poppler_page_get_image_size(pdfPage.get(), i, &imageWidth, &imageHeight);
            page->getImagePage(i)->setPixelSize(imageWidth, imageHeight);
        }
    }
}

bool PdfDocumentDataExtractor::extractNoninterpretableVectorGraphicsBitmaps(Page* page)
{
    if (!page || !page->isDocumentPage() || !page->hasPageExtractionDataHolder())
        return false;
    const RegionDetection* layout = page->getExtractionDataHolder()->mpRegionDetection;
    if (!layout || layout->getNoninterpretableGraphicalRegionCount() == 0)
        return false;
    PdfPageHandle pdfPage = pdfPageOf(page);
    if (!pdfPage)
        return false;

    // Copied: adding sub-pages may not touch the layout, but stay safe.
    const std::vector<BasicBox<int>> boxes = layout->getNoninterpretableGraphicalRegions();
    std::vector<PopplerPageSlice> slices;
    std::vector<double> letterHeightsPx; // one per slice
    for (size_t i = 0; i < boxes.size(); ++i) {
        const BasicBox<int>& box = boxes[i];
        const int width = doubledExtent(box.xMin, box.xMax);
        const int height = doubledExtent(box.yMin, box.yMax);
        if (width > 0 && height > 0) {
            slices.push_back(PopplerPageSlice{Geometry::truncateToInt(2.0f * static_cast<float>(box.xMin)),
                                              Geometry::truncateToInt(2.0f * static_cast<float>(box.yMin)), width,
                                              height});
            letterHeightsPx.push_back(kRegionRenderScale / kPageRenderScale
                                      * layout->getNoninterpretableLetterHeight(static_cast<int>(i)));
        }
    }
    const auto take = [&](size_t i, GdkPixbuf* pixbuf) {
        const PopplerPageSlice& slice = slices[i];
        Page* image = new Page(page->getDocument(), page, true); // owned by page
        initPageBitmap(image, pixbuf);
        if (image->getBitmap().getWidth() > 0) {
            image->getBitmap().setResolution(Geometry::roundToInt(72.0 * kRegionRenderScale));
            // A large drawing rendered at this resolution has strokes and
            // letters far larger than the bitmap route was made for: it
            // reads the drawing reduced to its working scale. The document
            // size stays, so positions map back through the pixel size.
            Bitmap& bitmap = image->getBitmap();
            const double reduction = WorkingScale::reductionFactor(bitmap, letterHeightsPx[i]);
            if (WorkingScale::reduce(bitmap, reduction)) {
                image->setPixelSize(bitmap.getWidth(), bitmap.getHeight());
                bitmap.setResolution(Geometry::roundToInt(72.0 * kRegionRenderScale / reduction));
            }
        }
        image->setMadeFromNoninterpretableVectorGraphics(true);
        image->setDocumentPosition(slice.x / kRegionPixelsPerPoint, slice.y / kRegionPixelsPerPoint);
        image->setDocumentSize(slice.width / kRegionPixelsPerPoint, slice.height / kRegionPixelsPerPoint);
        removeUnselectedImageRegions(image);
    };
    // Each drawing goes through the whole page: with many regions the page
    // is drawn once for all of them.
    if (slices.size() > 1) {
        poppler_page_take_slice_pixbufs(pdfPage.get(), kRegionRenderScale, slices, take);
        return true;
    }
    for (size_t i = 0; i < slices.size(); ++i)
        take(i, poppler_page_get_pixbuf(pdfPage.get(), kRegionRenderScale, slices[i].width, slices[i].height,
                                        slices[i].x, slices[i].y, slices[i].width, slices[i].height));
    return true;
}

void PdfDocumentDataExtractor::initPageBitmap(Page* page, GdkPixbuf* pixbuf, bool packedRows)
{
    if (!pixbuf)
        return;
    if (!page) {
        g_object_unref(pixbuf);
        return;
    }
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const int rowstride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
    const gsize byteLength = gdk_pixbuf_get_byte_length(pixbuf);

    const gsize packedRow = static_cast<gsize>(width > 0 ? width : 0) * static_cast<gsize>(channels > 0 ? channels : 0);
    const gsize step = packedRows ? packedRow : static_cast<gsize>(rowstride > 0 ? rowstride : 0);
    // The last row needs only its pixels.
    const bool fits = width > 0 && height > 0 && channels >= 3 && pixels && step >= packedRow &&
                      static_cast<gsize>(height - 1) * step + packedRow <= byteLength;

    Bitmap& bitmap = page->getBitmap();
    if (fits)
        bitmap.init(width, height);
    if (fits && bitmap.getWidth() == width && bitmap.getBuffer()) {
        unsigned char* target = bitmap.getBuffer();
        for (int y = 0; y < height; ++y) {
            const guchar* source = pixels + static_cast<gsize>(y) * step;
            for (int x = 0; x < width; ++x, source += channels, target += 3) {
                target[0] = source[0];
                target[1] = source[1];
                target[2] = source[2];
            }
        }
        page->setPixelSize(width, height);
    }
    g_object_unref(pixbuf);
}

} // namespace Io
} // namespace Talvo
