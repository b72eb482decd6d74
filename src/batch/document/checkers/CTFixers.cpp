/*
 * Rewrites stereo directions and bond orders on an interpreted molecule. CTBondFixer binds one
 * molecule to its part fixers, then sends each bond first through the thick-line fixer and next
 * through the stereo fixer, so a bond just set to (2, 2) can become a wedge in the same walk. The
 * stereo fixer judges the two end atoms from a BondNeighbours cache, which is rebuilt whenever the
 * bond changes. Sulphur-oxygen bonds are raised last, once the directions are settled. The
 * molecule must be set before any bond id, since atoms and directions are read from it at that
 * moment.
 */
#include "batch/document/checkers/CTFixers.h"

#include "batch/document/model/InterpretedMolCTMetrics.h"
#include "utility/StringHandlers.h"

#include <cstring>

namespace CT {

namespace {

// Both atoms belong to one superatom, as its root or its children.
bool inOneSuperatom(const MolCT& molecule, int first, int second)
{
    // Atoms outside any superatom share the root -1, so that value must not count as a match.
    const int root = molecule.getSuperatomRoot(first);
    return root != -1 && root == molecule.getSuperatomRoot(second);
}

// True for (2, 2) and (3, 3). A plain (1, 1) bond or a wedge such as (2, 1) already says all it
// can and gives false.
bool isUndirectedStyle(int first, int second)
{
    return first == second && (first == 2 || first == 3);
}

} // namespace

// ---- neighbours ------------------------------------------------------------

void BondNeighbours::reset(const MolCT* molecule, int bond)
{
    mpMolCT = molecule;
    mBond = bond;
    mNeighbours.clear();
}

// Lists the atom's bonds except the described one. An atom with no other bond still gets an empty
// list, so hasAtom answers true for it while neighbourCount gives 0.
void BondNeighbours::init(int atom)
{
    if (!mpMolCT)
        return;
    std::vector<BondNeighbourType> entries;
    MolCT::BondRangeType bonds = mpMolCT->attachedBonds(atom);
    for (MolCT::BondIterator it = bonds.first; it != bonds.second; ++it) {
        const int bond = *it;
        if (bond == mBond)
            continue;
        const std::pair<int, int> ends = mpMolCT->bondToAtoms(bond);
        const bool atFirst = ends.first == atom;
        BondNeighbourType entry;
        entry.mBond = bond;
        entry.mNeighbour = atFirst ? ends.second : ends.first;
        const int first = mpMolCT->getBondStereoDirection1(bond);
        const int second = mpMolCT->getBondStereoDirection2(bond);
        // Directions are stored by end, not by atom order. For a bond with directions (1, 2), the
        // list of its first atom holds near 1 and far 2, and the list of its second atom holds
        // near 2 and far 1.
        entry.mNearDirection = atFirst ? first : second;
        entry.mFarDirection = atFirst ? second : first;
        entries.push_back(entry);
    }
    mNeighbours[atom] = entries;
}

void BondNeighbours::fill()
{
    // A map that holds anything counts as filled, so the two ends are read once per reset and
    // later direction changes stay unseen until the next reset.
    if (!mpMolCT || mBond == -1 || !mNeighbours.empty())
        return;
    const std::pair<int, int> ends = mpMolCT->bondToAtoms(mBond);
    init(ends.first);
    init(ends.second);
}

// Gives null for atoms other than the bond's ends. The pointer leads into the map and is lost at
// the next reset.
const std::vector<BondNeighbours::BondNeighbourType>* BondNeighbours::entries(int atom)
{
    fill();
    std::map<int, std::vector<BondNeighbourType>>::const_iterator it = mNeighbours.find(atom);
    return it == mNeighbours.end() ? nullptr : &it->second;
}

bool BondNeighbours::hasAtom(int atom)
{
    return mpMolCT && entries(atom) != nullptr;
}

int BondNeighbours::neighbourCount(int atom)
{
    const std::vector<BondNeighbourType>* found = entries(atom);
    return found ? static_cast<int>(found->size()) : 0;
}

int BondNeighbours::neighbourAtom(int atom, int index)
{
    const std::vector<BondNeighbourType>* found = entries(atom);
    if (!found || index < 0 || index >= static_cast<int>(found->size()))
        return -1;
    return (*found)[static_cast<size_t>(index)].mNeighbour;
}

int BondNeighbours::neighbourDirectionCount(int atom, int direction)
{
    const std::vector<BondNeighbourType>* found = entries(atom);
    if (!found)
        return 0;
    int n = 0;
    for (const BondNeighbourType& entry : *found)
        if (entry.mFarDirection == direction)
            ++n;
    return n;
}

int BondNeighbours::elementCount(int atom, bool withLabels)
{
    const std::vector<BondNeighbourType>* found = entries(atom);
    if (!found)
        return 0;
    // One other neighbour or none counts as one kind, so such an atom loses to an end with two
    // different neighbours.
    if (found->size() < 2)
        return 1;
    std::vector<std::pair<int, const char*>> kinds;
    for (const BondNeighbourType& entry : *found) {
        const int element = mpMolCT->getAtomElement(entry.mNeighbour);
        const char* label = withLabels ? mpMolCT->getSuperatomLabel(entry.mNeighbour) : nullptr;
        bool known = false;
        for (const std::pair<int, const char*>& kind : kinds) {
            if (kind.first != element)
                continue;
            // Same element is not enough: the labels must both be absent or compare equal.
            // Neighbours C, C and O without labels give 2 kinds; if one of the carbons carries a
            // label, they give 3.
            if ((!kind.second && !label) ||
                (kind.second && label && Utility::Handlers::StringHandler::caseCompare(kind.second, label) == 0)) {
                known = true;
                break;
            }
        }
        if (!known)
            kinds.emplace_back(element, label);
    }
    return static_cast<int>(kinds.size());
}

namespace Fixers {

// ---- bond fixers -----------------------------------------------------------

void BaseBondFixer::setBondId(int bond)
{
    mBond = bond;
    const std::pair<int, int> ends = mpMolCT ? mpMolCT->bondToAtoms(bond) : std::make_pair(-1, -1);
    mFirstAtom = ends.first;
    mSecondAtom = ends.second;
}

int ThickBondFixer::smallestThickWidth(const InterpretedMolCT* molecule)
{
    Metrics::InterpretedMolCTMetricsListener* listener = Metrics::InterpretedMolCTMetricsListenerFactory::get();
    Metrics::InterpretedMolCTMetrics* metrics = listener && molecule ? listener->find(molecule) : nullptr;
    if (!metrics || molecule->bondCount() == 0)
        return 5;
    // A line width of -1 means not measured yet, so it is worked out on first need.
    if (metrics->mLineWidth == -1)
        metrics->calcBondLineWidth();
    // Rounds to the nearest whole width: a mean of 3.3 gives 6.6, then 7. A mean of 2 gives 4 and
    // is lifted to 5, and so is a width that is still -1.
    const int width = static_cast<int>(2 * metrics->mLineWidth + 0.5f);
    return width <= 4 ? 5 : width;
}

void ThickBondFixer::setMolCT(InterpretedMolCT* molecule)
{
    mpMolCT = molecule;
    mSmallestThickWidth = smallestThickWidth(molecule);
}

bool ThickBondFixer::fixBond()
{
    if (!mpMolCT || !mpMolCT->testBond(mBond))
        return false;
    if (inOneSuperatom(*mpMolCT, mFirstAtom, mSecondAtom))
        return false;
    // Only a plain single bond may be thickened. Bonds that already have a direction, or a higher
    // order, keep what was read.
    if (mpMolCT->getBondStereoDirection1(mBond) != 1 || mpMolCT->getBondStereoDirection2(mBond) != 1 ||
        mpMolCT->getBondOrder(mBond) != 1)
        return false;
    Metrics::InterpretedMolCTMetricsListener* listener = Metrics::InterpretedMolCTMetricsListenerFactory::get();
    // Without a metrics entry the threshold may be just the fallback 5 rather than one measured on
    // this molecule, so the bond is left alone.
    if (!listener || !listener->find(mpMolCT))
        return false;
    if (mpMolCT->getInterpretedBondLine(mBond, 0).mWidth < mSmallestThickWidth)
        return false;
    // Both ends get 2, which is a thick line without a direction. Choosing an end is left to the
    // stereo fixer.
    mpMolCT->setBondStereoDirection1(mBond, 2);
    mpMolCT->setBondStereoDirection2(mBond, 2);
    return true;
}

// Reads the bond's directions and the neighbour cache, so setBondId must have refreshed both
// first.
bool StereoBondFixer::isStereoCentre(int atom)
{
    if (!mpMolCT)
        return false;
    // Superatom atoms are normally no centres. The exception is an undirected bond lying wholly
    // inside one superatom, whose own ends may be judged.
    const bool skipSuperatoms =
        isUndirectedStyle(mFirstDirection, mSecondDirection) && inOneSuperatom(*mpMolCT, mFirstAtom, mSecondAtom);
    if (!skipSuperatoms && (mpMolCT->isSuperatomRoot(atom) || mpMolCT->isSuperatomChild(atom)))
        return false;
    if (!mpMolCT->testAtom(atom))
        return false;
    const int bonds = mpMolCT->attachedBondCount(atom);
    const int element = mpMolCT->getAtomElement(atom);
    if (element == 16)
        return bonds >= 3;
    if (element == 15)
        return bonds >= 4;
    if (element != 6)
        return false;
    // hasAtom also fills the cache and proves that entries is not null for the loop below.
    if (bonds < 3 || !mNeighbours.hasAtom(atom))
        return false;
    int single = 0;
    for (const BondNeighbours::BondNeighbourType& entry : *mNeighbours.entries(atom))
        if (mpMolCT->getBondOrder(entry.mBond) == 1)
            ++single;
    // The cache leaves out the bond itself, so this asks that all the others be single. With four
    // bonds, three single others match 4 - 1; with three bonds, one of them a C=O, only one single
    // is found against 2.
    return single == bonds - 1;
}

// An atom whose two other neighbours are bonded to each other sits in a three-membered ring with
// them and is the weaker choice.
bool StereoBondFixer::isFavouredStereoCentre(int atom)
{
    const std::vector<BondNeighbours::BondNeighbourType>* entries = mNeighbours.entries(atom);
    if (!entries || entries->size() != 2 || !mpMolCT)
        return true;
    return !mpMolCT->atomsToBond((*entries)[0].mNeighbour, (*entries)[1].mNeighbour).second;
}

void StereoBondFixer::setBondId(int bond)
{
    BaseBondFixer::setBondId(bond);
    // Moving to another bond drops the cached directions, so wedges made earlier in the walk are
    // seen here.
    if (mNeighbours.getMolCT() != mpMolCT || mNeighbours.getBond() != bond)
        mNeighbours.reset(mpMolCT, bond);
    mFirstDirection = mpMolCT ? mpMolCT->getBondStereoDirection1(bond) : 1;
    mSecondDirection = mpMolCT ? mpMolCT->getBondStereoDirection2(bond) : 1;
    mFirstCentre = isStereoCentre(mFirstAtom);
    mSecondCentre = isStereoCentre(mSecondAtom);
    if (!mFirstCentre || !mSecondCentre)
        return;
    if (!isFavouredStereoCentre(mFirstAtom)) {
        mFirstCentre = false;
        return;
    }
    if (!isFavouredStereoCentre(mSecondAtom))
        mSecondCentre = false;
    // With two candidates, the end with more kinds of neighbours wins: C and O (2) beat C and C
    // (1). On equal counts neither is dropped here, and fixBond tries the first atom before the
    // second.
    const int firstKinds = mNeighbours.elementCount(mFirstAtom, true);
    const int secondKinds = mNeighbours.elementCount(mSecondAtom, true);
    if (firstKinds > secondKinds)
        mSecondCentre = false;
    else if (firstKinds < secondKinds)
        mFirstCentre = false;
}

bool StereoBondFixer::fixBond()
{
    if (!mpMolCT || !mpMolCT->testBond(mBond) || !isUndirectedStyle(mFirstDirection, mSecondDirection))
        return false;
    const int direction = mFirstDirection;
    if (mpMolCT->getBondOrder(mBond) == 3)
        return false;
    // Another bond at the second atom already carries this direction at its far end, so the bond
    // stays undirected.
    if (mNeighbours.neighbourDirectionCount(mSecondAtom, direction) > 0)
        return false;
    // The direction is kept at the first atom and the second end is set to 1: (2, 2) becomes (2,
    // 1). The branch below does the reverse and gives (1, 2).
    if (mNeighbours.neighbourDirectionCount(mFirstAtom, direction) > 0 || mFirstCentre) {
        mpMolCT->setBondStereoDirection2(mBond, 1);
        return true;
    }
    if (mSecondCentre) {
        mpMolCT->setBondStereoDirection1(mBond, 1);
        return true;
    }
    return false;
}

// ---- sulphur oxygens -------------------------------------------------------

bool SulphurOxygenBondFixer::isBareTerminalOxygen(int atom) const
{
    if (mpMolCT->getAtomElement(atom) != 8 || mpMolCT->attachedBondCount(atom) != 1 ||
        mpMolCT->getAtomCharge(atom) != 0 || mpMolCT->getAtomRadicalCount(atom) != 0 ||
        mpMolCT->getAtomLocalHCount(atom) > 0 || mpMolCT->isSuperatomChild(atom))
        return false;
    // Read from a label of one letter, not OH.
    if (const char* label = mpMolCT->getSuperatomLabel(atom))
        return std::strcmp(label, "O") == 0;
    // Without a label the character boxes decide: one box is one letter. An oxygen with no stored
    // property is not accepted.
    const AtomInterpretedPropertyType& store = mpMolCT->getAtomInterpretedProperty(atom);
    return store && store->mCharacterBoxes.size() == 1;
}

bool SulphurOxygenBondFixer::fixAtom(int atom)
{
    if (!mpMolCT || !mpMolCT->testAtom(atom) || mpMolCT->getAtomElement(atom) != 16 ||
        mpMolCT->getAtomCharge(atom) != 0 || mpMolCT->attachedBondCount(atom) < 3 || mpMolCT->isSuperatomChild(atom))
        return false;
    int orders = 0;
    MolCT::BondRangeType bonds = mpMolCT->attachedBonds(atom);
    for (MolCT::BondIterator it = bonds.first; it != bonds.second; ++it)
        orders += mpMolCT->getBondOrder(*it);
    bool raised = false;
    // Each raise adds exactly 1 and the sum is tested first, so the orders never pass 6 here. Four
    // single bonds, two of them to bare oxygens, go from 4 to 6; a sulphur already at 6 is left as
    // it is.
    for (MolCT::BondIterator it = bonds.first; it != bonds.second && orders < 6; ++it) {
        if (mpMolCT->getBondOrder(*it) != 1 || mpMolCT->getBondStereoDirection1(*it) != 1 ||
            mpMolCT->getBondStereoDirection2(*it) != 1)
            continue;
        const std::pair<int, bool> other = mpMolCT->bondToOtherAtom(*it, atom);
        if (!other.second || !isBareTerminalOxygen(other.first))
            continue;
        mpMolCT->setBondOrder(*it, 2);
        ++orders;
        raised = true;
    }
    return raised;
}

void SulphurOxygenBondFixer::fix()
{
    if (!mpMolCT)
        return;
    MolCT::AtomRangeType atoms = mpMolCT->allAtoms();
    for (MolCT::AtomIterator it = atoms.first; it != atoms.second; ++it)
        fixAtom(*it);
}

// ---- molecule fixer --------------------------------------------------------

void CTBondFixer::setMolCT(InterpretedMolCT* molecule)
{
    mpMolCT = molecule;
    mStereoBondFixer.mpMolCT = molecule;
    // A later molecule may reuse a freed one's address and bond ids.
    mStereoBondFixer.mNeighbours.reset(nullptr, -1);
    mThickBondFixer.mpMolCT = molecule;
    mSulphurOxygenBondFixer.setMolCT(molecule);
    // The threshold is worked out once per molecule here, because the line above sets the field
    // directly and so does not go through ThickBondFixer::setMolCT.
    mThickBondFixer.mSmallestThickWidth = ThickBondFixer::smallestThickWidth(molecule);
}

void CTBondFixer::fix()
{
    if (!mpMolCT)
        return;
    MolCT::BondRangeType bonds = mpMolCT->allBonds();
    for (MolCT::BondIterator it = bonds.first; it != bonds.second; ++it) {
        mThickBondFixer.setBondId(*it);
        mThickBondFixer.fixBond();
        // Must follow the thick fix: setBondId rereads the directions, and only then does a bond
        // just thickened show up as (2, 2).
        mStereoBondFixer.setBondId(*it);
        mStereoBondFixer.fixBond();
    }
    // Runs after the walk because it raises only bonds with directions (1, 1). Run earlier, it
    // could turn a thick single bond into a double one, which the thick fixer would then refuse.
    mSulphurOxygenBondFixer.fix();
}

} // namespace Fixers
} // namespace CT
