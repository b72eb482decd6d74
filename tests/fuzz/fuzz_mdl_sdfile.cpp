// The SDfile reader, every record into a list.

#include "StructureReaderFuzz.h"
#include "molgraph/mdl/MdlFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IO::Mdl::MdlSdfileReader reader;
    fuzzsupport::readStructure(reader, data, size, true);
    return 0;
}
