/*
 * Checks how a generic table is expanded into concrete ones, with R-group atoms replaced by the
 * fragments registered for their group. Helpers build a carbon with R-group atoms and fragments
 * whose elements reveal which substitution was used. The enumerator receives the table as an
 * argument or beforehand through setMolCT, and fills a list with one table per step. The iterator
 * tests look at the stepping by itself: start, then next until end, with get giving the
 * substitution index of an atom.
 */
#include <gtest/gtest.h>

#include <list>
#include <set>
#include <string>
#include <vector>

#include "molgraph/ct/MolCT.h"
#include "molgraph/generics/MolCTEnumerator.h"

namespace {

using CT::MolCT;
using CT::Generics::MolCTEnumerator;
using CT::Generics::SubstitutionIdIterator;

std::vector<int> atomsOf(const MolCT& ct)
{
    std::vector<int> ids;
    MolCT::AtomRangeType range = ct.allAtoms();
    for (MolCT::AtomIterator it = range.first; it != range.second; ++it)
        ids.push_back(*it);
    return ids;
}

// The multiset sorts the elements and keeps duplicates, so the result does not depend on the order
// in which bonds were added.
std::vector<int> neighbourElements(const MolCT& ct, int atom)
{
    std::multiset<int> elements;
    MolCT::AtomRangeType range = ct.attachedAtoms(atom);
    for (MolCT::AtomIterator it = range.first; it != range.second; ++it)
        elements.insert(ct.getAtomElement(*it));
    return std::vector<int>(elements.begin(), elements.end());
}

// Callers use the returned id instead of counting atoms, since deletions can leave gaps.
int addAtomAt(MolCT& ct, float x, float y, int element = 6)
{
    int atom = ct.addAtom();
    ct.setAtomXY(atom, x, y);
    ct.setAtomElement(atom, element);
    return atom;
}

// A substitution: its atom 1 (element `element`) attaches; atom 2 is a
// fluorine bonded to it.
void addSubstitution(MolCT& generic, const std::string& label, int element)
{
    // This table is gone when the function returns, while enumeration reads the substitution
    // later. The tests thus rely on the descriptor keeping a table of its own.
    MolCT fragment;
    int attach = addAtomAt(fragment, 0, 0, element);
    fragment.addBond(attach, addAtomAt(fragment, 1, 0, 9));
    CT::RgroupConnectionType connection(std::set<int>{attach});
    generic.getGenericDescriptor().addRgroupSubstitution(label, &fragment, connection);
}

// No element occurs twice, so the element of a fused atom tells which substitution was chosen. The
// groups differ in size, three against two, to show what happens when the shorter one runs out.
const int kR1Elements[] = {7, 8, 16};
const int kR2Elements[] = {17, 35};

// Carbon 1 carries R1 and R2; with deleteAhead an extra atom, created
// second and deleted, leaves the ids 1, 3, 4.
void makeGeneric(MolCT& generic, bool deleteAhead, int& r1Atom, int& r2Atom)
{
    int carbon = addAtomAt(generic, 0, 0);
    int extra = deleteAhead ? addAtomAt(generic, 5, 5) : -1;
    r1Atom = addAtomAt(generic, 1, 0);
    r2Atom = addAtomAt(generic, -1, 0);
    generic.addBond(carbon, r1Atom);
    generic.addBond(carbon, r2Atom);
    // Deleted only after both R-group atoms exist, so they already hold ids 3 and 4 and the gap at
    // 2 remains.
    if (extra != -1)
        generic.deleteAtom(extra);
    for (int element : kR1Elements)
        addSubstitution(generic, "R1", element);
    for (int element : kR2Elements)
        addSubstitution(generic, "R2", element);
    // The ids are looked up by label, so the groups must have been registered by the loops above.
    generic.setAtomRgroupId(r1Atom, generic.getRgroupId("R1"), true);
    generic.setAtomRgroupId(r2Atom, generic.getRgroupId("R2"), true);
}

// The groups step in parallel, which gives max(3, 2) = 3 results and not the 3 * 2 = 6 of a full
// combination. A group that has run out repeats its last substitution.
TEST(MolCTEnumerator, RgroupAtomsAdvanceTogether)
{
    for (bool deleteAhead : {false, true}) {
        SCOPED_TRACE(deleteAhead ? "atom deleted ahead" : "ids 1..n");
        MolCT generic;
        int r1Atom = 0, r2Atom = 0;
        makeGeneric(generic, deleteAhead, r1Atom, r2Atom);
        ASSERT_EQ(r2Atom, deleteAhead ? 4 : 3);

        std::list<MolCT> results;
        MolCTEnumerator enumerator;
        EXPECT_TRUE(enumerator.enumerate(generic, results));
        ASSERT_EQ(results.size(), 3u);

        // The copies number the atoms 1..3: carbon, R1 atom, R2 atom.
        const int pairs[3][2] = {{0, 0}, {1, 1}, {2, 1}};
        int k = 0;
        for (const MolCT& result : results) {
            SCOPED_TRACE(k);
            // Three atoms of the generic table plus one fluorine from each of the two fragments
            // make five; the attaching atoms take the place of the R-group atoms.
            EXPECT_EQ(atomsOf(result).size(), 5u);
            // In the last result k is 2 and the pair is {2, 1}, so atom 2 has element 16 and atom
            // 3 has 35. Ids 2 and 3 hold in both runs, because copying closes the gap and turns 3
            // and 4 into 2 and 3.
            EXPECT_EQ(result.getAtomElement(2), kR1Elements[pairs[k][0]]);
            EXPECT_EQ(result.getAtomElement(3), kR2Elements[pairs[k][1]]);
            // Each fragment is fused in place: its fluorine hangs off the
            // atom that was the R-group atom, which keeps its carbon.
            EXPECT_EQ(neighbourElements(result, 2), (std::vector<int>{6, 9}));
            EXPECT_EQ(neighbourElements(result, 3), (std::vector<int>{6, 9}));
            EXPECT_EQ(result.rgroupCount(), 0);
            EXPECT_FALSE(result.isAtomRgroup(2));
            ++k;
        }
        // The generic table is left as it was.
        EXPECT_EQ(generic.getAtomRgroupCount(), 2);
        EXPECT_EQ(generic.getRgroupSubstitutionCount(1), 3);
    }
}

TEST(MolCTEnumerator, NothingToSubstituteGivesOneCopy)
{
    struct Case {
        const char* name;
        bool rgroupWithoutSubstitutions;
    };
    const Case cases[] = {{"no R-group atom", false}, {"R-group without substitutions", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MolCT generic;
        addAtomAt(generic, 0, 0);
        int r = addAtomAt(generic, 1, 0);
        generic.addBond(1, r);
        if (c.rgroupWithoutSubstitutions) {
            generic.getGenericDescriptor().addRgroupLabel("R1");
            generic.setAtomRgroupId(r, 1, true);
        }
        // Starts with two tables, so a final size of one shows that earlier content is dropped.
        std::list<MolCT> results(2);
        MolCTEnumerator enumerator;
        // The result says whether anything was substituted, not whether the list was filled: it is
        // false here although one copy is delivered.
        EXPECT_FALSE(enumerator.enumerate(&generic, results));
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(atomsOf(results.front()), (std::vector<int>{1, 2}));
        // A plain deep copy: an R-group without substitutions does not
        // reach it, so its atom keeps the label but loses the id.
        EXPECT_EQ(results.front().getAtomRgroupId(r), -1);
        EXPECT_EQ(results.front().rgroupCount(), 0);
        EXPECT_STREQ(results.front().getAtomSymbol(r), generic.getAtomSymbol(r));
    }
}

TEST(MolCTEnumerator, NoTableGivesAnEmptyList)
{
    std::list<MolCT> results(3);
    MolCTEnumerator enumerator;
    // No table has been set on this enumerator, so the call has nothing to work on, yet it still
    // empties the list.
    EXPECT_FALSE(enumerator.enumerate(results));
    EXPECT_TRUE(results.empty());
    EXPECT_FALSE(enumerator.enumerate(static_cast<MolCT*>(nullptr), results));
    EXPECT_TRUE(results.empty());
}

// Both atoms carry group 1 and move through its two fragments together. That gives two results,
// nitrogen twice and then oxygen twice, with no mixed one.
TEST(MolCTEnumerator, AtomsOfOneRgroupUseTheSameSubstitution)
{
    MolCT generic;
    int carbon = addAtomAt(generic, 0, 0);
    int first = addAtomAt(generic, 1, 0);
    int second = addAtomAt(generic, -1, 0);
    generic.addBond(carbon, first);
    generic.addBond(carbon, second);
    addSubstitution(generic, "R1", 7);
    addSubstitution(generic, "R1", 8);
    generic.setAtomRgroupId(first, 1, true);
    generic.setAtomRgroupId(second, 1, true);

    std::list<MolCT> results;
    MolCTEnumerator enumerator;
    enumerator.setMolCT(&generic);
    EXPECT_TRUE(enumerator.enumerate(results));
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results.front().getAtomElement(first), 7);
    EXPECT_EQ(results.front().getAtomElement(second), 7);
    EXPECT_EQ(results.back().getAtomElement(first), 8);
    EXPECT_EQ(results.back().getAtomElement(second), 8);
    EXPECT_EQ(atomsOf(results.back()).size(), 5u);
}

// The connected set {3, 5} fuses at atom 3, whose element is elements[2] = 16. An empty set falls
// back to atom 1, element 7, and {5} gives elements[4] = 35.
TEST(MolCTEnumerator, SubstitutionIsFusedAtItsSmallestConnectedAtom)
{
    struct Case {
        std::set<int> connected;
        int fusedElement;
    };
    const Case cases[] = {{{3, 5}, 16}, {{}, 7}, {{5}, 35}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fusedElement);
        MolCT generic;
        addAtomAt(generic, 0, 0);
        int r = addAtomAt(generic, 1, 0);
        generic.addBond(1, r);
        MolCT fragment;
        const int elements[] = {7, 6, 16, 6, 35};
        for (int i = 0; i < 5; ++i) {
            addAtomAt(fragment, static_cast<float>(i), 0, elements[i]);
            // Atom ids start at 1, so in round i the new atom is i + 1 and is bonded to its
            // predecessor i, giving the chain 1-2-3-4-5.
            if (i > 0)
                fragment.addBond(i, i + 1);
        }
        generic.getGenericDescriptor().addRgroupSubstitution("R1", &fragment, CT::RgroupConnectionType(c.connected));
        generic.setAtomRgroupId(r, 1, true);

        std::list<MolCT> results;
        MolCTEnumerator enumerator;
        EXPECT_TRUE(enumerator.enumerate(generic, results));
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results.front().getAtomElement(r), c.fusedElement);
        // Two atoms plus five from the fragment, less the one that is fused: 2 + 5 - 1 = 6.
        EXPECT_EQ(atomsOf(results.front()).size(), 6u);
    }
}

