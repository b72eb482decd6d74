#pragma once

// The structure builder's links answered by the perceiver and fixer layer:
// the valence and hollow-wedge perceivers, the item and group fixers with
// the label check, and the reading of a vector-graphics group's primitives.

#include "batch/ctbuilders/BuilderLinks.h"

#include <memory>
#include <vector>

namespace CtBuilders {

class CtItemStoreFixer;
class CrossingAtomFixer;

class FixerBuilderLinks : public CtBuilderLinks {
public:
    FixerBuilderLinks();
    ~FixerBuilderLinks() override;

    void perceiveLabelValence(AtomItem& item) const override;
    void perceiveValence(AtomItem& item, std::vector<BondLineItemRecord>& records) const override;
    bool isHollowWedged(const BondLineItem& a, const BondLineItem& b) const override;
    bool readVectorGroup(const VectorGraphics::Groups::VgGroup* group, std::vector<PrimitiveLine>& primitives,
                         float& avgCharacterSize) const override;
    void fixItems() const override;
    void fixGroup(CtItemGroup& group) const override;
    void setAtomTypeBondLineItemStore(BondLineItemStore* store) const override;
    void destroyAtomTypePerceiver() const override;

private:
    // Kept for the life of the links; a fix changes only their work state.
    std::unique_ptr<CtItemStoreFixer> mpItemStoreFixer;
    std::unique_ptr<CrossingAtomFixer> mpCrossingAtomFixer;
};

} // namespace CtBuilders
