#pragma once

// Engine streams of the calling application: the loader that builds pages
// from the stream and the extractor that reads the files embedded in it.

#include "batch/document/extraction/DocumentDataExtractor.h"
#include "batch/document/extraction/EmbeddedObjects.h"
#include "batch/document/loaders/DocumentLoader.h"
#include "batch/document/loaders/EngineBuffers.h"

#include <cstdint>
#include <fstream>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace Talvo {
namespace Io {

class PdfDocumentDataExtractor;

// Reads a whole stream front to back. Every count and size is checked
// against the bytes left before anything is made or allocated; a stream
// that breaks a bound fails like a failed read, and the failure names the
// stream, the field and its byte offset. Compressed buffers inflate within
// DocumentInflateBudget for the whole document: a text or vector buffer past
// it is left out of its page with a warning, and the load goes on. Each
// page's buffers are freed once they are read.
class EngineDocumentLoader : public BaseDocumentLoader {
public:
    using BaseDocumentLoader::BaseDocumentLoader;

    // Where a buffer's stored bytes lie in the stream.
    struct BufferPlace {
        int64_t offset = 0;
        uint64_t storedSize = 0;
    };

    // Throws Exceptions::BaseException: 6 when the stream cannot be opened,
    // 7 when it cannot be read or breaks a bound (also a selected-regions
    // buffer past the inflate budget), with "<stream>: <record>, <field> at
    // byte <offset>: <problem>" as its message; 17 when the process is
    // stopping.
    void load(const char* path) override;

    // A document page: width and height; a sub-page: x, y, width, height.
    bool readPageMapping(std::istream& stream, Document::Page* page);
    bool readImages(std::istream& stream, Document::Page* page);
    bool readObjects(std::istream& stream, Document::Page* page);
    // One buffer, raw or zlib-compressed; data and size are left untouched
    // for an empty buffer and reset on failure. A buffer past the inflate
    // budget is skipped and fails with wasPastBudget() set; place, when
    // given, receives where the stored bytes lie.
    bool readBuffer(std::istream& stream, uint64_t& size, std::unique_ptr<unsigned char[]>& data,
                    BufferPlace* place = nullptr);
    bool wasPastBudget() const { return mPastBudget; }
    // What this document's compressed buffers have inflated to so far.
    uint64_t getInflatedSize() const { return mInflatedSize; }
    // DocumentInflateBudget unless set (tests use small ones).
    void setInflateBudget(uint64_t bytes) { mInflateBudget = bytes; }
    bool readSelectedRegionsFromBuffer(Document::Page* page, const unsigned char* data, uint64_t size);
    bool readTextPage(std::istream& stream, Document::Page* page);
    bool readVectorGraphics(std::istream& stream, Document::Page* page);
    // With regions on the page, images without a region of their own are
    // never decoded.
    void removeUnselectedImages(Document::Page* page);

    // The bytes between the read position and the end; 0 when unknown.
    static uint64_t bytesLeft(std::istream& stream);
    // What the last failed step found: the record, the field, its byte
    // offset in the stream and the problem.
    const std::string& getFault() const { return mFault; }

private:
    template <typename T>
    bool readField(std::istream& stream, T& value, const char* field);
    // Skips size bytes of an embedded file; false when the file is not all
    // there.
    bool skipEmbeddedFile(std::istream& stream, int64_t size, const char* field);
    // Notes the first fault and answers false.
    bool refuse(const std::string& field, int64_t offset, const std::string& problem);
    // A text or vector buffer past the inflate budget: warns and answers true.
    bool keepPageWithout(const char* what);
    [[noreturn]] void failLoad();

    std::string mPath;
    std::string mRecord;     // "page record N" and its entry, while read
    std::string mBufferName; // the buffer being read
    std::string mFault;
    std::string mContentFault; // what the selected-regions content broke
    uint64_t mInflateBudget = DocumentInflateBudget;
    uint64_t mInflatedSize = 0;
    bool mPastBudget = false;
};

class EngineDocumentDataExtractor : public BaseDocumentDataExtractor, public MolCTDataExtractor {
public:
    EngineDocumentDataExtractor();
    ~EngineDocumentDataExtractor() override;

    bool extractTextPage(Document::Page* page) override;
    // False when the page's vector buffer cannot be read or is broken.
    bool extractVectorGraphics(Document::Page* page) override;
    void extractBitmap(Document::Page* page, bool render) override;
    void extractEmbeddedObjects(Document::Page* page) override;
    // Placements come from the stream.
    void extractDocumentCoordinates(Document::Page*) override {}
    bool extractNoninterpretableVectorGraphicsBitmaps(Document::Page* page) override;

    void extractEmbeddedObject(Document::Page* page);
    // Keeps the stream open while the path stays the same.
    bool openEngineInputFile(std::string& path);
    // Null when the bytes are not all there; a failed read closes the stream.
    std::unique_ptr<unsigned char[]> readBuffer(int64_t offset, uint64_t size);

    using BaseDocumentDataExtractor::removeUnselectedBitmapRegionsBasedOnGdk;
    // An engine image's regions are in its placement's frame.
    void removeUnselectedBitmapRegionsBasedOnGdk(Document::Page* page);

    // Where an engine image's TIFF is written for decoding.
    static std::string getTemporaryImagePath(int pageId, int imageId);

private:
    bool openDocumentStream(Document::Page* page);
    bool readImageMolfile(Document::Page* page);
    void decodeImage(Document::Page* page);

    std::ifstream mStream;
    std::string mPath;
    std::unique_ptr<PdfDocumentDataExtractor> mpPdfExtractor;
};

} // namespace Io
} // namespace Talvo
