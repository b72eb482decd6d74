/*
 * Resets, reverses and copies the structure items, and keeps the two counters by which caches over
 * an item store notice changes. A copied store takes over the items and then rebuilds its
 * dashed-bond map, because that map is keyed by the address of a line. The composing pieces and
 * the composed bonds themselves are shared between the copies.
 */
#include "batch/ctbuilders/CtItems.h"

namespace CtBuilders {

void AtomItem::clear()
{
    BaseItem::clear();
    mAtomCode = 6;
    mLabel.clear();
    mCharacterBoxes.clear();
    mCharge = 0;
    mValence = 4;
    mIsLabel = false;
}

int reversedBondLineStyle(int style)
{
    switch (style) {
    case 5:
        return 6;
    case 6:
        return 5;
    case 7:
        return 8;
    case 8:
        return 7;
    default:
        return style;
    }
}

namespace {

unsigned long long gItemStoreRevision = 0;
unsigned long long gItemStoreLayoutRevision = 0;

} // namespace

unsigned long long itemStoreRevision()
{
    return gItemStoreRevision;
}

void noteItemStoreChanged()
{
    ++gItemStoreRevision;
}

unsigned long long itemStoreLayoutRevision()
{
    return gItemStoreLayoutRevision;
}

void noteItemStoreLayoutChanged()
{
    // A change of layout counts as a change of content too, so a cache that watches
    // itemStoreRevision alone still sees it.
    ++gItemStoreLayoutRevision;
    ++gItemStoreRevision;
}

void BondLineItem::setSection(const BasicPoint<int>& start, const BasicPoint<int>& end)
{
    mSection.init(start, end);
    mBox = BasicBox<int>(start, end);
}

void BondLineItem::reverse()
{
    const BasicPoint<int> start = mSection.first;
    setSection(mSection.second, start);
    std::swap(mStartFree, mEndFree);
    mStyle = reversedBondLineStyle(mStyle);
}

ComposedBondBuilders::ComposedBond* DashedBondLineItemMap::find(const BondLineItem* line) const
{
    auto found = mBonds.find(line);
    return found == mBonds.end() ? nullptr : found->second;
}

void DashedBondLineItemMap::clear()
{
    // A new list: copies keep the pieces their bonds name.
    mpComposingLines = std::make_shared<std::list<ComposedBondBuilders::ComposingLine>>();
    mBonds.clear();
}

CtItemStore::CtItemStore(const CtItemStore& other)
{
    *this = other;
}

CtItemStore& CtItemStore::operator=(const CtItemStore& other)
{
    // Self-assignment would clear the map it is about to read.
    if (this == &other)
        return *this;
    mAtomItemStore = other.mAtomItemStore;
    mBondLineItemStore = other.mBondLineItemStore;
    mDashedBondLineItemMap.mpComposingLines = other.mDashedBondLineItemMap.mpComposingLines;
    mDashedBondLineItemMap.mBonds.clear();
    // Keys are addresses in the other store: name the copied line of the same id.
    for (const auto& entry : other.mDashedBondLineItemMap.mBonds) {
        // A key whose line is not in the copy has no counterpart and is dropped.
        if (!entry.first || !mBondLineItemStore.has(entry.first->getId()))
            continue;
        mDashedBondLineItemMap.mBonds[&mBondLineItemStore.get(entry.first->getId())] = entry.second;
    }
    return *this;
}

void CtItemStore::clear()
{
    // The map goes first, as its keys point into the line store emptied below.
    mDashedBondLineItemMap.clear();
    mBondLineItemStore.restart();
    mAtomItemStore.restart();
}

bool ConstAtomItemPtrComparison::operator()(const AtomItem* a, const AtomItem* b) const
{
    if (a->mAtomCode != b->mAtomCode)
        return a->mAtomCode > b->mAtomCode;
    // The id keeps two atoms of the same code apart; without it a set would hold one of them.
    return a->getId() < b->getId();
}

} // namespace CtBuilders
