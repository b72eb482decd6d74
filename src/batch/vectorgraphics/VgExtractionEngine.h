#pragma once

// The vector-graphics engine of one page at a time. This least form holds
// no primitive and builds no structure table.

namespace Talvo {
namespace Document {
class Page;
}
} // namespace Talvo

namespace VectorGraphics {
namespace Engine {

template <typename T>
class VgExtractionEngine {
public:
    void clear() {}
    // Adds the structure tables it builds to the page; clears the flag.
    void extractCts(Talvo::Document::Page*) { mPrimitiveReadFromBuffer = false; }

    static bool mPrimitiveReadFromBuffer;
};

template <typename T>
bool VgExtractionEngine<T>::mPrimitiveReadFromBuffer = false;

} // namespace Engine
} // namespace VectorGraphics
