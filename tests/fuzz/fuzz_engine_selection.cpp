// A whole engine stream through recognition: its regions select the page's
// text and primitives and mask its pictures (at most 256 x 256 pixels each),
// then every page runs as the batch run runs it and the molecules outside
// the regions are unmarked.

#include "FuzzSupport.h"
#include "RecognitionFuzz.h"

#include "batch/document/loaders/DocumentLoader.h"

namespace {

const int MaximumSide = 256;

// Decodes the pictures of the stream's pages; false when one is larger than
// the target takes. The page states find them decoded.
bool smallPictures(Talvo::Document::Document* document)
{
    for (int i = 0; i < document->getPageCount(); ++i) {
        Talvo::Document::Page* page = document->getDocumentPage(i);
        for (int k = 0; k < page->getImagePageCount(); ++k) {
            Talvo::Document::Page* image = page->getImagePage(k);
            if (!image->isSelected())
                continue;
            image->rasterize(false);
            if (image->getPixelWidth() > MaximumSide || image->getPixelHeight() > MaximumSide)
                return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::startProgram(Utility::Options::ExecModeEngine);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // No extension: a stream in the engine's exec mode.
    const std::string path = fuzzsupport::writeScratch("stream", data, size);
    fuzzsupport::recognise([&](Talvo::Document::Document* document) {
        Talvo::Io::DocumentLoaderFactory::create()->load(path, document);
        return smallPictures(document);
    });
    return 0;
}
