/*
 * Checks the electron counting that yields implicit hydrogens, lone pairs, vacant orbitals and
 * valence violations, first from bare numbers and then for atoms in a connection table. The table
 * versions work from the sum of bond orders at an atom, which leaves out hydrogen bonds and bonds
 * that a filter hides. The last group covers the detection of hydrogen bonds, which gives type 4
 * to suitable bonds striped at both ends and so takes them out of those sums.
 */
#include <gtest/gtest.h>

#include <memory>

#include "molgraph/ct/MolCT.h"
#include "molgraph/ct/Valence.h"

namespace {

using CT::MolCT;

TEST(ElectronicCalculator, WorkedValues)
{
    // Hydrogens fill the atom up to the next valence it can have: sulphur gets two with no bonds,
    // one with three (3 + 1 = 4) and none with four. Bare H and Na get none. An element number
    // without data gets none either, and a single bond on it is already a violation.
    struct Case {
        const char* name;
        int element, charge, bonds;
        bool violated;
        int hydrogens, lonePairs, vacant;
    } cases[] = {
        {"C", 6, 0, 0, false, 4, 0, 0},
        {"C 3 bonds", 6, 0, 3, false, 1, 0, 0},
        {"N", 7, 0, 0, false, 3, 1, 0},
        {"N 3 bonds", 7, 0, 3, false, 0, 1, 0},
        {"N+ 3 bonds", 7, 1, 3, false, 1, 0, 0},
        {"O- 1 bond", 8, -1, 1, false, 0, 3, 0},
        {"B", 5, 0, 0, false, 3, 0, 1},
        {"S", 16, 0, 0, false, 2, 2, 0},
        {"S 3 bonds", 16, 0, 3, false, 1, 1, 0},
        {"S 4 bonds", 16, 0, 4, false, 0, 1, 0},
        {"P 4 bonds", 15, 0, 4, false, 1, 0, 0},
        {"Cl", 17, 0, 0, false, 1, 3, 0},
        {"C 5 bonds", 6, 0, 5, true, 0, 0, 0},
        {"N 4 bonds", 7, 0, 4, true, 0, 0, 0},
        {"F 2 bonds", 9, 0, 2, true, 0, 0, 0},
        {"H", 1, 0, 0, false, 0, 0, 0},
        {"H 1 bond", 1, 0, 1, false, 0, 0, 0},
        {"Na", 11, 0, 0, false, 0, 0, 0},
        {"Na 1 bond", 11, 0, 1, false, 0, 0, 0},
        {"unknown element", 0, 0, 0, false, 0, 0, 0},
        {"unknown element 1 bond", 0, 0, 1, true, 0, 0, 0},
        {"element 200 1 bond", 200, 0, 1, true, 0, 0, 0},
    };
    for (const Case& c : cases) {
        CT::Tables::ElectronicCalculator calc;
        calc.init(c.element, c.charge, 0, c.bonds, 0);
        EXPECT_EQ(calc.isValenceViolated(), c.violated) << c.name;
        EXPECT_EQ(calc.implicitHydrogenCount(), c.hydrogens) << c.name;
        // A violated atom still has a defined hydrogen count of 0, but its other two counts are
        // not compared, so the zeros in those rows are only fillers.
        if (!c.violated) {
            EXPECT_EQ(calc.implicitLonePairCount(), c.lonePairs) << c.name;
            EXPECT_EQ(calc.implicitVacantOrbitalCount(), c.vacant) << c.name;
        }
    }
    // Before init the calculator reports neither a violation nor hydrogens, and says that implicit
    // counts are not supported.
    CT::Tables::ElectronicCalculator fresh;
    EXPECT_FALSE(fresh.isValenceViolated());
    EXPECT_FALSE(fresh.areImplicitsSupported());
    EXPECT_EQ(fresh.implicitHydrogenCount(), 0);
}

TEST(AtomValence, RadicalsAndDrawnHydrogensCountLikeBonds)
{
    // Radicals and drawn hydrogens use up valence as bonds do. Carbon with bond sum 1 and one
    // radical has 4 - 1 - 1 = 2 hydrogens left; with bond sum 3, one radical and one drawn
    // hydrogen it reaches 5, which exceeds 4 and is a violation.
    struct Case {
        int bondSum, element, charge, radicals, localH;
        int hydrogens;
        bool violated;
    } cases[] = {
        {0, 6, 0, 0, 0, 4, false}, {3, 6, 0, 0, 0, 1, false}, {4, 6, 0, 0, 0, 0, false},
        {5, 6, 0, 0, 0, 0, true},  {1, 6, 0, 1, 0, 2, false}, {2, 6, 0, 0, 1, 1, false},
        {3, 6, 0, 1, 1, 0, true},  {0, 1, 0, 0, 0, 0, false}, {0, 1, 0, 3, 2, 0, true},
        {0, 1, -1, 0, 0, 0, false}, {2, 7, 1, 0, 1, 1, false},
        // A halogen with two bonds keeps an unpaired electron unless charged;
        // three bonds (a chlorite's chlorine) pair up.
        {2, 35, 0, 0, 0, 0, true},  {2, 17, 0, 0, 0, 0, true},  {2, 53, 0, 0, 0, 0, true},
        {1, 35, 0, 0, 1, 0, true},  {4, 17, 0, 0, 0, 0, true},  {2, 35, 1, 0, 0, 0, false},
        {3, 17, 0, 0, 0, 0, false}, {1, 35, 0, 0, 0, 0, false}, {2, 25, 0, 0, 0, 0, false},
        // A halide ion pairs up alone or with two bonds, not with one.
        {0, 17, -1, 0, 0, 0, false}, {1, 17, -1, 0, 0, 0, true}, {2, 53, -1, 0, 0, 0, false},
        {1, 9, -1, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CT::Atom::calculateImplicitHydrogenCount(c.bondSum, c.element, c.charge, c.radicals, c.localH),
                  c.hydrogens)
            << c.bondSum << "/" << c.element << "/" << c.radicals << "/" << c.localH;
        EXPECT_EQ(CT::Atom::isValenceViolated(c.bondSum, c.element, c.charge, c.radicals, c.localH), c.violated)
            << c.bondSum << "/" << c.element << "/" << c.radicals << "/" << c.localH;
    }
}

// Ethanol drawn as C-C=O with a hydrogen bond to a bridging H.
TEST(AtomValence, BondOrderSumFromTable)
{
    MolCT ct;
    int c1 = ct.addAtom();
    int c2 = ct.addAtom();
    int o = ct.addAtom();
    int h = ct.addAtom();
    ct.setAtomElement(o, 8);
    ct.setAtomElement(h, 1);
    ct.addBond(c1, c2);
    int double_ = ct.addBond(c2, o).first;
    ct.setBondOrder(double_, 2);
    int hbond = ct.addBond(o, h).first;
    // Type 4 marks a hydrogen bond, which adds nothing to the sum: oxygen stays at 2 from its
    // double bond, where an ordinary line would make it 3.
    ct.setBondType(hbond, 4);

    // The middle carbon sums 1 + 2 = 3 and lacks one hydrogen; the end carbon has a single bond
    // and lacks three.
    EXPECT_EQ(CT::Atom::calculateExplicitBondOrderSum(ct, c2), 3);
    EXPECT_EQ(CT::Atom::calculateExplicitBondOrderSum(ct, o), 2);
    EXPECT_EQ(CT::Atom::calculateImplicitHydrogenCount(ct, c1), 3);
    EXPECT_EQ(CT::Atom::calculateImplicitHydrogenCount(ct, c2), 1);
    EXPECT_EQ(CT::Atom::calculateImplicitHydrogenCount(ct, o), 0);
    EXPECT_FALSE(CT::Atom::isValenceViolated(ct, o));
    EXPECT_FALSE(ct.isFaulty());

    // Without the hydrogen-bond type the O-H line overloads oxygen.
    ct.setBondType(hbond, 1);
    EXPECT_TRUE(CT::Atom::isValenceViolated(ct, o));
    EXPECT_TRUE(ct.isFaulty());
}

TEST(AtomValence, VacantOrbitalsOfBoron)
{
    MolCT ct;
    int b = ct.addAtom();
    ct.setAtomElement(b, 5);
    for (int i = 0; i < 3; ++i)
        ct.addBond(b, ct.addAtom());
    EXPECT_EQ(CT::Atom::calculateImplicitVacantOrbitalCount(ct, b), 1);
    EXPECT_EQ(CT::Atom::calculateImplicitHydrogenCount(ct, b), 0);
    // Three bonds use up boron's three electrons and leave its fourth orbital vacant. The negative
    // charge adds an electron, which takes that orbital.
    ct.setAtomCharge(b, -1);
    EXPECT_EQ(CT::Atom::calculateImplicitVacantOrbitalCount(ct, b), 0);
}

TEST(AtomValence, NonElementAtomIsNeverViolated)
{
    MolCT ct;
    int atom = ct.addAtom();
    for (int i = 0; i < 6; ++i)
        ct.addBond(atom, ct.addAtom());
    // A new atom is a carbon of type 1, so six bonds are too many for it, but with type 8 it is
    // not judged as an element. Type 8 comes first because a violation leaves the table marked as
    // faulty.
    ct.setAtomType(atom, 8);
    EXPECT_FALSE(CT::Atom::isValenceViolated(ct, atom));
    EXPECT_FALSE(ct.isFaulty());
    ct.setAtomType(atom, 1);
    EXPECT_TRUE(CT::Atom::isValenceViolated(ct, atom));
    EXPECT_TRUE(ct.isFaulty());
}

TEST(AtomValence, HiddenBondsDoNotCount)
{
    MolCT ct;
    int n = ct.addAtom();
    ct.setAtomElement(n, 7);
    int root = ct.addAtom();
    int child = ct.addAtom();
    ct.addBond(n, root);
    ct.addBond(n, child);
    ct.addBond(root, child);
    ct.addSuperatomChild(root, child);
    // The nitrogen has bonds to the root and to the child. The filter hides the one to the child,
    // so the sum drops from 2 to 1 and the hydrogens become 3 - 1 = 2.
    EXPECT_EQ(CT::Atom::calculateExplicitBondOrderSum(ct, n), 2);
    ct.setFilter(std::unique_ptr<CT::Filters::MolCTBaseFilter>(new CT::Filters::MolCTSuperatomFilter()));
    EXPECT_EQ(CT::Atom::calculateExplicitBondOrderSum(ct, n), 1);
    EXPECT_EQ(CT::Atom::calculateImplicitHydrogenCount(ct, n), 2);
}

// Supplies short ways to add an atom of a given element and a bond striped at both ends, the
// drawing that detection considers as a possible hydrogen bond.
class HydrogenBondFixture : public ::testing::Test {
protected:
    // Returns the bond's id. Both ends need direction 3, because detection passes over a bond with
    // only one striped end.
    int striped(int a, int b)
    {
        int bond = ct.addBond(a, b).first;
        ct.setBondStereoDirection1(bond, 3);
        ct.setBondStereoDirection2(bond, 3);
        return bond;
    }
    int atom(int element)
    {
        int id = ct.addAtom();
        ct.setAtomElement(id, element);
        return id;
    }
    MolCT ct;
};

TEST_F(HydrogenBondFixture, StripedBondFromOhSuperatomToOverbondedNitrogen)
{
    // N with three single bonds plus the striped line is over-bonded.
    int n = atom(7);
    for (int i = 0; i < 3; ++i)
        ct.addBond(n, atom(6));
    int oh = atom(8);
    int h = atom(1);
    ct.addBond(oh, h);
    ct.addSuperatomChild(oh, h);
    CT::FormattedLabel label;
    label.setSymbol("OH");
    ct.setSuperatomFormattedLabel(oh, label);
    // The donor test below accepts only a root of type 1, so this settles the precondition first.
    ASSERT_EQ(ct.getAtomType(oh), 1);
    int bond = striped(oh, n);

    EXPECT_TRUE(CT::Bond::isHydrogenBondSuperAtom(ct, oh));
    // The striped line still counts at this point, bringing the nitrogen to 3 + 1 = 4 where 3 is
    // its limit. That excess is what makes it an acceptor.
    EXPECT_TRUE(CT::Bond::isAcceptorAtom(ct, n));
    EXPECT_TRUE(CT::Bond::isHydrogenBond(ct, bond));
    CT::Bond::detectHydrogenBonds(ct);
    // Detection changes the type alone; the order and the stripes stay as drawn.
    EXPECT_EQ(ct.getBondType(bond), 4);
    EXPECT_EQ(ct.getBondOrder(bond), 1);
    EXPECT_EQ(ct.getBondStereoDirection1(bond), 3);
    // The hydrogen bond no longer counts at the nitrogen.
    EXPECT_EQ(CT::Atom::calculateExplicitBondOrderSum(ct, n), 3);
}

TEST_F(HydrogenBondFixture, StripedBondFromCarbonToBridgingHydrogenIsNot)
{
    int c = atom(6);
    int o = atom(8);
    int h = atom(1);
    ct.addBond(o, h);
    int bond = striped(c, h);
    // The hydrogen end fits, but carbon is no acceptor, and a hydrogen bond needs both ends to
    // qualify.
    EXPECT_TRUE(CT::Bond::isHydrogenBondAtom(ct, h));
    EXPECT_FALSE(CT::Bond::isAcceptorAtom(ct, c));
    EXPECT_FALSE(CT::Bond::isHydrogenBond(ct, bond));
    CT::Bond::detectHydrogenBonds(ct);
    EXPECT_EQ(ct.getBondType(bond), 1);
}

TEST_F(HydrogenBondFixture, StripedBondFromOxygenToBridgingHydrogen)
{
    // O-H ... O=C: the acceptor oxygen is over-bonded by the striped line.
    int donor = atom(8);
    int h = atom(1);
    int acceptor = atom(8);
    int c = atom(6);
    ct.addBond(donor, h);
    int carbonyl = ct.addBond(acceptor, c).first;
    ct.setBondOrder(carbonyl, 2);
    int bond = striped(h, acceptor);
    int plain = ct.addBond(c, atom(6)).first;
    CT::Bond::detectHydrogenBonds(ct);
    EXPECT_EQ(ct.getBondType(bond), 4);
    EXPECT_EQ(ct.getBondType(plain), 1);
    // The mark outlives its cause: the acceptor's sum was 2 + 1 = 3 during detection, and turning
    // the bond into type 4 does not clear the flag.
    EXPECT_TRUE(ct.isFaulty()); // the acceptor test marks the violation
}

TEST_F(HydrogenBondFixture, OnlyStripedLinesAreCandidates)
{
    int donor = atom(8);
    int h = atom(1);
    int acceptor = atom(7);
    ct.addBond(donor, h);
    for (int i = 0; i < 3; ++i)
        ct.addBond(acceptor, atom(6));
    // With this line the nitrogen is over-bonded (3 + 1) and the hydrogen is bridging, so what
    // rules the bond out is the missing stripe at its second end.
    int bond = ct.addBond(h, acceptor).first;
    ct.setBondStereoDirection1(bond, 3); // only one end striped
    CT::Bond::detectHydrogenBonds(ct);
    EXPECT_EQ(ct.getBondType(bond), 1);
    // Unknown ids answer false.
    EXPECT_FALSE(CT::Bond::isHydrogenBond(ct, 99));
    EXPECT_FALSE(CT::Bond::isHydrogenBondSuperAtom(ct, 99));
}

TEST_F(HydrogenBondFixture, SuperatomNeedsHydrogenInLabelAndTypeOne)
{
    int root = atom(8);
    int child = atom(6);
    ct.addSuperatomChild(root, child);
    CT::FormattedLabel label;
    label.setSymbol("OMe");
    ct.setSuperatomFormattedLabel(root, label);
    // The label text decides, not the atoms: the child is a carbon throughout, and the answer
    // changes when the text goes from "OMe" to "COOH".
    EXPECT_FALSE(CT::Bond::isHydrogenBondSuperAtom(ct, root));
    label.setSymbol("COOH");
    ct.setSuperatomFormattedLabel(root, label);
    EXPECT_TRUE(CT::Bond::isHydrogenBondSuperAtom(ct, root));
    ct.setAtomType(root, 8);
    EXPECT_FALSE(CT::Bond::isHydrogenBondSuperAtom(ct, root));
    // The child is refused because the label belongs to its root.
    EXPECT_FALSE(CT::Bond::isHydrogenBondSuperAtom(ct, child));
}

TEST_F(HydrogenBondFixture, NoStripedBondsChangesNothing)
{
    int a = atom(8);
    int b = atom(1);
    int bond = ct.addBond(a, b).first;
    // An O-H bond without stripes must keep its type, and looking at it must not mark the table as
    // faulty.
    CT::Bond::detectHydrogenBonds(ct);
    EXPECT_EQ(ct.getBondType(bond), 1);
    EXPECT_FALSE(ct.isFaulty());
}

} // namespace
