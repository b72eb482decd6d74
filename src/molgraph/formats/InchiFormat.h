#pragma once

#include "molgraph/io/BaseStreamer.h"

namespace IO {
namespace Inchi {

// InChI output; not available yet, so every write answers false.
class InchiWriter : public BaseStreamWriter {
public:
    InchiWriter();
    ~InchiWriter() override;
    // Always on: one structure per identifier.
    void setFlagWriteSingleMolecule(bool flag) override;
    // Always off: InChI carries no drawing style.
    void setFlagWriteCdxDocumentStyle(bool flag) override;
    bool write() override;
};

} // namespace Inchi
} // namespace IO
