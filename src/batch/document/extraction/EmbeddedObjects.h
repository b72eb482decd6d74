#pragma once

// Structures embedded as files (molfiles, CDX, ISIS sketches, qln
// documents) read into the molecules of a page.

#include "molgraph/formats/MolCTStreamFormat.h"

#include <iosfwd>

namespace Talvo {
namespace Document {
class Page;
}

namespace Io {

class MolCTDataExtractor {
public:
    virtual ~MolCTDataExtractor() = default;

    // Reads every molecule of the stream in the format into the page's
    // results, marked as read from a file; true when at least one was added.
    // A reader that fails adds nothing.
    bool extractCT(Document::Page* page, std::istream& stream, IO::MolCTStreamFormatEnum format);
};

} // namespace Io
} // namespace Talvo
