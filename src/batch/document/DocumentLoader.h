#pragma once

#include "utility/BaseSingletonFactory.h"

#include <boost/filesystem/path.hpp>

namespace Talvo {
namespace Document {
class Document;
}

namespace Io {

// Reads an input file into a document. Under the stop mutex it reopens the
// document log and announces the file; no document type has a loader yet.
class DocumentLoader {
public:
    // Throws Exceptions::BaseException: code 5 for a missing file, 8 for
    // any other (its type has no loader).
    bool load(const boost::filesystem::path& path, Talvo::Document::Document* document);
};

typedef Utility::BaseSingletonFactory<DocumentLoader> DocumentLoaderFactory;

} // namespace Io
} // namespace Talvo
