#pragma once

// The vector route of one page at a time. Its state is the process-wide
// vector-graphics singletons; this form reads, filters and types the
// primitives and builds no structure table yet.

namespace Talvo {
namespace Document {
class Page;
}
} // namespace Talvo

namespace VectorGraphics {
namespace Engine {

template <typename T> class VgExtractionEngine {
public:
    // Empties every vector-graphics singleton made so far, restores the
    // fixed tolerances and clears the read flag.
    static void clear();
    // Adds the structure tables it builds to the page; clears the flag.
    static void extractCts(Talvo::Document::Page*) { mPrimitiveReadFromBuffer = false; }

    // The page's primitives were read from a buffer already.
    static bool mPrimitiveReadFromBuffer;
};

template <typename T> bool VgExtractionEngine<T>::mPrimitiveReadFromBuffer = false;

template <> void VgExtractionEngine<float>::clear();

} // namespace Engine
} // namespace VectorGraphics
