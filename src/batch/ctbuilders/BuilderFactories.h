#pragma once

// The structure builder and the composed-bond builder, reached through
// process-wide factories. These least forms build nothing.

#include "batch/ctbuilders/ComposedBonds.h"
#include "batch/ctbuilders/CtItems.h"
#include "batch/ctbuilders/ItemGroups.h"
#include "batch/ctbuilders/ItemMetrics.h"
#include "batch/structuretable/ChemStrucTable.h"
#include "utility/BaseSingletonFactory.h"

#include <list>

class SuperStrings;

namespace Image {
class CcxImage;
}

namespace ComposedBondBuilders {

// Composes dashed and wavy bonds from line pieces.
class ComposedBondBuilder {
public:
    void setComposingLineStore(ComposingLineStore* store) { mpLineStore = store; }
    void setComposedBondStore(ComposedBondStore* store) { mpBondStore = store; }
    void buildDashedBonds(Image::CcxImage&) { }
    void buildWavyBonds(Image::CcxImage&) { }

private:
    ComposingLineStore* mpLineStore = nullptr; // not owned
    ComposedBondStore* mpBondStore = nullptr;  // not owned
};

class ComposedBondBuilderFactory : public Utility::BaseSingletonFactory<ComposedBondBuilder> { };

} // namespace ComposedBondBuilders

namespace CtBuilders {

// Builds structure tables from atom and bond items.
class CtBuilder {
public:
    void setCtItemStore(CtItemStore* store) { mpItemStore = store; }
    void setCtItemGroupStore(CtItemGroupStore* store) { mpGroupStore = store; }
    void build(const SuperStrings&, const SuperStrings&, const Image::CcxImage&,
               const ComposedBondBuilders::ComposedBondStore&, const ComposedBondBuilders::ComposedBondStore&)
    {
        mTables.clear();
    }
    // The structure tables of the last build, in order.
    const std::list<ChemStrucTable>& getChemStrucTableStore() const { return mTables; }

private:
    CtItemStore* mpItemStore = nullptr;       // not owned
    CtItemGroupStore* mpGroupStore = nullptr; // not owned
    std::list<ChemStrucTable> mTables;
};

class CtBuilderFactory : public Utility::BaseSingletonFactory<CtBuilder> { };

} // namespace CtBuilders
