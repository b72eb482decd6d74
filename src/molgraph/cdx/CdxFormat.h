#pragma once

#include <memory>

#include "molgraph/formats/BaseStreamer.h"

namespace CT {
class MolCT;
}

namespace IO {
namespace Cdx {

class CdxReaderImp;

// Reads a CDX stream into the target table, or in multiple mode one table per
// outermost fragment. A damaged or truncated stream answers false.
class CdxReader : public BaseStreamReader {
public:
    // With false no implementation is made: a derived reader installs its own.
    explicit CdxReader(bool registerParsers);
    ~CdxReader() override;
    bool read() override;

protected:
    void setImplementation(std::unique_ptr<CdxReaderImp> imp);
    CdxReaderImp* getImplementation() const { return mpImp.get(); }

    bool mRegisterParsers;

private:
    std::unique_ptr<CdxReaderImp> mpImp;
};

// Reads a CDX file into a new table owned by the caller; the table is empty
// when the file cannot be opened or read.
CT::MolCT* makeMolCTFromChemdrawCdx(const char* path);

class CdxWriterImp;

// Writes connection tables as CDX documents in the chosen drawing style. By
// default each write is one complete document; with write-single-molecule off
// the caller brackets a series of writes with writeProlog and writeEpilog.
// A write answers false when the stream is missing or fails.
class CdxWriter : public BaseStreamWriter {
public:
    CdxWriter();
    ~CdxWriter() override;
    // Always on: CDX keeps label formatting.
    void setFlagWriteLabelFormatting(bool flag) override;
    bool preWrite() override;
    bool write() override;
    bool postWrite() override;
    bool writeProlog() override;
    bool writeEpilog() override;

private:
    std::unique_ptr<CdxWriterImp> mpImp;
};

} // namespace Cdx
} // namespace IO
