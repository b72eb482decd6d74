// A page's structured text and primitive buffer through the vector route,
// as an engine stream's page hands them over: the text page is read at
// load, the primitives by the page's vector-graphics step, then the
// extraction engine, structure builder and fixers run.
//
// Input: the text buffer's size (4 bytes, little endian), the text buffer
// (its page id leading), then the primitive buffer to the end.

#include "FuzzSupport.h"
#include "RecognitionFuzz.h"

#include "batch/document/extraction/DocumentDataExtractor.h"
#include "batch/document/model/EngineData.h"

#include <cstring>
#include <memory>

namespace {

std::unique_ptr<unsigned char[]> copyOf(const uint8_t* data, size_t size)
{
    std::unique_ptr<unsigned char[]> copy(new unsigned char[size ? size : 1]);
    if (size)
        std::memcpy(copy.get(), data, size);
    return copy;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::startProgram(Utility::Options::ExecModeEngine);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const size_t textSize = std::min<size_t>(data[0] | data[1] << 8 | data[2] << 16 | uint32_t(data[3]) << 24,
                                             size - 4);
    const uint8_t* text = data + 4;
    const uint8_t* vectors = text + textSize;
    const size_t vectorSize = size - 4 - textSize;
    fuzzsupport::recognise([&](Talvo::Document::Document* document) {
        document->setDocumentType(Talvo::Document::EngineDocumentType);
        document->setSourceDocumentType(Talvo::Document::PdfDocumentType);
        document->addPages(1, -1);
        Talvo::Document::Page* page = document->getDocumentPage(0);
        page->setDocumentSize(595, 842);
        Talvo::Document::EngineDataHolder* engine = page->getEngineDataHolder();
        engine->mPageId = 0;
        engine->mpTextBuffer = copyOf(text, textSize);
        engine->mTextBufferSize = textSize;
        const bool read = Talvo::Io::DocumentDataExtractorFactory::create()->extractTextPage(page);
        engine->mpTextBuffer.reset();
        engine->mTextBufferSize = 0;
        engine->mpVectorBuffer = copyOf(vectors, vectorSize);
        engine->mVectorBufferSize = vectorSize;
        return read;
    });
    return 0;
}
