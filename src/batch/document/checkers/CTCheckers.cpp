/*
 * Judges recognised molecules by atom distances, bond angles and line lengths, measured against
 * letter sizes and bond tolerances. BaseChecker holds the current molecules and caches these
 * measures, with -1 for not yet known; the molecule setters clear the per-molecule values and
 * resetPageCaches the page's. Set the molecules and the character size before calling analyze. The
 * clash test serves both the atom clash and the break-up checker, which mark the atoms they find,
 * while the angle checker marks the molecule faulty and the garbage checker only returns a
 * verdict.
 */
#include "batch/document/checkers/CTCheckers.h"

#include "batch/document/model/InterpretedMolCTMetrics.h"
#include "molgraph/metrics/MolCTMetrics.h"

#include <algorithm>
#include <cmath>

namespace CT {
namespace Counters {

int BaseAtomCounter::count() const
{
    if (!mpMolCT)
        return 0;
    int n = 0;
    MolCT::AtomRangeType atoms = mpMolCT->allAtoms();
    for (MolCT::AtomIterator it = atoms.first; it != atoms.second; ++it)
        if (doCount(*it))
            ++n;
    return n;
}

bool BaseAtomCounter::doCount(int) const
{
    return false;
}

bool AtomElementCounter::doCount(int atom) const
{
    // An id that names no atom answers element 6.
    return mpMolCT && mpMolCT->getAtomElement(atom) == mElement;
}

bool UnrecognizedAtomCounter::doCount(int atom) const
{
    return mpMolCT && mpMolCT->isUnrecognizedAtom(atom);
}

} // namespace Counters

namespace Checkers {

namespace {

// Null when there is no molecule, no listener yet or no metrics for the molecule; callers turn
// that into -1 or do without the metrics.
Metrics::InterpretedMolCTMetrics* metricsOf(const InterpretedMolCT* molecule)
{
    if (!molecule)
        return nullptr;
    Metrics::InterpretedMolCTMetricsListener* listener = Metrics::InterpretedMolCTMetricsListenerFactory::get();
    return listener ? listener->find(molecule) : nullptr;
}

void ensureLineLengths(Metrics::InterpretedMolCTMetrics& metrics)
{
    if (metrics.mLineCount == -1 || metrics.mLineLength == -1)
        metrics.calcBondLineLength();
}

// The first kind of line with a count decides. A no-free length of 50 gives 40; failing that, the
// one-free length is taken as it is; failing both, the two-free length is used times 1.2 without
// looking at a count. The result can therefore be zero or negative, which is why callers test for
// a positive value.
float tolerance(int noFreeCount, float noFreeLength, int oneFreeCount, float oneFreeLength, float twoFreeLength)
{
    if (noFreeCount > 0)
        return 0.8f * noFreeLength;
    if (oneFreeCount > 0)
        return oneFreeLength;
    return 1.2f * twoFreeLength;
}

float distanceBetween(const InterpretedMolCT* first, int firstAtom, const InterpretedMolCT* second, int secondAtom)
{
    const double dx = first->getAtomX(firstAtom) - second->getAtomX(secondAtom);
    const double dy = first->getAtomY(firstAtom) - second->getAtomY(secondAtom);
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

// The box of a molecule's atom positions; false when it has none.
bool atomBox(const InterpretedMolCT& molecule, double& xMin, double& yMin, double& xMax, double& yMax)
{
    bool any = false;
    MolCT::AtomRangeType atoms = molecule.allAtoms();
    for (MolCT::AtomIterator it = atoms.first; it != atoms.second; ++it) {
        const std::pair<float, float> xy = molecule.getAtomXY(*it);
        const double x = xy.first;
        const double y = xy.second;
        // One non-finite coordinate makes the box unusable; fartherApart then answers false and
        // the atoms are compared pair by pair.
        if (!std::isfinite(x) || !std::isfinite(y))
            return false;
        xMin = any ? std::min(xMin, x) : x;
        xMax = any ? std::max(xMax, x) : x;
        yMin = any ? std::min(yMin, y) : y;
        yMax = any ? std::max(yMax, y) : y;
        any = true;
    }
    return any;
}

// Whether every atom of one molecule lies farther than reach from every
// atom of the other, told from their boxes.
bool fartherApart(const InterpretedMolCT& first, const InterpretedMolCT& second, double reach)
{
    double ax0 = 0, ay0 = 0, ax1 = 0, ay1 = 0, bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
    if (!std::isfinite(reach) || !atomBox(first, ax0, ay0, ax1, ay1) || !atomBox(second, bx0, by0, bx1, by1))
        return false;
    // The gap between the boxes on each axis, 0 where they overlap: x ranges 0 to 10 and 25 to 30
    // give max(0, 15, -30) = 15.
    const double dx = std::max({0.0, bx0 - ax1, ax0 - bx1});
    const double dy = std::max({0.0, by0 - ay1, ay0 - by1});
    // A margin for the single-precision distances the clash test compares.
    return std::sqrt(dx * dx + dy * dy) > reach * 1.001 + 0.01;
}

} // namespace

void BaseChecker::setAvgCharSize(float size)
{
    mAvgCharSize = size > 0 ? size : 15;
}

void BaseChecker::resetPageCaches()
{
    // With a size of -1 the page's letter limit in clash is negative and matches no distance until
    // setAvgCharSize is called again.
    mAvgCharSize = -1;
    mPageBondTolerance = -1;
}

void BaseChecker::setFirstMolCT(InterpretedMolCT* molecule)
{
    mpFirstMolCT = molecule;
    mFirstAtom = -1;
    mFirstLetterSize = -1;
    mFirstBondTolerance = -1;
    mpCountedMolCT = molecule;
    mCarbonCounter.mpMolCT = molecule;
    mUnrecognizedCounter.mpMolCT = molecule;
    // Counted once here, so atoms changed later are not reflected until the molecule is set again.
    mCarbonCount = mCarbonCounter.count();
    mUnrecognizedCount = mUnrecognizedCounter.count();
}

void BaseChecker::setSecondMolCT(InterpretedMolCT* molecule)
{
    mpSecondMolCT = molecule;
    mSecondAtom = -1;
    mSecondLetterSize = -1;
    mSecondBondTolerance = -1;
}

float BaseChecker::letterSize(const InterpretedMolCT* molecule)
{
    Metrics::InterpretedMolCTMetrics* metrics = metricsOf(molecule);
    if (!metrics)
        return -1;
    if (metrics->mLetterSize == -1)
        metrics->calcLetters();
    return metrics->mLetterSize;
}

float BaseChecker::bondTolerance(const InterpretedMolCT* molecule)
{
    Metrics::InterpretedMolCTMetrics* metrics = metricsOf(molecule);
    if (!metrics)
        return -1;
    ensureLineLengths(*metrics);
    return tolerance(metrics->mNoFreeCount, metrics->mNoFreeLength, metrics->mOneFreeCount, metrics->mOneFreeLength,
                     metrics->mTwoFreeLength);
}

float BaseChecker::pageBondTolerance()
{
    // Only a positive value counts as cached; any other is worked out again on the next call.
    if (mPageBondTolerance > 0)
        return mPageBondTolerance;
    Metrics::InterpretedMolCTMetricsListener* listener = Metrics::InterpretedMolCTMetricsListenerFactory::create();
    if (listener->mLineCount == -1 || listener->mLineLength == -1)
        listener->calcBondLine();
    mPageBondTolerance = tolerance(listener->mNoFreeCount, listener->mNoFreeLength, listener->mOneFreeCount,
                                   listener->mOneFreeLength, listener->mTwoFreeLength);
    return mPageBondTolerance;
}

float BaseChecker::firstLetterSize()
{
    // Stays -1 while the molecule has no metrics, so the lookup is repeated until they exist.
    if (mFirstLetterSize == -1)
        mFirstLetterSize = letterSize(mpFirstMolCT);
    return mFirstLetterSize;
}

float BaseChecker::secondLetterSize()
{
    if (mSecondLetterSize == -1)
        mSecondLetterSize = letterSize(mpSecondMolCT);
    return mSecondLetterSize;
}

float BaseChecker::firstBondTolerance()
{
    if (mFirstBondTolerance <= 0)
        mFirstBondTolerance = bondTolerance(mpFirstMolCT);
    return mFirstBondTolerance;
}

float BaseChecker::secondBondTolerance()
{
    if (mSecondBondTolerance <= 0)
        mSecondBondTolerance = bondTolerance(mpSecondMolCT);
    return mSecondBondTolerance;
}

// Two atoms clash when their distance is within either the letter limit or the bond limit. The
// distance is handed back even without a clash, but is left unwritten when a molecule is null.
bool BaseChecker::clash(const InterpretedMolCT* first, const InterpretedMolCT* second, int firstAtom, int secondAtom,
                        float* distance)
{
    if (!first || !second)
        return false;
    const float d = distanceBetween(first, firstAtom, second, secondAtom);
    if (distance)
        *distance = d;

    const bool firstUnrecognized = first->isUnrecognizedAtom(firstAtom);
    const bool secondUnrecognized = second->isUnrecognizedAtom(secondAtom);
    float letterFactor = 0.8f;
    float bondFactor = 0.65f;
    // Unrecognised atoms widen the limits, and a carbon beside a non-carbon narrows them. With
    // letters 15 and bonds 40 the limits are 19.5 and 32 for two unrecognised atoms, 16.5 and 30
    // for one, 10.5 and 20 for carbon with non-carbon, and 12 and 26 otherwise.
    if (firstUnrecognized && secondUnrecognized) {
        letterFactor = 1.3f;
        bondFactor = 0.8f;
    } else if (firstUnrecognized || secondUnrecognized) {
        letterFactor = 1.1f;
        bondFactor = 0.75f;
    } else if (first->isCarbonAtom(firstAtom) != second->isCarbonAtom(secondAtom)) {
        letterFactor = 0.7f;
        bondFactor = 0.5f;
    }

    float letters = mAvgCharSize;
    float bonds = pageBondTolerance();
    // Within one molecule its own measures replace the page's, the larger of the two cached values
    // being used; if neither is positive, the page value stands.
    if (first == second) {
        const float a = firstLetterSize();
        const float b = secondLetterSize();
        if (a > 0 || b > 0)
            letters = std::max(a, b);
        const float s = firstBondTolerance();
        const float t = secondBondTolerance();
        if (s > 0 || t > 0)
            bonds = std::max(s, t);
    }
    return d <= letters * letterFactor || d <= bonds * bondFactor;
}

// True means that no new clash was found, which includes a null molecule. Only attached atoms are
// compared, not all pairs.
bool AtomClashChecker::analyze()
{
    InterpretedMolCT* molecule = mpFirstMolCT;
    if (!molecule)
        return true;
    bool none = true;
    MolCT::AtomRangeType atoms = molecule->allAtoms();
    for (MolCT::AtomIterator it = atoms.first; it != atoms.second; ++it) {
        const int b = *it;
        // An atom already marked is not examined again as b, but can still be met as the neighbour
        // e of another atom.
        if (molecule->isClashedAtom(b) || molecule->isSuperatomChild(b))
            continue;
        MolCT::AtomRangeType neighbours = molecule->attachedAtoms(b);
        for (MolCT::AtomIterator n = neighbours.first; n != neighbours.second; ++n) {
            const int e = *n;
            if (e == b || molecule->isSuperatomChild(e))
                continue;
            if (clash(molecule, molecule, b, e, nullptr)) {
                molecule->setClashedAtom(b, true);
                molecule->setClashedAtom(e, true);
                none = false;
                // One hit settles b; its other neighbours get their own turn in the outer loop.
                break;
            }
        }
    }
    return none;
}

// Returns true when no angle is too small. Neighbours are paired consecutively in attachment
// order, so three of them, p, q and r, give the angles p-q and q-r.
bool BondAngleChecker::analyze()
{
    InterpretedMolCT* molecule = mpFirstMolCT;
    if (!molecule)
        return true;
    bool none = true;
    MolCT::AtomRangeType atoms = molecule->allAtoms();
    for (MolCT::AtomIterator it = atoms.first; it != atoms.second; ++it) {
        const int a = *it;
        if (molecule->isSuperatomChild(a) || molecule->attachedBondCount(a) < 2)
            continue;
        std::vector<int> neighbours;
        MolCT::AtomRangeType range = molecule->attachedAtoms(a);
        for (MolCT::AtomIterator n = range.first; n != range.second; ++n)
            neighbours.push_back(*n);
        for (size_t i = 0; i + 1 < neighbours.size(); ++i) {
            const int p = neighbours[i];
            const int q = neighbours[i + 1];
            if (molecule->isSuperatomChild(p) || molecule->isSuperatomChild(q))
                continue;
            const float angle = Metrics::degAngle<float>(*molecule, a, p, q);
            // The value -1 stands for no angle; without this test it would pass as smaller than
            // the limit.
            if (angle != -1 && angle < mSmallestAngle) {
                molecule->setFaulty(true);
                molecule->addSmallBondAngleAtomPair(a, std::make_pair(p, q));
                none = false;
            }
        }
    }
    return none;
}

// The three length limits derive from the character size and change only here: size 10 gives 17,
// 11.5 and 7, while size 0 falls back to 15 and gives 25.5, 17.25 and 10.5.
void GarbageMolCTChecker::setAvgCharSize(float size)
{
    mAvgCharSize = size > 0 ? size : 15;
    mNoFreeThreshold = 1.7f * mAvgCharSize;
    mOneFreeThreshold = 1.15f * mAvgCharSize;
    mTwoFreeThreshold = 0.7f * mAvgCharSize;
}

// Here true means garbage, unlike the other checkers, where true means nothing was found. The
// tests run in order and the first that applies decides, so atom counts come before line lengths.
bool GarbageMolCTChecker::analyze()
{
    InterpretedMolCT* molecule = mpFirstMolCT;
    if (!molecule)
        return false;
    Metrics::InterpretedMolCTMetrics* metrics = metricsOf(molecule);
    if (metrics)
        ensureLineLengths(*metrics);
    if (metrics && metrics->mLineCount == 0)
        return true;
    if (mpCountedMolCT) {
        const int n = mpCountedMolCT->atomCount();
        // Holds when each atom is a carbon or unrecognised, as with one carbon and three
        // unrecognised atoms.
        if (n <= 4 && n - mCarbonCount == mUnrecognizedCount)
            return true;
        // More than one recognised non-carbon atom saves the molecule: 6 atoms with 3 carbons and
        // 1 unrecognised leave 2.
        if (n >= 4 && n - mCarbonCount - mUnrecognizedCount > 1)
            return false;
    } else if (mCarbonCount + mUnrecognizedCount == 0) {
        return true;
    }
    if (!metrics)
        return false;
    if (metrics->mNoFreeCount > 0 && metrics->mNoFreeLength <= mNoFreeThreshold)
        return true;
    if (metrics->mOneFreeCount > 0 && metrics->mOneFreeLength <= mOneFreeThreshold)
        return true;
    if (metrics->mTwoFreeCount > 0 && metrics->mTwoFreeLength <= mTwoFreeThreshold)
        return true;
    // Stored in the metrics, so a later check of the same molecule need not measure again.
    if (metrics->mAverageBondLength == -1)
        metrics->mAverageBondLength = Metrics::measureAverageBondLength<float>(*molecule, -1);
    return metrics->mAverageBondLength <= mTwoFreeThreshold;
}

// Looks for one pair of close atoms between the two molecules. False means a pair was found,
// marked and stored in mFirstAtom and mSecondAtom; the search stops there. True means none, or a
// null molecule.
bool MolCTBreakUpChecker::analyze()
{
    InterpretedMolCT* first = mpFirstMolCT;
    InterpretedMolCT* second = mpSecondMolCT;
    if (!first || !second)
        return true;
    // No atom pair of two molecules clashes beyond the widest factors of the
    // clash test; molecules that far apart are passed over whole.
    if (first != second && fartherApart(*first, *second, std::max(1.3 * mAvgCharSize, 0.8 * pageBondTolerance())))
        return true;
    MolCT::AtomRangeType atoms = first->allAtoms();
    for (MolCT::AtomIterator it = atoms.first; it != atoms.second; ++it) {
        const int a = *it;
        if (first->isSuperatomChild(a))
            continue;
        for (CloseAtomType& candidate : mCandidates)
            candidate = CloseAtomType();
        mCandidateCount = 0;
        MolCT::AtomRangeType others = second->allAtoms();
        for (MolCT::AtomIterator o = others.first; o != others.second; ++o) {
            const int b = *o;
            if (second->isBreakUpAtom(b) || second->isSuperatomChild(b))
                continue;
            // Two superatom roots are not paired with each other, and neither are two R-groups.
            if (first->isSuperatomRoot(a) && second->isSuperatomRoot(b))
                continue;
            if (first->isAtomRgroup(a) && second->isAtomRgroup(b))
                continue;
            float distance = 0;
            if (!clash(first, second, a, b, &distance))
                continue;
            CloseAtomType& candidate = mCandidates[static_cast<size_t>(mCandidateCount++)];
            candidate.mAtom = b;
            candidate.mDistance = distance;
            // Leaving the loop when the array is full keeps the index in range; the nearest is
            // then chosen among the candidates gathered so far.
            if (mCandidateCount == static_cast<int>(mCandidates.size()))
                break;
        }
        if (mCandidateCount == 0)
            continue;
        int chosen = 0;
        // The strict comparison keeps the earlier candidate when distances are equal.
        for (int k = 1; k < mCandidateCount; ++k)
            if (mCandidates[static_cast<size_t>(k)].mDistance < mCandidates[static_cast<size_t>(chosen)].mDistance)
                chosen = k;
        const int b = mCandidates[static_cast<size_t>(chosen)].mAtom;
        if (b > 0) {
            first->setBreakUpAtom(a, true);
            // A marked atom of the second molecule is passed over by later calls, so repeating
            // analyze can turn up further pairs.
            second->setBreakUpAtom(b, true);
            mFirstAtom = a;
            mSecondAtom = b;
            return false;
        }
    }
    return true;
}

} // namespace Checkers
} // namespace CT
