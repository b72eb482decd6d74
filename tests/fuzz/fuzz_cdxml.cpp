// The CDXML reader through the CDX reader's builders.

#include "StructureReaderFuzz.h"
#include "molgraph/cdx/xml/CdxmlReader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::holdXmlLibrary();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IO::Cdxml::CdxmlReader reader;
    fuzzsupport::readStructure(reader, data, size, true);
    return 0;
}
