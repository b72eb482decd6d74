/*
 * Tests R-groups at three levels: the descriptor that maps labels to ids and owns substitution
 * fragments, the connection record that counts bonds per fragment atom, and the table whose atoms
 * refer to descriptor ids. Ids start at 1, because entry 0 is reserved. Most failed lookups are
 * expected to give -1, null or empty results instead of errors. Balancing ties the levels
 * together, since it raises the counts in a record according to the fragment's free valence and
 * the bond orders in the table.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>

#include "molgraph/ct/MolCT.h"
#include "molgraph/ct/Valence.h"

namespace {

using CT::MolCT;
using CT::MolCTGenericDescriptor;
using CT::RgroupConnectionType;

// A fragment of n unbonded atoms with the given element.
void addAtoms(MolCT& ct, int n, int element = 6)
{
    for (int i = 0; i < n; ++i)
        ct.setAtomElement(ct.addAtom(), element);
}

TEST(GenericDescriptor, NewDescriptorHasOnlyTheReservedEntry)
{
    // Entry 0 exists from the start but is left out of rgroupCount, and asking for it gives the
    // same empty answers as an unknown id.
    MolCTGenericDescriptor descriptor;
    EXPECT_EQ(descriptor.rgroupCount(), 0);
    EXPECT_EQ(descriptor.getRgroupId("R1"), -1);
    EXPECT_EQ(descriptor.getRgroupId(""), -1);
    EXPECT_TRUE(descriptor.getRgroupFormattedLabel(1).empty());
    EXPECT_TRUE(descriptor.getRgroupFormattedLabel(0).empty());
    MolCTGenericDescriptor::SubstitutionType substitution = descriptor.getRgroupSubstitution(1, 0);
    EXPECT_EQ(substitution.first, nullptr);
    EXPECT_EQ(substitution.second.size(), 0);
    EXPECT_EQ(descriptor.getRgroupSubstitutionCount(0), 0);
    // The text starts non-empty to show that the getter overwrites its output even when the id is
    // unknown.
    std::string text = "stale";
    descriptor.getRgroupLabel(1, text);
    EXPECT_EQ(text, "");
}

TEST(GenericDescriptor, LabelsMatchIgnoringCase)
{
    MolCTGenericDescriptor descriptor;
    EXPECT_EQ(descriptor.addRgroupLabel("R1"), 1);
    // A label that differs only in case returns the existing id, so the next new label still gets
    // 2.
    EXPECT_EQ(descriptor.addRgroupLabel("r1"), 1);
    EXPECT_EQ(descriptor.addRgroupLabel("R2"), 2);
    EXPECT_EQ(descriptor.rgroupCount(), 2);
    EXPECT_EQ(descriptor.getRgroupId("r2"), 2);
    // Matching takes the whole label: neither a prefix of R1 nor a longer text beginning with it
    // is found.
    EXPECT_EQ(descriptor.getRgroupId("R"), -1);
    EXPECT_EQ(descriptor.getRgroupId("R12"), -1);

    CT::FormattedLabel label;
    label.setSymbol("X");
    label.setFlags(4);
    EXPECT_EQ(descriptor.addRgroupFormattedLabel(label), 3);
    EXPECT_EQ(descriptor.getRgroupFormattedLabel(3).getFlags(), 4);
    // This label never had flags 4 set, yet it finds id 3, so the lookup goes by symbol and not by
    // flags.
    CT::FormattedLabel lower;
    lower.setSymbol("x");
    EXPECT_EQ(descriptor.getRgroupId(lower), 3);
    EXPECT_EQ(descriptor.addRgroupFormattedLabel(lower), 3);

    std::string text;
    descriptor.getRgroupLabel(1, text);
    EXPECT_EQ(text, "R1");

    CT::FormattedLabel renamed;
    renamed.setSymbol("R9");
    descriptor.setRgroupFormattedLabel(renamed, 2);
    // Id 7 does not exist, so the call must neither rename nor create an entry; the count stays at
    // 3.
    descriptor.setRgroupFormattedLabel(renamed, 7);
    EXPECT_EQ(descriptor.getRgroupId("R9"), 2);
    EXPECT_EQ(descriptor.rgroupCount(), 3);
}

TEST(GenericDescriptor, SubstitutionsAreCopiesOwnedByTheDescriptor)
{
    MolCTGenericDescriptor descriptor;
    int id = descriptor.addRgroupLabel("R1");
    RgroupConnectionType connection(std::set<int>{2});
    descriptor.addRgroupSubstitution(id, nullptr, connection);
    // A null fragment adds no substitution, although the id is valid.
    EXPECT_EQ(descriptor.getRgroupSubstitutionCount(id), 0);
    {
        MolCT fragment;
        addAtoms(fragment, 2, 8);
        descriptor.addRgroupSubstitution(id, &fragment, connection);
        // Id 5 names no R-group here, and the call must leave R1 with its single substitution.
        descriptor.addRgroupSubstitution(5, &fragment, connection);
        // Changes the originals after the add and then lets the fragment go out of scope. The
        // stored element must still be 8 and the stored count 1, which holds only if both were
        // copied.
        fragment.setAtomElement(1, 9);
        connection.setConnectionCount(2, 7);
    }
    ASSERT_EQ(descriptor.getRgroupSubstitutionCount("r1"), 1);
    MolCTGenericDescriptor::SubstitutionType substitution = descriptor.getRgroupSubstitution("R1", 0);
    ASSERT_NE(substitution.first, nullptr);
    EXPECT_EQ(substitution.first->getAtomElement(1), 8);
    EXPECT_EQ(substitution.second.getConnectionCount(2), 1);
    // One stored substitution makes 0 the sole valid index; both 1 and -1 give a null fragment.
    EXPECT_EQ(descriptor.getRgroupSubstitution(id, 1).first, nullptr);
    EXPECT_EQ(descriptor.getRgroupSubstitution(id, -1).first, nullptr);

    // Adding by label creates the R-group; a null fragment creates nothing.
    MolCT other;
    addAtoms(other, 1);
    descriptor.addRgroupSubstitution(std::string("R3"), nullptr, connection);
    EXPECT_EQ(descriptor.getRgroupId("R3"), -1);
    descriptor.addRgroupSubstitution(std::string("R3"), &other, connection);
    EXPECT_EQ(descriptor.getRgroupSubstitutionCount("R3"), 1);
}

TEST(GenericDescriptor, SubstitutionRecordFollowsTheRenumberedCopy)
{
    MolCT fragment;
    addAtoms(fragment, 3);
    fragment.setAtomElement(3, 17);
    // Leaves a gap in the ids, 2 and 3, which the stored copy closes to 1 and 2. The connection
    // below is given in the old numbering, on atom 3.
    fragment.deleteAtom(1);
    RgroupConnectionType connection;
    connection.setConnectionCount(3, 2);

    MolCTGenericDescriptor descriptor;
    descriptor.addRgroupSubstitution("R1", &fragment, connection);
    MolCTGenericDescriptor::SubstitutionType substitution = descriptor.getRgroupSubstitution(1, 0);
    ASSERT_NE(substitution.first, nullptr);
    // Old atom 3 is atom 2 of the stored copy, and the record says so.
    EXPECT_EQ(substitution.first->getAtomElement(2), 17);
    EXPECT_EQ(substitution.second.getConnectedAtoms(), (std::set<int>{2}));
    // The count of 2 must move along with the atom id, not be reset to the default of 1.
    EXPECT_EQ(substitution.second.getConnectionCount(2), 2);
}

TEST(GenericDescriptor, CopiesKeepOnlyRgroupsWithSubstitutions)
{
    MolCTGenericDescriptor descriptor;
    MolCT first;
    addAtoms(first, 1, 7);
    MolCT second;
    addAtoms(second, 2, 8);
    descriptor.addRgroupSubstitution("R1", &first, RgroupConnectionType());
    descriptor.addRgroupSubstitution("R1", &second, RgroupConnectionType());
    // R2 has a label but no substitution, so the original counts two R-groups while its copies
    // count one.
    descriptor.addRgroupLabel("R2");
    ASSERT_EQ(descriptor.rgroupCount(), 2);

    MolCTGenericDescriptor copied(descriptor);
    MolCTGenericDescriptor assigned;
    // Gives the target earlier content, so that assignment has to replace it: afterwards R1 holds
    // id 1 and the count is 1.
    assigned.addRgroupLabel("R7");
    assigned = descriptor;
    for (const MolCTGenericDescriptor* copy : {&copied, &assigned}) {
        EXPECT_EQ(copy->rgroupCount(), 1);
        EXPECT_EQ(copy->getRgroupId("R1"), 1);
        EXPECT_EQ(copy->getRgroupId("R2"), -1);
        ASSERT_EQ(copy->getRgroupSubstitutionCount(1), 2);
        EXPECT_EQ(copy->getRgroupSubstitution(1, 1).first->atomCount(), 2);
        // Different addresses show that each descriptor holds its own fragments. Sharing them
        // would let a change or deletion through one descriptor reach the other.
        EXPECT_NE(copy->getRgroupSubstitution(1, 0).first, descriptor.getRgroupSubstitution(1, 0).first);
    }

    MolCT table;
    table.getGenericDescriptor() = descriptor;
    MolCT other;
    other.copyGenerics(table);
    EXPECT_EQ(other.rgroupCount(), 1);
    // Merging appends to a matching R-group without looking for equal fragments: 2 copied plus 2
    // merged gives 4.
    other.mergeGenerics(table);
    EXPECT_EQ(other.getRgroupSubstitutionCount(1), 4);

    // Merging a descriptor into itself doubles its substitutions.
    copied.merge(copied);
    // The source grows while it is being read, so merge must not chase its own additions; it stops
    // at 2 + 2 = 4.
    EXPECT_EQ(copied.getRgroupSubstitutionCount(1), 4);
}

TEST(GenericDescriptor, MergeMatchesRgroupsByLabel)
{
    MolCT fragment;
    addAtoms(fragment, 1);
    MolCTGenericDescriptor target;
    target.addRgroupSubstitution("R2", &fragment, RgroupConnectionType());
    MolCTGenericDescriptor other;
    other.addRgroupSubstitution("R1", &fragment, RgroupConnectionType());
    // Matches the target's R2 despite the case and adds a second substitution there. R1 is new to
    // the target and takes the next id, 2, though it was id 1 in the source. R3 has no
    // substitution and is not carried over.
    other.addRgroupSubstitution("r2", &fragment, RgroupConnectionType());
    other.addRgroupLabel("R3");

    target.merge(other);
    EXPECT_EQ(target.rgroupCount(), 2);
    EXPECT_EQ(target.getRgroupSubstitutionCount("R2"), 2);
    EXPECT_EQ(target.getRgroupId("R1"), 2);
    EXPECT_EQ(target.getRgroupId("R3"), -1);
}

TEST(GenericDescriptor, DebugWriteOfNewDescriptor)
{
    MolCTGenericDescriptor descriptor;
    std::ostringstream out;
    descriptor.debugWrite(out);
    // The dump counts the reserved entry, unlike rgroupCount, and prints it with an empty label.
    EXPECT_EQ(out.str(), "\t#R-groups: 1\n\t\tR-group: \n\n");
}

TEST(GenericDescriptor, DebugWriteListsLabelsAndOneAddressPerSubstitution)
{
    MolCTGenericDescriptor descriptor;
    MolCT fragment;
    addAtoms(fragment, 1);
    descriptor.addRgroupSubstitution("R1", &fragment, RgroupConnectionType());
    descriptor.addRgroupLabel("R2");
    std::ostringstream out;
    descriptor.debugWrite(out);
    std::ostringstream address;
    // The expected address is that of the stored copy, since the local fragment lives elsewhere.
    // It is formatted through a stream as well, because the text of a pointer depends on the
    // library.
    address << static_cast<const void*>(descriptor.getRgroupSubstitution(1, 0).first);
    // No line break separates the address from the next entry, so the exact string matters to
    // anyone changing the dump.
    EXPECT_EQ(out.str(), "\t#R-groups: 3\n\t\tR-group: \n\t\tR-group: R1\n" + address.str() + "\t\tR-group: R2\n\n");
}

TEST(RgroupConnection, CountsAndConnectedAtoms)
{
    // Building from a set gives each listed atom a count of 1, so the size and the sum are both 2
    // here.
    RgroupConnectionType connection(std::set<int>{3, 5});
    EXPECT_EQ(connection.size(), 2);
    EXPECT_EQ(connection.getConnectionCount(), 2);
    EXPECT_EQ(connection.getConnectionCount(5), 1);
    EXPECT_EQ(connection.getConnectionCount(4), 0);
    // An atom not yet in the record starts from 0, so atom 4 gets 2. Atom 3 then drops to 1 - 1 =
    // 0 but stays listed as connected; the sum is 0 + 2 + 1 = 3.
    connection.addConnectionCount(4, 2);
    connection.addConnectionCount(3, -1);
    EXPECT_EQ(connection.getConnectionCount(3), 0);
    EXPECT_EQ(connection.getConnectedAtoms(), (std::set<int>{3, 4, 5}));
    EXPECT_EQ(connection.getConnectionCount(), 3);
    connection.setConnectionCount(9, 4);
    // The atom already in the set must vanish: the getter replaces the contents and does not add
    // to them.
    std::set<int> atoms{1};
    connection.getConnectedAtoms(atoms);
    EXPECT_EQ(atoms, (std::set<int>{3, 4, 5, 9}));
    // Replaces the whole record, so earlier counts are lost and atom 8 starts at 1.
    connection.setConnectedAtoms(std::set<int>{8});
    EXPECT_EQ(connection.getConnectedAtoms(), (std::set<int>{8}));
    EXPECT_EQ(connection.getConnectionCount(), 1);
}

// Fragment atoms 1..7: atom 4 is a carbon with three bonds (free valence 1),
// atom 7 a carbon with one bond (3), atoms 5 and 6 ... as each case sets.
TEST(RgroupConnection, BalancingFillsFreeValenceThenUnlimitedAtoms)
{
    // One balancing run: the counts before it, the sum asked for and the counts expected after it.
    // The sum asked for is a goal, not a guarantee, as limited atoms can fall short of it and a
    // sweep over unlimited atoms can pass it.
    struct Case {
        const char* name;
        std::map<int, int> counts;
        int total;
        bool labelAtoms; // atoms 4..6 of type 8 (no limit)
        std::map<int, int> expected;
    };
    // In the first case atom 4 is already full at 1, so atom 7 takes the other 2 of 3. In the
    // second, atom 4 is cut from 2 to its limit of 1 and nothing else can take the rest. A sweep
    // over unlimited atoms adds 1 to each and is not cut short: a goal of 1 over three atoms ends
    // at 3, and a goal of 3 over two atoms needs two sweeps and ends at 4. A sum already at or
    // above the goal changes nothing in the last two cases.
    const Case cases[] = {
        {"fills in id order", {{4, 1}, {7, 0}}, 3, false, {{4, 1}, {7, 2}}},
        {"over capacity drops", {{4, 2}}, 3, false, {{4, 1}}},
        {"unlimited sweep completes", {{4, 0}, {5, 0}, {6, 0}}, 1, true, {{4, 1}, {5, 1}, {6, 1}}},
        {"unlimited sweeps repeat", {{5, 0}, {6, 0}}, 3, true, {{5, 2}, {6, 2}}},
        {"already balanced", {{4, 1}, {7, 2}}, 3, false, {{4, 1}, {7, 2}}},
        {"need below one", {{7, 3}}, 2, false, {{7, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MolCT fragment;
        addAtoms(fragment, 7);
        fragment.addBond(4, 1);
        fragment.addBond(4, 2);
        fragment.addBond(4, 3);
        fragment.addBond(7, 6);
        if (c.labelAtoms)
            for (int atom = 4; atom <= 6; ++atom)
                fragment.setAtomType(atom, 8);
        else {
            // Confirms the free valence that the expected numbers rest on, so a change in the
            // valence rules fails here and not as a puzzling balance.
            ASSERT_EQ(CT::Atom::calculateImplicitHydrogenCount(fragment, 4)
                          + CT::Atom::calculateImplicitVacantOrbitalCount(fragment, 4),
                      1);
            ASSERT_EQ(CT::Atom::calculateImplicitHydrogenCount(fragment, 7)
                          + CT::Atom::calculateImplicitVacantOrbitalCount(fragment, 7),
                      3);
        }
        RgroupConnectionType connection;
        for (const auto& entry : c.counts)
            connection.setConnectionCount(entry.first, entry.second);
        connection.balanceConnectionCounts(c.total, &fragment);
        EXPECT_EQ(connection.getCounts(), c.expected);
    }

    RgroupConnectionType untouched(std::set<int>{1});
    // Without a fragment there is no valence to consult, and the count stays at 1 although 5 was
    // asked for.
    untouched.balanceConnectionCounts(5, nullptr);
    EXPECT_EQ(untouched.getConnectionCount(), 1);
}

TEST(RgroupConnection, CalcConnectionCountsUsesTheFirstRgroupAtomsBondOrders)
{
    MolCT generic;
    addAtoms(generic, 4);
    generic.getGenericDescriptor().addRgroupLabel("R1");
    generic.setAtomRgroupId(2, 1, true);
    generic.setAtomRgroupId(4, 1, true);
    // Atom 2 is the first atom with R-group 1 and has a double bond, so the goal is 2. Atom 4
    // carries the same R-group with a single bond and must not affect the result.
    generic.setBondOrder(generic.addBond(1, 2).first, 2);
    generic.addBond(3, 4);

    MolCT fragment;
    addAtoms(fragment, 2);
    fragment.setAtomType(1, 8);
    RgroupConnectionType connection(std::set<int>{1});
    // Starting from 0 makes the result depend on balancing alone: the type 8 atom has no limit and
    // is raised from 0 to 2.
    connection.setConnectionCount(1, 0);
    connection.calcConnectionCounts(1, &generic, &fragment);
    EXPECT_EQ(connection.getConnectionCount(1), 2);

    RgroupConnectionType unused(std::set<int>{1});
    // No atom carries R-group 3, and the next call has no table at all; both leave the count at 1.
    unused.calcConnectionCounts(3, &generic, &fragment);
    unused.calcConnectionCounts(1, nullptr, &fragment);
    EXPECT_EQ(unused.getConnectionCount(), 1);
}

TEST(GenericDescriptor, BalancingAnRgroupRaisesEverySubstitutionToTheLargestSum)
{
    MolCT fragment;
    addAtoms(fragment, 3);
    // Type 8 removes the valence limit, so each substitution can reach the largest sum in its
    // R-group.
    for (int atom = 1; atom <= 3; ++atom)
        fragment.setAtomType(atom, 8);

    MolCTGenericDescriptor descriptor;
    descriptor.addRgroupLabel("R1");
    RgroupConnectionType one(std::set<int>{1});
    RgroupConnectionType two(std::set<int>{1, 2});
    descriptor.addRgroupSubstitution("R2", &fragment, one);
    descriptor.addRgroupSubstitution("R2", &fragment, two);
    descriptor.addRgroupSubstitution("R3", &fragment, one);
    descriptor.addRgroupSubstitution("R3", &fragment, two);

    // The sums in R2 are 1 and 2, so the first rises to 2. R3 has the same sums but stays as it
    // was until the call without an id.
    descriptor.balanceConnectionCounts(2);
    EXPECT_EQ(descriptor.getRgroupSubstitution(2, 0).second.getConnectionCount(), 2);
    EXPECT_EQ(descriptor.getRgroupSubstitution(2, 1).second.getConnectionCount(), 2);
    EXPECT_EQ(descriptor.getRgroupSubstitution(3, 0).second.getConnectionCount(), 1);
    // R1 has no substitutions and id 9 does not exist; both calls must simply do nothing.
    descriptor.balanceConnectionCounts(1);
    descriptor.balanceConnectionCounts(9);

    descriptor.balanceConnectionCounts();
    EXPECT_EQ(descriptor.getRgroupSubstitution(3, 0).second.getConnectionCount(), 2);
}

TEST(MolCTRgroups, AtomTakesTheRgroupLabelOnlyWhenItHasOne)
{
    MolCT ct;
    addAtoms(ct, 3);
    ct.getGenericDescriptor().addRgroupLabel("R1");
    ct.getGenericDescriptor().addRgroupLabel("");

    // Passing true also turns the atom into a label atom: its type becomes 8, its element 0 and
    // its symbol the R-group's label.
    ct.setAtomRgroupId(1, 1, true);
    EXPECT_EQ(ct.getAtomRgroupId(1), 1);
    EXPECT_EQ(ct.getAtomType(1), 8);
    EXPECT_EQ(ct.getAtomElement(1), 0);
    EXPECT_STREQ(ct.getAtomSymbol(1), "R1");
    std::string text;
    ct.getAtomRgroupLabel(1, text);
    EXPECT_EQ(text, "R1");
    EXPECT_EQ(ct.getAtomRgroupFormattedLabel(1).getSymbol(), "R1");

    // With true, id 2 is refused here and the atom keeps -1. With false, even id 5, which the
    // descriptor does not hold, is stored and the type stays 1.
    ct.setAtomRgroupId(2, 2, true);
    EXPECT_EQ(ct.getAtomRgroupId(2), -1);
    ct.setAtomRgroupId(2, 5, false);
    EXPECT_EQ(ct.getAtomRgroupId(2), 5);
    EXPECT_EQ(ct.getAtomType(2), 1);

    ct.getAtomRgroupLabel(3, text);
    EXPECT_EQ(text, "");
    EXPECT_TRUE(ct.getAtomRgroupFormattedLabel(3).empty());
    // There is no atom 9, and the queries answer as they would for an atom without an R-group.
    EXPECT_EQ(ct.getAtomRgroupId(9), -1);
    EXPECT_FALSE(ct.isAtomRgroup(9));
}

TEST(MolCTRgroups, FindingCountingAndClearingRgroupAtoms)
{
    MolCT ct;
    addAtoms(ct, 4);
    int bond12 = ct.addBond(1, 2).first;
    int bond34 = ct.addBond(3, 4).first;
    int bond23 = ct.addBond(2, 3).first;
    // No R-groups in the descriptor: the atom ids alone do not count.
    ct.setAtomRgroupId(3, 1);
    EXPECT_EQ(ct.getAtomRgroupCount(), 0);

    MolCT member;
    addAtoms(member, 1);
    ct.addRgroupSubstitution("R1", &member, RgroupConnectionType());
    ct.addRgroupSubstitution("R1", &member, RgroupConnectionType());
    ct.setAtomRgroupId(3, 1, true);
    ct.setAtomRgroupId(4, 1, true);
    EXPECT_EQ(ct.getAtomRgroupCount(), 2);
    EXPECT_EQ(ct.getAtomRgroupSubstitutionCount(3), 2);
    EXPECT_EQ(ct.getAtomRgroupSubstitutionCount(1), 0);
    EXPECT_EQ(ct.getAtomRgroupSubstitutionCount(9), 0);

    int atom = 0;
    // Atoms 3 and 4 both carry R-group 1, and the first of them is reported. A search that finds
    // nothing writes -1 over the earlier result.
    ct.findRgroupId(1, atom);
    EXPECT_EQ(atom, 3);
    ct.findRgroupId(2, atom);
    EXPECT_EQ(atom, -1);

    atom = 0;
    // The output is left alone when neither end is an R-group atom, so callers must test the
    // return value first. For the bond between 3 and 4 both ends qualify, and 3 is reported.
    EXPECT_FALSE(ct.isBondConnectingToRgroupAtom(atom, bond12));
    EXPECT_EQ(atom, 0);
    EXPECT_TRUE(ct.isBondConnectingToRgroupAtom(atom, bond23));
    EXPECT_EQ(atom, 3);
    EXPECT_TRUE(ct.isBondConnectingToRgroupAtom(atom, bond34));
    EXPECT_EQ(atom, 3);

    // Empties the descriptor and detaches the atoms from it, but does not restore them: type 8 and
    // the symbol R1 stay.
    ct.clearGenerics();
    EXPECT_EQ(ct.rgroupCount(), 0);
    EXPECT_FALSE(ct.isAtomRgroup(3));
    EXPECT_EQ(ct.getAtomType(3), 8);
    EXPECT_STREQ(ct.getAtomSymbol(4), "R1");
}

} // namespace
