/*
 * Tells document types from file extensions and turns the bounds of pages and molecules into
 * whole-number rectangles in document units. The listener keeps stores for one document, keyed by
 * document page, and drops them when another document comes in. A page store is sized and filled
 * in one call, whereas a molecule store is only sized and its lists are filled one by one through
 * createMappings. Filling first runs the coordinate extractor on the page, then picks the sub-page
 * and its scale, and finally appends one rectangle per molecule.
 */
#include "batch/document/model/MappingStores.h"

#include "batch/document/extraction/DocumentDataExtractor.h"
#include "batch/document/model/ExtractionData.h"
#include "batch/geometry/BasicBox.h"
#include "batch/settings/Options.h"
#include "utility/FileHandlers.h"
#include "utility/StringHandlers.h"

#include <algorithm>
#include <cmath>

namespace Talvo {
namespace Document {

using Utility::Handlers::StringHandler;

// ---- DocumentTypeCalculator ----------------------------------------------------

DocumentType DocumentTypeCalculator::noExtensionType()
{
    // Only engine mode accepts a name without an extension.
    return Options::OptionStoreFactory::create()->mExecMode == Utility::Options::ExecModeEngine
               ? EngineDocumentType
               : UnsupportedDocumentType;
}

DocumentType DocumentTypeCalculator::getDocumentType(const boost::filesystem::path& path)
{
    // Has to be tested before the extension: in engine mode an empty path would otherwise pass as
    // a file without an extension and be given the engine type.
    if (path.empty())
        return UnsupportedDocumentType;
    return calcDocumentType(path.extension().string());
}

DocumentType DocumentTypeCalculator::getDocumentType(const char* path)
{
    if (!path || !*path)
        return UnsupportedDocumentType;
    return calcDocumentType(Utility::Handlers::FilePathHandler::getFileExtension(path));
}

DocumentType DocumentTypeCalculator::calcDocumentType(const std::string& extension)
{
    // A lone dot is what a name ending in a dot yields, so it counts as no extension.
    if (extension.empty() || extension == ".")
        return noExtensionType();
    // The pointer selects the table overload; passing the string itself would call this function
    // again without end.
    return calcDocumentType(extension.c_str());
}

DocumentType DocumentTypeCalculator::calcDocumentType(const char* extension)
{
    struct Entry {
        const char* extension;
        DocumentType type;
    };
    static const Entry table[] = {
        {"pdf", PdfDocumentType},    {"docx", OfficeDocumentType}, {"doc", OfficeDocumentType},
        {"html", HtmlDocumentType},  {"htm", HtmlDocumentType},    {"bmp", ImageDocumentType},
        {"gif", ImageDocumentType},  {"jpg", ImageDocumentType},   {"jpeg", ImageDocumentType},
        {"jpe", ImageDocumentType},  {"jif", ImageDocumentType},   {"jpc", ImageDocumentType},
        {"jpf", ImageDocumentType},  {"jpx", ImageDocumentType},   {"jp2", ImageDocumentType},
        {"j2c", ImageDocumentType},  {"j2k", ImageDocumentType},   {"pbm", ImageDocumentType},
        {"pgm", ImageDocumentType},  {"png", ImageDocumentType},   {"pnm", ImageDocumentType},
        {"ppm", ImageDocumentType},  {"rgb", ImageDocumentType},   {"rgba", ImageDocumentType},
        {"bw", ImageDocumentType},   {"sgi", ImageDocumentType},   {"tiff", ImageDocumentType},
        {"tif", ImageDocumentType},  {"xbm", ImageDocumentType},   {"xpm", ImageDocumentType},
        {"wmf", ImageDocumentType},  {"emf", ImageDocumentType},   {"wbmp", ImageDocumentType},
        {"wbm", ImageDocumentType},  {"pct", ImageDocumentType},   {"ras", ImageDocumentType},
        {"psd", ImageDocumentType},  {"raw", ImageDocumentType},
    };
    if (!extension)
        return UnsupportedDocumentType;
    // Drops one leading dot, as the table entries have none. Nothing left after it matches no
    // entry and is unsupported, whatever the mode; the engine case is handled in the string
    // overload.
    if (*extension == '.')
        ++extension;
    for (const Entry& entry : table)
        if (StringHandler::caseCompare(extension, entry.extension) == 0)
            return entry.type;
    return UnsupportedDocumentType;
}

bool DocumentTypeCalculator::isTiff(const boost::filesystem::path& path)
{
    if (path.empty())
        return false;
    const std::string extension = path.extension().string();
    // The pointer selects the extension overload, since a std::string would convert to a path and
    // come back here.
    return !extension.empty() && isTiff(extension.c_str());
}

bool DocumentTypeCalculator::isTiff(const char* extension)
{
    if (!extension)
        return false;
    if (*extension == '.')
        ++extension;
    return StringHandler::caseCompare(extension, "tiff") == 0 || StringHandler::caseCompare(extension, "tif") == 0;
}

// ---- Mapping stores -------------------------------------------------------------

void BaseMappingStore::createMappings(int) {}

void BaseMappingStore::setListCount(int count)
{
    // Lists that survive the resize keep their mappings, which is what lets createMappings skip
    // work already done. A count of 0 or less drops them all.
    mMappings.resize(count > 0 ? static_cast<size_t>(count) : 0);
}

const MappingList* BaseMappingStore::getList(int index) const
{
    // The pointer goes into the vector, so a later setListCount may leave it dangling.
    return isListIndex(index) ? &mMappings[static_cast<size_t>(index)] : nullptr;
}

void PageMappingStore::createMappings(int)
{
    if (!mpPage || !mpPage->isDocumentPage())
        return;
    // A second call must stop here, or it would append the page's rectangle again.
    if (!mMappings.empty() && !mMappings.front().empty())
        return;
    Io::DocumentDataExtractorFactory::create()->extractDocumentCoordinates(mpPage);
    if (!mMappings.empty()) {
        MappingType page;
        page.width = mpPage->getDocumentWidth();
        page.height = mpPage->getDocumentHeight();
        mMappings.front().push_back(page);
    }
}

void MoleculeMappingStore::createMappings(int index)
{
    if (!mpPage || !mpPage->isDocumentPage())
        return;
    // Mappings are appended, so filling a list twice would double its molecules. A list that
    // stayed empty because the page had no molecules is worked out again on the next call.
    if (isListIndex(index) && !mMappings[static_cast<size_t>(index)].empty())
        return;
    Io::DocumentDataExtractorFactory::create()->extractDocumentCoordinates(mpPage);

    const int images = mpPage->getImagePageCount();
    const int objects = mpPage->getObjectPageCount();
    if (index < 0)
        return;
    Page* page = nullptr;
    float scale = 1.0f;
    // With 2 images and 3 objects, indexes 0 and 1 are images, 2 to 4 are objects 0 to 2, and 5 is
    // the page itself. Without sub-pages index 0 is the page.
    if (index == images + objects) {
        // Molecules of the vector route are in 288-dpi units.
        page = mpPage;
        // 72 / 288, which brings 288-dpi units to points.
        scale = 0.25f;
    } else if (index < images) {
        page = mpPage->getImagePage(index);
        // Document units per pixel: 600 pixels across 150 units give 0.25. The same factor serves
        // both axes, and it stays 1 when the pixel width is unknown.
        if (page->getPixelWidth() > 0)
            scale = static_cast<float>(page->getDocumentWidth()) / static_cast<float>(page->getPixelWidth());
    } else if (index < images + objects) {
        // A portrait object is scaled by its widths, others by their heights: 200 by 100 units in
        // 800 by 400 pixels give 100 / 400 = 0.25. A landscape object with a pixel height of 0
        // keeps the scale of 1.
        page = mpPage->getObjectPage(index - images);
        if (page->getPixelWidth() > 0) {
            // Molecules read from files may come with a pixel height of 0.
            if (page->getDocumentHeight() > page->getDocumentWidth())
                scale = static_cast<float>(page->getDocumentWidth()) / static_cast<float>(page->getPixelWidth());
            else if (page->getPixelHeight() > 0)
                scale = static_cast<float>(page->getDocumentHeight()) / static_cast<float>(page->getPixelHeight());
        }
    } else {
        return;
    }
    addMoleculeMappings(page, scale, index);
}

namespace {

// Bounds read from a bitmap turned to read its drawing upright, back in the
// picture's own pixels.
Graphics::Primitives::Rectangle<float> unturned(const Page* page, const Graphics::Primitives::Rectangle<float>& bounds)
{
    // Keeps the turn in 0 to 3, so four quarter turns equal none and -1 equals 3.
    const int turns = page->getQuarterTurns() & 3;
    if (turns == 0)
        return bounds;
    const float width = static_cast<float>(page->getPixelWidth());
    const float height = static_cast<float>(page->getPixelHeight());
    // Two opposite corners are enough to carry the rectangle over. In a 200 by 100 picture with
    // one turn, corners (10, 20) and (40, 60) become (20, 90) and (60, 60), that is x 20, y 60,
    // width 40 and height 30.
    float xs[2] = {bounds.x, bounds.x + bounds.width};
    float ys[2] = {bounds.y, bounds.y + bounds.height};
    for (int i = 0; i < 2; ++i) {
        // Both coordinates are saved first because xs[i] is overwritten before the old x is used
        // for ys[i].
        const float tx = xs[i];
        const float ty = ys[i];
        if (turns == 1) {
            xs[i] = ty;
            ys[i] = height - tx;
        } else if (turns == 2) {
            xs[i] = width - tx;
            ys[i] = height - ty;
        } else {
            xs[i] = width - ty;
            ys[i] = tx;
        }
    }
    Graphics::Primitives::Rectangle<float> result = bounds;
    // Turning can swap which corner comes first, so the smaller coordinates are picked again.
    // Width and height lose any minus sign here, unlike bounds that were not turned.
    result.x = std::min(xs[0], xs[1]);
    result.y = std::min(ys[0], ys[1]);
    result.width = std::fabs(xs[1] - xs[0]);
    result.height = std::fabs(ys[1] - ys[0]);
    return result;
}

} // namespace

void MoleculeMappingStore::addMoleculeMappings(Page* page, float scale, int index)
{
    if (!page)
        return;
    ExtractionData::PageExtractionDataHolder* results = page->getPageExtractionDataHolder();
    // Bounds of a sub-page are relative to it and need its place on the document page; the
    // document page itself needs no shift.
    const float offsetX = page->isDocumentPage() ? 0.0f : static_cast<float>(page->getDocumentX());
    const float offsetY = page->isDocumentPage() ? 0.0f : static_cast<float>(page->getDocumentY());
    const bool normalised = results->hasNormalisedBounds();
    for (const CT::InterpretedMolCT& molecule : results->getMolecules()) {
        // Undone before scaling, because the turn is worked out with the page's pixel size.
        const Graphics::Primitives::Rectangle<float> bounds = unturned(page, molecule.getBounds());
        float x = bounds.x * scale + offsetX;
        float y = bounds.y * scale + offsetY;
        float width = bounds.width * scale;
        float height = bounds.height * scale;
        // A negative width means that x is the right edge: x 50 with width -20 becomes x 30 with
        // width 20. The height is treated alike.
        if (width < 0) {
            x += width;
            width = -width;
        }
        if (height < 0) {
            y += height;
            height = -height;
        }
        if (isListIndex(index)) {
            MappingType mapping;
            mapping.x = Geometry::truncateToInt(x);
            // Stores the far edge, y plus height. Unturned bounds x 100, y -80, 40 by 40, at scale
            // 0.25 and offset (10, 20) give x 35, y 0 + 10 = 10, width 10 and height 10.
            mapping.y = Geometry::truncateToInt(y + height);
            mapping.width = Geometry::truncateToInt(width);
            mapping.height = Geometry::truncateToInt(height);
            mapping.bounds = normalised;
            mMappings[static_cast<size_t>(index)].push_back(mapping);
        }
    }
}

// ---- DocumentMappingListener -------------------------------------------------

void DocumentMappingListener::clear()
{
    mPageStores.clear();
    mImageStores.clear();
    mObjectStores.clear();
    mMoleculeStores.clear();
}

void DocumentMappingListener::setCurrentDocument(Document* document)
{
    // Keeps the stores while the same document is in use, so repeated calls do not compute them
    // again.
    if (document == mpCurrentDocument)
        return;
    clear();
    mpCurrentDocument = document;
}

void DocumentMappingListener::forgetDocument(const Document* document)
{
    // Compares addresses without touching the document. Call it when a document goes away: a new
    // one at the same address would pass for the current document and meet the old stores.
    if (document != mpCurrentDocument)
        return;
    clear();
    mpCurrentDocument = nullptr;
}

PageMappingStore* DocumentMappingListener::createPageMappingStore(Page* page)
{
    if (!page)
        return nullptr;
    // Has to come before the map is accessed, since a change of document clears the maps and would
    // destroy the slot referred to below.
    setCurrentDocument(page->getDocument());
    // Sub-pages lead to their document page, so they share its one store.
    Page* documentPage = page->getDocumentPage();
    std::unique_ptr<PageMappingStore>& store = mPageStores[documentPage];
    if (!store)
        store.reset(new PageMappingStore(documentPage));
    store->setListCount(1);
    store->createMappings(0);
    // The listener keeps ownership; the pointer is good until the stores are cleared or the
    // document changes.
    return store.get();
}

MoleculeMappingStore* DocumentMappingListener::createMoleculeMappingStore(Page* documentPage)
{
    if (!documentPage)
        return nullptr;
    setCurrentDocument(documentPage->getDocument());
    // The page is used as the key as it stands, without looking up its document page, so the
    // caller must pass the document page.
    std::unique_ptr<MoleculeMappingStore>& store = mMoleculeStores[documentPage];
    if (!store)
        store.reset(new MoleculeMappingStore(documentPage));
    // Sized anew on each call, while lists already filled keep their contents. With 2 images and 3
    // objects there are 6 lists, the last for the page itself.
    store->setListCount(documentPage->getImagePageCount() + documentPage->getObjectPageCount() + 1);
    return store.get();
}

} // namespace Document
} // namespace Talvo
