/*
 * Reads an engine stream, a little-endian binary file of page records, into document pages, and
 * later extracts molecules, pictures and primitives from it. EngineDocumentLoader reads the
 * records in order and notes pictures and structure files by offset and size in the pages'
 * EngineDataHolder instead of loading them. EngineDocumentDataExtractor reopens the stream at
 * those offsets when a page is extracted, so the file must still be there then. Loading also uses
 * the extractor for text and vector graphics, both filtered by the selected regions, which
 * therefore come first. The loader keeps the first fault in mFault, and failLoad throws it.
 */
#include "batch/document/loaders/EngineDocument.h"

#include "batch/document/loaders/BitmapLoaders.h"
#include "batch/document/loaders/PdfDocument.h"
#include "batch/document/model/Document.h"
#include "batch/document/model/ExtractionData.h"
#include "batch/document/model/MappingStores.h"
#include "batch/geometry/PolygonClip.h"
#include "batch/ocr/TextPage.h"
#include "batch/settings/AppSettings.h"
#include "batch/vectorgraphics/VgExtractionEngine.h"
#include "batch/vectorgraphics/VgPrimitiveReading.h"
#include "plugins/poppler/PopplerDocumentFactory.h"
#include "utility/Exceptions.h"
#include "utility/FileHandlers.h"
#include "utility/SystemHandlers.h"
#include "utility/TimeoutHandler.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iostream>
#include <sstream>

