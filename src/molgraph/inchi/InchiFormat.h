#pragma once

#include <memory>
#include <string>

#include "molgraph/formats/BaseStreamer.h"

namespace IO {
namespace Inchi {

class InchiWriterImp;

// Standard InChI of one structure, written to the file named by the stream
// location (the InChI line, then the AuxInfo line); the output stream is not
// used.
class InchiWriter : public BaseStreamWriter {
public:
    InchiWriter();
    ~InchiWriter() override;
    // Always on: one structure per identifier.
    void setFlagWriteSingleMolecule(bool flag) override;
    // Always off: InChI carries no drawing style.
    void setFlagWriteCdxDocumentStyle(bool flag) override;
    // False when the library makes no InChI or the file cannot be written;
    // no partial output is left.
    bool write() override;

    // Why the last write failed.
    const std::string& getErrorMessage() const;
    // The system's reason when the file could not be written; else empty.
    const std::string& getFileError() const;

private:
    std::unique_ptr<InchiWriterImp> mpImp;
};

} // namespace Inchi
} // namespace IO
