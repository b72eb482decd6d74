/*
 * Checks copying of molecule tables at three levels: whole tables through the copy constructor,
 * assignment and the table copy operator, then single atoms, then single bonds. Small helpers turn
 * the ranges and records of a table into standard containers, so that expectations compare by
 * value. The fixture builds a richly filled source in a fixed order, and its tests copy that
 * source and compare or edit the two tables. The other tests build tables of a few atoms, so that
 * the expected ids can be worked out by hand. Renumbering, filtering and id shifts are each given
 * a case in which a plain field-by-field copy would give a different answer.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "molgraph/ct/MolCT.h"
#include "molgraph/operators/MolCTOperators.h"

namespace {

using CT::MolCT;

// The ids come back in the order of the range, so comparing two results checks the order as well
// as the set of atoms.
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

// An atom without a root record and a root without children both give an empty set. Where the
// difference matters, the caller also has to ask isSuperatomRoot.
std::set<int> childrenOf(const MolCT& ct, int root)
{
    const MolCT::SuperatomRootType* record = ct.getSuperatomRootProp(root);
    return record ? record->mChildren : std::set<int>();
}

// Pairs are read by a zero-based index and kept in stored order; an atom with no pairs gives an
// empty vector.
std::vector<std::pair<int, int>> pairsOf(const MolCT& ct, int atom)
{
    std::vector<std::pair<int, int>> pairs;
    for (int i = 0; i < ct.smallBondAngleAtomPairCount(atom); ++i) {
        std::pair<int, int> pair;
        ct.getSmallBondAngleAtomPair(atom, i, pair);
        pairs.push_back(pair);
    }
    return pairs;
}

// Four atoms, never edited: N(+1) with a label, C, O, an R1 atom; bonds
// 1-2, 3-2 (drawn from 3) double with stereo marks, 3-4. Atom 2 is clashed
// and atom 3 broken up, but the table's faulty flag is reset afterwards.
class NeverEditedTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 0; i < 4; ++i)
            source.addAtom();
        source.setAtomElement(1, 7);
        source.setAtomCharge(1, 1);
        source.setAtomLocalHCount(1, 2);
        source.setAtomSymbol(1, "NH2");
        source.setAtomXY(1, 1.5f, -2.0f);
        source.setAtomXY(2, 3.0f, 4.0f);
        source.setAtomElement(3, 8);
        source.setAtomMass(3, 18);
        source.setAtomRadicalCount(3, 1);
        source.setAtomRadicalSpin(3, 2);

        MolCT member;
        member.addAtom();
        // The connection names atom 1 of the member table, the id its single atom received.
        CT::RgroupConnectionType connection(std::set<int>{1});
        source.getGenericDescriptor().addRgroupSubstitution("R1", &member, connection);
        // Id 1 is the group that the R1 substitution above has just created, so the registration
        // has to come first.
        source.setAtomRgroupId(4, 1, true);

        source.addBond(1, 2);
        // The first part of the result is the bond id. The ends are given as 3 then 2, so a copy
        // that sorted the ends would fail the bondToAtoms comparison.
        int reversed = source.addBond(3, 2).first;
        source.setBondOrder(reversed, 2);
        source.setBondStereoDirection1(reversed, 3);
        source.setBondStereoDirection2(reversed, 5);
        source.addBond(3, 4);

        source.setClashedAtom(2, true);
        source.setBreakUpAtom(3, true);
        // This has to follow the two marks. The source then has marked atoms but a lowered flag, a
        // state in which copying the flag and deriving it from the marks give different answers.
        source.setFaulty(false);

        CT::InterpretedAtomPropertyStoreType atomStore;
        atomStore.mAtomBox = Graphics::Primitives::Rectangle<float>(1, 2, 3, 4);
        source.setAtomInterpretedProperty(1, CT::AtomInterpretedPropertyType(atomStore));

        CT::InterpretedMoleculePropertyStoreType moleculeStore;
        moleculeStore.mBounds.x = 5;
        // The rectangle starts at 5 and runs 2 to the left, so it covers 3 to 5. The same span
        // with a positive width is x 3 and width 2, which the copy is expected to hold.
        moleculeStore.mBounds.width = -2;
        moleculeStore.mRejected = true;
        source.setMoleculeInterpretedProperty(CT::MoleculeInterpretedPropertyType(moleculeStore));

        CT::SubMoleculePropertyStoreType subMolecule;
        subMolecule.mText = "CO2H";
        subMolecule.mAttachments[2].mBondOrders = {1, 2};
        subMolecule.mAttachments[2].mCharacterPosition = 1;
        source.setSubMoleculeProperty(CT::SubMoleculePropertyType(subMolecule));
    }

    MolCT source;
};

// The ids are compared first, because the loops below use the ids of the source to query the copy.
// The fixture never deletes an atom, so its ids have no gaps and a copy can keep them.
TEST_F(NeverEditedTable, CopyKeepsIdsDirectionsFieldsAndStores)
{
    MolCT copy(source);

    EXPECT_EQ(atomsOf(copy), atomsOf(source));
    EXPECT_EQ(bondsOf(copy), bondsOf(source));
    for (int bond : bondsOf(source)) {
        SCOPED_TRACE(bond);
        EXPECT_EQ(copy.bondToAtoms(bond), source.bondToAtoms(bond));
        EXPECT_EQ(copy.getBondOrder(bond), source.getBondOrder(bond));
        EXPECT_EQ(copy.getBondStereoDirection1(bond), source.getBondStereoDirection1(bond));
        EXPECT_EQ(copy.getBondStereoDirection2(bond), source.getBondStereoDirection2(bond));
    }
    for (int atom : atomsOf(source)) {
        SCOPED_TRACE(atom);
        EXPECT_EQ(copy.getAtomXY(atom), source.getAtomXY(atom));
        EXPECT_EQ(copy.getAtomType(atom), source.getAtomType(atom));
        EXPECT_EQ(copy.getAtomElement(atom), source.getAtomElement(atom));
        EXPECT_EQ(copy.getAtomCharge(atom), source.getAtomCharge(atom));
        EXPECT_EQ(copy.getAtomMass(atom), source.getAtomMass(atom));
        EXPECT_EQ(copy.getAtomLocalHCount(atom), source.getAtomLocalHCount(atom));
        EXPECT_EQ(copy.getAtomRadicalCount(atom), source.getAtomRadicalCount(atom));
        EXPECT_EQ(copy.getAtomRadicalSpin(atom), source.getAtomRadicalSpin(atom));
        EXPECT_STREQ(copy.getAtomSymbol(atom), source.getAtomSymbol(atom));
        EXPECT_EQ(copy.isClashedAtom(atom), source.isClashedAtom(atom));
        EXPECT_EQ(copy.isBreakUpAtom(atom), source.isBreakUpAtom(atom));
    }

    // Atom copying raised the flag for the clashed atom; the source's wins.
    EXPECT_FALSE(copy.isFaulty());
    // The opposite direction needs its own check: a copy that simply lowered the flag at the end
    // would pass the expectation above but fail this one.
    source.setFaulty(true);
    MolCT faultyCopy(source);
    EXPECT_TRUE(faultyCopy.isFaulty());

    EXPECT_EQ(copy.rgroupCount(), 1);
    EXPECT_EQ(copy.getRgroupSubstitutionCount(1), 1);
    EXPECT_EQ(copy.getAtomRgroupId(4), 1);
    EXPECT_STREQ(copy.getAtomSymbol(4), "R1");
    // The two tables must not share one member table. The independence test relies on this too,
    // when it clears the descriptor of the source and still expects a substitution in the copy.
    EXPECT_NE(copy.getRgroupSubstitution(1, 0).first, source.getRgroupSubstitution(1, 0).first);

    // A fatal assertion, because the next line dereferences the property.
    ASSERT_TRUE(copy.hasAtomInterpretedProperty(1));
    EXPECT_EQ(copy.getAtomInterpretedProperty(1)->mAtomBox, Graphics::Primitives::Rectangle<float>(1, 2, 3, 4));
    ASSERT_TRUE(copy.hasMoleculeInterpretedProperty());
    EXPECT_TRUE(copy.getMoleculeInterpretedProperty()->mRejected);
    // The rectangle is normalised when the store is copied.
    EXPECT_FLOAT_EQ(copy.getMoleculeInterpretedProperty()->mBounds.x, 3);
    EXPECT_FLOAT_EQ(copy.getMoleculeInterpretedProperty()->mBounds.width, 2);
    ASSERT_TRUE(copy.hasSubMoleculeProperty());
    EXPECT_EQ(copy.getSubMoleculeProperty()->mText, "CO2H");
    EXPECT_EQ(copy.getSubMoleculeProperty()->mAttachments.at(2).mBondOrders, (std::vector<int>{1, 2}));
    EXPECT_EQ(copy.getSubMoleculeProperty()->mAttachments.at(2).mCharacterPosition, 1);
}

// The three edits touch different storage: an atom field, the atom set and the descriptor. A copy
// that shared one of them with the source would show the edit.
TEST_F(NeverEditedTable, CopyIsIndependentOfItsSource)
{
    MolCT copy(source);
    source.setAtomElement(1, 9);
    source.deleteAtom(2);
    source.getGenericDescriptor().clear();
    EXPECT_EQ(copy.getAtomElement(1), 7);
    EXPECT_TRUE(copy.testAtom(2));
    EXPECT_EQ(copy.getRgroupSubstitutionCount(1), 1);
}

// The target starts with seven atoms against four in the source, so leftovers 5 to 7 would show in
// the id list. Its raised flag likewise has to be overwritten with the lowered one. The filter is
// the exception: the source has none, yet the target keeps its own.
TEST_F(NeverEditedTable, AssignmentReplacesContentAndKeepsTargetFilter)
{
    MolCT target;
    target.setFilter(std::unique_ptr<CT::Filters::MolCTBaseFilter>(new CT::Filters::MolCTBaseFilter()));
    for (int i = 0; i < 7; ++i)
        target.addAtom();
    target.setFaulty(true);

    target = source;
    EXPECT_EQ(atomsOf(target), atomsOf(source));
    EXPECT_EQ(bondsOf(target).size(), 3u);
    EXPECT_FALSE(target.isFaulty());
    EXPECT_NE(target.getFilter(), nullptr);

    // Going through a reference keeps compilers from warning about a plain self-assignment. An
    // assignment that cleared its target before reading the source would lose all atoms here.
    MolCT& self = target;
    target = self;
    EXPECT_EQ(atomsOf(target), atomsOf(source));
}

// With no atoms to copy, a shortcut for empty sources could skip the table-wide data. The target
// begins with one atom, to show that it is still emptied.
TEST(MolCTCopy, CopyOfEmptyTableStillCarriesDescriptorFlagAndStores)
{
    MolCT source;
    MolCT member;
    member.addAtom();
    source.getGenericDescriptor().addRgroupSubstitution("R7", &member, CT::RgroupConnectionType());
    source.setFaulty(true);
    source.setSubMoleculeProperty(CT::SubMoleculePropertyType(CT::SubMoleculePropertyStoreType()));

    MolCT target;
    target.addAtom();
    CT::Operators::MolCT::copy(target, source);
    EXPECT_TRUE(atomsOf(target).empty());
    // The group was registered as R7 and is found as r7, so the lookup ignores case. It is the
    // first group and therefore has id 1.
    EXPECT_EQ(target.getRgroupId("r7"), 1);
    EXPECT_TRUE(target.isFaulty());
    EXPECT_TRUE(target.hasSubMoleculeProperty());
    EXPECT_FALSE(target.hasMoleculeInterpretedProperty());
}

// Atoms 1, 2 and 4 (3 deleted): root 1 with children {2, 4} and the pair
// (2, 4) on atom 1; bonds 1-2 and 4-1.
TEST(MolCTCopy, RenumberedCopyTranslatesBondsChildrenAndPairs)
{
    MolCT source;
    for (int i = 0; i < 4; ++i)
        source.addAtom();
    source.addBond(1, 2);
    source.addBond(1, 3);
    source.addBond(4, 1);
    source.setAtomElement(4, 17);
    // Deleting atom 3 takes bond 1-3 with it and leaves the ids 1, 2 and 4. That gap is what
    // forces the copy to renumber.
    source.deleteAtom(3);
    source.addSuperatomChild(1, 2);
    source.addSuperatomChild(1, 4);
    source.addSmallBondAngleAtomPair(1, std::make_pair(2, 4));
    source.addSmallBondAngleAtomPair(4, std::make_pair(1, 2));

    std::map<int, int> ids;
    MolCT copy;
    CT::Operators::MolCT::copy(copy, source, ids);

    EXPECT_EQ(atomsOf(copy), (std::vector<int>{1, 2, 3}));
    // The map leads from source id to copy id. Atom 4 closes the gap and becomes 3, and the
    // deleted id 3 has no entry.
    EXPECT_EQ(ids, (std::map<int, int>{{1, 1}, {2, 2}, {4, 3}}));
    EXPECT_EQ(copy.getAtomElement(3), 17);
    std::vector<int> bonds = bondsOf(copy);
    ASSERT_EQ(bonds.size(), 2u);
    EXPECT_EQ(copy.bondToAtoms(bonds[0]), std::make_pair(1, 2));
    // Bond 4-1 becomes 3-1: both ends are translated and the drawing direction is kept.
    EXPECT_EQ(copy.bondToAtoms(bonds[1]), std::make_pair(3, 1));

    EXPECT_EQ(childrenOf(copy, 1), (std::set<int>{2, 3}));
    EXPECT_EQ(copy.getSuperatomRoot(2), 1);
    EXPECT_EQ(copy.getSuperatomRoot(3), 1);
    EXPECT_TRUE(copy.isSuperatomChild(3, 1));
    // The pair (2, 4) turns into (2, 3). The pair on old atom 4 reads (1, 2) as before, because 1
    // and 2 keep their ids, but it now belongs to atom 3.
    EXPECT_EQ(pairsOf(copy, 1), (std::vector<std::pair<int, int>>{{2, 3}}));
    EXPECT_EQ(pairsOf(copy, 3), (std::vector<std::pair<int, int>>{{1, 2}}));
}

// Root 1 hides its children 2 and 3, so atoms 1 and 4 are visible and become 1 and 2 in the copy.
// Of the three bonds only 1-4 has two visible ends, and it arrives as 1-2.
TEST(MolCTCopy, CopyThroughSuperatomFilterBakesInTheLabelAtom)
{
    MolCT source;
    for (int i = 0; i < 4; ++i)
        source.addAtom();
    source.addBond(1, 2);
    source.addBond(2, 3);
    source.addBond(1, 4);
    source.addSuperatomChild(1, 2);
    source.addSuperatomChild(1, 3);
    CT::FormattedLabel label;
    label.setSymbol("Ph");
    source.setSuperatomFormattedLabel(1, label);
    // The stored charge of 2 differs from the 0 expected in the copy, which shows that the copy
    // takes what the filter presents for the label atom and not the stored field.
    source.setAtomCharge(1, 2);
    source.setFilter(std::unique_ptr<CT::Filters::MolCTBaseFilter>(new CT::Filters::MolCTSuperatomFilter()));

    MolCT copy(source);
    // The filter itself is not copied, so the label values read below are stored in the copy as
    // ordinary atom fields.
    EXPECT_EQ(copy.getFilter(), nullptr);
    EXPECT_EQ(atomsOf(copy), (std::vector<int>{1, 2}));
    ASSERT_EQ(bondsOf(copy).size(), 1u);
    EXPECT_EQ(copy.bondToAtoms(bondsOf(copy)[0]), std::make_pair(1, 2));
    EXPECT_EQ(copy.getAtomType(1), 8);
    EXPECT_STREQ(copy.getAtomSymbol(1), "Ph");
    EXPECT_EQ(copy.getAtomCharge(1), 0);
    // The hidden children were not copied, so the root names none.
    EXPECT_TRUE(copy.isSuperatomRoot(1));
    EXPECT_TRUE(childrenOf(copy, 1).empty());
    EXPECT_FALSE(copy.isSuperatomChild(2));
}

// Source atom 3 has the children {1, 2, 4}. Copied to atom 7 they shift by 7 - 3 = 4 and become
// {5, 6, 8}. When the replaced id is 3, the copied atom itself, the result is {4, 5, 7}, a shift
// of 3. In the last row the target id 2 is below 3, so nothing shifts and child 4 alone is
// exchanged for 9.
TEST(MolCTAtomCopy, ShiftsChildIdsAndReplacesTheReplacedId)
{
    struct Case {
        int targetAtom;
        int replacementId;
        int replacedId;
        std::set<int> children;
    };
    const Case cases[] = {
        {7, 5, 1, {5, 6, 8}},
        {7, 5, 3, {4, 5, 7}},
        // A smaller target id keeps the children (none is replaced).
        {1, -1, -1, {1, 2, 4}},
        {2, 9, 4, {1, 2, 9}},
    };
    MolCT source;
    for (int i = 0; i < 4; ++i)
        source.addAtom();
    source.addSuperatomChild(3, 1);
    source.addSuperatomChild(3, 2);
    source.addSuperatomChild(3, 4);
    for (const Case& c : cases) {
        // Gives 701, 703, 99 and 204, so a failure message identifies its row.
        SCOPED_TRACE(c.targetAtom * 100 + c.replacedId);
        MolCT target;
        // Eight atoms cover the target ids of all rows. The child id 9 in the last row names no
        // atom here and is recorded all the same.
        for (int i = 0; i < 8; ++i)
            target.addAtom();
        CT::Operators::Atom::copy(target, c.targetAtom, source, 3, true, c.replacementId, c.replacedId);
        EXPECT_TRUE(target.isSuperatomRoot(c.targetAtom));
        EXPECT_EQ(childrenOf(target, c.targetAtom), c.children);
    }
}

// Source atom 3 is a child of root 1. Copied to atom 5 the shift is 2, so the root id becomes 3.
// Copied to atom 2 the shift would be -1, and the root id stays 1.
TEST(MolCTAtomCopy, ChildRootIdGrowsByPositiveShiftOnly)
{
    MolCT source;
    for (int i = 0; i < 3; ++i)
        source.addAtom();
    source.addSuperatomChild(1, 3);
    MolCT target;
    for (int i = 0; i < 6; ++i)
        target.addAtom();
    CT::Operators::Atom::copy(target, 5, source, 3, true, -1, -1);
    EXPECT_EQ(target.getSuperatomChildProp(5)->mRootId, 3);
    CT::Operators::Atom::copy(target, 2, source, 3, true, -1, -1);
    EXPECT_EQ(target.getSuperatomChildProp(2)->mRootId, 1);
    // Without the superatom flag the records stay as they were.
    CT::Operators::Atom::copy(target, 6, source, 3, false, -1, -1);
    EXPECT_FALSE(target.isSuperatomChild(6));
}

// The group is matched by label, ignoring case, and not by id. R2 has id 1 in the source, while in
// the second target id 1 is R5 and r2 has id 2, so the atom must get 2 and the spelling of the
// target. Without a match the id becomes -1, and the label text stays as the symbol.
TEST(MolCTAtomCopy, RgroupAtomKeepsItsLabelOnlyWhereTheTargetKnowsTheRgroup)
{
    MolCT source;
    source.addAtom();
    MolCT member;
    member.addAtom();
    source.getGenericDescriptor().addRgroupSubstitution("R2", &member, CT::RgroupConnectionType());
    source.setAtomRgroupId(1, 1, true);

    MolCT unknowing;
    unknowing.addAtom();
    CT::Operators::Atom::copy(unknowing, 1, source, 1, true, -1, -1);
    EXPECT_EQ(unknowing.getAtomRgroupId(1), -1);
    EXPECT_STREQ(unknowing.getAtomSymbol(1), "R2");
    EXPECT_EQ(unknowing.getAtomType(1), 8);

    MolCT knowing;
    knowing.addAtom();
    knowing.getGenericDescriptor().addRgroupLabel("R5");
    knowing.getGenericDescriptor().addRgroupLabel("r2");
    CT::Operators::Atom::copy(knowing, 1, source, 1, true, -1, -1);
    EXPECT_EQ(knowing.getAtomRgroupId(1), 2);
    EXPECT_STREQ(knowing.getAtomSymbol(1), "r2");
    EXPECT_EQ(knowing.getAtomElement(1), 0);
}

TEST(MolCTAtomCopy, MarksRaiseTheTargetFlagAndClearedMarksResetStores)
{
    MolCT source;
    source.addAtom();
    source.addAtom();
    source.setClashedAtom(1, true);
    source.addSmallBondAngleAtomPair(1, std::make_pair(4, 5));

    MolCT target;
    target.addAtom();
    target.addAtom();
    target.setBreakUpAtom(2, true);
    // Lowered again after the mark, so that a raised flag further down can come only from the atom
    // copy.
    target.setFaulty(false);

    CT::Operators::Atom::copy(target, 1, source, 1, true, -1, -1);
    EXPECT_TRUE(target.isClashedAtom(1));
    EXPECT_TRUE(target.isFaulty());
    // On its own the atom copy keeps pair ids as they are.
    EXPECT_EQ(pairsOf(target, 1), (std::vector<std::pair<int, int>>{{4, 5}}));

    // Source atom 2 carries no marks, and that state is copied too: it overwrites the break-up
    // mark of the target atom.
    CT::Operators::Atom::copy(target, 2, source, 2, true, -1, -1);
    EXPECT_FALSE(target.isBreakUpAtom(2));

    // Ids that name no atom change nothing.
    CT::Operators::Atom::copy(target, 9, source, 1, true, -1, -1);
    CT::Operators::Atom::copy(target, 2, source, 9, true, -1, -1);
    EXPECT_FALSE(target.testAtom(9));
    EXPECT_FALSE(target.isClashedAtom(2));
}

// The source bond runs 2-1 and the target bond 1-3. Type, order, stereo marks and the interpreted
// store move over, while the target keeps its own ends.
TEST(MolCTBondCopy, CopiesFieldsButNotEnds)
{
    MolCT source;
    source.addAtom();
    source.addAtom();
    int bond = source.addBond(2, 1).first;
    source.setBondType(bond, 4);
    source.setBondOrder(bond, 3);
    source.setBondStereoDirection1(bond, 6);
    source.setBondStereoDirection2(bond, 2);
    CT::InterpretedBondPropertyStoreType store;
    store.mLines.resize(2);
    source.setBondInterpretedProperty(bond, CT::BondInterpretedPropertyType(store));

    MolCT target;
    for (int i = 0; i < 3; ++i)
        target.addAtom();
    int targetBond = target.addBond(1, 3).first;
    CT::Operators::Bond::copy(target, targetBond, source, bond);
    EXPECT_EQ(target.bondToAtoms(targetBond), std::make_pair(1, 3));
    EXPECT_EQ(target.getBondType(targetBond), 4);
    EXPECT_EQ(target.getBondOrder(targetBond), 3);
    EXPECT_EQ(target.getBondStereoDirection1(targetBond), 6);
    EXPECT_EQ(target.getBondStereoDirection2(targetBond), 2);
    ASSERT_TRUE(target.hasBondInterpretedProperty(targetBond));
    EXPECT_EQ(target.getBondInterpretedProperty(targetBond)->mLines.size(), 2u);

    // Id 7 names no bond in either table. Both calls must leave the target bond alone, so its
    // order is still 3.
    CT::Operators::Bond::copy(target, 7, source, bond);
    CT::Operators::Bond::copy(target, targetBond, source, 7);
    EXPECT_EQ(target.getBondOrder(targetBond), 3);
}

// A table class that counts its clears, as derived tables override clear.
class CountingTable : public MolCT {
public:
    CountingTable() = default;
    // The base is built empty and copy runs in the body, where the object already counts as a
    // CountingTable, so a virtual clear called from copy reaches the override. Passing other to
    // the base constructor would run the copy too early for that.
    CountingTable(const CountingTable& other) : MolCT() { copy(other); }
    void clear() override
    {
        ++mClears;
        MolCT::clear();
    }
    int mClears = 0;
};

TEST(MolCTCopy, DerivedTablesCopyThroughTheirOwnClear)
{
    CountingTable source;
    source.addAtom();
    source.addAtom();
    source.addBond(1, 2);
    CountingTable copy(source);
    // The counter starts at 0 because the copy constructor does not take over the count of the
    // source. One clear is therefore the work of this copy alone.
    EXPECT_EQ(copy.mClears, 1);
    EXPECT_EQ(atomsOf(copy), (std::vector<int>{1, 2}));
    EXPECT_EQ(bondsOf(copy).size(), 1u);
}

} // namespace
