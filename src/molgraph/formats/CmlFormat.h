#pragma once

#include "molgraph/io/BaseStreamer.h"
#include "molgraph/io/StreamProperties.h"

namespace IO {
namespace Cml {

// CML reader, also for the qln dialect; parsing is not available yet, so
// every read answers false.
class CmlReader : public BaseStreamReader {
public:
    CmlReader();
    ~CmlReader() override;
    bool read() override;
};

// CML writer; setQuillonMode selects the qln dialect. Writing is not
// available yet, so every write answers false.
class CmlWriter : public BaseStreamWriter {
public:
    CmlWriter();
    ~CmlWriter() override;
    void setQuillonMode(bool quillonMode) override;
    bool getQuillonMode() const { return mQuillonMode; }
    bool write() override;

private:
    bool mQuillonMode;
};

// Names of the molecule properties in CML.
class CmlProperties : public BaseStreamProperties {
public:
    const char* getName(PropertyEnumType property) const override;
};

} // namespace Cml
} // namespace IO
