// The selected-regions buffer of an engine page, read without zlib in front.

#include "FuzzSupport.h"

#include "batch/document/loaders/EngineDocument.h"
#include "batch/document/model/Document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Talvo::Document::Document document;
    // Regions are kept for every source but a picture.
    document.setSourceDocumentType(Talvo::Document::PdfDocumentType);
    document.addPages(1, -1);
    Talvo::Io::EngineDocumentLoader loader(&document);
    loader.readSelectedRegionsFromBuffer(document.getDocumentPage(0), data, size);
    return 0;
}
