#pragma once

// Loading of engine streams of the calling application.

#include "batch/document/DocumentDataExtractor.h"
#include "batch/document/DocumentLoader.h"

namespace Talvo {
namespace Io {

class EngineDocumentLoader : public BaseDocumentLoader {
public:
    using BaseDocumentLoader::BaseDocumentLoader;
    // Not read yet: throws Exceptions::BaseException 8.
    void load(const char* path) override;
};

class EngineDocumentDataExtractor : public BaseDocumentDataExtractor {
};

} // namespace Io
} // namespace Talvo