// R2 has no substitutions and does not hold back the enumeration: R1 alone determines the single
// result. The R2 atom keeps its label as symbol but loses its group id.
TEST(MolCTEnumerator, RgroupWithoutSubstitutionsStaysAsCopied)
{
    MolCT generic;
    int carbon = addAtomAt(generic, 0, 0);
    int substituted = addAtomAt(generic, 1, 0);
    int bare = addAtomAt(generic, -1, 0);
    generic.addBond(carbon, substituted);
    generic.addBond(carbon, bare);
    addSubstitution(generic, "R1", 8);
    generic.getGenericDescriptor().addRgroupLabel("R2");
    generic.setAtomRgroupId(substituted, 1, true);
    generic.setAtomRgroupId(bare, 2, true);

    std::list<MolCT> results;
    MolCTEnumerator enumerator;
    EXPECT_TRUE(enumerator.enumerate(generic, results));
    ASSERT_EQ(results.size(), 1u);
    const MolCT& result = results.front();
    EXPECT_EQ(result.getAtomElement(substituted), 8);
    EXPECT_STREQ(result.getAtomSymbol(bare), "R2");
    EXPECT_EQ(result.getAtomType(bare), 8);
    EXPECT_EQ(result.getAtomElement(bare), 0);
    EXPECT_EQ(result.getAtomRgroupId(bare), -1);
}

