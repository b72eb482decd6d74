/*
 * Runs the recognition checks over the molecules of a page and marks the results on them.
 * PageExtractionDataChecker hands one holder to four checkers and runs them in a fixed order:
 * garbage is rejected, broken pieces are merged, then clashes and angles are examined on what
 * remains. The rejected flag is the state they share, and a rejected molecule is passed over by
 * the later steps. Two further checks, one on the ink under a structure and one on its chemistry
 * and neighbours, set the faulty flag instead and leave the molecule in the list. Molecules read
 * from a file are never marked here.
 */
#include "batch/document/checkers/ExtractionDataChecker.h"

#include "batch/document/model/ExtractionData.h"
#include "batch/document/model/InterpretedMolCTMetrics.h"
#include "batch/imageanalysis/Bitmap.h"
#include "molgraph/ct/Valence.h"
#include "molgraph/tables/Tables.h"
#include "molgraph/operators/MolCTOperators.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace Talvo {
namespace ExtractionData {

namespace {

// A molecule without the property has not been judged yet and counts as not rejected.
bool isRejected(const CT::InterpretedMolCT& molecule)
{
    return molecule.hasMoleculeInterpretedProperty() && molecule.getMoleculeInterpretedProperty()->mRejected;
}

void reject(CT::InterpretedMolCT& molecule)
{
    CT::MoleculeInterpretedPropertyType store = molecule.getMoleculeInterpretedProperty();
    store->mRejected = true;
    molecule.setMoleculeInterpretedProperty(store);
}

} // namespace

void BaseMolCTChecker::setPageExtractionDataHolder(PageExtractionDataHolder* holder)
{
    mpHolder = holder;
    // Measures cached for the previous page would give wrong tolerances on the new one.
    if (mpChecker)
        mpChecker->resetPageCaches();
}

void BaseMolCTChecker::setAvgCharSize(float size)
{
    if (mpChecker)
        mpChecker->setAvgCharSize(size);
}

// The walk holds a list iterator while doAnalysis may erase molecules. That works as long as only
// other elements are erased, since a std::list keeps the remaining iterators valid.
void BaseMolCTChecker::analyze()
{
    if (!mpChecker || !mpHolder)
        return;
    std::list<CT::InterpretedMolCT>& molecules = mpHolder->getMolecules();
    for (std::list<CT::InterpretedMolCT>::iterator it = molecules.begin(); it != molecules.end(); ++it) {
        if (it->isReadFromFile())
            continue;
        mpChecker->setFirstMolCT(&*it);
        doAnalysis(it);
    }
}

// The answer of analyze is dropped because these checkers leave their marks on the molecule
// themselves.
void BaseMolCTChecker::doAnalysis(std::list<CT::InterpretedMolCT>::iterator& molecule)
{
    if (!isRejected(*molecule))
        mpChecker->analyze();
}

// The garbage checker answers true for a bad molecule, the opposite sense to the other checkers,
// where true means nothing was found.
void GarbageMolCTChecker::doAnalysis(std::list<CT::InterpretedMolCT>::iterator& molecule)
{
    if (mpChecker->analyze())
        reject(*molecule);
}

// Compares the current molecule with the later ones only, as earlier ones have already had their
// turn as the first of the pair. Merged molecules are absorbed into the current one, which goes on
// being compared in its grown form.
void MolCTBreakUpChecker::doAnalysis(std::list<CT::InterpretedMolCT>::iterator& molecule)
{
    std::list<CT::InterpretedMolCT>& molecules = mpHolder->getMolecules();
    CT::InterpretedMolCT& current = *molecule;
    if (molecules.size() < 2 || isRejected(current) || current.atomCount() == 0)
        return;
    std::list<CT::InterpretedMolCT>::iterator next = molecule;
    ++next;
    while (next != molecules.end()) {
        // Steps on before the body runs, because other may be erased below and could not be
        // advanced afterwards.
        std::list<CT::InterpretedMolCT>::iterator other = next++;
        if (isRejected(*other) || other->atomCount() == 0 || other->isReadFromFile())
            continue;
        mpChecker->setSecondMolCT(&*other);
        // True means that no atoms lie too close, so the two stay separate.
        if (mpChecker->analyze())
            continue;
        const int b = mpChecker->mFirstAtom;
        const int a = mpChecker->mSecondAtom;
        if (b > 0 && a > 0) {
            // Must be decided before the merge, while both atoms can still be examined in their
            // own molecules.
            const bool replace = replaceAtom(current, b, *other, a);
            CT::Operators::MolCTT<int>::merge(current, b, *other, a, false, replace, true);
            // Widens the bounds while the other molecule still exists.
            current.mergeBounds(other->getBounds(), true);
        }
        // Nothing may read the merged molecule once it is gone.
        if (CT::Metrics::InterpretedMolCTMetricsListener* listener =
                CT::Metrics::InterpretedMolCTMetricsListenerFactory::get())
            listener->getMetrics().erase(&*other);
        mpChecker->setSecondMolCT(nullptr);
        molecules.erase(other);
    }
}

// Decides which of the two atoms survives the merge: true lets the source atom take the target's
// place. The tests run from strongest to weakest: superatom root, recognised atom, atom other than
// carbon. A target carbon against a source nitrogen gives true, and the reverse gives false. If
// both are roots, the target stays.
bool MolCTBreakUpChecker::replaceAtom(CT::InterpretedMolCT& target, int targetAtom, CT::InterpretedMolCT& source,
                                      int sourceAtom)
{
    if (target.isSuperatomRoot(targetAtom))
        return false;
    if (source.isSuperatomRoot(sourceAtom))
        return true;
    if (target.isUnrecognizedAtom(targetAtom))
        return true;
    if (source.isUnrecognizedAtom(sourceAtom))
        return false;
    const bool targetCarbon = target.isCarbonAtom(targetAtom);
    const bool sourceCarbon = source.isCarbonAtom(sourceAtom);
    // Two carbons are chemically equal, so the larger molecule supplies the atom.
    if (targetCarbon && sourceCarbon)
        return source.isBigger(target);
    if (targetCarbon)
        return true;
    if (sourceCarbon)
        return false;
    // Neither atom is a carbon here: the target gives way unless it is an R group.
    return !target.isAtomRgroup(targetAtom);
}

// The checkers keep the holder's pointer, so it must live until analyze is done. The bond-angle
// checker gets no character size, as its faults are defined by an angle.
void PageExtractionDataChecker::setPage(PageExtractionDataHolder* holder, float avgCharSize)
{
    BaseMolCTChecker* all[] = {&mAtomClashChecker, &mBondAngleChecker, &mBreakUpChecker, &mGarbageChecker};
    for (BaseMolCTChecker* checker : all)
        checker->setPageExtractionDataHolder(holder);
    mAtomClashChecker.setAvgCharSize(avgCharSize);
    mBreakUpChecker.setAvgCharSize(avgCharSize);
    mGarbageChecker.setAvgCharSize(avgCharSize);
}

// The order matters: garbage must be rejected before it can be merged into a real structure, and
// pieces must be joined before clashes and angles are judged on the whole.
void PageExtractionDataChecker::analyze()
{
    mGarbageChecker.analyze();
    mBreakUpChecker.analyze();
    mAtomClashChecker.analyze();
    mBondAngleChecker.analyze();
}

// Share of set pixels in the box, from 0 to 1. The corners are inclusive and are cut to the
// bitmap; a box wholly outside it gives 0.
float SolidInkChecker::inkShare(Bitmap& bitmap, int x0, int y0, int x1, int y1)
{
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, bitmap.getWidth() - 1);
    y1 = std::min(y1, bitmap.getHeight() - 1);
    if (x1 < x0 || y1 < y0)
        return 0;
    long long ink = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            ink += bitmap.is_set(x, y) ? 1 : 0;
    // The + 1 counts both edges: a box from 0 to 9 each way has 100 pixels, so 25 set ones give
    // 0.25. The area is multiplied as double, so a large box cannot overflow an int.
    return static_cast<float>(static_cast<double>(ink) / (static_cast<double>(x1 - x0 + 1) * (y1 - y0 + 1)));
}

