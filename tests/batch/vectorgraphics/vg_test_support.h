#pragma once

// Every vector-graphics test starts from an empty page model, as each page
// of the batch program does.

#include "batch/geometry/BasicPolygon.h"
#include "batch/vectorgraphics/VgElements.h"
#include "batch/vectorgraphics/VgExtractionEngine.h"
#include "batch/vectorgraphics/VgMetrics.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace vgtest {

class CleanModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        VectorGraphics::Engine::VgExtractionEngine<float>::clear();
        VectorGraphics::Meta::VgDocumentMetaData<float>::mAvgCharacterSize = 20;
    }
    void TearDown() override { SetUp(); }
};

inline VectorGraphics::Primitives::VgPrimitiveClassManager* primitives()
{
    return VectorGraphics::Base::VgBaseFactory<VectorGraphics::Primitives::VgPrimitiveClassManager>::create();
}

// Files a primitive of the type through the page's class manager.
inline VectorGraphics::Primitives::VgPrimitive* file(std::initializer_list<BasicPoint<float>> points,
                                                     VectorGraphics::Primitives::VgType type = 0)
{
    VectorGraphics::Primitives::VgPrimitive primitive;
    primitive.mPoints = points;
    primitive.mType = type;
    return primitives()->add(primitive);
}

// The filled primitives of a class in slot order.
inline std::vector<VectorGraphics::Primitives::VgPrimitive*> members(int classIndex)
{
    std::vector<VectorGraphics::Primitives::VgPrimitive*> result;
    const VectorGraphics::Primitives::VgPrimitiveClass& c = primitives()->getClass(classIndex);
    for (auto range = c.primitives(); range.first != range.second; ++range.first)
        result.push_back(*range.first);
    return result;
}

// An upright rectangle as a selected region.
inline BasicPolygon<int> box(int xMin, int yMin, int xMax, int yMax)
{
    BasicPolygon<int> polygon;
    polygon.points = {BasicPoint<int>(xMin, yMin), BasicPoint<int>(xMax, yMin), BasicPoint<int>(xMax, yMax),
                      BasicPoint<int>(xMin, yMax)};
    return polygon;
}

} // namespace vgtest