namespace Talvo {
namespace Io {

using Document::Page;

namespace {

// The smallest page record: id, width, height, two counts, three empty
// buffers.
const uint64_t MinimumPageRecordSize = 5 * 4 + 3 * 8;

[[noreturn]] void fail(Exceptions::ErrorCodeType code)
{
    throw Exceptions::BaseException(code, Exceptions::Error);
}

// Puts the value together from little-endian bytes, whatever the machine's own order: 2C 01 00 00
// gives 300. The value is untouched when the stream ends early.
template <typename T>
bool readValue(std::istream& stream, T& value)
{
    unsigned char bytes[sizeof(T)];
    if (!stream.read(reinterpret_cast<char*>(bytes), sizeof(T)))
        return false;
    uint64_t bits = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        bits |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    // A 4-byte value is copied from a 4-byte integer, since on a big-endian machine the first four
    // bytes of bits would be its zero upper half.
    if (sizeof(T) == 4) {
        const uint32_t narrow = static_cast<uint32_t>(bits);
        std::memcpy(&value, &narrow, sizeof(T));
    } else {
        std::memcpy(&value, &bits, sizeof(T));
    }
    return true;
}

std::list<BasicPolygon<int>>& regionsOf(Page* page)
{
    return page->getEngineDataHolder()->mRegions;
}

// P pairs of int32 points; scale is applied through single precision.
bool readPolygon(ByteCursor& cursor, BasicPolygon<int>& polygon, bool toDeviceUnits)
{
    int32_t pointCount = 0;
    // A point takes 8 bytes, two int32 values, which lets readCount refuse a count that the rest
    // of the buffer cannot hold.
    if (!cursor.readCount(pointCount, 8))
        return false;
    for (int32_t i = 0; i < pointCount; ++i) {
        int32_t x = 0;
        int32_t y = 0;
        if (!cursor.readInt32(x) || !cursor.readInt32(y))
            return false;
        // Scaling turns 100 into 400; coordinates above 16777216 may lose their last bits in the
        // float.
        if (toDeviceUnits)
            polygon.points.emplace_back(Geometry::truncateToInt(static_cast<float>(x) * 4.0f),
                                        Geometry::truncateToInt(static_cast<float>(y) * 4.0f));
        else
            polygon.points.emplace_back(x, y);
    }
    return true;
}

} // namespace

// ---- EngineDocumentLoader ------------------------------------------------------------

uint64_t EngineDocumentLoader::bytesLeft(std::istream& stream)
{
    // Sizes from the stream are compared with this result before memory is taken or data skipped.
    // It measures by seeking to the end and back, so the read position is unchanged, and a failed
    // stream counts as having nothing left.
    if (!stream)
        return 0;
    const std::streampos position = stream.tellg();
    if (position < 0)
        return 0;
    stream.seekg(0, std::ios::end);
    const std::streampos end = stream.tellg();
    stream.seekg(position);
    if (!stream || end < position)
        return 0;
    return static_cast<uint64_t>(end - position);
}

// Keeps the first fault and ignores later ones, so the reason names the place where reading went
// wrong, for example "page record 2, the page id at byte 900: the stream ends inside it". The
// result is false so that callers can return it directly.
bool EngineDocumentLoader::refuse(const std::string& field, int64_t offset, const std::string& problem)
{
    if (mFault.empty())
        mFault = (mRecord.empty() ? std::string() : mRecord + ", ") + field + " at byte " + std::to_string(offset) +
                 ": " + problem;
    return false;
}

template <typename T>
bool EngineDocumentLoader::readField(std::istream& stream, T& value, const char* field)
{
    // Taken before the read, because tellg gives -1 once a read has failed.
    const int64_t offset = static_cast<int64_t>(stream.tellg());
    if (readValue(stream, value))
        return true;
    return refuse(field, offset, "the stream ends inside it");
}

bool EngineDocumentLoader::skipEmbeddedFile(std::istream& stream, int64_t size, const char* field)
{
    const int64_t offset = static_cast<int64_t>(stream.tellg());
    const uint64_t left = bytesLeft(stream);
    // Tested before the cast to unsigned, which would turn -1 into 18446744073709551615.
    if (size < 0)
        return refuse(field, offset, "its size " + std::to_string(size) + " is negative");
    if (static_cast<uint64_t>(size) > left)
        return refuse(field, offset,
                      "its " + std::to_string(size) + " bytes run past the end (" + std::to_string(left) + " left)");
    // A file stream can seek past its end without failing, which is why the size was compared with
    // the bytes left first.
    if (!stream.seekg(static_cast<std::streamoff>(size), std::ios::cur))
        return refuse(field, offset, "it cannot be skipped");
    return true;
}

// Throws the noted fault with the path in front; the general text serves a false that came without
// one. The fault is cleared first, so it cannot stand in for one of a later load.
void EngineDocumentLoader::failLoad()
{
    std::string reason = mPath + ": " + (mFault.empty() ? "the stream cannot be read" : mFault);
    mFault.clear();
    throw Exceptions::BaseException(Exceptions::CannotReadInputFile, reason);
}

// Reads the source path, the page count and then one record per page: id, size, images, objects,
// selected regions, text, vector graphics. An error throws, and nothing here takes back the pages
// already added.
void EngineDocumentLoader::load(const char* path)
{
    BaseDocumentLoader::load(path);
    if (!mpDocument || !path)
        return;
    mpDocument->setDocumentType(Document::EngineDocumentType);
    mPath = path;
    mRecord.clear();
    mFault.clear();

    std::ifstream stream(path, std::ios::in | std::ios::binary);
    if (!stream.is_open())
        fail(Exceptions::CannotOpenInputFile);

    uint32_t pathLength = 0;
    if (!readField(stream, pathLength, "the source path length"))
        failLoad();
    // Checked before the string is allocated, so a false length cannot ask for up to 4 GB.
    if (pathLength > bytesLeft(stream)) {
        refuse("the source path", static_cast<int64_t>(stream.tellg()),
               "its " + std::to_string(pathLength) + " bytes run past the end (" +
                   std::to_string(bytesLeft(stream)) + " left)");
        failLoad();
    }
    std::string source(pathLength, '\0');
    if (pathLength > 0 && !stream.read(&source[0], pathLength)) {
        refuse("the source path", 4, "it cannot be read");
        failLoad();
    }
    mpDocument->setInputPath(source);
    const Document::DocumentType sourceType = Document::DocumentTypeCalculator::getDocumentType(source.c_str());
    mpDocument->setSourceDocumentType(sourceType);
    // The source PDF may be gone by now; the stream is loaded without it then.
    if (sourceType == Document::PdfDocumentType && Utility::Handlers::FileHandler::exists(source))
        Plugins::Poppler::PopplerDocumentFactory::open(source.c_str());

    uint32_t pageCount = 0;
    const int64_t countOffset = static_cast<int64_t>(stream.tellg());
    if (!readField(stream, pageCount, "the page count"))
        failLoad();
    // With 440 bytes left at most 10 pages pass, since a record takes 44 bytes or more (5 * 4 + 3
    // * 8). The INT_MAX test keeps the casts to int below in range.
    if (pageCount > INT_MAX || pageCount > bytesLeft(stream) / MinimumPageRecordSize) {
        refuse("the page count", countOffset,
               std::to_string(pageCount) + " pages cannot fit in the " + std::to_string(bytesLeft(stream)) +
                   " bytes left");
        failLoad();
    }
    mpDocument->addPages(static_cast<int>(pageCount), -1);

    for (int i = 0; i < static_cast<int>(pageCount); ++i) {
        Utility::Handlers::TimeoutMutex::throwIfStopping();
        mRecord = "page record " + std::to_string(i + 1);
        Page* page = mpDocument->getDocumentPage(i);
        int32_t pageId = 0;
        if (!readField(stream, pageId, "the page id"))
            failLoad();
        page->setId(pageId);
        page->getEngineDataHolder()->mPageId = pageId;
        // The calls follow the order of the stream, and a false stops the chain at the first
        // broken part. Images have to be there before the regions, which look them up by id.
        if (!readPageMapping(stream, page) || !readImages(stream, page) || !readObjects(stream, page))
            failLoad();

        uint64_t regionsSize = 0;
        std::unique_ptr<unsigned char[]> regions;
        BufferPlace regionsPlace;
        mBufferName = "the selected-regions buffer";
        if (!readBuffer(stream, regionsSize, regions, &regionsPlace))
            failLoad();
        // The regions come before the text and the vector graphics, whose extraction already uses
        // them to drop what is not selected.
        if (!readSelectedRegionsFromBuffer(page, regions.get(), regionsSize)) {
            refuse(mBufferName, regionsPlace.offset, mContentFault);
            failLoad();
        }
        regions.reset();
        Utility::Handlers::TimeoutMutex::throwIfStopping();
        if (!readTextPage(stream, page))
            failLoad();
        Utility::Handlers::TimeoutMutex::throwIfStopping();
        if (!readVectorGraphics(stream, page))
            failLoad();
        // Needs the image regions read above, so it runs at the end of the record.
        removeUnselectedImages(page);
    }
    mRecord.clear();
    stream.close();
    // Set at the end, so a stream that failed to load is not offered for later extraction. During
    // the load itself, extraction works from the buffers in memory.
    mpDocument->setEngineStreamPath(path);
}

// A document page stores width and height alone and is placed at 0, 0; a sub-page stores x and y
// in front of them.
bool EngineDocumentLoader::readPageMapping(std::istream& stream, Page* page)
{
    if (!page)
        return false;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    if (!page->isDocumentPage() && (!readField(stream, x, "the placement") || !readField(stream, y, "the placement")))
        return false;
    const char* field = page->isDocumentPage() ? "the page size" : "the placement";
    if (!readField(stream, width, field) || !readField(stream, height, field))
        return false;
    page->setDocumentPosition(x, y);
    page->setDocumentSize(width, height);
    return true;
}

// An entry is the TIFF's size, its bytes, the image id, the placement, the molfile's size and its
// bytes; a size of 0 ends the entry there. The files are skipped and their offsets kept, so a load
// does not hold the pictures in memory.
bool EngineDocumentLoader::readImages(std::istream& stream, Page* page)
{
    uint32_t count = 0;
    const int64_t countOffset = static_cast<int64_t>(stream.tellg());
    if (!readField(stream, count, "the image count"))
        return false;
    // An entry takes at least its 8-byte size.
    if (count > bytesLeft(stream) / 8)
        return refuse("the image count", countOffset,
                      std::to_string(count) + " entries cannot fit in the " + std::to_string(bytesLeft(stream)) +
                          " bytes left");
    // mRecord grows to, say, "page record 2, image entry 3" for fault messages and gets its page
    // part back after the loop.
    const std::string record = mRecord;
    for (uint32_t i = 0; i < count; ++i) {
        mRecord = record + ", image entry " + std::to_string(i + 1);
        int64_t tiffSize = 0;
        if (!readField(stream, tiffSize, "the TIFF size"))
            return false;
        if (tiffSize == 0)
            continue;
        const std::streamoff tiffOffset = stream.tellg();
        int32_t imageId = 0;
        if (!skipEmbeddedFile(stream, tiffSize, "the TIFF file") || !readField(stream, imageId, "the image id"))
            return false;
        Page* image = new Page(mpDocument, Bitmap(), page, true); // owned by page
        Document::EngineDataHolder* data = image->getEngineDataHolder();
        data->mDataSize = static_cast<uint64_t>(tiffSize);
        data->mDataOffset = tiffOffset;
        data->mImageId = imageId;
        int64_t molfileSize = 0;
        if (!readPageMapping(stream, image) || !readField(stream, molfileSize, "the molfile size"))
            return false;
        if (molfileSize == 0)
            continue;
        const std::streamoff molfileOffset = stream.tellg();
        if (!skipEmbeddedFile(stream, molfileSize, "the molfile"))
            return false;
        data->mMolfileSize = static_cast<uint64_t>(molfileSize);
        data->mMolfileOffset = molfileOffset;
    }
    mRecord = record;
    return true;
}

// An entry is laid out as kind, size, structure file, object id and placement. Kind 0 ends it
// after 4 bytes and size 0 after 12, and neither makes a sub-page.
bool EngineDocumentLoader::readObjects(std::istream& stream, Page* page)
{
    uint32_t count = 0;
    const int64_t countOffset = static_cast<int64_t>(stream.tellg());
    if (!readField(stream, count, "the object count"))
        return false;
    // An entry takes at least its 4-byte kind.
    if (count > bytesLeft(stream) / 4)
        return refuse("the object count", countOffset,
                      std::to_string(count) + " entries cannot fit in the " + std::to_string(bytesLeft(stream)) +
                          " bytes left");
    const std::string record = mRecord;
    for (uint32_t i = 0; i < count; ++i) {
        mRecord = record + ", object entry " + std::to_string(i + 1);
        int32_t kind = 0;
        if (!readField(stream, kind, "the object kind"))
            return false;
        if (kind == 0)
            continue;
        int64_t size = 0;
        if (!readField(stream, size, "the object size"))
            return false;
        if (size == 0)
            continue;
        const std::streamoff offset = stream.tellg();
        int32_t objectId = 0;
        if (!skipEmbeddedFile(stream, size, "the structure file") || !readField(stream, objectId, "the object id"))
            return false;
        Page* object = new Page(mpDocument, Bitmap(), page, false); // owned by page
        Document::EngineDataHolder* data = object->getEngineDataHolder();
        data->mObjectKind = kind;
        data->mDataSize = static_cast<uint64_t>(size);
        data->mDataOffset = offset;
        data->mObjectId = objectId;
        if (!readPageMapping(stream, object))
            return false;
    }
    mRecord = record;
    return true;
}

// A buffer is an 8-byte size, an 8-byte stored size and the stored bytes, which are raw when both
// sizes agree and a zlib stream otherwise. On failure size and data come back empty. With
// mPastBudget set the stream stands behind the buffer, and reading can go on.
bool EngineDocumentLoader::readBuffer(std::istream& stream, uint64_t& size, std::unique_ptr<unsigned char[]>& data,
                                      BufferPlace* place)
{
    // Reset for this buffer, otherwise keepPageWithout could excuse a fault here by the budget of
    // an earlier one.
    mPastBudget = false;
    const std::string field = mBufferName.empty() ? std::string("a buffer") : mBufferName;
    const int64_t sizeOffset = static_cast<int64_t>(stream.tellg());
    uint64_t declared = 0;
    if (!readValue(stream, declared)) {
        size = 0;
        data.reset();
        return refuse(field + "'s size", sizeOffset, "the stream ends inside it");
    }
    // An empty buffer is its size field alone, without a stored size. The arguments are left as
    // they are, so callers hand them in empty.
    if (declared == 0)
        return true;

    bool ok = false;
    uint64_t stored = 0;
    std::unique_ptr<unsigned char[]> result;
    const int64_t storedOffset = sizeOffset + 8;
    if (!readValue(stream, stored)) {
        refuse(field + "'s stored size", storedOffset, "the stream ends inside it");
    } else if (place) {
        place->offset = static_cast<int64_t>(stream.tellg());
        place->storedSize = stored;
    }
    const int64_t contentOffset = storedOffset + 8;
    if (!stream) {
        // The stored size could not be read.
    } else if (stored == declared) {
        // Compared before allocating, so a size the stream cannot hold takes no memory.
        if (declared <= bytesLeft(stream)) {
            result.reset(new unsigned char[declared]);
            ok = static_cast<bool>(stream.read(reinterpret_cast<char*>(result.get()), declared));
        }
        if (!ok)
            refuse(field, contentOffset,
                   "its " + std::to_string(declared) + " bytes run past the end (" +
                       std::to_string(bytesLeft(stream)) + " left)");
    } else if (stored <= bytesLeft(stream) && declared / MaximumInflationRatio <= stored &&
               declared > mInflateBudget - std::min(mInflateBudget, mInflatedSize)) {
        // Past the document's budget: not inflated, and the stream goes on
        // after it.
        mPastBudget = static_cast<bool>(stream.seekg(static_cast<std::streamoff>(stored), std::ios::cur));
        // With a budget of 512 MiB and 500 MiB counted, a buffer of 20 MiB is past the 12 MiB
        // left. The min above keeps the subtraction from wrapping once more than the budget is
        // counted.
        refuse(field, contentOffset,
               "it inflates to " + std::to_string(declared) + " bytes, past the inflate budget of " +
                   std::to_string(mInflateBudget) + " bytes of the document");
    } else {
        std::unique_ptr<unsigned char[]> scratch;
        if (stored <= bytesLeft(stream)) {
            scratch.reset(new unsigned char[stored > 0 ? stored : 1]);
            ok = stored == 0 || static_cast<bool>(stream.read(reinterpret_cast<char*>(scratch.get()), stored));
        }
        if (!ok) {
            refuse(field, contentOffset,
                   "its " + std::to_string(stored) + " stored bytes run past the end (" +
                       std::to_string(bytesLeft(stream)) + " left)");
        } else {
            // Counted before inflating, so a buffer that then fails has used its share too. Sizes
            // that break the ratio are left out, as inflateBuffer refuses them before allocating.
            if (declared / MaximumInflationRatio <= stored)
                mInflatedSize += declared;
            result = inflateBuffer(scratch.get(), stored, declared);
            ok = static_cast<bool>(result);
            if (!ok)
                refuse(field, contentOffset,
                       "its " + std::to_string(stored) + " stored bytes do not inflate to " +
                           std::to_string(declared) + " bytes");
        }
    }
    if (!ok) {
        size = 0;
        data.reset();
        return false;
    }
    size = declared;
    data = std::move(result);
    return true;
}

// The content is the page's regions, then groups of polygons for its images, a polygon being a
// point count with its points. Page regions are scaled by 4, and image polygons are kept as
// stored. A polygon without points is dropped.
bool EngineDocumentLoader::readSelectedRegionsFromBuffer(Page* page, const unsigned char* data, uint64_t size)
{
    mContentFault.clear();
    if (size == 0)
        return true;
    if (!page || !data || !mpDocument)
        return false;
    ByteCursor cursor(data, size);
    // The position counts from the start of the inflated content, while refuse in the caller adds
    // the place in the stream.
    auto broken = [&](const char* field) {
        mContentFault = field + std::string(" at byte ") + std::to_string(cursor.position()) +
                        " of its content is negative, cut short or announces more than is left";
        return false;
    };
    // A region takes at least its point count.
    int32_t regionCount = 0;
    if (!cursor.readCount(regionCount, 4))
        return broken("the region count");
    // Without page regions the reading stops here, and image groups that may follow are not looked
    // at.
    if (regionCount == 0)
        return true;
    // Regions of a bitmap source are read past.
    const bool keepRegions = mpDocument->getSourceDocumentType() != Document::ImageDocumentType;
    for (int32_t i = 0; i < regionCount; ++i) {
        BasicPolygon<int> polygon;
        if (!readPolygon(cursor, polygon, true))
            return broken("a region's points");
        if (keepRegions && !polygon.points.empty())
            regionsOf(page).push_back(polygon);
    }
    // A group takes at least its image id and polygon count.
    int32_t groupCount = 0;
    if (!cursor.readCount(groupCount, 8))
        return broken("the image group count");
    for (int32_t g = 0; g < groupCount; ++g) {
        int32_t imageId = 0;
        int32_t polygonCount = 0;
        if (!cursor.readInt32(imageId) || !cursor.readCount(polygonCount, 4))
            return broken("an image group's polygon count");
        // This may be null; the group's polygons are read all the same, so that the next group
        // starts at the right byte.
        Page* image = page->getEngineImagePage(imageId);
        for (int32_t k = 0; k < polygonCount; ++k) {
            BasicPolygon<int> polygon;
            if (!readPolygon(cursor, polygon, false))
                return broken("an image group's points");
            if (image && !polygon.points.empty())
                regionsOf(image).push_back(polygon);
        }
    }
    return true;
}

// Tells a buffer skipped for the budget, which costs the page its text or graphics, from real
// damage, which fails the load.
bool EngineDocumentLoader::keepPageWithout(const char* what)
{
    if (!mPastBudget)
        return false;
    // The page goes on without it; the fault was only noted.
    std::string problem = mFault;
    // The warning names the record itself, so "page record 2, " is cut from the front of the
    // fault.
    if (problem.compare(0, mRecord.size() + 2, mRecord + ", ") == 0)
        problem.erase(0, mRecord.size() + 2);
    std::cerr << "WARNING: " << mPath << ": " << mRecord << " goes on without its " << what << ": " << problem
              << std::endl;
    // Cleared because refuse keeps the first fault, and this one would hide a later real one.
    mFault.clear();
    return true;
}

// Reads the buffer into the data holder, has the extractor parse it into the page's text page and
// frees it again, so the loader does not pile up text buffers page by page.
bool EngineDocumentLoader::readTextPage(std::istream& stream, Page* page)
{
    Document::EngineDataHolder* data = page->getEngineDataHolder();
    data->mpTextBuffer.reset();
    data->mTextBufferSize = 0;
    mBufferName = "the text buffer";
    BufferPlace place;
    const int64_t offset = static_cast<int64_t>(stream.tellg());
    if (!readBuffer(stream, data->mTextBufferSize, data->mpTextBuffer, &place))
        return keepPageWithout("text");
    const bool read = DocumentDataExtractorFactory::create()->extractTextPage(page);
    // Kept for the message, as the holder's size is set to 0 before it.
    const uint64_t size = data->mTextBufferSize;
    // The page's text page holds what the buffer had.
    data->mpTextBuffer.reset();
    data->mTextBufferSize = 0;
    if (!read)
        return refuse(mBufferName, place.offset > 0 ? place.offset : offset,
                      "its " + std::to_string(size) + " bytes are no text page");
    return true;
}

// The extraction here tests that the buffer can be read, so a broken one fails the load and not a
// later step. The bytes are then freed, while size, offset and stored size stay for the second
// extraction.
bool EngineDocumentLoader::readVectorGraphics(std::istream& stream, Page* page)
{
    Document::EngineDataHolder* data = page->getEngineDataHolder();
    data->mpVectorBuffer.reset();
    data->mVectorBufferSize = 0;
    data->mVectorBufferOffset = 0;
    data->mVectorBufferStoredSize = 0;
    mBufferName = "the vector-graphics buffer";
    BufferPlace place;
    const int64_t offset = static_cast<int64_t>(stream.tellg());
    if (!readBuffer(stream, data->mVectorBufferSize, data->mpVectorBuffer, &place))
        return keepPageWithout("vector graphics");
    if (!DocumentDataExtractorFactory::create()->extractVectorGraphics(page))
        return refuse(mBufferName, place.offset > 0 ? place.offset : offset,
                      "its " + std::to_string(data->mVectorBufferSize) + " bytes are no primitive buffer");
    // Read again from the stream when the page's vector route comes.
    data->mpVectorBuffer.reset();
    data->mVectorBufferOffset = place.offset;
    data->mVectorBufferStoredSize = place.storedSize;
    return true;
}

// A data size of 0 makes decodeImage skip the picture; the sub-page itself stays. Pages without
// regions keep their images, as nothing was selected on them.
void EngineDocumentLoader::removeUnselectedImages(Page* page)
{
    if (!page || !page->hasEngineDataHolder() || regionsOf(page).empty())
        return;
    for (int i = 0; i < page->getImagePageCount(); ++i) {
        Page* image = page->getImagePage(i);
        Document::EngineDataHolder* data = image->getEngineDataHolder();
        if (data->mDataSize != 0 && data->mRegions.empty())
            data->mDataSize = 0;
    }
}

// ---- EngineDocumentDataExtractor ------------------------------------------------------

namespace {

// A box wholly outside collapses onto the edge: with xHigh 2000, x from 5000 to 6000 becomes 2000
// to 2000.
void clampBox(Ocr::TextBox& box, const Geometry::ClipWindow& window)
{
    box.x0 = static_cast<float>(std::min(std::max(static_cast<double>(box.x0), window.xLow), window.xHigh));
    box.x1 = static_cast<float>(std::min(std::max(static_cast<double>(box.x1), window.xLow), window.xHigh));
    box.y0 = static_cast<float>(std::min(std::max(static_cast<double>(box.y0), window.yLow), window.yHigh));
    box.y1 = static_cast<float>(std::min(std::max(static_cast<double>(box.y1), window.yLow), window.yHigh));
}

// Text far off the page is moved to its reach, as primitives are, so that
// no later step overflows an int on a box. The text has four units to the
// point.
void bringTextWithinReach(Ocr::TextPage& textPage, const Page* page)
{
    const Geometry::ClipWindow window = Geometry::pageWindow(page->getDocumentWidth(), page->getDocumentHeight(), 4);
    for (Ocr::TextBlock& block : textPage.blocks) {
        clampBox(block, window);
        for (Ocr::TextLine& line : block.lines) {
            clampBox(line, window);
            for (Ocr::TextWord& word : line.words) {
                clampBox(word, window);
                for (Ocr::TextChar& character : word.chars)
                    clampBox(character, window);
            }
        }
    }
}

} // namespace

EngineDocumentDataExtractor::EngineDocumentDataExtractor() = default;

EngineDocumentDataExtractor::~EngineDocumentDataExtractor() = default;

// Returns true when the page has nothing to extract; false is for a buffer that cannot be parsed.
// Boxes are moved into reach before unselected text is removed.
bool EngineDocumentDataExtractor::extractTextPage(Page* page)
{
    if (!page || !page->hasEngineDataHolder())
        return true;
    const Document::EngineDataHolder* data = page->getEngineDataHolder();
    if (!data->mpTextBuffer || data->mTextBufferSize == 0)
        return true;
    Ocr::TextPage* textPage = page->getExtractionDataHolder()->mpDocumentTextPage;
    if (!textPage)
        return true;
    textPage->clear();
    ByteCursor cursor(data->mpTextBuffer.get(), data->mTextBufferSize);
    // The buffer's own page id leads.
    if (!textPage->readBuffer(cursor, -1))
        return false;
    bringTextWithinReach(*textPage, page);
    textPage->removeUnselectedText(data->mRegions);
    return true;
}

// Called by the load with the buffer in memory and again later, when the buffer is fetched from
// the stream. The primitives go to the static state of VgExtractionEngine<float>, which is cleared
// first so that those of an earlier page do not mix in.
bool EngineDocumentDataExtractor::extractVectorGraphics(Page* page)
{
    if (!page || !page->hasEngineDataHolder())
        return true;
    const Document::EngineDataHolder* data = page->getEngineDataHolder();
    if (data->mVectorBufferSize == 0)
        return true;
    // Once loaded, the buffer is read again from the stream; its size was
    // admitted then.
    std::unique_ptr<unsigned char[]> reread;
    const unsigned char* buffer = data->mpVectorBuffer.get();
    if (!buffer) {
        if (!openDocumentStream(page))
            return false;
        reread = readBuffer(data->mVectorBufferOffset, data->mVectorBufferStoredSize);
        // Equal sizes mean the bytes were stored raw and need no inflating, as in
        // EngineDocumentLoader::readBuffer.
        if (reread && data->mVectorBufferStoredSize != data->mVectorBufferSize)
            reread = inflateBuffer(reread.get(), data->mVectorBufferStoredSize, data->mVectorBufferSize);
        if (!reread)
            return false;
        buffer = reread.get();
    }
    typedef VectorGraphics::Engine::VgExtractionEngine<float> VgEngine;
    VgEngine::clear();
    ByteCursor cursor(buffer, data->mVectorBufferSize);
    // As on a PDF page: what lies far off the page is moved to its reach,
    // so that no later step overflows an int. The primitives have four units
    // to the point.
    const Geometry::ClipWindow window = Geometry::pageWindow(page->getDocumentWidth(), page->getDocumentHeight(), 4);
    if (!VectorGraphics::Engine::VgPrimitiveReader::read(cursor, &window))
        return false;
    VectorGraphics::Engine::VgUnselectedPrimitiveEraser::erase(data->mRegions);
    VgEngine::mPrimitiveReadFromBuffer = true;
    return true;
}

// Keeps one stream open across calls, so the pages of one document do not reopen it; a new path
// closes the old file. The slashes of path are changed in place, ahead of the comparison with
// mPath.
bool EngineDocumentDataExtractor::openEngineInputFile(std::string& path)
{
    Utility::Handlers::FilePathHandler::changeSlashes(path);
    if (mStream.is_open()) {
        if (mPath == path) {
            // An earlier read may have left end or failure flags, which would make the next read
            // fail.
            mStream.clear();
            return true;
        }
        mStream.close();
    }
    mStream.clear();
    mStream.open(path, std::ios::in | std::ios::binary);
    mPath = path;
    return mStream.is_open();
}

// Gives null for a place that cannot be read. A file that turned out too short or failed to read
// is closed, so openEngineInputFile opens it afresh next time.
std::unique_ptr<unsigned char[]> EngineDocumentDataExtractor::readBuffer(int64_t offset, uint64_t size)
{
    std::unique_ptr<unsigned char[]> data;
    if (!mStream.is_open() || offset < 0)
        return data;
    mStream.clear();
    if (!mStream.seekg(static_cast<std::streamoff>(offset), std::ios::beg))
        return data;
    // The file may have changed since it was loaded.
    if (size == 0 || size > EngineDocumentLoader::bytesLeft(mStream)) {
        mStream.close();
        return data;
    }
    data.reset(new unsigned char[size]);
    if (!mStream.read(reinterpret_cast<char*>(data.get()), static_cast<std::streamsize>(size))) {
        data.reset();
        mStream.close();
    }
    return data;
}

bool EngineDocumentDataExtractor::openDocumentStream(Page* page)
{
    const Document::Document* document = page->getDocument();
    if (!document || document->getEngineStreamPath().empty())
        return false;
    std::string path = document->getEngineStreamPath();
    return openEngineInputFile(path);
}

std::string EngineDocumentDataExtractor::getTemporaryImagePath(int pageId, int imageId)
{
    std::string directory =
        Configurations::AppSettings::getPath(Configurations::AppSettings::TmpDir, nullptr);
    Utility::Handlers::FilePathHandler::removeEndSlash(directory);
    if (directory.empty())
        return std::string();
    // A user name never adds a folder to the path.
    std::string user = Utility::Handlers::UserHandler::getUserName();
    for (char& c : user)
        if (c == '/' || c == '\\')
            c = '_';
    // User a/b in process 120 gets, for page 3 and image 7, the name a_b-Run120-image-3-7.tiff. A
    // negative page id is written as 0. The process id keeps programs running side by side apart.
    std::ostringstream name;
    name << directory << Utility::Handlers::FilePathHandler::getDirSeparator() << user << "-Run"
         << Utility::Handlers::ProcessHandler::getProcessId() << "-image-" << (pageId < 0 ? 0 : pageId) << "-"
         << imageId << ".tiff";
    return name.str();
}

// True makes extractBitmap leave the picture undecoded; that includes molecules found by an
// earlier call. False, also for a molfile that cannot be fetched, sends the image on to
// decodeImage.
bool EngineDocumentDataExtractor::readImageMolfile(Page* page)
{
    const Document::EngineDataHolder* data = page->getEngineDataHolder();
    if (data->mMolfileSize == 0 || !openDocumentStream(page))
        return false;
    if (page->hasPageExtractionDataHolder() && !page->getPageExtractionDataHolder()->getMolecules().empty())
        return true;
    std::unique_ptr<unsigned char[]> molfile = readBuffer(data->mMolfileOffset, data->mMolfileSize);
    if (!molfile)
        return false;
    std::istringstream stream(std::string(reinterpret_cast<const char*>(molfile.get()), data->mMolfileSize));
    return extractCT(page, stream, IO::MolFormat);
}

// TiffLoader takes a path, so the TIFF bytes are written to a temporary file, decoded from there
// and the file removed, whether load gave true or false. Where a step reports failure, the method
// returns without an error of its own.
void EngineDocumentDataExtractor::decodeImage(Page* page)
{
    const Document::EngineDataHolder* data = page->getEngineDataHolder();
    if (data->mDataSize == 0 || !openDocumentStream(page))
        return;
    std::unique_ptr<unsigned char[]> tiff = readBuffer(data->mDataOffset, data->mDataSize);
    if (!tiff)
        return;
    Page* documentPage = page->getParentPage();
    const int pageId =
        documentPage && documentPage->hasEngineDataHolder() ? documentPage->getEngineDataHolder()->mPageId : 0;
    const std::string path = getTemporaryImagePath(pageId, data->mImageId);
    if (path.empty())
        return;
    {
        std::ofstream file(path, std::ios::out | std::ios::binary | std::ios::trunc);
        if (!file.is_open())
            return;
        file.write(reinterpret_cast<const char*>(tiff.get()), static_cast<std::streamsize>(data->mDataSize));
        // Closing writes out what is still buffered, so a full disk shows up in the test after it
        // and a cut file is not decoded.
        file.close();
        if (!file) {
            Utility::Handlers::FileHandler::remove(path);
            return;
        }
    }
    tiff.reset();
    TiffLoader loader;
    const bool decoded = loader.load(path.c_str(), page->getBitmap());
    Utility::Handlers::FileHandler::remove(path);
    if (!decoded)
        return;
    // The pixel size has to be set first, as region removal does nothing without one and derives
    // its scale from it.
    page->setPixelSize(page->getBitmap().getWidth(), page->getBitmap().getHeight());
    removeUnselectedBitmapRegionsBasedOnGdk(page);
}

void EngineDocumentDataExtractor::extractBitmap(Page* page, bool)
{
    // Document pages carry no image file; object sub-pages are read as files.
    if (!page || !page->isImagePage() || !page->hasEngineDataHolder() || page->isRasterized())
        return;
    if (readImageMolfile(page))
        return;
    decodeImage(page);
}

void EngineDocumentDataExtractor::extractEmbeddedObjects(Page* page)
{
    if (!page || !page->isDocumentPage())
        return;
    for (int i = 0; i < page->getObjectPageCount(); ++i)
        extractEmbeddedObject(page->getObjectPage(i));
}

void EngineDocumentDataExtractor::extractEmbeddedObject(Page* page)
{
    if (!page || !page->isObjectPage() || !page->hasEngineDataHolder())
        return;
    const Document::EngineDataHolder* data = page->getEngineDataHolder();
    IO::MolCTStreamFormatEnum format = IO::UnknownFormat;
    switch (data->mObjectKind) {
    case Document::EngineDataHolder::CdxObject:
        format = IO::CdxFormat;
        break;
    case Document::EngineDataHolder::IsisSketchObject:
        format = IO::SkcFormat;
        break;
    case Document::EngineDataHolder::QlnObject:
        format = IO::QlnFormat;
        break;
    default:
        return;
    }
    if (data->mDataSize == 0 || !openDocumentStream(page))
        return;
    // A page that already has molecules is not read again.
    if (page->hasPageExtractionDataHolder() && !page->getPageExtractionDataHolder()->getMolecules().empty())
        return;
    // Every reader gets exactly the object's bytes.
    std::unique_ptr<unsigned char[]> file = readBuffer(data->mDataOffset, data->mDataSize);
    if (!file)
        return;
    std::istringstream stream(std::string(reinterpret_cast<const char*>(file.get()), data->mDataSize));
    // The stream has its own copy, so this one is freed before parsing.
    file.reset();
    extractCT(page, stream, format);
}

bool EngineDocumentDataExtractor::extractNoninterpretableVectorGraphicsBitmaps(Page* page)
{
    const Document::Document* document = page ? page->getDocument() : nullptr;
    if (!document || document->getSourceDocumentType() != Document::PdfDocumentType)
        return false;
    // Made at the first page that needs it and kept for the following ones.
    if (!mpPdfExtractor)
        mpPdfExtractor.reset(new PdfDocumentDataExtractor());
    return mpPdfExtractor->extractNoninterpretableVectorGraphicsBitmaps(page);
}

void EngineDocumentDataExtractor::removeUnselectedBitmapRegionsBasedOnGdk(Page* page)
{
    if (!page || !page->hasEngineDataHolder() || page->getEngineDataHolder()->mRegions.empty() ||
        page->getPixelWidth() <= 0 || page->getPixelHeight() <= 0)
        return;
    extractDocumentCoordinates(page->getDocumentPage());
    // A placement without width gives no scale into the picture.
    if (page->getDocumentWidth() <= 0)
        return;
    // A picture 1200 pixels wide placed 300 units wide gives 4 pixels per unit. This one scale,
    // from the widths, is handed on for the whole picture.
    const float scale = static_cast<float>(page->getPixelWidth()) / static_cast<float>(page->getDocumentWidth());
    BaseDocumentDataExtractor::removeUnselectedBitmapRegionsBasedOnGdk(page, scale, BasicPoint<int>(0, 0));
}

} // namespace Io
} // namespace Talvo
