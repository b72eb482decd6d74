// The binary CDX reader, one table per outermost fragment.

#include "StructureReaderFuzz.h"
#include "molgraph/cdx/CdxFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IO::Cdx::CdxReader reader(true);
    fuzzsupport::readStructure(reader, data, size, true);
    return 0;
}
