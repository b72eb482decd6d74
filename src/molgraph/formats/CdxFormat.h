#pragma once

#include <memory>

#include "molgraph/io/BaseStreamer.h"

namespace IO {
namespace Cdx {

// Binary CDX reader; parsing is not available yet, so every read answers false.
class CdxReader : public BaseStreamReader {
public:
    explicit CdxReader(bool registerParsers);
    ~CdxReader() override;
    bool read() override;

protected:
    bool mRegisterParsers;
};

// CDXML reader, sharing the CDX reader's read.
class CdxmlReader : public CdxReader {
public:
    CdxmlReader();
    ~CdxmlReader() override;
};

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