// The generic table has three atoms with the ids 1, 3 and 4. Entries sized by the atom count would
// have no place for atom 4. Ids out of range and atoms outside any R-group read as -1.
TEST(SubstitutionIdIterator, TablesFollowTheLargestVisibleId)
{
    MolCT generic;
    int r1Atom = 0, r2Atom = 0;
    makeGeneric(generic, true, r1Atom, r2Atom);

    SubstitutionIdIterator iterator;
    iterator.start(&generic);
    EXPECT_FALSE(iterator.end());
    EXPECT_EQ(iterator.get(-1), -1);
    EXPECT_EQ(iterator.get(1), -1);
    EXPECT_EQ(iterator.get(r1Atom), 0);
    EXPECT_EQ(iterator.get(r2Atom), 0);
    EXPECT_EQ(iterator.get(r2Atom + 1), -1);

    iterator.next();
    EXPECT_EQ(iterator.get(r1Atom), 1);
    EXPECT_EQ(iterator.get(r2Atom), 1);
    iterator.next();
    // R1 reaches its last index, 2, while R2 stays at 1, its own last. The iterator is still on a
    // valid step here and ends with the next call.
    EXPECT_EQ(iterator.get(r1Atom), 2);
    EXPECT_EQ(iterator.get(r2Atom), 1);
    EXPECT_FALSE(iterator.end());
    iterator.next();
    EXPECT_TRUE(iterator.end());
    // Stepping past the end is allowed and leaves the iterator at its end.
    iterator.next();
    EXPECT_TRUE(iterator.end());

    // Restarting on a smaller table drops the old entries.
    MolCT plain;
    addAtomAt(plain, 0, 0);
    // The new table has no R-group atom, so iteration is over at once, and id 4 from the earlier
    // run must no longer be found.
    iterator.start(&plain);
    EXPECT_TRUE(iterator.end());
    EXPECT_EQ(iterator.get(r2Atom), -1);
    // A null table acts like one without R-groups: the end is reached immediately and lookups give
    // -1.
    iterator.start(nullptr);
    EXPECT_TRUE(iterator.end());
    EXPECT_EQ(iterator.get(0), -1);
}

} // namespace