int SolidInkChecker::analyze(PageExtractionDataHolder* holder, Bitmap& bitmap, float charSize)
{
    if (!holder || bitmap.getWidth() <= 0 || bitmap.getHeight() <= 0)
        return 0;
    // A size below MinMarginPx is lifted to it, and the cap of 1000 keeps a huge size within int
    // range before rounding.
    const int margin = std::max(MinMarginPx, static_cast<int>(std::lround(std::min(charSize, 1000.0f))));
    int marked = 0;
    for (CT::InterpretedMolCT& molecule : holder->getMolecules()) {
        if (molecule.isReadFromFile() || isRejected(molecule) || molecule.atomCount() == 0)
            continue;
        // Atoms lie in page pixels, y pointing up.
        float xLow = INFINITY, xHigh = -INFINITY, yLow = INFINITY, yHigh = -INFINITY;
        CT::MolCT::AtomRangeType atoms = molecule.allAtoms();
        for (CT::MolCT::AtomIterator atom = atoms.first; atom != atoms.second; ++atom) {
            const float x = molecule.getAtomX(*atom);
            // The sign is turned because bitmap rows count downward: an atom at y = -120 lies on
            // row 120.
            const float y = -molecule.getAtomY(*atom);
            // One infinite or NaN coordinate would spoil the whole box, so that atom is left out.
            if (!std::isfinite(x) || !std::isfinite(y))
                continue;
            xLow = std::min(xLow, x);
            xHigh = std::max(xHigh, x);
            yLow = std::min(yLow, y);
            yHigh = std::max(yHigh, y);
        }
        // With no finite atom the limits are still the inverted infinities and the first test
        // fails. Boxes lying wholly more than a million pixels off are passed over too.
        if (!(xLow <= xHigh && yLow <= yHigh) || xHigh < -1e6f || xLow > 1e6f || yHigh < -1e6f || yLow > 1e6f)
            continue;
        // Rounding outward keeps the outermost atoms inside: with a margin of 10, x from 40.6 to
        // 80.2 becomes 30 to 91.
        const float share =
            inkShare(bitmap, static_cast<int>(std::floor(xLow)) - margin, static_cast<int>(std::floor(yLow)) - margin,
                     static_cast<int>(std::ceil(xHigh)) + margin, static_cast<int>(std::ceil(yHigh)) + margin);
        if (share > MaxInkShare) {
            molecule.setFaulty(true);
            ++marked;
        }
    }
    return marked;
}

} // namespace ExtractionData
} // namespace Talvo

