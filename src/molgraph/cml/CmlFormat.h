#pragma once

#include <memory>

#include "molgraph/formats/BaseStreamer.h"
#include "molgraph/formats/StreamProperties.h"

namespace IO {
namespace Cml {

class CmlReaderImp;
class CmlWriterImp;

// Reads CML documents, the qln dialect included, into one table or into a
// list of tables (one per top-level molecule).
class CmlReader : public BaseStreamReader {
public:
    CmlReader();
    ~CmlReader() override;
    bool read() override;

private:
    std::unique_ptr<CmlReaderImp> mpImp;
};

// Writes CML documents; setQuillonMode(true) selects the qln dialect of the
// structure editor. A new writer is in qln mode without namespace texts and
// writes single molecules.
class CmlWriter : public BaseStreamWriter {
public:
    CmlWriter();
    ~CmlWriter() override;
    void setQuillonMode(bool quillonMode) override;
    bool getQuillonMode() const;
    bool write() override;
    bool writeProlog() override;
    bool writeEpilog() override;

private:
    std::unique_ptr<CmlWriterImp> mpImp;
};

// Names of the molecule properties in CML.
class CmlProperties : public BaseStreamProperties {
public:
    const char* getName(PropertyEnumType property) const override;
};

} // namespace Cml
} // namespace IO
