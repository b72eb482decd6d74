/*
 * Turns an input path into a filled document: the path is resolved and checked, its type picks a
 * loader held in mpLoader, and that loader adds pages to the document. Picture and TIFF files take
 * the same route: decoding, preprocessing, then moving the bitmap into an image sub-page. Both
 * first call BaseDocumentLoader::load, which takes over the page ranges and sets the names. Region
 * selection follows the load, since it works on the pages just made, and the loader is dropped on
 * success and on failure.
 */
#include "batch/document/loaders/DocumentLoader.h"

#include "batch/document/extraction/DocumentDataExtractor.h"
#include "batch/document/loaders/BitmapLoaders.h"
#include "batch/document/loaders/EngineDocument.h"
#include "batch/document/loaders/HtmlDocument.h"
#include "batch/document/loaders/OfficeDocument.h"
#include "batch/document/loaders/PdfDocument.h"
#include "batch/document/model/Document.h"
#include "batch/document/model/MappingStores.h"
#include "batch/document/model/SelectedRegions.h"
#include "batch/imageanalysis/Bitmap.h"
#include "batch/settings/Options.h"
#include "batch/settings/TalvoTracer.h"
#include "utility/Exceptions.h"
#include "utility/FileHandlers.h"
#include "utility/TimeoutHandler.h"

#include <boost/filesystem/operations.hpp>

namespace fs = boost::filesystem;

