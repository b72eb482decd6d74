#pragma once

// The composed-bond builder: pieces of a page or a vector-graphics group
// become dashed, hashed and wavy bonds in the caller's two stores.

#include "batch/ctbuilders/BuilderLinks.h"
#include "batch/ctbuilders/ComposedBondCreator.h"
#include "batch/ctbuilders/ComposedBonds.h"
#include "batch/ctbuilders/ComposingLines.h"
#include "utility/BaseSingletonFactory.h"

#include <memory>
#include <vector>

namespace Image {
class CcxImage;
}

namespace VectorGraphics {
namespace Groups {
class VgGroup;
}
} // namespace VectorGraphics

namespace ComposedBondBuilders {

// Turns the groups of composing lines into composed bonds.
class ComposedBondStoreBuilder {
public:
    ComposedBondStoreBuilder();
    ComposedBondStoreBuilder(const ComposedBondStoreBuilder&) = delete;
    ComposedBondStoreBuilder& operator=(const ComposedBondStoreBuilder&) = delete;
    ~ComposedBondStoreBuilder();

    void build(ComposingLineStore* lines, ComposedBondStore* bonds);
    void build();

    void setComposingLineGroupStore(ComposingLineGroupStore& groups) { mpComposingLineGroupStore = &groups; }
    void setComposingLineStore(ComposingLineStore* lines);
    void setComposedBondStore(ComposedBondStore* bonds);
    ComposingLineStore* getComposingLineStore() const { return mpComposingLineStore; }
    ComposingLineGroupStore* getComposingLineGroupStore() const { return mpComposingLineGroupStore; }
    ComposedBondStore* getComposedBondStore() const { return mpComposedBondStore; }

    void buildComposedBonds();
    void buildLongComposedBonds();
    void buildShortComposedBonds();
    void extendComposedBond(ComposedBond& bond);
    void validateComposedBonds();
    bool validateWavyBond(const ComposedBond& bond) const;
    // A row of specks along the picture's edge, no wider than a stroke
    // across it, is a scanner's margin stripe, not a dashed bond.
    static bool isMarginStripe(const BasicBox<int>& box, int width, int height, float characterSize);
    // Clears the dashed bonds that are margin stripes of a picture of this size.
    void dropMarginStripes(int width, int height);
    // The pieces swing off the axis by more than half their median width,
    // and no two running along it over one and a half such widths share more than
    // half the shorter one's extent: a straight stroke cut in pieces or a
    // stroke traced twice is no wave.
    static bool swingsAlongItsAxis(const std::list<ComposingLine*>& lines, const Vectorizers::Section& axis);
    // A wave joined with strokes off its axis (a second wave at an angle,
    // strokes of a letter it touches) keeps its straight runs: a bent wave
    // is cut in two; a letter's strokes stay taken but out of the bond.
    void straightenWave(int bondId);
    void perceiveBondLineStyles();

private:
    bool isFree(int id) const;

    ComposingLineStore* mpComposingLineStore = nullptr;           // not owned
    ComposingLineGroupStore* mpComposingLineGroupStore = nullptr; // not owned
    ComposedBondStore* mpComposedBondStore = nullptr;             // not owned
    const ComposingLineGroup* mpCurrentGroup = nullptr;           // not owned
    std::unique_ptr<ComposedBondCreator> mpComposedBondCreator;
    std::unique_ptr<ComposedBondLineStylePerceiver> mpLineStylePerceiver;
};

class ComposedBondBuilderImp {
public:
    ComposedBondBuilderImp();

    // Page set-up, then pieces, groups and bonds.
    void build(Image::CcxImage& image);
    // A null group keeps the pieces already in the store.
    void build(const std::vector<CtBuilders::PrimitiveLine>* group, float avgCharacterSize);
    // Groups and bonds on the pieces already in the bound store.
    void build();

    ComposingLineStore* mpComposingLineStore = nullptr; // not owned
    ComposingLineStoreBuilder mComposingLineStoreBuilder;
    ComposingLineGroupStore mComposingLineGroupStore;
    ComposingLineGroupStoreBuilder mComposingLineGroupStoreBuilder;
    ComposedBondStore* mpComposedBondStore = nullptr; // not owned
    std::unique_ptr<ComposedBondStoreBuilder> mpComposedBondStoreBuilder;

private:
    // Wave pieces that ended in no accepted bond give their vectors back.
    void releaseUnusedWavePieces();
};

// Composes dashed and wavy bonds from line pieces. The caller binds both
// stores before every build.
class ComposedBondBuilder {
public:
    ComposedBondBuilder();
    ~ComposedBondBuilder();
    ComposedBondBuilder(const ComposedBondBuilder&) = delete;
    ComposedBondBuilder& operator=(const ComposedBondBuilder&) = delete;

    void setComposingLineStore(ComposingLineStore* store) { mpImp->mpComposingLineStore = store; }
    void setComposedBondStore(ComposedBondStore* store) { mpImp->mpComposedBondStore = store; }
    void setComposingLineStore(ComposingLineStore& store) { setComposingLineStore(&store); }
    void setComposedBondStore(ComposedBondStore& store) { setComposedBondStore(&store); }

    void buildDashedBonds(Image::CcxImage& image);
    void buildWavyBonds(Image::CcxImage& image);
    // The group is read through the installed builder links.
    void buildDashedBonds(VectorGraphics::Groups::VgGroup* group);
    void buildWavyBonds(VectorGraphics::Groups::VgGroup* group);
    // The vector route on a group's primitives already read.
    void buildDashedBonds(const std::vector<CtBuilders::PrimitiveLine>& group, float avgCharacterSize);
    void buildWavyBonds(const std::vector<CtBuilders::PrimitiveLine>& group, float avgCharacterSize);

    // The groups of the last build.
    const ComposingLineGroupStore& getComposingLineGroupStore() const { return mpImp->mComposingLineGroupStore; }

private:
    void buildVectorGroup(VectorGraphics::Groups::VgGroup* group);

    std::unique_ptr<ComposedBondBuilderImp> mpImp;
};

class ComposedBondBuilderFactory : public Utility::BaseSingletonFactory<ComposedBondBuilder> { };

} // namespace ComposedBondBuilders
