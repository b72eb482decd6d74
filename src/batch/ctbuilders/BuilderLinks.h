#pragma once

// What the structure builder asks of the layers above it: the valence
// perceiver and the hollow-wedge test of the perceiver layer, its item and
// group fixers, and the reading of a vector-graphics group's line
// primitives. The base answers leave items unchanged; the layers above
// install their own.

#include "batch/ctbuilders/CtItems.h"
#include "batch/geometry/BasicBox.h"

#include <memory>
#include <vector>

namespace VectorGraphics {
namespace Groups {
class VgGroup;
}
} // namespace VectorGraphics

namespace CtBuilders {

class CtItemGroup;

// One line that ends at an atom item, as the valence perceiver reads it.
struct BondLineItemRecord {
    const BondLineItem* mpBondLineItem = nullptr; // not owned
    const AtomItem* mpAtomItem = nullptr;         // not owned; the atom at the line's other end
    float mDistance = -1;
    bool mParallelPartner = false;
};

// One primitive of a vector-graphics group, as the item store reads it.
struct PrimitiveLine {
    int mVgType = -1;
    std::vector<BasicPoint<float>> mPoints;
    bool mFirstEndOpen = true;
    bool mLastEndOpen = true;
};

class CtBuilderLinks {
public:
    virtual ~CtBuilderLinks() = default;

    // Charge and valence of a new atom item from its code and label.
    virtual void perceiveLabelValence(AtomItem&) const { }
    // Charge and valence from the label and then from the lines that end at
    // the atom; the records are consumed.
    virtual void perceiveValence(AtomItem&, std::vector<BondLineItemRecord>&) const { }
    // Whether two converging lines outline one hollow wedge.
    virtual bool isHollowWedged(const BondLineItem&, const BondLineItem&) const { return false; }
    // The item fixers, run over the current item store.
    virtual void fixItems() const { }
    // The process-wide label check of the fixers: made when missing and
    // pointed at the lines of the item store being set; and freed.
    virtual void setAtomTypeBondLineItemStore(BondLineItemStore*) const { }
    virtual void destroyAtomTypePerceiver() const { }
    // The group fixer, run over one group.
    virtual void fixGroup(CtItemGroup&) const { }
    // The primitives of a group in list order and the page's average
    // character size; false when the group cannot be read.
    virtual bool readVectorGroup(const VectorGraphics::Groups::VgGroup*, std::vector<PrimitiveLine>&,
                                 float&) const
    {
        return false;
    }
};

// The installed links, or the base answers when none are installed.
const CtBuilderLinks& getCtBuilderLinks();
// Takes the links over; null goes back to the base answers.
void setCtBuilderLinks(std::unique_ptr<CtBuilderLinks> links);

} // namespace CtBuilders