namespace Talvo {
namespace Io {

namespace {

[[noreturn]] void fail(Exceptions::ErrorCodeType code)
{
    throw Exceptions::BaseException(code, Exceptions::Error);
}

// The code with the decoder's reason when it gave one.
[[noreturn]] void fail(Exceptions::ErrorCodeType code, const std::string& reason)
{
    // An empty reason falls back to the general Exceptions::Error, so callers can pass on a
    // decoder's failure string without testing it.
    if (reason.empty())
        fail(code);
    throw Exceptions::BaseException(code, reason);
}

// Picture documents hold one document page and one image sub-page. The
// picture moves into the sub-page, whose source bitmap is its one copy. The
// document size is the picture's as decoded: positions map back to it when
// preprocessing enlarged the raster.
void addPicturePages(Document::Document* document, Bitmap& picture, int decodedWidth, int decodedHeight)
{
    // The sub-page hangs under the last page, so startPictureDocument has to have added one first;
    // with no page the index would be -1.
    Document::Page* page = document->getDocumentPage(document->getPageCount() - 1);
    Document::Page* image = new Document::Page(document, Bitmap(), page, true); // owned by page
    // After the exchange the caller's picture holds the empty bitmap the sub-page was made with,
    // so the size is read from the sub-page below.
    image->getBitmap().exchange(picture);
    image->getSourceBitmap() = image->getBitmap();
    const int width = image->getBitmap().getWidth();
    const int height = image->getBitmap().getHeight();
    // A 1000 by 800 picture that preprocessing doubled keeps the document size 1000 by 800 and
    // gets the pixel size 2000 by 1600.
    image->setDocumentSize(decodedWidth, decodedHeight);
    image->setPixelSize(width, height);
}

Document::Page* startPictureDocument(Document::Document* document)
{
    const Document::DocumentType type = document->getDocumentType();
    // The type is tested before a page is added, so a refused document stays as it was. A document
    // that already holds pictures is accepted and gains another page.
    if (type != Document::NotLoadedDocumentType && type != Document::ImageDocumentType)
        fail(Exceptions::InvalidInputFileType);
    Document::Page* page = document->addPage(Bitmap());
    document->setDocumentType(Document::ImageDocumentType);
    return page;
}

} // namespace

// ---- BaseDocumentLoader ------------------------------------------------------------

BaseDocumentLoader::BaseDocumentLoader(Document::Document* document)
    : mpDocument(document), mPageRanges(Options::OptionStore::PageLowerBound, Options::OptionStore::PageUpperBound)
{
}

void BaseDocumentLoader::load(const char* path)
{
    Options::OptionStore* options = Options::OptionStoreFactory::create();
    // The ranges are taken and cleared ahead of the null test, so a call without a document or
    // path uses them up too.
    mPageRanges = options->mPageRanges;
    options->mPageRanges.clear();
    if (!mpDocument || !path)
        return;
    mFileName = Utility::Handlers::FilePathHandler::getFileNameWithoutPath(path);
    mBaseName = Utility::Handlers::FilePathHandler::getFileNameWithoutExtension(mFileName);
    mpDocument->setInputPath(path);
}

void BaseDocumentLoader::failWithoutPages(int count) const
{
    // Without ranges nothing could have been filtered out, so the document itself is empty.
    // Otherwise a count of 5 gives "No page of the document's 5 pages is in the page ranges".
    if (count <= 0 || mPageRanges.empty())
        fail(Exceptions::EmptyInputFile, "The document has no page");
    fail(Exceptions::EmptyInputFile, "No page of the document's " + std::to_string(count) +
                                         (count == 1 ? " page" : " pages") + " is in the page ranges");
}

void BaseDocumentLoader::addPagesByRanges(int count)
{
    // With four pages and the ranges 2-3, pages are added with the ids 1 and 2. Range numbers
    // above count match nothing, so the document may end without a page.
    for (int number = 1; number <= count; ++number) {
        Utility::Handlers::TimeoutMutex::throwIfStopping();
        if (mPageRanges.empty())
            mpDocument->addPages(1, -1);
        else if (mPageRanges.contains(number))
            mpDocument->addPages(1, number - 1);
    }
}

void ImageDocumentLoader::load(const char* path)
{
    BaseDocumentLoader::load(path);
    if (!mpDocument)
        return;
    startPictureDocument(mpDocument);
    Bitmap picture;
    std::string failure;
    if (!ImageLoader::decode(path, picture, &failure))
        fail(Exceptions::InvalidInputFileFormat, failure);
    // The size is taken here because preprocessing may change the raster and addPicturePages takes
    // the pixels out of picture.
    const int decodedWidth = picture.getWidth();
    const int decodedHeight = picture.getHeight();
    preprocessBitmap(&picture);
    addPicturePages(mpDocument, picture, decodedWidth, decodedHeight);
}

// Runs the steps of ImageDocumentLoader::load in the same order with libtiff as the decoder; keep
// the two in step so that both give one document shape.
void TiffDocumentLoader::load(const char* path)
{
    BaseDocumentLoader::load(path);
    if (!mpDocument)
        return;
    startPictureDocument(mpDocument);
    Bitmap picture;
    std::string failure;
    if (!TiffLoader::decode(path, picture, &failure))
        fail(Exceptions::InvalidInputFileFormat, failure);
    const int decodedWidth = picture.getWidth();
    const int decodedHeight = picture.getHeight();
    preprocessBitmap(&picture);
    addPicturePages(mpDocument, picture, decodedWidth, decodedHeight);
}

// ---- DocumentLoader ----------------------------------------------------------------

fs::path DocumentLoader::findInputFile(const fs::path& path)
{
    if (path.has_root_directory())
        return path;
    const fs::path& root = Utility::Paths::PathSettings::mProgramRootDir;
    if (!root.empty()) {
        const fs::path belowRoot = fs::absolute(path, root);
        boost::system::error_code error;
        if (fs::exists(belowRoot, error))
            return belowRoot;
    }
    boost::system::error_code error;
    const fs::path current = fs::current_path(error);
    // A relative path comes back joined to the current directory even when no file is there;
    // testing that is the caller's work. Without a current directory it is returned as given.
    return error ? path : fs::absolute(path, current);
}

void DocumentLoader::clear()
{
    mpLoader.reset();
}

void DocumentLoader::load(const fs::path& path, Document::Document* document)
{
    // Loading runs outside the stop mutex, so an exit never waits for a
    // whole load; the loaders poll the stop between pages and buffers.
    if (Utility::Handlers::TimeoutMutex::stopped())
        return;

    Tracers::TalvoTracer* tracer = Tracers::TalvoTracerFactory::create();
    if (tracer->isOpen())
        tracer->close();
    tracer->open(path);
    tracer->writeMessage("\nLoading document from '" + path.string() + "'...", true);

    if (!document)
        fail(Exceptions::InternalError);
    const fs::path found = findInputFile(path);
    boost::system::error_code error;
    const fs::file_status status = fs::status(found, error);
    if (error || status.type() == fs::file_not_found || status.type() == fs::status_error) {
        // The system's reason: plain absence, or a folder on the way that
        // may not be searched.
        if (!error || error == boost::system::errc::not_a_directory)
            error = boost::system::errc::make_error_code(boost::system::errc::no_such_file_or_directory);
        fail(Exceptions::InputFileNotFound, found.string() + ": " + error.message());
    }
    // A folder is no document of any type, whatever its name says.
    if (status.type() == fs::directory_file)
        fail(Exceptions::CannotOpenInputFile,
             found.string() + ": " +
                 boost::system::errc::make_error_code(boost::system::errc::is_a_directory).message());

    const Document::DocumentType type = Document::DocumentTypeCalculator::getDocumentType(path);
    // Declared outside the switch so that, for HTML, the mutex stays held until this function
    // returns, the loader's whole run included.
    std::unique_ptr<Utility::Handlers::TimeoutMutexGuard> guard;
    switch (type) {
    case Document::ImageDocumentType:
        if (Document::DocumentTypeCalculator::isTiff(path))
            mpLoader.reset(new TiffDocumentLoader(document));
        else
            mpLoader.reset(new ImageDocumentLoader(document));
        break;
    case Document::EngineDocumentType:
        mpLoader.reset(new EngineDocumentLoader(document));
        break;
    case Document::PdfDocumentType:
        mpLoader.reset(new PdfDocumentLoader(document));
        break;
    case Document::OfficeDocumentType:
        mpLoader.reset(new OfficeDocumentLoader(document));
        break;
    case Document::HtmlDocumentType:
        // It writes the table files while it reads: one critical section.
        guard.reset(new Utility::Handlers::TimeoutMutexGuard());
        if (!guard->acquired())
            return;
        mpLoader.reset(new HtmlDocumentLoader(document));
        break;
    default:
        // Types without a loader: not loaded and unsupported.
        fail(Exceptions::InvalidInputFileType);
    }

    // Errors from here on leave through the catch, so the loader is dropped before the caller sees
    // the exception.
    try {
        // A file without a byte is no document of any type.
        if (status.type() == fs::regular_file && fs::file_size(found, error) == 0 && !error)
            fail(Exceptions::EmptyInputFile);
        // The loader reads the file the check found; messages and the
        // document keep the path as given.
        mpLoader->load(found.string().c_str());
        // HTML may yield no page without that being an error; for the other types an empty
        // document is one.
        if (document->getPageCount() == 0 && type != Document::HtmlDocumentType)
            fail(Exceptions::EmptyInputFile);
        // BaseDocumentLoader::load stored the resolved path, so the given one has to be set after
        // the loader ran.
        document->setInputPath(path.string());
        // Engine documents bring their selected regions in the stream, and EngineDocumentLoader
        // applies them itself.
        if (type != Document::EngineDocumentType) {
            SelectedRegionsParser(document).parse();
            DocumentDataExtractorFactory::create()->unmarkUnselectedImages(document);
        }
    } catch (...) {
        clear();
        throw;
    }
    clear();
    tracer->writeMessage("Document loaded successfully\n", true);
}

} // namespace Io
} // namespace Talvo
