#pragma once

#include <memory>
#include <string>

#include "molgraph/io/BaseStreamer.h"
#include "molgraph/io/StreamProperties.h"

namespace IO {
namespace Mdl {

class MdlMolfileWriterImp;
class MdlSdfileWriterImp;

// MDL molfile, RGfile and SDfile readers; parsing is not available yet, so
// every read answers false.
class MdlMolfileReader : public BaseStreamReader {
public:
    MdlMolfileReader();
    ~MdlMolfileReader() override;
    bool read() override;
};

class MdlRgfileReader : public BaseStreamReader {
public:
    MdlRgfileReader();
    ~MdlRgfileReader() override;
    bool read() override;
};

class MdlSdfileReader : public BaseStreamReader {
public:
    MdlSdfileReader();
    ~MdlSdfileReader() override;
    bool read() override;
};

// Base of the MDL writers: the program name goes into file headers as
// exactly 8 characters without blanks.
class BaseMdlWriter : public BaseStreamWriter {
public:
    void setProgramName(const std::string& programName) override;
};

// One V2000 molfile of the writer's connection table; label formatting is
// off by default.
class MdlMolfileWriter : public BaseMdlWriter {
public:
    MdlMolfileWriter();
    ~MdlMolfileWriter() override;
    // Always on: a molfile holds one structure.
    void setFlagWriteSingleMolecule(bool flag) override;
    // Always off for molfiles.
    void setFlagWriteCdxDocumentStyle(bool flag) override;
    // False only without an output stream.
    bool write() override;

    MdlMolfileWriterImp& getImplementation() { return *mpImp; }

private:
    std::unique_ptr<MdlMolfileWriterImp> mpImp;
};

class MdlRgfileWriter : public BaseMdlWriter {
public:
    MdlRgfileWriter();
    ~MdlRgfileWriter() override;
    bool write() override;
};

// One SDfile record per write: the molfile, the document context as data
// items, "$$$$". reset restarts the record numbers.
class MdlSdfileWriter : public BaseMdlWriter {
public:
    MdlSdfileWriter();
    ~MdlSdfileWriter() override;
    void reset() override;
    // False only without an output stream.
    bool write() override;

private:
    std::unique_ptr<MdlSdfileWriterImp> mpImp;
};

// Names of the recognition properties as MDL molfile data fields.
class MdlMolfileProperties : public BaseStreamProperties {
public:
    const char* getName(PropertyEnumType property) const override;
};

// Names of the molecule data items of an SDfile record.
class MdlSdfileProperties : public BaseStreamProperties {
public:
    const char* getName(PropertyEnumType property) const override;
};

} // namespace Mdl
} // namespace IO
