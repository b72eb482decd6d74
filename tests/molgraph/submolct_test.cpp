/*
 * Exercises a fragment table that can carry a store of attachment entries and a text besides its
 * atoms and bonds. One helper builds a two-atom fragment and another checks it, so the same check
 * runs on the original, on copies and again after changes to a copy. Adding an attachment makes
 * the store, while asking about one must not.
 */
#include <gtest/gtest.h>

#include <vector>

#include "molgraph/ct/MolCT.h"
#include "molgraph/ct/SubMolCT.h"

namespace {

// C-O with an attachment entry of two bond orders on the carbon, drawn to
// label character 3, and the store's text.
void makeFragment(CT::SubMolCT& fragment)
{
    const int c = fragment.addAtom();
    const int o = fragment.addAtom();
    fragment.setAtomElement(c, 6);
    fragment.setAtomElement(o, 8);
    fragment.addBond(c, o);
    fragment.addAttachment(c, 1, 5);
    // A second call for the same atom extends its entry: the orders become {1, 2}, and character
    // position 5 gives way to 3.
    fragment.addAttachment(c, 2, 3);
    CT::SubMoleculePropertyType store = fragment.getSubMoleculeProperty();
    store->mText = "CH2OH";
    fragment.setSubMoleculeProperty(store);
}

void expectFragment(const CT::SubMolCT& fragment)
{
    EXPECT_EQ(fragment.atomCount(), 2);
    EXPECT_EQ(fragment.getAtomElement(2), 8);
    EXPECT_TRUE(fragment.atomsToBond(1, 2).second);
    ASSERT_TRUE(fragment.hasSubMoleculeProperty());
    EXPECT_EQ(fragment.getSubMoleculeProperty()->mText, "CH2OH");
    // A failed ASSERT leaves only this helper, before the entry is dereferenced; the calling test
    // goes on.
    ASSERT_NE(fragment.findAttachment(1), nullptr);
    EXPECT_EQ(fragment.findAttachment(1)->mBondOrders, (std::vector<int>{1, 2}));
    EXPECT_EQ(fragment.findAttachment(1)->mCharacterPosition, 3) << "the last value set";
    // The count is of bond orders, not entries: one entry with two orders gives 2.
    EXPECT_EQ(fragment.attachmentCount(1), 2);
}

} // namespace

TEST(SubMolCT, AttachmentEntriesAreMadeOnFirstUse)
{
    CT::SubMolCT fragment;
    EXPECT_FALSE(fragment.hasSubMoleculeProperty());
    EXPECT_EQ(fragment.attachmentCount(1), 0) << "no store";
    EXPECT_EQ(fragment.findAttachment(1), nullptr);
    EXPECT_FALSE(fragment.hasSubMoleculeProperty()) << "asking makes no store";

    makeFragment(fragment);
    expectFragment(fragment);
    EXPECT_EQ(fragment.attachmentCount(2), 0) << "no entry for the atom";
    EXPECT_EQ(fragment.findAttachment(2), nullptr);

    // An entry with no label character.
    fragment.addAttachment(2, 1, -1);
    EXPECT_EQ(fragment.findAttachment(2)->mCharacterPosition, -1);
    EXPECT_EQ(fragment.attachmentCount(2), 1);

    fragment.clear();
    EXPECT_FALSE(fragment.hasSubMoleculeProperty());
    EXPECT_EQ(fragment.attachmentCount(1), 0);
}

TEST(SubMolCT, CopiesCarryTheTableAndTheStore)
{
    CT::SubMolCT source;
    makeFragment(source);

    CT::SubMolCT constructed(source);
    expectFragment(constructed);

    CT::SubMolCT assigned;
    assigned.addAtom();
    // Gives the target a store of its own, which the assignment must replace. Merging would leave
    // order 3 in the list.
    assigned.addAttachment(1, 3, 0);
    assigned = source;
    expectFragment(assigned);

    // Copies are deep: changing one leaves the source alone.
    constructed.addAttachment(1, 1, 0);
    constructed.setAtomElement(2, 7);
    expectFragment(source);

    // Self-assignment must keep the store; freeing it before copying would lose it here.
    CT::SubMolCT& self = assigned;
    assigned = self;
    expectFragment(assigned);
}

TEST(SubMolCT, StoreIsCopiedOnlyFromASourceThatHasOne)
{
    CT::SubMolCT source;
    makeFragment(source);

    CT::SubMolCT target;
    target.addAtom();
    target.copySubctProperties(source);
    EXPECT_EQ(target.atomCount(), 1) << "the table itself is not copied";
    EXPECT_EQ(target.attachmentCount(1), 2);
    EXPECT_EQ(target.getSubMoleculeProperty()->mText, "CH2OH");

    // A source without a store leaves the target's store as it was.
    CT::SubMolCT bare;
    target.copySubctProperties(bare);
    EXPECT_EQ(target.attachmentCount(1), 2);
    EXPECT_FALSE(bare.hasSubMoleculeProperty());
}
