#pragma once

#include <memory>

namespace IO {

class BaseStreamWriter;

namespace Mdl {

class MdlMolfileWriterImp;

// One RGfile: the root connection table of the writer and a block for each
// R-group of its descriptor with the members that may replace it.
class MdlRgfileWriterImp {
public:
    explicit MdlRgfileWriterImp(BaseStreamWriter* writer);
    MdlRgfileWriterImp(const MdlRgfileWriterImp&) = delete;
    MdlRgfileWriterImp& operator=(const MdlRgfileWriterImp&) = delete;
    ~MdlRgfileWriterImp();

    // False only without an output stream.
    bool write();
    // "$HDR", the molfile header lines, "$END HDR".
    void writeHeader();
    // "$CTAB", the writer's connection table, "$END CTAB".
    void writeCtab();
    // The "$RGP" blocks; the writer's connection table is the root again
    // afterwards.
    void writeRgroups();

private:
    void writeLine(const char* line);

    BaseStreamWriter* mpWriter; // not owned
    std::unique_ptr<MdlMolfileWriterImp> mpMolfileWriter;
};

} // namespace Mdl
} // namespace IO
