#pragma once

// The structure builder and the composed-bond builder, reached through
// process-wide factories.

#include "batch/ctbuilders/BuilderLinks.h"
#include "batch/ctbuilders/ComposedBondBuilder.h"
#include "batch/ctbuilders/ComposedBonds.h"
#include "batch/ctbuilders/CtItems.h"
#include "batch/ctbuilders/ItemGroups.h"
#include "batch/ctbuilders/ItemMetrics.h"
#include "batch/ctbuilders/TableBuilding.h"
#include "batch/structuretable/ChemStrucTable.h"
#include "utility/BaseSingletonFactory.h"

#include <memory>
#include <vector>

class SuperStrings;

namespace Image {
class CcxImage;
}

namespace CtBuilders {

class CtBuilderImp;

// Builds the structure tables of one bitmap page or one vector-graphics
// group from its strings, lines and composed bonds.
class CtBuilder {
public:
    CtBuilder();
    ~CtBuilder();
    CtBuilder(const CtBuilder&) = delete;
    CtBuilder& operator=(const CtBuilder&) = delete;

    // The stores the next build fills; they stay the caller's.
    void setCtItemStore(CtItemStore* store);
    void setCtItemGroupStore(CtItemGroupStore* store);
    void setCtItemStore(CtItemStore& store) { setCtItemStore(&store); }
    void setCtItemGroupStore(CtItemGroupStore& store) { setCtItemGroupStore(&store); }

    // Image route: the page strings, the strings that may be ring circles,
    // the component image and the dashed and wavy bonds.
    void build(const SuperStrings& strings, const SuperStrings& circleStrings, const Image::CcxImage& image,
               const ComposedBondBuilders::ComposedBondStore& dashed,
               const ComposedBondBuilders::ComposedBondStore& wavy);
    // Vector route for one group; the group is read through the installed
    // links.
    void build(const SuperStrings& strings, VectorGraphics::Groups::VgGroup* group,
               const ComposedBondBuilders::ComposedBondStore& dashed,
               const ComposedBondBuilders::ComposedBondStore& wavy);
    // Vector route on primitives already read, with the page's average
    // character size.
    void build(const SuperStrings& strings, const std::vector<PrimitiveLine>& primitives, float avgCharacterSize,
               const ComposedBondBuilders::ComposedBondStore& dashed,
               const ComposedBondBuilders::ComposedBondStore& wavy);

    // The tables of the last build, in order; they stay until the next build.
    ChemStrucTableStore& getChemStrucTableStore();

private:
    std::unique_ptr<CtBuilderImp> mpImp;
};

class CtBuilderFactory : public Utility::BaseSingletonFactory<CtBuilder> { };

} // namespace CtBuilders
