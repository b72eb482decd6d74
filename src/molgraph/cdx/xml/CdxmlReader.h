#pragma once

#include "molgraph/cdx/CdxFormat.h"

namespace IO {
namespace Cdxml {

// Reads CDXML documents into connection tables through the CDX reader's
// builders. Used like the CDX reader: set the stream and a target table or
// target list, then read. A document the XML parser rejects, or an empty
// stream, answers false.
class CdxmlReader : public Cdx::CdxReader {
public:
    CdxmlReader();
    ~CdxmlReader() override;
};

} // namespace Cdxml
} // namespace IO
