#pragma once

// Loading of saved HTML article pages through the HTML plug-in.

#include "batch/document/DocumentDataExtractor.h"
#include "batch/document/DocumentLoader.h"

namespace Talvo {
namespace Io {

class HtmlDocumentLoader : public BaseDocumentLoader {
public:
    using BaseDocumentLoader::BaseDocumentLoader;
    // Not read yet: throws Exceptions::BaseException 8.
    void load(const char* path) override;
};

} // namespace Io
} // namespace Talvo
