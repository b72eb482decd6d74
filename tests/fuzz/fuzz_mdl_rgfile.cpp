// The RGfile reader: the root with its R-group members.

#include "StructureReaderFuzz.h"
#include "molgraph/mdl/MdlFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IO::Mdl::MdlRgfileReader reader;
    fuzzsupport::readStructure(reader, data, size, false);
    return 0;
}
