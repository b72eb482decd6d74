/*
 * Works out from electron and orbital counts how many hydrogens and empty orbitals an atom still
 * implies, whether its drawn bonds overfill it, and which striped bonds are hydrogen bonds. The
 * Atom functions sum the bond orders and pass them to an ElectronicCalculator, with an extra rule
 * for halogens. The Bond functions in turn use the valence test to recognise acceptors. Bonds
 * given type 4 by detectHydrogenBonds drop out of the sums, so valence results can differ before
 * and after it runs.
 */
#include "molgraph/ct/Valence.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "molgraph/ct/MolCT.h"
#include "molgraph/tables/Tables.h"

namespace CT {
namespace Tables {

void ElectronicCalculator::init(int element, int charge, int lonePairs, int bonds, int extraOrbitals)
{
    // A bond uses one of the atom's own electrons and one orbital, a lone pair two electrons and
    // one orbital. With table values of 5 electrons and 4 orbitals (minimum and maximum), one bond
    // leaves 4 electrons and 3 orbitals: 2 hydrogens and 1 lone pair.
    mElectrons = bondingElectrons(element) - charge - 2 * lonePairs - bonds;
    int used = lonePairs + bonds + extraOrbitals;
    mMaxOrbitals = bondingOrbitalsMax(element) - used;
    int minOrbitals = bondingOrbitalsMin(element) - used;
    // Takes the fewest orbitals that hold the electrons in pairs, but not fewer than the element's
    // minimum, which spreads the electrons out and leaves room for hydrogens.
    mOrbitals = std::max(minOrbitals, std::min(mMaxOrbitals, (mElectrons + 1) / 2));
    // Also catches too many bonds: once mMaxOrbitals is negative, any electron count meets one of
    // the two tests.
    mValenceViolated = mElectrons < 0 || mElectrons > 2 * mMaxOrbitals;
    mImplicitsSupported = bondingOrbitalsMin(element) != 0;
}

int ElectronicCalculator::implicitHydrogenCount() const
{
    if (mValenceViolated || !mImplicitsSupported)
        return 0;
    // With fewer electrons than orbitals each electron binds one hydrogen; otherwise only the
    // unpaired ones do. 3 electrons in 4 orbitals give 3, and 5 in 4 also give 3. An unviolated
    // atom has at most two electrons per orbital, so the result is not negative.
    return mElectrons < mOrbitals ? mElectrons : 2 * mOrbitals - mElectrons;
}

int ElectronicCalculator::implicitLonePairCount() const
{
    if (mValenceViolated)
        return 0;
    return mOrbitals <= mElectrons ? mElectrons - mOrbitals : 0;
}

int ElectronicCalculator::implicitVacantOrbitalCount() const
{
    if (mValenceViolated)
        return 0;
    return mOrbitals > mElectrons ? mOrbitals - mElectrons : 0;
}

} // namespace Tables

namespace Atom {

namespace {

// A neutral halogen takes no hydrogens beyond its one bond: drawn with an
// even count of bonds (and drawn hydrogens) it keeps an electron unpaired,
// which only a radical or a charge accounts for. A halide ion keeps one with
// an odd count (Cl- with a bond).
bool isUnpairedHalogen(int explicitBondOrderSum, int element, int charge, int radicalCount, int localHydrogenCount)
{
    const int bonds = explicitBondOrderSum + localHydrogenCount;
    if (Tables::bondingElectrons(element) != 7 || Tables::isMetal(element) || radicalCount != 0)
        return false;
    // Two bonds on a 7-electron atom leave 5 electrons; in 3 orbitals, if the table allows them,
    // one stays unpaired. Zero bonds are let through so that a bare halogen still gets its one
    // hydrogen.
    if (charge == 0)
        return bonds > 1 && bonds % 2 == 0;
    return charge == -1 && bonds % 2 == 1;
}

} // namespace

int calculateExplicitBondOrderSum(const MolCT& ct, int atomId)
{
    int sum = 0;
    MolCT::BondRangeType bonds = ct.attachedBonds(atomId);
    for (MolCT::BondIterator it = bonds.first; it != bonds.second; ++it)
        if (ct.getBondType(*it) != 4)
            sum += ct.getBondOrder(*it);
    return sum;
}

void initElectronicCalculcator(Tables::ElectronicCalculator& calculator, int explicitBondOrderSum, int element,
                               int charge, int radicalCount, int localHydrogenCount)
{
    // Lone pairs go in as 0, since the calculator derives them from the electrons left over.
    calculator.init(element, charge, 0, explicitBondOrderSum + radicalCount + localHydrogenCount, 0);
}

void initElectronicCalculcator(Tables::ElectronicCalculator& calculator, const MolCT& ct, int atomId, int element,
                               int charge, int radicalCount, int localHydrogenCount)
{
    initElectronicCalculcator(calculator, calculateExplicitBondOrderSum(ct, atomId), element, charge, radicalCount,
                              localHydrogenCount);
}

int calculateImplicitHydrogenCount(int explicitBondOrderSum, int element, int charge, int radicalCount,
                                   int localHydrogenCount)
{
    Tables::ElectronicCalculator calculator;
    initElectronicCalculcator(calculator, explicitBondOrderSum, element, charge, radicalCount, localHydrogenCount);
    // Overrides the calculator, which would add a hydrogen to use up the unpaired electron.
    if (isUnpairedHalogen(explicitBondOrderSum, element, charge, radicalCount, localHydrogenCount))
        return 0;
    return calculator.isValenceViolated() ? 0 : calculator.implicitHydrogenCount();
}

int calculateImplicitHydrogenCount(const MolCT& ct, int atomId, int element, int charge, int radicalCount,
                                   int localHydrogenCount)
{
    return calculateImplicitHydrogenCount(calculateExplicitBondOrderSum(ct, atomId), element, charge, radicalCount,
                                          localHydrogenCount);
}

int calculateImplicitHydrogenCount(const MolCT& ct, int atomId)
{
    return calculateImplicitHydrogenCount(ct, atomId, ct.getAtomElement(atomId), ct.getAtomCharge(atomId),
                                          ct.getAtomRadicalCount(atomId), ct.getAtomLocalHCount(atomId));
}

int calculateImplicitVacantOrbitalCount(const MolCT& ct, int atomId, int element, int charge, int radicalCount,
                                        int localHydrogenCount)
{
    Tables::ElectronicCalculator calculator;
    initElectronicCalculcator(calculator, ct, atomId, element, charge, radicalCount, localHydrogenCount);
    return calculator.implicitVacantOrbitalCount();
}

int calculateImplicitVacantOrbitalCount(const MolCT& ct, int atomId)
{
    return calculateImplicitVacantOrbitalCount(ct, atomId, ct.getAtomElement(atomId), ct.getAtomCharge(atomId),
                                               ct.getAtomRadicalCount(atomId), ct.getAtomLocalHCount(atomId));
}

bool isValenceViolated(int explicitBondOrderSum, int element, int charge, int radicalCount, int localHydrogenCount)
{
    Tables::ElectronicCalculator calculator;
    initElectronicCalculcator(calculator, explicitBondOrderSum, element, charge, radicalCount, localHydrogenCount);
    return calculator.isValenceViolated() ||
           isUnpairedHalogen(explicitBondOrderSum, element, charge, radicalCount, localHydrogenCount);
}

bool isValenceViolated(MolCT& ct, int atomId, int element, int charge, int radicalCount, int localHydrogenCount)
{
    bool violated = isValenceViolated(calculateExplicitBondOrderSum(ct, atomId), element, charge, radicalCount,
                                      localHydrogenCount);
    // The flag is only set here, not cleared, so an earlier fault survives a later atom that
    // passes.
    if (violated)
        ct.setFaulty(true);
    return violated;
}

bool isValenceViolated(MolCT& ct, int atomId)
{
    if (ct.getAtomType(atomId) != 1)
        return false;
    return isValenceViolated(ct, atomId, ct.getAtomElement(atomId), ct.getAtomCharge(atomId),
                             ct.getAtomRadicalCount(atomId), ct.getAtomLocalHCount(atomId));
}

} // namespace Atom

namespace Bond {

bool isHydrogenBondAtom(MolCT& ct, int atomId)
{
    // Two bonds, because a bridging hydrogen has its ordinary bond and the striped one.
    return ct.getAtomType(atomId) == 1 && ct.getAtomElement(atomId) == 1 && ct.attachedBondCount(atomId) >= 2;
}

bool isHydrogenBondSuperAtom(MolCT& ct, int atomId)
{
    if (!ct.testAtom(atomId) || !ct.isSuperatomRoot(atomId) || ct.getAtomType(atomId) != 1)
        return false;
    const char* label = ct.getSuperatomLabel(atomId);
    // Case matters: OH matches, Ph does not.
    return label && std::strchr(label, 'H') != nullptr;
}

bool isAcceptorAtom(MolCT& ct, int atomId)
{
    // Tested first, so a carbon is refused even when it is a superatom root.
    if (ct.getAtomType(atomId) == 1 && ct.getAtomElement(atomId) == 6)
        return false;
    if (ct.isSuperatomRoot(atomId))
        return true;
    if (ct.getAtomType(atomId) != 1)
        return true;
    // An ordinary atom accepts only if its bonds, the candidate included, break its valence: an
    // oxygen with two single bonds and a striped one of order 1 sums to 3. The call can also mark
    // the table faulty.
    return Atom::isValenceViolated(ct, atomId);
}

bool isHydrogenBond(MolCT& ct, int bondId)
{
    if (!ct.testBond(bondId) || ct.getBondStereoDirection1(bondId) != 3 || ct.getBondStereoDirection2(bondId) != 3)
        return false;
    std::pair<int, int> ends = ct.bondToAtoms(bondId);
    int a1 = ends.first;
    int a2 = ends.second;
    return (isAcceptorAtom(ct, a1) && isHydrogenBondAtom(ct, a2))
        || (isAcceptorAtom(ct, a2) && isHydrogenBondAtom(ct, a1))
        || (isAcceptorAtom(ct, a1) && isHydrogenBondSuperAtom(ct, a2))
        || (isAcceptorAtom(ct, a2) && isHydrogenBondSuperAtom(ct, a1));
}

void detectHydrogenBonds(MolCT& ct)
{
    std::vector<int> bonds;
    MolCT::BondRangeType range = ct.allBonds();
    // Ids are gathered first, so no bond is changed while the range is being walked.
    for (MolCT::BondIterator it = range.first; it != range.second; ++it)
        bonds.push_back(*it);
    // Order counts: a bond set to type 4 leaves the sums of its atoms, so a later bond at the same
    // acceptor is judged on a lower sum.
    for (int bond : bonds)
        if (isHydrogenBond(ct, bond))
            ct.setBondType(bond, 4);
}

} // namespace Bond
} // namespace CT
