/*
 * Covers the life of items and of the stores that hold them: defaults, clearing, reversing,
 * numbering and copying, and then the process-wide holder that names one store. The dashed map
 * needs the most care, since its keys are addresses of lines in the same store and its bonds point
 * at composing lines; the copy and clear tests settle how long those stay valid. The holder test
 * works on global state, so it has to start without a holder and leave none behind.
 */
#include "item_helpers.h"

#include <memory>
#include <vector>

namespace CtBuildersTest {
namespace {

TEST(CtItems, NewItemsHaveNoIdAndClearKeepsTheId)
{
    AtomItem atom;
    BondLineItem line;
    EXPECT_EQ(-1, atom.getId());
    EXPECT_EQ(-1, line.getId());
    line.setId(7);
    line.setSection(BasicPoint<int>(1, 2), BasicPoint<int>(30, 40));
    line.clear();
    EXPECT_EQ(7, line.getId());
    EXPECT_EQ(BasicBox<int>(), line.mBox);
    EXPECT_EQ(30, line.mSection.second.x) << "a bond line's clear only zeroes the box";
}

TEST(CtItems, ClearedAtomItemEqualsANewOne)
{
    AtomItem atom;
    atom.setId(4);
    fillLabel(atom, "NH", 10, 10);
    atom.mCharge = -1;
    atom.mValence = 2;
    atom.clear();
    const AtomItem fresh;
    EXPECT_EQ(4, atom.getId());
    EXPECT_EQ(fresh.mBox, atom.mBox);
    // 6 and 4 are the defaults for atom code and valence; the steps above had set 7 and 2.
    EXPECT_EQ(6, atom.mAtomCode);
    EXPECT_TRUE(atom.mLabel.empty());
    EXPECT_TRUE(atom.mCharacterBoxes.empty());
    EXPECT_EQ(0, atom.mCharge);
    EXPECT_EQ(4, atom.mValence);
    EXPECT_FALSE(atom.mIsLabel);
}

TEST(CtItems, NewBondLineDefaults)
{
    const BondLineItem line;
    EXPECT_EQ(nullptr, line.mpCcx);
    EXPECT_EQ(270, line.mSection.direction);
    EXPECT_EQ(0, line.mStyle);
    EXPECT_EQ(1, line.mWidth);
    EXPECT_TRUE(line.mStartFree);
    EXPECT_TRUE(line.mEndFree);
    EXPECT_FALSE(line.mDashed);
    EXPECT_EQ(nullptr, line.mpLink);
}

TEST(CtItems, BoxOfALineSpansItsEnds)
{
    // The line runs from right to left, so the box has to order x as 20..50 instead of taking the
    // first end as the minimum.
    BondLineItem item = line(50, 10, 20, 70);
    EXPECT_EQ(20, item.mBox.xMin);
    EXPECT_EQ(50, item.mBox.xMax);
    EXPECT_EQ(10, item.mBox.yMin);
    EXPECT_EQ(70, item.mBox.yMax);
}

TEST(CtItems, ReversingSwapsWedgeDirectionsOnly)
{
    struct Case {
        int style;
        int reversed;
    };
    // Styles 5 and 6 change places, and so do 7 and 8; reversing twice therefore gives the first
    // style back.
    const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 6}, {6, 5}, {7, 8}, {8, 7}, {9, 9}, {10, 10}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.reversed, reversedBondLineStyle(c.style)) << c.style;
        // The two free flags differ, so a reverse that moved only the points would fail below.
        BondLineItem item = line(0, 0, 10, 5, c.style, true, false);
        item.reverse();
        EXPECT_EQ(c.reversed, item.mStyle) << c.style;
        EXPECT_EQ(BasicPoint<int>(10, 5), item.mSection.first);
        EXPECT_EQ(BasicPoint<int>(0, 0), item.mSection.second);
        EXPECT_FALSE(item.mStartFree);
        EXPECT_TRUE(item.mEndFree);
    }
}

TEST(CtItemStores, NumbersItemsFromZeroAfterAClear)
{
    CtItemStore store;
    EXPECT_EQ(0, store.mAtomItemStore.create().getId()) << "a counter of -1 gives id 0";
    EXPECT_EQ(1, store.mAtomItemStore.create().getId());
    addLine(store.mBondLineItemStore, 0, 0, 10, 0);
    addLine(store.mBondLineItemStore, 0, 0, 10, 0);
    // Clearing restarts the numbering, which erasing a single item does not.
    store.clear();
    EXPECT_TRUE(store.mAtomItemStore.empty());
    EXPECT_TRUE(store.mBondLineItemStore.empty());
    EXPECT_EQ(0, store.mBondLineItemStore.create().getId());
    EXPECT_EQ(0, store.mAtomItemStore.create().getId());
}

TEST(CtItemStores, MissingIdYieldsTheDefaultItem)
{
    CtItemStore store;
    addLabel(store.mAtomItemStore, "O", 0, 0);
    store.mAtomItemStore.erase(0);
    // Asking for an erased id does not fail. It gives an item with default values, to be told from
    // a real one by its id of -1.
    const AtomItem& missing = store.mAtomItemStore.get(0);
    EXPECT_EQ(-1, missing.getId());
    EXPECT_EQ(6, missing.mAtomCode);
    EXPECT_EQ(1, store.mAtomItemStore.create().getId()) << "erasing does not reuse ids";
}

