#pragma once

#include <memory>
#include <set>
#include <string>

#include "molgraph/formats/BaseStreamer.h"
#include "molgraph/formats/StreamProperties.h"

namespace CT {
class MolCT;
}

namespace IO {
namespace Mdl {

class MdlMolfileReaderImp;
class MdlMolfileWriterImp;
class MdlRgfileReaderImp;
class MdlRgfileWriterImp;
class MdlSdfileReaderImp;
class MdlSdfileWriterImp;

// One V2000 connection table into the reader's target. Readers answer false
// for what they cannot read, leaving an empty table; they print and throw
// nothing.
class MdlMolfileReader : public BaseStreamReader {
public:
    MdlMolfileReader();
    ~MdlMolfileReader() override;
    bool read() override;
    // The atoms of the table's "M  APO" line.
    const std::set<int>& getConnectingAtomIds() const;

private:
    std::unique_ptr<MdlMolfileReaderImp> mpImp;
};

// The root of an RGfile with its R-group members as substitutions of the
// root's descriptor.
class MdlRgfileReader : public BaseStreamReader {
public:
    MdlRgfileReader();
    ~MdlRgfileReader() override;
    bool read() override;

private:
    std::unique_ptr<MdlRgfileReaderImp> mpImp;
};

// Every record of an SDfile into the reader's list, or the first record into
// its single table; data items are passed over.
class MdlSdfileReader : public BaseStreamReader {
public:
    MdlSdfileReader();
    ~MdlSdfileReader() override;
    bool read() override;

private:
    std::unique_ptr<MdlSdfileReaderImp> mpImp;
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

// One RGfile per write: the root and a "$RGP" block for every R-group with
// members.
class MdlRgfileWriter : public BaseMdlWriter {
public:
    MdlRgfileWriter();
    ~MdlRgfileWriter() override;
    // False only without an output stream.
    bool write() override;

private:
    std::unique_ptr<MdlRgfileWriterImp> mpImp;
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

// The connection table of a molfile; empty when the file cannot be opened or
// read.
std::unique_ptr<CT::MolCT> makeMolCTFromMdlMolfile(const std::string& path);
// Writes the table as a molfile; nothing is reported.
void makeMdlMolfileFromMolCT(const CT::MolCT& molCT, const std::string& path);

} // namespace Mdl
} // namespace IO
