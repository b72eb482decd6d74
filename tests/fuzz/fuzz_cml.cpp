// The CML reader, the qln dialect included, one table per top-level molecule.

#include "StructureReaderFuzz.h"
#include "molgraph/cml/CmlFormat.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::holdXmlLibrary();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IO::Cml::CmlReader reader;
    fuzzsupport::readStructure(reader, data, size, true);
    return 0;
}
