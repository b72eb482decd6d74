// The sketch reader with every molecule object in one table.

#include "StructureReaderFuzz.h"
#include "molgraph/skc/IsisSketchFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IO::Isis::IsisSketchReader reader;
    fuzzsupport::readStructure(reader, data, size, false);
    return 0;
}
