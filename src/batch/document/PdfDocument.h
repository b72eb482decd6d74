#pragma once

// Loading of PDF files through the PDF plug-in.

#include "batch/document/DocumentDataExtractor.h"
#include "batch/document/DocumentLoader.h"

namespace Talvo {
namespace Io {

class PdfDocumentLoader : public BaseDocumentLoader {
public:
    using BaseDocumentLoader::BaseDocumentLoader;
    // Not read yet: throws Exceptions::BaseException 8.
    void load(const char* path) override;
};

class PdfDocumentDataExtractor : public BaseDocumentDataExtractor {
};

} // namespace Io
} // namespace Talvo
