#pragma once

#include <sstream>
#include <vector>

namespace IO {
namespace Cdx {

// CDX coordinate units in one point.
int cdxUnit();

// Process-wide CDX table writers, held by Utility::BaseSingletonFactory<T>
// and freed by CT::Configurations::MolCTSettings::shutdown.
class CdxTableWriterBase {
public:
    CdxTableWriterBase() = default;
    CdxTableWriterBase(const CdxTableWriterBase&) = delete;
    CdxTableWriterBase& operator=(const CdxTableWriterBase&) = delete;
    virtual ~CdxTableWriterBase() = default;

    std::ostringstream& getStream() { return mStream; }
    std::vector<char>& getBuffer() { return mBuffer; }

protected:
    std::ostringstream mStream;
    std::vector<char> mBuffer;
};

class CdxColorTableWriter : public CdxTableWriterBase {};
class CdxDocumentStyleWriter : public CdxTableWriterBase {};
class CdxFontTableWriter : public CdxTableWriterBase {};

} // namespace Cdx
} // namespace IO
