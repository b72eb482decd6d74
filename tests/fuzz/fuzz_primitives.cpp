// The packed primitive buffer of a page, read into the vector-graphics model.

#include "FuzzSupport.h"

#include "batch/vectorgraphics/VgExtractionEngine.h"
#include "batch/vectorgraphics/VgPrimitiveReading.h"
#include "utility/ByteCursor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    typedef VectorGraphics::Engine::VgExtractionEngine<float> Engine;
    Engine::clear();
    Utility::ByteCursor cursor(data, size);
    VectorGraphics::Engine::VgPrimitiveReader::read(cursor);
    Engine::clear();
    return 0;
}
