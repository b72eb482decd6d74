#include "batch/vectorgraphics/VgExtractionEngine.h"

#include "batch/vectorgraphics/VgElements.h"
#include "batch/vectorgraphics/VgMetrics.h"
#include "batch/vectorgraphics/VgVectorizer.h"

namespace VectorGraphics {
namespace Engine {

using Base::VgBaseFactory;

template <> void VgExtractionEngine<float>::clear()
{
    // Records point at elements: the caches go with the stores.
    if (Primitives::VgPrimitiveClassManager* primitives = VgBaseFactory<Primitives::VgPrimitiveClassManager>::get())
        primitives->empty();
    if (Groups::VgGroupClassManager* groups = VgBaseFactory<Groups::VgGroupClassManager>::get())
        groups->empty();
    if (Characters::VgCharacterManager* characters = VgBaseFactory<Characters::VgCharacterManager>::get())
        characters->empty();
    if (Metrics::VgPrimitiveMetricsListener* records = VgBaseFactory<Metrics::VgPrimitiveMetricsListener>::get())
        records->empty();
    if (Metrics::VgGroupMetricsListener* records = VgBaseFactory<Metrics::VgGroupMetricsListener>::get())
        records->empty();
    Metrics::VgClosenessMetrics<float>::mPointClosenessTol = 5;
    Metrics::VgClosenessMetrics<float>::mBoxClosenessTol = 5;
    Metrics::VgTouchingMetrics<float>::mPointTouchingTol = 4;
    Metrics::VgTouchingMetrics<float>::mBoxTouchingTol = 5;
    Metrics::VgAtomLabelMetrics<float>::mClosenessTol = 4;
    Metrics::VgAtomLabelMetrics<float>::mChargeClosenessTol = 6;
    Metrics::VgAtomLabelMetrics<float>::mAlignmentFactor1 = 0.8f;
    Metrics::VgAtomLabelMetrics<float>::mAlignmentFactor2 = 0.5f;
    Metrics::VgAtomLabelMetrics<float>::mAlignmentFactor3 = 0.2f;
    if (Vectorizers::VgVectorizer* vectorizer = VgBaseFactory<Vectorizers::VgVectorizer>::get())
        vectorizer->clear();
    mPrimitiveReadFromBuffer = false;
}

} // namespace Engine
} // namespace VectorGraphics
