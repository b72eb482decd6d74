#pragma once

#include <memory>
#include <string>

#include "molgraph/mdl/MdlFormat.h"

namespace IO {

class BaseStreamWriter;

namespace Mdl {

class MdlMolfileWriterImp;

// The line that ends every SDfile record.
const char* getMdlSdfileDelimiter();

// One SDfile record per call: the molfile, the data items of the document
// context, the delimiter.
class MdlSdfileWriterImp {
public:
    explicit MdlSdfileWriterImp(BaseStreamWriter* writer);
    ~MdlSdfileWriterImp();

    bool write();
    void reset();

    int getRecordNumber() const { return mRecordNumber; }

private:
    void writeDocumentProperties();
    void writeMoleculeProperties();
    void writeMoleculeRecognitionProperties();
    void writeCoordinateProperties();
    void writePageCoordinateProperties();
    void writeImageCoordinateProperties();
    void writeMoleculeCoordinateProperties();
    void writeIntProperty(BaseStreamProperties::PropertyEnumType property, int value);
    void writeStringProperty(const char* name, const std::string& value);
    void writeBoolProperty(const char* name, bool value);
    void writeDelimiter();

    BaseStreamWriter* mpWriter; // not owned
    std::unique_ptr<MdlMolfileWriterImp> mpMolfileWriter;
    int mRecordNumber;
    MdlSdfileProperties mProperties;
};

} // namespace Mdl
} // namespace IO