TEST(CtItemStores, ClearEmptiesTheDashedMapAndItsComposingLines)
{
    CtItemStore store;
    ComposedBondBuilders::ComposedBond bond;
    const BondLineItem& item = addLine(store.mBondLineItemStore, 0, 0, 30, 0, 1);
    store.mDashedBondLineItemMap.mBonds[&item] = &bond;
    store.mDashedBondLineItemMap.mpComposingLines->emplace_back();
    EXPECT_EQ(&bond, store.mDashedBondLineItemMap.find(&item));
    store.clear();
    EXPECT_TRUE(store.mDashedBondLineItemMap.empty());
    EXPECT_TRUE(store.mDashedBondLineItemMap.mpComposingLines->empty());
    // The line itself is gone by now; only its old address serves as a key.
    EXPECT_EQ(nullptr, store.mDashedBondLineItemMap.find(&item));
}

TEST(CtItemStores, CopyKeysTheDashedMapByItsOwnLines)
{
    CtItemStore store;
    ComposedBondBuilders::ComposedBond bond;
    // This plain line takes id 0, so the dashed one has id 1 and a copy that keyed the wrong line
    // would show.
    addLine(store.mBondLineItemStore, 0, 0, 30, 0);
    const BondLineItem& dashed = addLine(store.mBondLineItemStore, 0, 10, 30, 10, 1);
    store.mDashedBondLineItemMap.mBonds[&dashed] = &bond;

    const CtItemStore copy(store);
    ASSERT_EQ(1, copy.mDashedBondLineItemMap.size());
    const BondLineItem* key = copy.mDashedBondLineItemMap.mBonds.begin()->first;
    // The copy's key is its own line with the same id, while the bond is still the one object that
    // both maps name. The source's address must not be found in the copy, or the copy would depend
    // on the life of the source.
    EXPECT_EQ(&copy.mBondLineItemStore.get(1), key);
    EXPECT_EQ(&bond, copy.mDashedBondLineItemMap.find(key));
    EXPECT_EQ(nullptr, copy.mDashedBondLineItemMap.find(&dashed));
}

TEST(CtItemStores, CopiesShareTheAddedDashesTheirBondsName)
{
    ComposedBondBuilders::ComposedBond bond;
    // Made on the heap so that the original can be destroyed while the copy lives on.
    auto store = std::make_unique<CtItemStore>();
    const BondLineItem& dashed = addLine(store->mBondLineItemStore, 0, 10, 30, 10, 1);
    store->mDashedBondLineItemMap.mBonds[&dashed] = &bond;
    store->mDashedBondLineItemMap.mpComposingLines->emplace_back();
    ComposedBondBuilders::ComposingLine& added = store->mDashedBondLineItemMap.mpComposingLines->back();
    added.mSection = Vectorizers::Section(0, 10, 4, 10);
    // The bond holds a bare pointer, so the piece has to be kept alive by the stores' composing
    // lines.
    bond.mComposingLines.push_back(&added);

    CtItemStore copy(*store);
    // Clearing must leave the original with an empty list of its own and not empty the one the
    // copy uses: the copy still counts one piece at the end.
    store->clear();
    EXPECT_TRUE(store->mDashedBondLineItemMap.mpComposingLines->empty());
    store.reset();
    // The bond the copy names still reaches its piece (ASan reads it).
    ComposedBondBuilders::ComposedBond* kept = copy.mDashedBondLineItemMap.find(&copy.mBondLineItemStore.get(0));
    ASSERT_EQ(&bond, kept);
    EXPECT_EQ(4, kept->mComposingLines.front()->mSection.second.x);
    EXPECT_EQ(1u, copy.mDashedBondLineItemMap.mpComposingLines->size());
}

TEST(CtItemStores, FreeLinesKeepTheirOrder)
{
    // All three have id 0, so they can only be told apart by address. The order b, c, a used below
    // follows neither the declarations nor the lengths.
    const BondLineItem a = line(0, 0, 1, 1), b = line(0, 0, 2, 2), c = line(0, 0, 3, 3);
    FreeCtItemStore free;
    for (const BondLineItem* item : {&b, &c, &a})
        free.mBondLineItems.add(item);
    std::vector<const BondLineItem*> order;
    auto range = free.mBondLineItems.elements();
    for (auto it = range.first; it != range.second; ++it)
        order.push_back(*it);
    EXPECT_EQ((std::vector<const BondLineItem*>{&b, &c, &a}), order);
}

TEST(CtItemStoreHolder, NamesTheStoreAndItsParts)
{
    CtItemStoreHolder* holder = CtItemStoreHolderFactory::create();
    // The first call makes the holder, and later calls return the same one until destroy.
    EXPECT_EQ(holder, CtItemStoreHolderFactory::create());
    // True only if the tests that ran before have destroyed their holder.
    EXPECT_EQ(nullptr, holder->mpCtItemStore);
    EXPECT_EQ(-1, holder->mBondLineItemStoreMetrics.mBondLineCount);
    EXPECT_FLOAT_EQ(-1, holder->mAtomItemStoreMetrics.mAvgCharacterHeight);
    EXPECT_FLOAT_EQ(-1, holder->mDashedBondLineItemStoreMetrics.mAvgDashCentreDist);

    CtItemStore store;
    holder->setCtItemStore(&store);
    EXPECT_EQ(&store.mAtomItemStore, holder->mpAtomItemStore);
    EXPECT_EQ(&store.mBondLineItemStore, holder->mpBondLineItemStore);
    EXPECT_EQ(&store.mDashedBondLineItemMap, holder->mpDashedBondLineItemMap);
    holder->setCtItemStore(nullptr);
    EXPECT_EQ(nullptr, holder->mpBondLineItemStore);

    CtItemStoreHolderFactory::destroy();
    // A second destroy finds no holder and must do no harm.
    CtItemStoreHolderFactory::destroy();
    EXPECT_EQ(nullptr, CtItemStoreHolderFactory::create()->mpCtItemStore) << "a fresh holder after destroy";
    // The check above made a holder again, so it is removed for the next test.
    CtItemStoreHolderFactory::destroy();
}

} // namespace
} // namespace CtBuildersTest
