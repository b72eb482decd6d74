/*
 * Turns the recognised structures of a document into one or more output files by walking its
 * pages, images and objects. write() opens a file under a temporary name and starts the walk;
 * collectMolCTs copies a page's structures into mCollectedMolCTs, and writeMolecule passes them
 * one at a time to mpWriter. The start and end events nest as file, document, page, image or
 * object, molecule, and mStateStack checks that order. To split the output, the walk closes and
 * reopens the outer levels in place with the stack check switched off. endFile then either moves
 * the temporary file to a name built from the current page, image, object and structure numbers,
 * or removes it.
 */
#include "batch/document/serializers/BaseDocumentSeralizer.h"

#include "batch/document/model/Document.h"
#include "batch/document/model/ExtractionData.h"
#include "batch/document/model/InterpretedMolCTMetrics.h"
#include "batch/document/model/MappingStores.h"
#include "batch/geometry/BasicBox.h"
#include "batch/settings/TalvoTracer.h"
#include "molgraph/formats/BaseStreamer.h"
#include "molgraph/generics/MolCTEnumerator.h"
#include "molgraph/operators/MolCTOperators.h"
#include "utility/Exceptions.h"
#include "utility/ExitHandler.h"
#include "utility/FileHandlers.h"
#include "utility/TraceStreams.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <cstdlib>

namespace fs = boost::filesystem;

