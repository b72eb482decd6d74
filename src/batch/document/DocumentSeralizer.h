#pragma once

// Writing of a document's results in the requested export formats.

#include "utility/BaseSingletonFactory.h"

#include <boost/filesystem/path.hpp>

namespace Talvo {
namespace Io {

// Writes the last document of the document manager.
class DocumentSeralizer {
public:
    void write(const boost::filesystem::path& path);
};

typedef Utility::BaseSingletonFactory<DocumentSeralizer> DocumentSeralizerFactory;

} // namespace Io
} // namespace Talvo
