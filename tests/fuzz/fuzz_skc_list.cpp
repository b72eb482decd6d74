// The sketch reader with a table per molecule object.

#include "StructureReaderFuzz.h"
#include "molgraph/skc/IsisSketchFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IO::Isis::IsisSketchReader reader;
    fuzzsupport::readStructure(reader, data, size, true);
    return 0;
}
