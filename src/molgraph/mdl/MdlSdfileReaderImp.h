#pragma once

#include <memory>

namespace IO {

class BaseStreamReader;

namespace Mdl {

class MdlMolfileReaderImp;

// Reads SDfile records: the molfile of each becomes a connection table, the
// data items are passed over.
class MdlSdfileReaderImp {
public:
    explicit MdlSdfileReaderImp(BaseStreamReader* reader);
    MdlSdfileReaderImp(const MdlSdfileReaderImp&) = delete;
    MdlSdfileReaderImp& operator=(const MdlSdfileReaderImp&) = delete;
    ~MdlSdfileReaderImp();

    // Every record into the reader's list, or the first one into its single
    // table; false when a record's molfile cannot be read.
    bool read();
    // False at the end of the input, and when only white space is left.
    bool moreRecords();
    // Passes over the data items up to and including the "$$$$" line.
    bool readProperties();

private:
    BaseStreamReader* mpReader; // not owned
    std::unique_ptr<MdlMolfileReaderImp> mpMolfileReader;
};

} // namespace Mdl
} // namespace IO
