/*
 * Checks how a connection table groups atoms into superatoms, where a root holds the label and the
 * set of child ids, and a child holds the id of its root. Most tests share one six-atom table with
 * the superatom {1, 2, 3}; they query it, change its membership, delete atoms or install a filter
 * that shows the group as one labelled atom. Moves and deletions must keep both ends of the
 * root-child link in step, because ids are reused.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "molgraph/ct/MolCT.h"

namespace {

using CT::MolCT;

// Walks the table's own range, so an installed filter drops hidden atoms from the result.
std::vector<int> atomsOf(const MolCT& ct)
{
    std::vector<int> ids;
    MolCT::AtomRangeType range = ct.allAtoms();
    for (MolCT::AtomIterator it = range.first; it != range.second; ++it)
        ids.push_back(*it);
    return ids;
}

std::vector<int> bondsOf(const MolCT& ct)
{
    std::vector<int> ids;
    MolCT::BondRangeType range = ct.allBonds();
    for (MolCT::BondIterator it = range.first; it != range.second; ++it)
        ids.push_back(*it);
    return ids;
}

// Atoms 1..6; superatom root 1 with children 2 and 3, plain atoms 4, 5, 6.
// Bonds: 1 (1-2), 2 (2-3), 3 (3-4), 4 (3-5), 5 (1-6), 6 (4-5).
class SuperatomFixture : public ::testing::Test {
protected:
    // Ids count up from 1 in the order of the calls, and the tests rely on these numbers. Changing
    // the order here changes the meaning of the bond ids they expect.
    void SetUp() override
    {
        for (int i = 0; i < 6; ++i)
            ct.addAtom();
        ct.addBond(1, 2);
        ct.addBond(2, 3);
        ct.addBond(3, 4);
        ct.addBond(3, 5);
        ct.addBond(1, 6);
        ct.addBond(4, 5);
        ct.addSuperatomChild(1, 2);
        ct.addSuperatomChild(1, 3);
        CT::FormattedLabel label;
        label.setSymbol("CO2Et");
        ct.setSuperatomFormattedLabel(1, label);
    }

    // The table takes ownership of the filter through the unique_ptr.
    void installFilter()
    {
        ct.setFilter(std::unique_ptr<CT::Filters::MolCTBaseFilter>(new CT::Filters::MolCTSuperatomFilter()));
    }

    MolCT ct;
};

TEST_F(SuperatomFixture, RootAndChildrenKnowEachOther)
{
    EXPECT_TRUE(ct.isSuperatomRoot(1));
    EXPECT_TRUE(ct.isSuperatomChild(2));
    // With a second argument the question is whether the atom belongs to that root. Atom 4 is
    // plain, so nothing belongs to it.
    EXPECT_TRUE(ct.isSuperatomChild(3, 1));
    EXPECT_FALSE(ct.isSuperatomChild(3, 4));
    EXPECT_TRUE(ct.isSuperatomAtom(1, 1));
    EXPECT_TRUE(ct.isSuperatomAtom(3, 1));
    EXPECT_FALSE(ct.isSuperatomAtom(4, 1));
    EXPECT_EQ(ct.getSuperatomRoot(3), 1);
    // A root answers with its own id, while a plain atom and an unknown id both answer -1.
    EXPECT_EQ(ct.getSuperatomRoot(1), 1);
    EXPECT_EQ(ct.getSuperatomRoot(4), -1);
    EXPECT_EQ(ct.getSuperatomRoot(99), -1);
    ASSERT_NE(ct.getSuperatomRootProp(1), nullptr);
    EXPECT_EQ(ct.getSuperatomRootProp(1)->mChildren, (std::set<int>{2, 3}));
    EXPECT_EQ(ct.getSuperatomChildProp(2)->mRootId, 1);
    EXPECT_EQ(ct.getSuperatomChildProp(1), nullptr);
    EXPECT_STREQ(ct.getSuperatomLabel(1), "CO2Et");
    EXPECT_EQ(ct.getSuperatomLabel(2), nullptr);
    EXPECT_TRUE(ct.getSuperatomFormattedLabel(4).empty());
}

TEST_F(SuperatomFixture, BondQueries)
{
    EXPECT_TRUE(ct.isSuperatomBond(2));
    EXPECT_TRUE(ct.isSuperatomBond(1, 2));
    // A root of -1 means any superatom. Bond 2 joins children 2 and 3, so it lies inside superatom
    // 1.
    EXPECT_TRUE(ct.isSuperatomBond(-1, 2));
    EXPECT_FALSE(ct.isSuperatomBond(4, 2));
    EXPECT_FALSE(ct.isSuperatomBond(3));
    EXPECT_FALSE(ct.isSuperatomBond(6));
    EXPECT_FALSE(ct.isSuperatomBond(77));

    // A connecting bond has exactly one end in the superatom: bond 3 joins child 3 to atom 4. Bond
    // 2 has both ends inside and bond 6 both outside, so neither qualifies.
    EXPECT_TRUE(ct.isBondConnectingToSuperatom(3));
    EXPECT_TRUE(ct.isBondConnectingToSuperatom(1, 3));
    EXPECT_FALSE(ct.isBondConnectingToSuperatom(2));
    EXPECT_FALSE(ct.isBondConnectingToSuperatom(6));
    // The answer is the end inside the superatom: 3 for bond 3 (3-4), and the root itself for bond
    // 5 (1-6). An atom that is no root, or an inner bond, gives -1.
    EXPECT_EQ(ct.getSuperatomAtomForConnectingBond(1, 3), 3);
    EXPECT_EQ(ct.getSuperatomAtomForConnectingBond(1, 5), 1);
    EXPECT_EQ(ct.getSuperatomAtomForConnectingBond(4, 3), -1);
    EXPECT_EQ(ct.getSuperatomAtomForConnectingBond(1, 2), -1);
    EXPECT_EQ(ct.getSuperatomRootForConnectingBond(3), 1);
    EXPECT_EQ(ct.getSuperatomRootForConnectingBond(6), -1);

    std::set<int> bonds;
    ct.getSuperatomBonds(1, bonds);
    EXPECT_EQ(bonds, (std::set<int>{1, 2}));
    // The set still holds {1, 2} from the call above, so this also checks that the query clears
    // its output first.
    ct.getSuperatomConnectingBonds(1, bonds);
    EXPECT_EQ(bonds, (std::set<int>{3, 4, 5}));
    ct.getSuperatomConnectingBonds(4, bonds);
    EXPECT_TRUE(bonds.empty());

    // Child 3 has two outside bonds, root 1 one.
    std::multiset<int> atoms{42};
    // The stale 42 must be gone afterwards. Atom 3 appears once for bond 3 and once for bond 4,
    // which is why the result is a multiset.
    ct.getSuperatomConnectingAtoms(1, atoms);
    EXPECT_EQ(atoms, (std::multiset<int>{1, 3, 3}));
    ct.getSuperatomConnectingAtoms(4, atoms);
    EXPECT_TRUE(atoms.empty());
}

TEST_F(SuperatomFixture, SuperatomBondsOfAllSuperatoms)
{
    ct.addSuperatomChild(4, 5); // bond 6 now lies inside superatom 4
    std::set<int> bonds;
    // With -1 the result joins the inner bonds of both superatoms: 1 and 2 from root 1, and 6 from
    // root 4.
    ct.getSuperatomBonds(-1, bonds);
    EXPECT_EQ(bonds, (std::set<int>{1, 2, 6}));
    ct.getSuperatomBonds(4, bonds);
    EXPECT_EQ(bonds, (std::set<int>{6}));
}

TEST_F(SuperatomFixture, RefusedAdditions)
{
    // A child cannot be a root.
    ct.addSuperatomChild(2, 5);
    EXPECT_FALSE(ct.isSuperatomRoot(2));
    EXPECT_FALSE(ct.isSuperatomChild(5));

    // A root cannot be a child, but the would-be root becomes one anyway.
    ct.addSuperatomChild(6, 1);
    EXPECT_FALSE(ct.isSuperatomChild(1));
    EXPECT_TRUE(ct.isSuperatomRoot(6));
    EXPECT_TRUE(ct.getSuperatomRootProp(6)->mChildren.empty());

    // Unknown ids.
    ct.addSuperatomChild(99, 4);
    ct.addSuperatomChild(4, 99);
    EXPECT_FALSE(ct.isSuperatomChild(4));
    EXPECT_FALSE(ct.isSuperatomRoot(99));
}

TEST_F(SuperatomFixture, ChildMovingToNewRootLeavesOldSet)
{
    // The move must also erase 3 from root 1's set; otherwise deleting atom 1 could strip the
    // child record that now names root 4.
    ct.addSuperatomChild(4, 3);
    EXPECT_EQ(ct.getSuperatomRoot(3), 4);
    EXPECT_EQ(ct.getSuperatomRootProp(1)->mChildren, (std::set<int>{2}));
    EXPECT_FALSE(ct.isSuperatomChild(3, 1));
    EXPECT_TRUE(ct.isSuperatomChild(3, 4));
    // Deleting the old root leaves the moved child with its new root.
    ct.deleteAtom(1);
    EXPECT_TRUE(ct.isSuperatomChild(3, 4));
    EXPECT_FALSE(ct.isSuperatomChild(2));
}

TEST_F(SuperatomFixture, SetLabelMakesPlainAtomRootButNotChild)
{
    CT::FormattedLabel label;
    label.setSymbol("Ph");
    ct.setSuperatomFormattedLabel(5, label);
    EXPECT_TRUE(ct.isSuperatomRoot(5));
    EXPECT_STREQ(ct.getSuperatomLabel(5), "Ph");
    EXPECT_TRUE(ct.getSuperatomRootProp(5)->mChildren.empty());

    // Atom 2 is already a child, and an atom cannot be both, so the label is refused.
    ct.setSuperatomFormattedLabel(2, label);
    EXPECT_FALSE(ct.isSuperatomRoot(2));
    EXPECT_EQ(ct.getSuperatomLabel(2), nullptr);
}

TEST_F(SuperatomFixture, DeletingRootLeavesChildrenPlain)
{
    // The child records must go with the root, or they would name an id that a later atom can take
    // over.
    EXPECT_TRUE(ct.deleteAtom(1));
    EXPECT_FALSE(ct.isSuperatomChild(2));
    EXPECT_FALSE(ct.isSuperatomChild(3));
    EXPECT_EQ(ct.getSuperatomRoot(3), -1);
    EXPECT_EQ(ct.getSuperatomFlags(2), 0);
}

TEST_F(SuperatomFixture, DeletingChildLeavesRootSet)
{
    // If 2 stayed in the root's set, the next atom to get that id would look like a member.
    EXPECT_TRUE(ct.deleteAtom(2));
    EXPECT_EQ(ct.getSuperatomRootProp(1)->mChildren, (std::set<int>{3}));
    // The id is reused by a plain atom that is no child.
    EXPECT_EQ(ct.addAtom(), 2);
    EXPECT_FALSE(ct.isSuperatomChild(2, 1));
}

TEST_F(SuperatomFixture, FilterShowsSuperatomAsOneLabelAtom)
{
    // Fills the root's record with values other than the defaults, so that the zeros read through
    // the filter show masking and not an empty record.
    ct.setAtomCharge(1, 2);
    ct.setAtomMass(1, 13);
    ct.setAtomElement(1, 8);
    ct.setAtomLocalHCount(1, 1);
    ct.setAtomRadicalCount(1, 1);
    ct.setAtomSymbol(1, "O");
    installFilter();

    EXPECT_EQ(atomsOf(ct), (std::vector<int>{1, 4, 5, 6}));
    // Bonds inside the superatom and bonds reaching its children are hidden.
    EXPECT_EQ(bondsOf(ct), (std::vector<int>{5, 6}));
    // The filter answers with type 8 and the label, although the record still holds type 1 and
    // "O". The element is passed through unchanged.
    EXPECT_EQ(ct.getAtomType(1), 8);
    EXPECT_STREQ(ct.getAtomSymbol(1), "CO2Et");
    EXPECT_EQ(ct.getAtomFormattedLabel(1).getSymbol(), "CO2Et");
    EXPECT_EQ(ct.getAtomCharge(1), 0);
    EXPECT_EQ(ct.getAtomMass(1), 0);
    EXPECT_EQ(ct.getAtomLocalHCount(1), 0);
    EXPECT_EQ(ct.getAtomRadicalCount(1), 0);
    EXPECT_EQ(ct.getAtomElement(1), 8);
    // Plain atoms read their records.
    ct.setAtomCharge(4, -1);
    EXPECT_EQ(ct.getAtomType(4), 1);
    EXPECT_EQ(ct.getAtomCharge(4), -1);
    EXPECT_EQ(ct.getAtomSymbol(4), std::string());

    // Neighbour queries go through the view; the raw bond count does not.
    EXPECT_EQ(ct.atomsToBond(3, 4), std::make_pair(-1, false));
    EXPECT_EQ(ct.atomsToBond(1, 6), std::make_pair(5, true));
    // Bonds 3 (3-4) and 6 (4-5) both count here although the filter hides bond 3, so the neighbour
    // list below is shorter than this count.
    EXPECT_EQ(ct.attachedBondCount(4), 2);
    std::vector<int> around4;
    MolCT::AtomRangeType range = ct.attachedAtoms(4);
    for (MolCT::AtomIterator it = range.first; it != range.second; ++it)
        around4.push_back(*it);
    EXPECT_EQ(around4, (std::vector<int>{5}));

    // Without the filter the records come back.
    ct.removeFilter();
    EXPECT_EQ(ct.getAtomType(1), 1);
    EXPECT_EQ(ct.getAtomCharge(1), 2);
    EXPECT_STREQ(ct.getAtomSymbol(1), "O");
    EXPECT_EQ(atomsOf(ct).size(), 6u);
}

TEST(SuperatomFilter, WithoutTableHidesNothing)
{
    // A filter that belongs to no table has nothing to look up and must fall back to type 1, no
    // symbol and nothing hidden.
    CT::Filters::MolCTSuperatomFilter filter;
    EXPECT_EQ(filter.getAtomType(1), 1);
    EXPECT_FALSE(filter.isFilteredAtomType(1));
    EXPECT_EQ(filter.getAtomSymbol(1), nullptr);
    EXPECT_TRUE(filter.getAtomFormattedLabel(1).empty());
    void* vertex = nullptr;
    EXPECT_FALSE(filter.filterAtom(vertex));
}

TEST(SuperatomRecords, ShiftIds)
{
    // A shift of zero or less leaves the ids alone and a positive one is added to each, except
    // that oldId becomes newId without the shift. With shift 10, oldId 3 and newId 1, {2, 3}
    // becomes {12, 1}.
    struct Case {
        std::set<int> children;
        int shift, oldId, newId;
        std::set<int> expected;
    } cases[] = {
        {{2, 3}, 0, -1, 9, {2, 3}},
        {{2, 3}, -2, -1, 9, {2, 3}},
        {{2, 3}, 10, -1, 9, {12, 13}},
        {{2, 3}, 10, 3, 1, {12, 1}},
        {{2, 3}, 0, 3, 7, {2, 7}},
    };
    for (const Case& c : cases) {
        CT::AtomSuperatomRootPropertyType<int> root;
        root.mChildren = c.children;
        root.shiftChildrenIds(c.shift, c.oldId, c.newId);
        EXPECT_EQ(root.mChildren, c.expected) << c.shift << " " << c.oldId;
    }
    CT::AtomSuperatomChildPropertyType<int> child;
    child.mRootId = 4;
    // A negative shift is ignored, so the id stays 4; the next call gives 4 + 3 = 7.
    child.shiftRootId(-3);
    EXPECT_EQ(child.mRootId, 4);
    child.shiftRootId(3);
    EXPECT_EQ(child.mRootId, 7);
}

TEST_F(SuperatomFixture, SetRootAndChildPropInstallShiftedCopies)
{
    CT::AtomSuperatomRootPropertyType<int> root;
    root.mLabel.setSymbol("Ms");
    root.mChildren = {2, 3};
    // Each child id is raised by 3 in the installed copy, so {2, 3} becomes {5, 6} while the
    // caller's record keeps its ids.
    ct.setSuperatomRootProp(4, &root, 3, -1, -1);
    EXPECT_TRUE(ct.isSuperatomRoot(4));
    EXPECT_STREQ(ct.getSuperatomLabel(4), "Ms");
    EXPECT_EQ(ct.getSuperatomRootProp(4)->mChildren, (std::set<int>{5, 6}));
    EXPECT_EQ(root.mChildren, (std::set<int>{2, 3}));

    CT::AtomSuperatomChildPropertyType<int> child;
    child.mRootId = 1;
    // Root id 1 raised by 3 gives 4, the atom whose set already lists 5, so both ends of the link
    // agree.
    ct.setSuperatomChildProp(5, &child, 3);
    EXPECT_EQ(ct.getSuperatomChildProp(5)->mRootId, 4);
    EXPECT_TRUE(ct.isSuperatomChild(5, 4));

    // Replacing root 1's record detaches its children first.
    ct.setSuperatomRootProp(1, nullptr, 0, -1, -1);
    EXPECT_FALSE(ct.isSuperatomRoot(1));
    EXPECT_FALSE(ct.isSuperatomChild(2));
    EXPECT_FALSE(ct.isSuperatomChild(3));

    // A child given no record leaves its root's set.
    ct.setSuperatomChildProp(5, nullptr, 0);
    EXPECT_FALSE(ct.isSuperatomChild(5));
}

} // namespace
