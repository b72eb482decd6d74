#pragma once

#include <memory>

#include "molgraph/formats/BaseStreamer.h"

namespace CT {
class MolCT;
}

namespace IO {
namespace Isis {

class IsisSketchReaderImp;
class IsisSketchWriterImp;

// Binary ISIS sketch streams. With a target list every molecule object of the
// stream becomes a table of its own; otherwise all go into one table.
// Malformed input never fails the read: what could be read is kept, and the
// table being filled when reading stopped is marked faulty.
class IsisSketchReader : public BaseStreamReader {
public:
    IsisSketchReader();
    ~IsisSketchReader() override;

    // After a read: true when the stream ended, or a malformed record ended
    // the read, before the sketch was closed.
    bool isPartialRead() const;
    // Where a partial read stopped: the offset, from where the read began, of
    // the record it could not use (the end of the stream when it stopped
    // between records); -1 for a whole read or a stream that cannot tell.
    long long getStopOffset() const;

    bool preRead() override;
    // False only when an exception ended the read; the table read into is
    // then cleared.
    bool read() override;
    // Stores the implicit hydrogens of atoms that asked for them.
    bool postRead() override;
    bool doPerception() override { return true; }

private:
    std::unique_ptr<IsisSketchReaderImp> mpImp;
};

// One connection table as a sketch stream, scaled into a fixed placement box.
// False without a stream, when the stream fails, or for a table too large
// for the format's 16-bit object ids and counts.
class IsisSketchWriter : public BaseStreamWriter {
public:
    IsisSketchWriter();
    ~IsisSketchWriter() override;
    // Always on: sketches keep label formatting.
    void setFlagWriteLabelFormatting(bool flag) override;
    bool preWrite() override { return true; }
    bool write() override;
    bool postWrite() override { return true; }

private:
    std::unique_ptr<IsisSketchWriterImp> mpImp;
};

// Reads the sketch file at path into a new table that the caller frees;
// empty when the file cannot be opened.
CT::MolCT* makeMolCTFromIsisSketch(const char* path);

} // namespace Isis
} // namespace IO
