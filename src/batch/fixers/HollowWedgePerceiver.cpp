/*
 * Decides whether two lines can be the long sides of a hollow wedge, going from cheap tests to
 * costly ones: free ends, the optional closing line, the gaps between the ends, then the lines
 * that continue each side. The neighbour records are refilled for each pair that gets that far,
 * but the mismatch flag is only ever set here, so whoever reuses a perceiver must clear it before
 * an unrelated pair.
 */
#include "batch/fixers/HollowWedgePerceiver.h"

#include "batch/ctbuilders/GroupBuilding.h"
#include "batch/ctbuilders/ItemMetrics.h"
#include "batch/ctbuilders/PairMetrics.h"

#include <algorithm>

namespace CtBuilders {

namespace {

int shortestEndDistance(const Vectorizers::Section& a, const Vectorizers::Section& b)
{
    return std::min({a.first.distance(b.first), a.first.distance(b.second), a.second.distance(b.first),
                     a.second.distance(b.second)});
}

// A collinear entry counts unless an atom at that end lies nearer.
bool validCollinear(const BondLineItemNeighbour& record, int collinear, int atom)
{
    const auto& line = record.mEntries[static_cast<size_t>(collinear)];
    if (!line.mpBondLineItem)
        return false;
    const auto& label = record.mEntries[static_cast<size_t>(atom)];
    // On a tie the atom wins: with the line at 3, an atom at 3 discards the entry and one at 4
    // keeps it.
    return !label.mpAtomItem || label.mDistance > line.mDistance;
}

} // namespace

bool HollowWedgedBondLinePerceiver::isHollowWedged()
{
    if (!mpFirstLine || !mpSecondLine)
        return false;
    const BondLineItem& a = *mpFirstLine;
    const BondLineItem& b = *mpSecondLine;
    if (a.mStartFree || a.mEndFree || b.mStartFree || b.mEndFree)
        return false;
    if (mpClosingLine) {
        const BondLineItem& x = *mpClosingLine;
        if (x.mStartFree || x.mEndFree)
            return false;
        if (CtItemGroupBuilder::rejectedWedgePair(ItemGeometry::closestEndPair(a.mSection, x.mSection), a.mStyle, x.mStyle))
            return false;
        // The two sides are tested differently, the first by end distance and the second by touch,
        // so swapping them may change the answer.
        if (shortestEndDistance(a.mSection, x.mSection) > BondLineItemPairMetrics<float>::getDistanceTol(a, x) ||
            !BondLineItemPairMetrics<float>::touch(b, x))
            return false;
    }
    const int close = shortestEndDistance(a.mSection, b.mSection);
    const int wide = Vectorizers::SectionPairMetrics::distanceOfFarEnds(a.mSection, b.mSection);
    // The near ends may be at most 6 apart and at most half the far gap: 4 against 10 passes, 6
    // against 10 fails.
    if (close > 6 || close > 0.5f * wide || wide > MetricsMetaData<float>::getMaxShortBondLength())
        return false;

    mFirstNeighbour.reset();
    BondLineItemNeighbourFinder::findBondLineItems(mFirstNeighbour, &a);
    mSecondNeighbour.reset();
    BondLineItemNeighbourFinder::findBondLineItems(mSecondNeighbour, &b);

    typedef BondLineItemNeighbour N;
    const bool anyValid = validCollinear(mFirstNeighbour, N::StartCollinear, N::StartAtom) ||
                          validCollinear(mFirstNeighbour, N::EndCollinear, N::EndAtom) ||
                          validCollinear(mSecondNeighbour, N::StartCollinear, N::StartAtom) ||
                          validCollinear(mSecondNeighbour, N::EndCollinear, N::EndAtom);
    // With no continuation to compare, a mismatch left by an earlier call still rejects the pair.
    if (!anyValid)
        return !mCollinearMismatch;
    const BondLineItem* firstLines[2] = {mFirstNeighbour.line(N::StartCollinear), mFirstNeighbour.line(N::EndCollinear)};
    const BondLineItem* secondLines[2] = {mSecondNeighbour.line(N::StartCollinear),
                                          mSecondNeighbour.line(N::EndCollinear)};
    const bool firstHas = firstLines[0] || firstLines[1];
    const bool secondHas = secondLines[0] || secondLines[1];
    // The sides agree only if both have a continuation and every one found is the same line; {P,
    // none} against {P, Q} differs because of Q.
    bool differ = firstHas != secondHas;
    for (const BondLineItem* p : firstLines)
        for (const BondLineItem* q : secondLines)
            if (p && q && p != q)
                differ = true;
    if (differ) {
        mCollinearMismatch = true;
        return false;
    }
    return !mCollinearMismatch;
}

} // namespace CtBuilders