namespace Talvo {
namespace ExtractionData {

namespace {

// Looks at single atoms, not at the sum: a nitro group drawn with N+ and O- counts as charged
// although it is neutral overall.
bool charged(const CT::InterpretedMolCT& molecule)
{
    CT::MolCT::AtomRangeType atoms = molecule.allAtoms();
    for (CT::MolCT::AtomIterator atom = atoms.first; atom != atoms.second; ++atom)
        if (molecule.getAtomCharge(*atom) != 0)
            return true;
    return false;
}

// An acid drawn beside a base makes a salt: a carbon, sulfur or phosphorus
// with a double-bonded oxygen and an OH.
bool acid(const CT::InterpretedMolCT& molecule)
{
    CT::MolCT::AtomRangeType atoms = molecule.allAtoms();
    for (CT::MolCT::AtomIterator atom = atoms.first; atom != atoms.second; ++atom) {
        const int element = molecule.getAtomElement(*atom);
        if (element != 6 && element != 15 && element != 16)
            continue;
        bool oxo = false;
        bool hydroxy = false;
        CT::MolCT::BondRangeType bonds = molecule.attachedBonds(*atom);
        for (CT::MolCT::BondIterator bond = bonds.first; bond != bonds.second; ++bond) {
            const int other = molecule.bondToOtherAtom(*bond, *atom).first;
            if (molecule.getAtomElement(other) != 8 || molecule.getAtomCharge(other) != 0)
                continue;
            const int order = molecule.getBondOrder(*bond);
            oxo = oxo || order == 2;
            // An oxygen whose single bond is its only one is taken as the OH. The bridging oxygen
            // of an ester has two bonds and does not count.
            hydroxy = hydroxy || (order == 1 && molecule.attachedBondCount(other) == 1);
        }
        if (oxo && hydroxy)
            return true;
    }
    return false;
}

// Appends to the list, so two calls pool the bonds of both molecules. Superatom children are left
// out here as in nearestAtoms, so lengths and distances are taken over the same atoms.
void addBondLengths(const CT::InterpretedMolCT& molecule, std::vector<float>& lengths)
{
    CT::MolCT::BondRangeType bonds = molecule.allBonds();
    for (CT::MolCT::BondIterator bond = bonds.first; bond != bonds.second; ++bond) {
        const std::pair<int, int> ends = molecule.bondToAtoms(*bond);
        if (molecule.isSuperatomChild(ends.first) || molecule.isSuperatomChild(ends.second))
            continue;
        const float length = std::hypot(molecule.getAtomX(ends.first) - molecule.getAtomX(ends.second),
                                        molecule.getAtomY(ends.first) - molecule.getAtomY(ends.second));
        // Zero lengths would pull the median down, and a NaN would break the ordering that
        // nth_element relies on.
        if (std::isfinite(length) && length > 0)
            lengths.push_back(length);
    }
}

// Tries every pair of atoms. It stays at infinity when either side has no usable atom, which
// splitPieces then reads as far apart.
float nearestAtoms(const CT::InterpretedMolCT& first, const CT::InterpretedMolCT& second)
{
    float nearest = INFINITY;
    CT::MolCT::AtomRangeType a = first.allAtoms();
    CT::MolCT::AtomRangeType b = second.allAtoms();
    for (CT::MolCT::AtomIterator i = a.first; i != a.second; ++i) {
        if (first.isSuperatomChild(*i))
            continue;
        for (CT::MolCT::AtomIterator j = b.first; j != b.second; ++j) {
            if (second.isSuperatomChild(*j))
                continue;
            const float d = std::hypot(first.getAtomX(*i) - second.getAtomX(*j),
                                       first.getAtomY(*i) - second.getAtomY(*j));
            if (std::isfinite(d))
                nearest = std::min(nearest, d);
        }
    }
    return nearest;
}

// An N+ with a double-bonded oxygen and a lone uncharged oxygen on a single
// bond, and no O- beside them: a nitro group whose minus was not read.
bool nitroWithoutMinus(const CT::InterpretedMolCT& molecule, int atom)
{
    if (molecule.getAtomElement(atom) != 7 || molecule.getAtomCharge(atom) != 1)
        return false;
    bool oxo = false;
    bool lone = false;
    CT::MolCT::BondRangeType bonds = molecule.attachedBonds(atom);
    for (CT::MolCT::BondIterator bond = bonds.first; bond != bonds.second; ++bond) {
        const int other = molecule.bondToOtherAtom(*bond, atom).first;
        if (molecule.getAtomElement(other) != 8)
            continue;
        const int charge = molecule.getAtomCharge(other);
        // A single O- settles it: the minus was read, whatever the other oxygens look like.
        if (charge < 0)
            return false;
        if (charge != 0 || molecule.attachedBondCount(other) != 1)
            continue;
        const int order = molecule.getBondOrder(*bond);
        oxo = oxo || order == 2;
        lone = lone || order == 1;
    }
    return oxo && lone;
}

bool checked(const CT::InterpretedMolCT& molecule)
{
    return !molecule.isReadFromFile() && !isRejected(molecule);
}

} // namespace

// Measures the gap between two molecules against their own bond length, so the test holds at any
// drawing scale. Swapping the two arguments gives the same answer.
bool UnsoundMolCTChecker::splitPieces(const CT::InterpretedMolCT& first, const CT::InterpretedMolCT& second)
{
    // A lone atom, an ion or an acid drawn beside a structure is a salt's or
    // a reagent's part of the drawing.
    if (first.bondCount() == 0 || second.bondCount() == 0 || charged(first) || charged(second) || acid(first) ||
        acid(second))
        return false;
    std::vector<float> lengths;
    addBondLengths(first, lengths);
    addBondLengths(second, lengths);
    if (lengths.empty())
        return false;
    // Only the middle element is needed, so a full sort is spared. An even count takes the upper
    // middle: 30, 10, 20 and 40 give 30. The median keeps a few stray long bonds from stretching
    // the reach.
    std::nth_element(lengths.begin(), lengths.begin() + static_cast<std::ptrdiff_t>(lengths.size() / 2),
                     lengths.end());
    const float bond = lengths[lengths.size() / 2];
    return nearestAtoms(first, second) <= SplitReach * bond;
}

// Gives at most one finding per structure, with the first reason met: its atoms, then its
// neighbours, then the direction of the whole drawing.
std::vector<UnsoundMolCTChecker::Finding> UnsoundMolCTChecker::analyze(PageExtractionDataHolder* holder,
                                                                       bool unclearDirection)
{
    std::vector<Finding> findings;
    if (!holder)
        return findings;
    std::list<CT::InterpretedMolCT>& molecules = holder->getMolecules();
    int structure = 0;
    for (std::list<CT::InterpretedMolCT>::iterator it = molecules.begin(); it != molecules.end(); ++it) {
        if (isRejected(*it))
            continue;
        // Counts from 1 over everything not rejected, file molecules included, before they are
        // skipped. After a rejected molecule and one read from a file, the next structure is
        // number 2.
        ++structure;
        if (it->isReadFromFile())
            continue;
        CT::InterpretedMolCT& molecule = *it;
        std::string reason;
        CT::MolCT::AtomRangeType atoms = molecule.allAtoms();
        for (CT::MolCT::AtomIterator atom = atoms.first; atom != atoms.second && reason.empty(); ++atom) {
            const int element = molecule.getAtomElement(*atom);
            if (element > LastElement) {
                // The symbol may be null for an element the table does not know, and building a
                // string from null is undefined.
                const char* symbol = CT::Tables::symbolFromAtomicNumber(element);
                reason = std::string("it holds ") + (symbol ? symbol : "an element") + ", an element past uranium";
            } else if (!molecule.isUnrecognizedAtom(*atom) && !molecule.isAtomRgroup(*atom) &&
                       CT::Atom::isValenceViolated(molecule, *atom)) {
                // An element number below 1 has no symbol to name, so the wording stays general.
                reason = element >= 1 ? std::string("its atom ") + CT::Tables::symbolFromAtomicNumber(element) +
                                            " is over its valence"
                                      : std::string("an atom is over its valence");
            } else if (nitroWithoutMinus(molecule, *atom)) {
                reason = "its N+ holds an uncharged O with one bond, a nitro group without its minus";
            }
        }
        // Both pieces of a pair are reported, each in its own turn, because the test is symmetric
        // and checked ignores the faulty flag set on the first.
        if (reason.empty())
            for (const CT::InterpretedMolCT& other : molecules)
                if (&other != &molecule && checked(other) && splitPieces(molecule, other)) {
                    reason = "it lies within about a bond length of another structure of the drawing";
                    break;
                }
        // This concerns the drawing as a whole, so it falls on each remaining structure for which
        // nothing more specific was found.
        if (reason.empty() && unclearDirection)
            reason = "the letters of its drawing read clearly neither upright nor turned";
        if (reason.empty())
            continue;
        molecule.setFaulty(true);
        findings.push_back({structure, reason});
    }
    return findings;
}

} // namespace ExtractionData
} // namespace Talvo