namespace Talvo {
namespace Io {

using Utility::Handlers::FileHandler;
using Utility::Handlers::FilePathHandler;

namespace {

// Raised when an event comes out of order or without the object it needs. It does not return, so
// callers use the pointer they have just checked without an else branch.
[[noreturn]] void internalError()
{
    throw Exceptions::BaseException(Exceptions::InternalError, Exceptions::Error);
}

// The rectangle of the document page in document units; null when there is none.
const Document::MappingType* findPageRectangle(Document::Page* documentPage)
{
    if (!documentPage || !documentPage->isDocumentPage())
        return nullptr;
    // The page rectangle is the first entry of list 0 in the store; a missing store, a missing
    // list and an empty list all give null.
    Document::PageMappingStore* store =
        Document::DocumentMappingListenerFactory::create()->createPageMappingStore(documentPage);
    const Document::MappingList* list = store ? store->getList(0) : nullptr;
    return list && !list->empty() ? &list->front() : nullptr;
}

// Registers a path for removal when a signal ends the process.
class CleanupOnInterrupt {
public:
    explicit CleanupOnInterrupt(const std::string& path) : mToken(Utility::Handlers::InterruptCleanup::add(path)) {}
    ~CleanupOnInterrupt() { Utility::Handlers::InterruptCleanup::remove(mToken); }
    CleanupOnInterrupt(const CleanupOnInterrupt&) = delete;
    CleanupOnInterrupt& operator=(const CleanupOnInterrupt&) = delete;

private:
    // The token that add() gave for this path. The class cannot be copied, because a second owner
    // would call remove() twice for one registration.
    int mToken;
};

int minimumSide(const SeralizedMolCT& molecule)
{
    return std::min(molecule.mDocumentWidth, molecule.mDocumentHeight);
}

} // namespace

// ---- SeralizedMolCT -------------------------------------------------------------

SeralizedMolCT::SeralizedMolCT(const SeralizedMolCT& other) : CT::MolCT(other)
{
    // The fields have default initialisers, so without this call a copy would carry the table but
    // have its numbers at 0 and its document box at -1.
    copyNumbers(other);
}

SeralizedMolCT& SeralizedMolCT::operator=(const SeralizedMolCT& other)
{
    if (this != &other) {
        CT::MolCT::operator=(other);
        copyNumbers(other);
    }
    return *this;
}

// Calls the base assignment by its qualified name, so the numbers and boxes stay untouched.
// collectMolCTs relies on this when it puts one enumerated structure after another into the same
// record.
void SeralizedMolCT::assignMolCT(const CT::MolCT& source)
{
    CT::MolCT::operator=(source);
}

// Copy constructor and assignment both rely on this list. A field added to the class must be added
// here too, or it is lost when addMolCT stores a record in the list.
void SeralizedMolCT::copyNumbers(const SeralizedMolCT& other)
{
    mImageNumber = other.mImageNumber;
    mObjectNumber = other.mObjectNumber;
    mStructureNumber = other.mStructureNumber;
    mEnumerationNumber = other.mEnumerationNumber;
    mX = other.mX;
    mY = other.mY;
    mWidth = other.mWidth;
    mHeight = other.mHeight;
    mDocumentX = other.mDocumentX;
    mDocumentY = other.mDocumentY;
    mDocumentWidth = other.mDocumentWidth;
    mDocumentHeight = other.mDocumentHeight;
}

void SeralizedMolCT::correctBoundsY(bool correct)
{
    if (!correct)
        return;
    mY = std::abs(mY);
    mDocumentY = std::abs(mDocumentY);
}

float SeralizedMolCT::getDocumentAverageBondLength() const
{
    const Graphics::Primitives::Rectangle<float> box(
        static_cast<float>(mDocumentX), static_cast<float>(mDocumentY), static_cast<float>(mDocumentWidth),
        static_cast<float>(mDocumentHeight));
    return CT::Metrics::measureAverageBondLengthInBounds<float>(*this, box);
}

// ---- BaseDocumentSeralizer ------------------------------------------------------

BaseDocumentSeralizer::BaseDocumentSeralizer(Document::Document* document)
    : mMoleculesPerFile(-1),
      mFileMoleculeCount(0),
      mOneStructurePerFile(false),
      mExpandSuperatoms(false),
      mEnumerateGenerics(false),
      mIndicateRecognitionFaults(true),
      mIndicateRecognitionFaultDetails(false),
      mIndicateValenceViolations(true),
      mWriteCoordinates(false),
      mWriteInsideTable(false),
      mExportBondProperties(true),
      mExportPerPage(false),
      mExportPerImage(false),
      mMergeStructures(false),
      mExportLabelFormatting(true),
      mCreateEmptyOutput(false),
      mpDocument(document),
      mpDocumentPage(nullptr),
      mpChildPage(nullptr),
      mpCurrentMolecule(nullptr),
      mFileNumber(1),
      mDocumentPageNumber(1),
      mImageNumber(1),
      mObjectNumber(1),
      mStructureNumber(1),
      mEnumerationNumber(1),
      mPageIndex(0),
      mCheckStateStack(true),
      mTemporaryFileOpen(false),
      mWriteFailed(false)
{
}

// Defined here and not in the header, because the header only forward-declares the writer type and
// unique_ptr needs the complete type to delete it.
BaseDocumentSeralizer::~BaseDocumentSeralizer()
{
    mpDocument = nullptr;
    mpDocumentPage = nullptr;
    mpChildPage = nullptr;
    mpCurrentMolecule = nullptr;
    mpWriter.reset();
    mStateStack.clear();
    mCollectedMolCTs.clear();
}

// Drops the borrowed pointers and the writer, but keeps mCollectedMolCTs, mFileNumber and
// mFileName, so their getters still answer after write() has finished. While mpDocument stays
// null, another write() ends with NoStructureSaved.
void BaseDocumentSeralizer::clear()
{
    mpDocument = nullptr;
    mpDocumentPage = nullptr;
    mpChildPage = nullptr;
    mpCurrentMolecule = nullptr;
    mpWriter.reset();
}

void BaseDocumentSeralizer::setProgramName(const std::string& name)
{
    if (mpWriter)
        mpWriter->setProgramName(name);
}

void BaseDocumentSeralizer::setDocumentPage(Document::Page* page, int pageNumber)
{
    mpDocumentPage = page;
    mDocumentPageNumber = pageNumber;
}

void BaseDocumentSeralizer::setChildPage(Document::Page* page, int imageNumber, int objectNumber)
{
    mpChildPage = page;
    mImageNumber = imageNumber;
    mObjectNumber = objectNumber;
}

// ---- state stack ----------------------------------------------------------------

void BaseDocumentSeralizer::pushState(DocumentTagStateType state)
{
    if (mCheckStateStack)
        mStateStack.push_back(state);
}

void BaseDocumentSeralizer::popState(DocumentTagStateType state)
{
    // With the check off, pushState and popState both leave the stack alone, so a balanced run of
    // end and start events keeps the nesting that was there before.
    if (!mCheckStateStack)
        return;
    if (mStateStack.empty() || mStateStack.back() != state)
        internalError();
    mStateStack.pop_back();
}

BaseDocumentSeralizer::DocumentTagStateType BaseDocumentSeralizer::currentState() const
{
    if (mStateStack.empty())
        internalError();
    return mStateStack.back();
}

// ---- events ---------------------------------------------------------------------

void BaseDocumentSeralizer::startFile()
{
    pushState(FileState);
    // write() sets the number to 0 before the first file, so that file becomes 1. endFile takes
    // the step back when it drops a file, which makes the number a count of kept files.
    ++mFileNumber;
    mFileMoleculeCount = 0;
    // Until calcFileName runs in endFile, mFileName is the temporary path; that is the name
    // openOutputFile opens.
    mFileName = temporaryPath();
    mWriteFailed = false;
    mTemporaryFileOpen = true;
}

void BaseDocumentSeralizer::endFile()
{
    popState(FileState);
    const std::string temporary = temporaryPath();
    // Per page and per image, a restart opens a new file after the one just finished, so one
    // without content is left at the end of the walk. During a restart the stack check is off and
    // the stack still holds the outer states; it is empty only at the closing endFile of write().
    // With three pages per page, files 1 to 3 are kept, the fourth is removed here and the number
    // returns to 3.
    const bool lastRestart = (mExportPerPage || mExportPerImage) && mStateStack.empty();
    if (lastRestart || (mFileMoleculeCount == 0 && !mCreateEmptyOutput)) {
        FileHandler::remove(temporary);
        mTemporaryFileOpen = false;
        --mFileNumber;
        return;
    }

    // The name comes from the numbers as they stand now, so a file must be ended before the walk
    // moves on to the next page, child or structure.
    calcFileName();
    // A file is saved only when everything reached it under its final name.
    const bool saved = !mWriteFailed && isFileWritten() && FileHandler::move(temporary, mFileName);
    // mFileName already holds the final name here, so the exception names the file the user
    // expects and not the temporary one.
    if (!saved) {
        const std::string failure = getWriteFailure();
        discardTemporaryFile();
        throw Exceptions::BaseException(Exceptions::CannotWriteOutputFile, describeFailure(mFileName, failure));
    }
    mTemporaryFileOpen = false;

    Tracers::TalvoTracer* tracer = Tracers::TalvoTracerFactory::create();
    if (tracer->isOpen())
        Utility::Tracers::StreamTracerFactory::increaseTraceIndent(Tracers::TalvoTracer::LogStream);
    tracer->writeMessage("Saved '" + mFileName + (mFileMoleculeCount > 0 ? "'" : "' as an empty output"), true);
    if (tracer->isOpen())
        Utility::Tracers::StreamTracerFactory::decreaseTraceIndent(Tracers::TalvoTracer::LogStream);
}

// Expects mFileName to be the temporary path set by startFile. On failure mTemporaryFileOpen is
// cleared, so discardTemporaryFile will not touch something at that path that this write did not
// make.
void BaseDocumentSeralizer::openOutputFile(Utility::Handlers::OutputFileStream& file)
{
    if (file.open(mFileName))
        return;
    const std::string failure = file.getErrorText();
    file.clear();
    mTemporaryFileOpen = false;
    // The file is not there yet: the folder is what failed.
    throw Exceptions::BaseException(Exceptions::CannotOpenOutputFile,
                                    describeFailure(FilePathHandler::getParentDirectory(mFileName), failure));
}

const std::string& BaseDocumentSeralizer::temporaryPath()
{
    // Made once and then reused, so each file of one write passes through the same name; write()
    // and setBasePath empty it when the base changes. Each % becomes a random hexadecimal digit,
    // and since the base path comes first, the temporary file lies in the same folder as the final
    // one.
    if (mTemporaryPath.empty())
        mTemporaryPath = mBasePath + "." + fs::unique_path("%%%%-%%%%-%%%%-%%%%").string() + ".tmp";
    return mTemporaryPath;
}

void BaseDocumentSeralizer::discardTemporaryFile()
{
    if (!mTemporaryFileOpen)
        return;
    // Cleared before the removal, so a second call does nothing. That happens when endFile
    // discards the file, throws, and the handler in write() calls this again.
    mTemporaryFileOpen = false;
    const fs::path temporary(temporaryPath());
    // The overloads taking an error code report failure without throwing. This runs while another
    // exception is being handled, and a new one would replace the original reason.
    boost::system::error_code error;
    // Never a folder that happens to carry the name.
    if (fs::is_regular_file(fs::symlink_status(temporary, error)))
        fs::remove(temporary, error);
}

void BaseDocumentSeralizer::startDocument()
{
    if (!mpDocument)
        internalError();
    pushState(DocumentState);
    // Per page and per image, writeMoleculesPerPage writes the prolog instead, since the average
    // bond length must be known first. A failed call is only noted here; endFile turns it into an
    // exception. startFile resets that note, so it has to run before this method.
    if (!mExportPerPage && !mExportPerImage && mpWriter && !mpWriter->writeProlog())
        markWriteFailure();
}

void BaseDocumentSeralizer::endDocument()
{
    if (!mpDocument)
        internalError();
    popState(DocumentState);
    if (!mExportPerPage && !mExportPerImage && mpWriter && !mpWriter->writeEpilog())
        markWriteFailure();
}

void BaseDocumentSeralizer::startPage()
{
    if (!mpDocumentPage)
        internalError();
    pushState(PageState);
    // Must come before setPageId, which uses mPageIndex. The index counts from 0 and the writer's
    // id from 1; an index of -1, meaning no page, gives id 0.
    calcDocumentPageId();
    if (!mpWriter)
        return;
    mpWriter->setPageId(mPageIndex + 1);
    const Document::MappingType* rectangle = findPageRectangle(mpDocumentPage);
    // -1 tells the writer that the page has no known size.
    mpWriter->setDocumentPageWidth(rectangle ? rectangle->width : -1);
    mpWriter->setDocumentPageHeight(rectangle ? rectangle->height : -1);
}

void BaseDocumentSeralizer::endPage()
{
    if (!mpDocumentPage)
        internalError();
    popState(PageState);
}

void BaseDocumentSeralizer::startImage()
{
    if (!mpChildPage)
        internalError();
    // A child of another kind is ignored, so the walk can call both startImage and startObject for
    // each child and only the matching one opens a state. endImage makes the same test, which
    // keeps push and pop balanced.
    if (!mpChildPage->isImagePage())
        return;
    pushState(ImageState);
    if (!mpWriter)
        return;
    mpWriter->setImageId(mImageNumber);
    // Image and object ids exclude each other: a real image number, counted from 1, wipes the
    // object id left by an earlier child. startObject does the reverse.
    if (mImageNumber > 0)
        mpWriter->setObjectId(-1);
    // The picture as decoded, the size its positions are given in, even
    // when preprocessing enlarged its raster.
    if (mpDocument && mpDocument->isImage()) {
        mpWriter->setDocumentImageWidth(mpChildPage->getDocumentWidth());
        mpWriter->setDocumentImageHeight(mpChildPage->getDocumentHeight());
    }
}

void BaseDocumentSeralizer::endImage()
{
    if (!mpChildPage)
        internalError();
    if (mpChildPage->isImagePage())
        popState(ImageState);
}

void BaseDocumentSeralizer::startObject()
{
    if (!mpChildPage)
        internalError();
    if (!mpChildPage->isObjectPage())
        return;
    pushState(ObjectState);
    if (!mpWriter)
        return;
    mpWriter->setObjectId(mObjectNumber);
    if (mObjectNumber > 0)
        mpWriter->setImageId(-1);
}

void BaseDocumentSeralizer::endObject()
{
    if (!mpChildPage)
        internalError();
    if (mpChildPage->isObjectPage())
        popState(ObjectState);
}

void BaseDocumentSeralizer::startMolecule()
{
    if (!mpWriter || !mpCurrentMolecule)
        internalError();
    // This count decides in endFile whether the file is kept, and in
    // writeChildPageInNonPerPageMode when the next file begins. It rises before the write, so a
    // structure that fails to write is counted as well.
    ++mFileMoleculeCount;
    pushState(MoleculeState);
}

void BaseDocumentSeralizer::endMolecule()
{
    if (!mpCurrentMolecule)
        internalError();
    popState(MoleculeState);
}

void BaseDocumentSeralizer::attribute()
{
    if (mStateStack.empty())
        internalError();
}

void BaseDocumentSeralizer::writeMolecule()
{
    startMolecule();
    const SeralizedMolCT& molecule = *mpCurrentMolecule;
    mpWriter->setMolCT(static_cast<const CT::MolCT&>(molecule), true);
    // The ids come from the record and not from mImageNumber and mObjectNumber, because per page
    // the structures of several children are written together after those were set to 0. An object
    // number wins: object 2 gives ids 2 and -1, while image 3 with object 0 gives object id 0 and
    // image id 3.
    mpWriter->setObjectId(molecule.mObjectNumber);
    mpWriter->setImageId(molecule.mObjectNumber > 0 ? -1 : molecule.mImageNumber);
    mpWriter->setMoleculeId(molecule.mStructureNumber);
    mpWriter->setGenericEnumerationId(molecule.mEnumerationNumber);
    mpWriter->setDocumentMoleculeX(molecule.mDocumentX);
    mpWriter->setDocumentMoleculeY(molecule.mDocumentY);
    mpWriter->setDocumentMoleculeWidth(molecule.mDocumentWidth);
    mpWriter->setDocumentMoleculeHeight(molecule.mDocumentHeight);
    // preWrite, write and postWrite under the classic locale.
    if (!mpWriter->writeMolecule())
        markWriteFailure();
    endMolecule();
}

// ---- naming ---------------------------------------------------------------------

bool BaseDocumentSeralizer::isPaged() const
{
    return mpDocument && mpDocument->isDocument();
}

bool BaseDocumentSeralizer::isStreamPageId(int& id) const
{
    if (!mpDocumentPage || !mpDocumentPage->hasEngineDataHolder())
        return false;
    // id is overwritten even when the answer is false because it is negative, so a caller may use
    // it only after true.
    id = mpDocumentPage->getEngineDataHolder()->mPageId;
    return id >= 0;
}

// The index counts from 0. An engine document takes the id held by the page's engine data, or else
// the running page number less one; a paged document takes the page's own id. Any other input gets
// -1, which keeps the page part out of the file names.
int BaseDocumentSeralizer::calcDocumentPageId()
{
    int streamId = -1;
    if (mpDocument && mpDocument->getDocumentType() == Document::EngineDocumentType)
        mPageIndex = isStreamPageId(streamId) ? streamId : mDocumentPageNumber - 1;
    else if (isPaged() && mpDocumentPage)
        mPageIndex = mpDocumentPage->getId();
    else
        mPageIndex = -1;
    return mPageIndex;
}

// Works from the settings and not from mOneStructurePerFile, which write() sets later, so it can
// be asked beforehand. Its cases must be kept in step with makeFileName. For "out.sdf" with
// extension "sdf" and one structure per file it gives "out-*.sdf".
std::string BaseDocumentSeralizer::getOutputNamePattern(const fs::path& path) const
{
    // The cases in which makeFileName adds numbered pieces to the base.
    const bool perStructure = mMoleculesPerFile == 1 && !mExportPerPage && !mExportPerImage;
    const bool engine = mpDocument && mpDocument->getDocumentType() == Document::EngineDocumentType;
    const bool perPage = mExportPerPage && (isPaged() || engine);
    const bool perImage = !mExportPerPage && mExportPerImage && isPaged();
    if (!perStructure && !perPage && !perImage)
        return path.string();
    return FilePathHandler::getFileNameWithoutExtension(path.string()) + "-*." + mExtension;
}

void BaseDocumentSeralizer::calcFileName()
{
    mFileName = makeFileName();
}

// A number of 0, or a page index of -1, means the part does not apply and is left out. With one
// structure per file, base "out", extension "sdf", page index 0, image 2, object 0, structure 3
// and enumeration 0, a paged document gives "out-page1-image2-structure3.sdf" and an unpaged one
// "out-structure3.sdf".
std::string BaseDocumentSeralizer::makeFileName() const
{
    std::string name = mBasePath;
    const bool paged = isPaged();
    if (mOneStructurePerFile) {
        if (mPageIndex >= 0 && paged)
            name += "-page" + std::to_string(mPageIndex + 1);
        if (mImageNumber > 0 && paged)
            name += "-image" + std::to_string(mImageNumber);
        if (mObjectNumber > 0 && paged)
            name += "-object" + std::to_string(mObjectNumber);
        if (mStructureNumber > 0)
            name += "-structure" + std::to_string(mStructureNumber);
        if (mEnumerationNumber > 0)
            name += "-enumeration" + std::to_string(mEnumerationNumber);
    } else if (mExportPerPage) {
        if (mPageIndex >= 0)
            name += "-page" + std::to_string(mPageIndex + 1);
    } else if (mExportPerImage && paged) {
        if (mPageIndex >= 0)
            name += "-page" + std::to_string(mPageIndex + 1);
        if (mImageNumber > 0)
            name += "-image" + std::to_string(mImageNumber);
        if (mObjectNumber > 0)
            name += "-object" + std::to_string(mObjectNumber);
    }
    return name + "." + mExtension;
}

// ---- the walk -------------------------------------------------------------------

void BaseDocumentSeralizer::write(const fs::path& path)
{
    mBasePath = FilePathHandler::getFileNameWithoutExtension(path.string());
    // The base path has just changed, so a name cached from an earlier write must not be used
    // again.
    mTemporaryPath.clear();
    mOneStructurePerFile = mMoleculesPerFile == 1 && !mExportPerPage && !mExportPerImage;
    // Merging is kept only where a whole page or image goes into one file. The setting itself is
    // overwritten, so getFlagMergeStructures reports what was really applied.
    if (mMergeStructures)
        mMergeStructures = mExportPerPage || mExportPerImage;
    if (mpWriter) {
        // The reset comes before the flags, so nothing it does to the writer can undo them.
        mpWriter->reset();
        mpWriter->setFlagExpandSuperatoms(mExpandSuperatoms);
        mpWriter->setFlagIndicateRecognitionFaults(mIndicateRecognitionFaults);
        mpWriter->setFlagIndicateRecognitionFaultDetails(mIndicateRecognitionFaultDetails);
        mpWriter->setFlagIndicateValenceViolations(mIndicateValenceViolations);
        mpWriter->setFlagWriteCoordinateProperties(mWriteCoordinates);
        mpWriter->setFlagWriteInsideTableProperty(mWriteInsideTable);
        mpWriter->setFlagWriteBondProperties(mExportBondProperties);
        mpWriter->setFlagWriteSingleMolecule(false);
        mpWriter->setFlagWriteLabelFormatting(mExportLabelFormatting);
    }
    // An interrupt while a file is written leaves no temporary file behind.
    const CleanupOnInterrupt cleanup(temporaryPath());
    try {
        mFileNumber = 0;
        startFile();
        writeDocument(path);
        endFile();
    } catch (...) {
        // Nothing half-written stays behind under the temporary name.
        clear();
        // clear() has released the writer by now. When endFile has already discarded the file,
        // this call does nothing.
        discardTemporaryFile();
        throw;
    }
    clear();
    // Each file was dropped in endFile, so the caller gets a warning instead of a silent success.
    if (mFileNumber == 0)
        throw Exceptions::BaseException(Exceptions::NoStructureSaved, Exceptions::Warning);
}

void BaseDocumentSeralizer::writeDocument(const fs::path&)
{
    if (!mpDocument)
        throw Exceptions::BaseException(Exceptions::NoStructureSaved, Exceptions::Warning);
    mDocumentPageNumber = 1;
    mDocumentPath = mpDocument->getInputPath();
    mDocumentName =
        FilePathHandler::getFileNameWithoutExtension(FilePathHandler::getFileNameWithoutPath(mDocumentPath));
    startDocument();
    for (int page = 0; page < mpDocument->getPageCount(); ++page) {
        if (mpWriter) {
            mpWriter->setDocumentLocation(mDocumentPath);
            mpWriter->setDocumentFileName(mDocumentName);
        }
        mpDocumentPage = mpDocument->getDocumentPage(page);
        writePage();
        ++mDocumentPageNumber;
    }
    endDocument();
}

void BaseDocumentSeralizer::writePage()
{
    if (mExportPerPage)
        writePageInPerPageMode();
    else if (mExportPerImage)
        writePageInPerImageMode();
    else
        writePageInNonPerPageMode();
}

void BaseDocumentSeralizer::writePageInNonPerPageMode()
{
    startPage();
    // The page itself is treated as the first child, with image and object number 0, for
    // structures found on the page directly. After it an image has numbers (n, 0) and an object
    // (0, n), both counted from 1.
    setChildPage(mpDocumentPage, 0, 0);
    writeChildPageInNonPerPageMode();
    for (int image = 0; image < mpDocumentPage->getImagePageCount(); ++image) {
        setChildPage(mpDocumentPage->getImagePage(image), image + 1, 0);
        writeChildPageInNonPerPageMode();
    }
    for (int object = 0; object < mpDocumentPage->getObjectPageCount(); ++object) {
        setChildPage(mpDocumentPage->getObjectPage(object), 0, object + 1);
        writeChildPageInNonPerPageMode();
    }
    mObjectNumber = 0;
    endPage();
}

void BaseDocumentSeralizer::writeChildPageInNonPerPageMode()
{
    // Comes before the start events and replaces the list, which then stays unchanged during the
    // loop below, even across a change of file.
    collectMolCTs();
    startImage();
    startObject();
    for (SeralizedMolCT& molecule : mCollectedMolCTs) {
        mpCurrentMolecule = &molecule;
        mStructureNumber = molecule.mStructureNumber;
        mEnumerationNumber = molecule.mEnumerationNumber;
        writeMolecule();
        // -1 and 0 both mean no limit, and testing for 0 also avoids a division by zero. With a
        // limit of 2 and five structures, the file changes after the second and the fourth, and
        // the fifth goes into the file still open.
        if (mMoleculesPerFile != -1 && mMoleculesPerFile != 0 && mFileMoleculeCount % mMoleculesPerFile == 0) {
            // Next file in the same place of the walk; the stack stays as it is.
            setCheckStateStack(false);
            // Levels close from the inside out and open again from the outside in. endFile runs
            // while the numbers still belong to the structure just written. The new startPage,
            // startImage and startObject give the writer its page and child ids again, since
            // writeMolecule has set ids of its own.
            endImage();
            endObject();
            endPage();
            endDocument();
            endFile();
            startFile();
            startDocument();
            startPage();
            startImage();
            startObject();
            setCheckStateStack(true);
        }
    }
    endImage();
    endObject();
}

void BaseDocumentSeralizer::writePageInPerPageMode()
{
    startPage();
    // In this mode collectMolCTs appends, so that the page, its images and its objects end up in
    // one list. Without this line the structures of the previous page would be written again.
    mCollectedMolCTs.clear();
    setChildPage(mpDocumentPage, 0, 0);
    collectMolCTs();
    for (int image = 0; image < mpDocumentPage->getImagePageCount(); ++image) {
        setChildPage(mpDocumentPage->getImagePage(image), image + 1, 0);
        collectMolCTs();
    }
    for (int object = 0; object < mpDocumentPage->getObjectPageCount(); ++object) {
        setChildPage(mpDocumentPage->getObjectPage(object), 0, object + 1);
        collectMolCTs();
    }
    mImageNumber = 0;
    mObjectNumber = 0;
    writeMoleculesPerPage();
    endPage();
    // The page state is already closed, so only document and file are cycled. The stack still
    // holds both, and endFile therefore treats this as a page's file and not as the leftover one.
    restartDocument();
}

void BaseDocumentSeralizer::writePageInPerImageMode()
{
    startPage();
    setChildPage(mpDocumentPage, 0, 0);
    collectMolCTs();
    // A child without structures gets no file of its own; the open file simply waits for the next
    // child that has some.
    if (!mCollectedMolCTs.empty()) {
        writeMoleculesPerPage();
        restartPage();
    }
    for (int image = 0; image < mpDocumentPage->getImagePageCount(); ++image) {
        setChildPage(mpDocumentPage->getImagePage(image), image + 1, 0);
        collectMolCTs();
        if (!mCollectedMolCTs.empty()) {
            startImage();
            writeMoleculesPerPage();
            endImage();
            // Has to follow at once, because the next setChildPage changes the image and object
            // numbers that name this file.
            restartPage();
        }
    }
    for (int object = 0; object < mpDocumentPage->getObjectPageCount(); ++object) {
        setChildPage(mpDocumentPage->getObjectPage(object), 0, object + 1);
        collectMolCTs();
        if (!mCollectedMolCTs.empty()) {
            startObject();
            writeMoleculesPerPage();
            endObject();
            restartPage();
        }
    }
    mObjectNumber = 0;
    endPage();
}

void BaseDocumentSeralizer::writeMoleculesPerPage()
{
    // Set before the prolog is written. The call also moves mpCurrentMolecule to the structure it
    // measured, which the loop below then replaces.
    if (mpWriter)
        mpWriter->setDocumentMoleculeAverageBondLength(getDocumentMoleculeAverageBondLength());
    if (mpWriter && !mpWriter->writeProlog())
        markWriteFailure();
    for (SeralizedMolCT& molecule : mCollectedMolCTs) {
        mpCurrentMolecule = &molecule;
        mStructureNumber = molecule.mStructureNumber;
        mEnumerationNumber = molecule.mEnumerationNumber;
        writeMolecule();
    }
    if (mpWriter && !mpWriter->writeEpilog())
        markWriteFailure();
}

void BaseDocumentSeralizer::restartDocument()
{
    setCheckStateStack(false);
    endDocument();
    endFile();
    startFile();
    startDocument();
    setCheckStateStack(true);
}

// Like restartDocument, but called with a page open, so the page is closed and started again as
// well. The new startPage passes page id and size to the writer for the next file.
void BaseDocumentSeralizer::restartPage()
{
    setCheckStateStack(false);
    endPage();
    endDocument();
    endFile();
    startFile();
    startDocument();
    startPage();
    setCheckStateStack(true);
}

// ---- collection -----------------------------------------------------------------

void BaseDocumentSeralizer::collectMolCTs()
{
    if (!mExportPerPage)
        mCollectedMolCTs.clear();
    // The list may just have been cleared, so the old pointer could refer to a destroyed element.
    mpCurrentMolecule = nullptr;
    if (!mpChildPage || !mpChildPage->hasPageExtractionDataHolder())
        return;

    Document::MappingList mappings;
    if (mpDocumentPage && mpDocumentPage->isDocumentPage()) {
        const int images = mpDocumentPage->getImagePageCount();
        const int objects = mpDocumentPage->getObjectPageCount();
        // Finds the child's place in the mapping store: images come first, then objects, then the
        // page itself. With two images and three objects, the second image has index 1, the first
        // object 2 and the page 5.
        int index = -1;
        if (mpChildPage == mpDocumentPage)
            index = images + objects;
        for (int i = 0; index < 0 && i < images; ++i)
            if (mpDocumentPage->getImagePage(i) == mpChildPage)
                index = i;
        for (int j = 0; index < 0 && j < objects; ++j)
            if (mpDocumentPage->getObjectPage(j) == mpChildPage)
                index = images + j;
        if (index >= 0) {
            Document::DocumentMappingListener* listener = Document::DocumentMappingListenerFactory::create();
            listener->setCurrentDocument(mpDocument);
            Document::MoleculeMappingStore* store = listener->createMoleculeMappingStore(mpDocumentPage);
            if (store) {
                store->createMappings(index);
                if (const Document::MappingList* list = store->getList(index))
                    mappings = *list;
            }
        }
    }

    std::list<CT::InterpretedMolCT>& molecules = mpChildPage->getPageExtractionDataHolder()->getMolecules();
    // Mappings and molecules are matched by position, so this iterator must advance once for each
    // molecule, including the skipped ones. When mappings run out, the remaining records keep -1
    // in their document box.
    Document::MappingList::const_iterator mapping = mappings.begin();
    int moleculeNumber = 1;
    for (CT::InterpretedMolCT& molecule : molecules) {
        const bool hasMapping = mapping != mappings.end();
        if (molecule.hasMoleculeInterpretedProperty() && molecule.getMoleculeInterpretedProperty()->mRejected) {
            // A rejected molecule uses up its mapping but no structure number. If the second of
            // three is rejected, the third gets the third mapping and structure number 2.
            if (hasMapping)
                ++mapping;
            continue;
        }
        std::list<CT::MolCT> enumerated;
        bool isEnumerated = false;
        if (mEnumerateGenerics) {
            CT::Generics::MolCTEnumerator enumerator;
            isEnumerated = enumerator.enumerate(molecule, enumerated);
        }

        // A new record for each molecule, so a document box from the previous one cannot carry
        // over to a molecule without a mapping.
        SeralizedMolCT record;
        record.mImageNumber = mImageNumber;
        record.mObjectNumber = mObjectNumber;
        const CT::InterpretedMolCT::RectangleType bounds = molecule.getBounds();
        record.mX = Geometry::truncateToInt(bounds.x);
        // Stores the edge at y plus height, not at y. With y -30 and height 10 this is -20, which
        // correctBoundsY turns into 20 when the mapping has its bounds flag set.
        record.mY = Geometry::truncateToInt(bounds.y + bounds.height);
        record.mWidth = Geometry::truncateToInt(bounds.width);
        record.mHeight = Geometry::truncateToInt(bounds.height);
        if (hasMapping) {
            record.mDocumentX = mapping->x;
            record.mDocumentY = mapping->y;
            record.mDocumentWidth = mapping->width;
            record.mDocumentHeight = mapping->height;
        }
        record.correctBoundsY(hasMapping && mapping->bounds);
        record.mStructureNumber = moleculeNumber;

        // Members of one enumeration share the structure number and count from 1; 0 marks a
        // structure that was not enumerated, which addMolCT and makeFileName both test. An
        // enumeration that succeeds with an empty list adds no record but still uses its number.
        if (isEnumerated) {
            int member = 1;
            for (const CT::MolCT& structure : enumerated) {
                record.assignMolCT(structure);
                record.mEnumerationNumber = member++;
                addMolCT(record);
            }
        } else {
            record.assignMolCT(molecule);
            record.mEnumerationNumber = 0;
            addMolCT(record);
        }
        if (hasMapping)
            ++mapping;
        ++moleculeNumber;
    }
}

void BaseDocumentSeralizer::addMolCT(const SeralizedMolCT& record)
{
    // The members of an enumerated generic structure stay records of their
    // own; every other structure folds into the first such one, which keeps
    // its numbers and boxes.
    if (mMergeStructures && record.mEnumerationNumber == 0) {
        // The search covers what the list holds now: the whole page so far when exporting per
        // page, the current child when exporting per image.
        const MolCTListType::iterator first =
            std::find_if(mCollectedMolCTs.begin(), mCollectedMolCTs.end(),
                         [](const SeralizedMolCT& collected) { return collected.mEnumerationNumber == 0; });
        if (first != mCollectedMolCTs.end()) {
            // A record without atoms has nothing to merge, but it is still dropped and does not
            // become a record of its own.
            if (record.atomCount() > 0)
                CT::Operators::MolCTT<int>::merge(*first, record);
            return;
        }
    }
    // Stores a copy, so the caller can go on changing its record. A list keeps its elements in
    // place, so pointers to earlier records stay valid.
    mCollectedMolCTs.push_back(record);
}

// Picks the structure whose bond length stands for the whole output: the one with the largest
// shorter side, leaving out boxes that span much of the page. On a page of 600 by 800 the limits
// are 420 and 560, so a box of 500 by 100 is passed over, and 200 by 150 beats 400 by 90 because
// 150 is more than 90. On a tie the earlier one stays.
void BaseDocumentSeralizer::findDocumentMolecule()
{
    mpCurrentMolecule = nullptr;
    if (mCollectedMolCTs.empty())
        return;
    if (mCollectedMolCTs.size() == 1) {
        mpCurrentMolecule = &mCollectedMolCTs.front();
        return;
    }
    // Without a page rectangle both limits become -0.7, so a box with sides of 0 or more cannot
    // pass the first loop.
    float pageWidth = -1.0f;
    float pageHeight = -1.0f;
    if (const Document::MappingType* rectangle = findPageRectangle(mpDocumentPage)) {
        pageWidth = static_cast<float>(rectangle->width);
        pageHeight = static_cast<float>(rectangle->height);
    }
    const float limit = 0.7f;
    for (SeralizedMolCT& molecule : mCollectedMolCTs) {
        if (static_cast<float>(molecule.mDocumentWidth) < limit * pageWidth &&
            static_cast<float>(molecule.mDocumentHeight) < limit * pageHeight &&
            (!mpCurrentMolecule || minimumSide(molecule) > minimumSide(*mpCurrentMolecule)))
            mpCurrentMolecule = &molecule;
    }
    if (mpCurrentMolecule)
        return;
    // Nothing stayed below the limits, so the same comparison runs over the whole list without
    // them. The list is not empty here, so a structure is always found.
    for (SeralizedMolCT& molecule : mCollectedMolCTs)
        if (!mpCurrentMolecule || minimumSide(molecule) > minimumSide(*mpCurrentMolecule))
            mpCurrentMolecule = &molecule;
}

// Changes mpCurrentMolecule as a side effect. -1 means that nothing was collected.
float BaseDocumentSeralizer::getDocumentMoleculeAverageBondLength()
{
    findDocumentMolecule();
    return mpCurrentMolecule ? mpCurrentMolecule->getDocumentAverageBondLength() : -1.0f;
}

} // namespace Io
} // namespace Talvo
