// The molfile reader on one table.

#include "StructureReaderFuzz.h"
#include "molgraph/mdl/MdlFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IO::Mdl::MdlMolfileReader reader;
    fuzzsupport::readStructure(reader, data, size, false);
    return 0;
}
