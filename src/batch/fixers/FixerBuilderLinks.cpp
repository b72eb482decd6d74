/*
 * Answers the structure builder's calls by handing each one to a perceiver or fixer. The
 * item-store and crossing-atom fixers are built once and reused, while the valence and
 * hollow-wedge perceivers are made afresh on the stack, so no state passes from one such call to
 * the next. Reading a vector group copies its primitives into plain line records.
 */
#include "batch/fixers/FixerBuilderLinks.h"

#include "batch/fixers/AtomValencePerceiver.h"
#include "batch/fixers/CrossingAtoms.h"
#include "batch/fixers/HollowWedgePerceiver.h"
#include "batch/fixers/ItemStoreFixer.h"
#include "batch/fixers/SuperatomFixers.h"
#include "batch/vectorgraphics/VgElements.h"
#include "batch/vectorgraphics/VgMetrics.h"

namespace CtBuilders {

FixerBuilderLinks::FixerBuilderLinks()
    : mpItemStoreFixer(new CtItemStoreFixer()), mpCrossingAtomFixer(new CrossingAtomFixer())
{
}

// Defaulted here because the header only forward-declares the two fixers, and unique_ptr needs
// their complete types to delete them.
FixerBuilderLinks::~FixerBuilderLinks() = default;

void FixerBuilderLinks::fixItems() const
{
    mpItemStoreFixer->fix();
}

void FixerBuilderLinks::fixGroup(CtItemGroup& group) const
{
    mpCrossingAtomFixer->mpCtItemGroup = &group;
    mpCrossingAtomFixer->fixGroup();
    // The fixer outlives this call, so the borrowed group pointer is cleared rather than left to
    // dangle.
    mpCrossingAtomFixer->mpCtItemGroup = nullptr;
}

void FixerBuilderLinks::setAtomTypeBondLineItemStore(BondLineItemStore* store) const
{
    SuperatomAtomTypePerceiverFactory::create()->mpBondLineItemStore = store;
}

void FixerBuilderLinks::destroyAtomTypePerceiver() const
{
    SuperatomAtomTypePerceiverFactory::destroy();
}

void FixerBuilderLinks::perceiveLabelValence(AtomItem& item) const
{
    AtomItemBuilder::perceive(item);
}

// Consumes the caller's records: they are swapped into the local perceiver and not swapped back,
// so the caller must not expect to find them afterwards.
void FixerBuilderLinks::perceiveValence(AtomItem& item, std::vector<BondLineItemRecord>& records) const
{
    AtomItemValencePerceiver valence;
    valence.mpAtomItem = &item;
    // With records in place the label rules leave the item as it is.
    valence.mBondLineItemRecords.swap(records);
    valence.perceiveAtomValence(10);
    valence.perceiveBondLineValence();
}

bool FixerBuilderLinks::isHollowWedged(const BondLineItem& a, const BondLineItem& b) const
{
    HollowWedgedBondLinePerceiver perceiver;
    perceiver.mpFirstLine = &a;
    perceiver.mpSecondLine = &b;
    perceiver.mCollinearMismatch = false;
    return perceiver.isHollowWedged();
}

bool FixerBuilderLinks::readVectorGroup(const VectorGraphics::Groups::VgGroup* group,
                                        std::vector<PrimitiveLine>& primitives, float& avgCharacterSize) const
{
    primitives.clear();
    avgCharacterSize = VectorGraphics::Meta::VgDocumentMetaData<float>::mAvgCharacterSize;
    // A null group counts as success, with an empty list and the character size already set.
    if (!group)
        return true;
    for (const VectorGraphics::Primitives::VgPrimitive* primitive : group->mPrimitives) {
        if (!primitive)
            continue;
        PrimitiveLine line;
        line.mVgType = static_cast<int>(primitive->mType);
        line.mPoints = primitive->mPoints;
        line.mFirstEndOpen = primitive->mFirstEndOpen;
        line.mLastEndOpen = primitive->mLastEndOpen;
        primitives.push_back(line);
    }
    return true;
}

} // namespace CtBuilders
