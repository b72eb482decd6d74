#pragma once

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

// CDX writer; makes the process-wide style store on construction. Writing is
// not available yet, so every write answers false.
class CdxWriter : public BaseStreamWriter {
public:
    CdxWriter();
    ~CdxWriter() override;
    // Always on: CDX keeps label formatting.
    void setFlagWriteLabelFormatting(bool flag) override;
    bool write() override;
};

} // namespace Cdx
} // namespace IO
