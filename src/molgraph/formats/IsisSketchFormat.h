#pragma once

#include "molgraph/io/BaseStreamer.h"

namespace IO {
namespace Isis {

// ISIS sketch reader; parsing is not available yet, so every read answers false.
class IsisSketchReader : public BaseStreamReader {
public:
    IsisSketchReader();
    ~IsisSketchReader() override;
    bool read() override;
};

// ISIS sketch writer; writing is not available yet, so every write answers false.
class IsisSketchWriter : public BaseStreamWriter {
public:
    IsisSketchWriter();
    ~IsisSketchWriter() override;
    // Always on: sketches keep label formatting.
    void setFlagWriteLabelFormatting(bool flag) override;
    bool write() override;
};

} // namespace Isis
} // namespace IO
