/*
 * Checks the bookkeeping of a molecule table: which ids are given out, in what order atoms and
 * bonds are listed, and what deletion, refused calls and clearing leave behind. Small helpers copy
 * the iterator ranges into vectors, so a test can compare ids and order in one step and sees the
 * table as its filter shows it. Literal ids in the tests rely on a fresh table, where atoms and
 * bonds are numbered separately from 1.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "molgraph/ct/MolCT.h"

namespace {

using CT::MolCT;

// Ids come in the table's own listing order, and atoms hidden by a filter are left out.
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

std::vector<int> neighboursOf(const MolCT& ct, int atom)
{
    std::vector<int> ids;
    MolCT::AtomRangeType range = ct.attachedAtoms(atom);
    for (MolCT::AtomIterator it = range.first; it != range.second; ++it)
        ids.push_back(*it);
    return ids;
}

std::vector<int> bondsAt(const MolCT& ct, int atom)
{
    std::vector<int> ids;
    MolCT::BondRangeType range = ct.attachedBonds(atom);
    for (MolCT::BondIterator it = range.first; it != range.second; ++it)
        ids.push_back(*it);
    return ids;
}

// On a new table this yields ids 1 to count, which the tests then use as literals.
void addAtoms(MolCT& ct, int count)
{
    for (int i = 0; i < count; ++i)
        ct.addAtom();
}

TEST(MolCTGraph, NewTableIsEmptyAndCountsFromOne)
{
    MolCT ct;
    EXPECT_TRUE(atomsOf(ct).empty());
    EXPECT_TRUE(bondsOf(ct).empty());
    EXPECT_EQ(ct.addAtom(), 1);
    EXPECT_EQ(ct.addAtom(), 2);
    EXPECT_EQ(ct.addBond(1, 2), std::make_pair(1, true));
    EXPECT_EQ(ct.rgroupCount(), 0);
    EXPECT_FALSE(ct.isFaulty());
    EXPECT_EQ(ct.getFilter(), nullptr);
}

TEST(MolCTGraph, DeletingTopIdsLowersNextId)
{
    MolCT ct;
    addAtoms(ct, 5);
    // Deleting 4 leaves a gap below 5. Deleting 5 then frees the top two ids together, so the next
    // id is 4 and not the last freed 5.
    EXPECT_TRUE(ct.deleteAtom(4));
    EXPECT_TRUE(ct.deleteAtom(5));
    EXPECT_EQ(ct.addAtom(), 4);
}

TEST(MolCTGraph, ReusedIdGoesToEndOfCreationOrder)
{
    MolCT ct;
    addAtoms(ct, 5);
    EXPECT_TRUE(ct.deleteAtom(2));
    EXPECT_EQ(ct.addAtom(), 2);
    // The listing follows creation time and not id value, so callers must not assume ascending
    // ids.
    EXPECT_EQ(atomsOf(ct), (std::vector<int>{1, 3, 4, 5, 2}));
}

TEST(MolCTGraph, DeletingAtomRemovesAndReleasesItsBonds)
{
    MolCT ct;
    addAtoms(ct, 5);
    int b12 = ct.addBond(1, 2).first;
    int b23 = ct.addBond(2, 3).first;
    int b24 = ct.addBond(2, 4).first;
    int b45 = ct.addBond(4, 5).first;
    int b52 = ct.addBond(5, 2).first;
    // The reuse order checked at the end depends on this numbering, so the test stops if it
    // differs.
    ASSERT_EQ((std::vector<int>{b12, b23, b24, b45, b52}), (std::vector<int>{1, 2, 3, 4, 5}));

    // Atom 2 has four bonds; bonds 1, 2, 3 and 5 go, bond 4 stays.
    EXPECT_TRUE(ct.deleteAtom(2));
    for (int bond : {b12, b23, b24, b52})
        EXPECT_FALSE(ct.testBond(bond)) << bond;
    EXPECT_EQ(bondsOf(ct), (std::vector<int>{b45}));
    EXPECT_EQ(ct.attachedBondCount(4), 1);
    EXPECT_EQ(ct.attachedBondCount(1), 0);

    // The freed ids come back largest first, then the sequence goes on.
    std::vector<int> reused;
    for (int i = 0; i < 5; ++i)
        reused.push_back(ct.addBond(1, 3).first);
    // Bond 4 survives, so 1, 2 and 3 are gaps below it, while 5 was the top id and is next in
    // sequence again.
    EXPECT_EQ(reused, (std::vector<int>{3, 2, 1, 5, 6}));
}

TEST(MolCTGraph, DeleteBondKeepsOrderOfOthersAtAtom)
{
    MolCT ct;
    addAtoms(ct, 4);
    ct.addBond(1, 2);
    int middle = ct.addBond(1, 3).first;
    // Atom 1 is the second end here, yet atom 4 still joins the end of its neighbour list.
    ct.addBond(4, 1);
    EXPECT_EQ(neighboursOf(ct, 1), (std::vector<int>{2, 3, 4}));
    EXPECT_TRUE(ct.deleteBond(middle));
    EXPECT_EQ(neighboursOf(ct, 1), (std::vector<int>{2, 4}));
    EXPECT_EQ(bondsAt(ct, 1), (std::vector<int>{1, 3}));
    EXPECT_EQ(neighboursOf(ct, 3), std::vector<int>());
}

TEST(MolCTGraph, DeletingUnknownIdsFails)
{
    MolCT ct;
    addAtoms(ct, 2);
    ct.addBond(1, 2);
    EXPECT_FALSE(ct.deleteAtom(3));
    EXPECT_FALSE(ct.deleteAtom(-1));
    EXPECT_FALSE(ct.deleteBond(2));
    EXPECT_FALSE(ct.deleteBond(0));
    EXPECT_EQ(atomsOf(ct).size(), 2u);
    EXPECT_EQ(bondsOf(ct).size(), 1u);
}

TEST(MolCTGraph, AddBondRefusesBadEnds)
{
    MolCT ct;
    addAtoms(ct, 3);
    // A bond from an atom to itself, a missing atom at either end and ids below 1 are refused
    // alike.
    struct Case {
        int a, b;
    } cases[] = {{3, 3}, {1, 9}, {9, 1}, {0, 2}, {-1, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(ct.addBond(c.a, c.b), std::make_pair(-1, false)) << c.a << "-" << c.b;
    EXPECT_TRUE(bondsOf(ct).empty());
    // The refused calls used up no id, so the first valid bond is number 1.
    EXPECT_EQ(ct.addBond(1, 2).first, 1);
}

TEST(MolCTGraph, ParallelBondsAreAllowed)
{
    MolCT ct;
    addAtoms(ct, 2);
    int first = ct.addBond(1, 2).first;
    int second = ct.addBond(1, 2).first;
    EXPECT_NE(first, second);
    EXPECT_EQ(ct.attachedBondCount(1), 2);
    // The ends are asked for in reverse order, and which of the two parallel bonds comes back is
    // left open.
    std::pair<int, bool> found = ct.atomsToBond(2, 1);
    EXPECT_TRUE(found.second);
    EXPECT_TRUE(found.first == first || found.first == second);
}

TEST(MolCTGraph, BondEndsKeepAddBondOrder)
{
    MolCT ct;
    addAtoms(ct, 9);
    int bond = ct.addBond(7, 3).first;
    EXPECT_EQ(ct.bondToAtoms(bond), std::make_pair(7, 3));
    EXPECT_EQ(ct.bondToOtherAtom(bond, 3), std::make_pair(7, true));
    EXPECT_EQ(ct.bondToOtherAtom(bond, 7), std::make_pair(3, true));
    // Atom 9 exists but is not an end of this bond, so the answer is the failure pair.
    EXPECT_EQ(ct.bondToOtherAtom(bond, 9), std::make_pair(-1, false));
}

TEST(MolCTGraph, UnknownIdsAnswerDefaults)
{
    MolCT ct;
    addAtoms(ct, 3);
    ct.addBond(1, 2);
    EXPECT_EQ(ct.bondToAtoms(5), std::make_pair(-1, -1));
    EXPECT_EQ(ct.bondToOtherAtom(5, 1), std::make_pair(-1, false));
    EXPECT_EQ(ct.atomsToBond(1, 8), std::make_pair(-1, false));
    EXPECT_EQ(ct.atomsToBond(8, 1), std::make_pair(-1, false));
    EXPECT_EQ(ct.atomsToBond(1, 1), std::make_pair(-1, false));
    EXPECT_EQ(ct.atomsToBond(1, 3), std::make_pair(-1, false));
    EXPECT_EQ(ct.attachedBondCount(8), 0);
    EXPECT_TRUE(neighboursOf(ct, 8).empty());
    EXPECT_TRUE(bondsAt(ct, 8).empty());
}

TEST(MolCTGraph, ClearResetsIdsDescriptorAndFaultButKeepsFilter)
{
    MolCT ct;
    addAtoms(ct, 4);
    ct.addBond(1, 2);
    ct.addBond(3, 4);
    ct.setUnrecognizedAtom(2);
    ct.setAtomSymbol(1, "OH");
    ct.addSuperatomChild(1, 2);
    ct.setMoleculeInterpretedProperty(CT::MoleculeInterpretedPropertyType(CT::InterpretedMoleculePropertyStoreType()));
    ct.setFilter(std::unique_ptr<CT::Filters::MolCTBaseFilter>(new CT::Filters::MolCTSuperatomFilter()));
    ASSERT_TRUE(ct.isFaulty());

    ct.clear();
    EXPECT_TRUE(atomsOf(ct).empty());
    EXPECT_TRUE(bondsOf(ct).empty());
    EXPECT_FALSE(ct.isFaulty());
    EXPECT_FALSE(ct.hasMoleculeInterpretedProperty());
    EXPECT_EQ(ct.rgroupCount(), 0);
    ASSERT_NE(ct.getFilter(), nullptr);
    EXPECT_EQ(ct.getFilter()->getMolCT(), &ct);

    EXPECT_EQ(ct.addAtom(), 1);
    EXPECT_EQ(ct.addAtom(), 2);
    EXPECT_EQ(ct.addBond(1, 2).first, 1);
    // The filter still answers, for the new atoms.
    ct.addAtom();
    // Atom 2 was a child of atom 1 before clear and is listed now, so the old superatom relation
    // is gone; atom 3 is the one hidden.
    ct.addSuperatomChild(1, 3);
    EXPECT_EQ(atomsOf(ct), (std::vector<int>{1, 2}));
}

TEST(MolCTGraph, BaseFilterShowsEverything)
{
    MolCT ct;
    addAtoms(ct, 3);
    ct.addBond(1, 2);
    ct.addBond(2, 3);
    ct.setFilter(std::unique_ptr<CT::Filters::MolCTBaseFilter>(new CT::Filters::MolCTBaseFilter()));
    EXPECT_EQ(atomsOf(ct), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(bondsOf(ct), (std::vector<int>{1, 2}));
    ct.removeFilter();
    EXPECT_EQ(ct.getFilter(), nullptr);
}

// A subclass the way the batch program derives its tables.
class DerivedMolCT : public MolCT {
public:
    // The counter is borrowed and must outlive the table, since clear writes through it.
    explicit DerivedMolCT(int* clears) : mClears(clears), mPayload(new std::vector<int>(100, 7)) {}
    // The count shows that a call through a MolCT pointer reaches the subclass, which must still
    // call the base to empty the table.
    void clear() override
    {
        ++*mClears;
        MolCT::clear();
    }
    // Makes the stored record visible to the tests, including what is returned for an id that does
    // not exist.
    int recordElement(int atom) const { return getAtomProperty(atom).mSpecific.getElement(); }

private:
    int* mClears;
    // The content is not read; it is heap memory that the subclass destructor has to free.
    std::unique_ptr<std::vector<int>> mPayload;
};

TEST(MolCTGraph, DeletingSubclassThroughBasePointerIsClean)
{
    int clears = 0;
    MolCT* ct = new DerivedMolCT(&clears);
    ct->addAtom();
    ct->addAtom();
    ct->addBond(1, 2);
    ct->setFilter(std::unique_ptr<CT::Filters::MolCTBaseFilter>(new CT::Filters::MolCTSuperatomFilter()));
    ct->clear();
    EXPECT_EQ(clears, 1);
    delete ct; // LeakSanitizer reports the payload if the destructor is not virtual
}

TEST(MolCTGraph, ProtectedRecordOfUnknownIdIsDefault)
{
    int clears = 0;
    DerivedMolCT ct(&clears);
    int atom = ct.addAtom();
    ct.setAtomElement(atom, 8);
    EXPECT_EQ(ct.recordElement(atom), 8);
    // An unknown id answers a default record with element 6, as for a new atom, and not the 8
    // stored above.
    EXPECT_EQ(ct.recordElement(42), 6);
}

} // namespace
