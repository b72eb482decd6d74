/*
 * Averages the sizes of label characters and the lengths and widths of drawn bond lines for one
 * molecule, then combines the line figures over the molecules of a page. The per-molecule records
 * live in the listener's map, and its calcBondLine fills in missing line lengths before it adds
 * them up. A count of 0 means measured with nothing found, while -1 still means not measured. Two
 * free-standing templates measure an angle and a fitted bond length straight from the atom
 * coordinates.
 */
#include "batch/document/model/InterpretedMolCTMetrics.h"

#include "molgraph/metrics/MolCTMetrics.h"

#include <algorithm>
#include <cmath>

namespace CT {
namespace Metrics {

void InterpretedMolCTMetrics::calcLetters()
{
    // Set to 0 before the molecule is tested, so a record without a molecule also counts as
    // computed.
    mLetterCount = 0;
    mLetterSize = 0;
    if (!mpMolecule)
        return;
    MolCT::AtomRangeType atoms = mpMolecule->allAtoms();
    for (MolCT::AtomIterator it = atoms.first; it != atoms.second; ++it) {
        if (!mpMolecule->hasAtomInterpretedProperty(*it))
            continue;
        const InterpretedAtomPropertyStoreType* store = mpMolecule->getAtomInterpretedProperty(*it).get();
        if (!store)
            continue;
        for (const Graphics::Primitives::Rectangle<float>& box : store->mCharacterBoxes) {
            // An empty box would raise the count without adding size and pull the average down.
            if (box.width == 0 && box.height == 0)
                continue;
            ++mLetterCount;
            // The larger side stands for the character, without its sign: a box of 6 by -9 adds 9.
            // The field holds the sum until the division after the loop.
            mLetterSize += std::max(std::fabs(box.width), std::fabs(box.height));
        }
    }
    if (mLetterCount > 0)
        mLetterSize /= mLetterCount;
}

void InterpretedMolCTMetrics::calcBondLineLength()
{
    mLineCount = mTwoFreeCount = mOneFreeCount = mNoFreeCount = 0;
    mLineLength = mTwoFreeLength = mOneFreeLength = mNoFreeLength = 0;
    if (!mpMolecule)
        return;
    MolCT::BondRangeType bonds = mpMolecule->allBonds();
    for (MolCT::BondIterator it = bonds.first; it != bonds.second; ++it) {
        if (!mpMolecule->hasBondInterpretedProperty(*it))
            continue;
        const InterpretedBondPropertyStoreType* store = mpMolecule->getBondInterpretedProperty(*it).get();
        if (!store)
            continue;
        // Each drawn line counts by itself, so a bond drawn with two lines adds two lengths.
        for (const InterpretedBondLineType& line : store->mLines) {
            const float dx = line.mStartX - line.mEndX;
            const float dy = line.mStartY - line.mEndY;
            const float length = std::sqrt(dx * dx + dy * dy);
            if (length == 0)
                continue;
            ++mLineCount;
            mLineLength += length;
            // The three classes exclude each other, so their counts add up to mLineCount. Their
            // lengths are sums here and become averages below, each divided by its own count.
            if (line.mStartFree && line.mEndFree) {
                ++mTwoFreeCount;
                mTwoFreeLength += length;
            } else if (line.mStartFree || line.mEndFree) {
                ++mOneFreeCount;
                mOneFreeLength += length;
            } else {
                ++mNoFreeCount;
                mNoFreeLength += length;
            }
        }
    }
    if (mLineCount > 0)
        mLineLength /= mLineCount;
    if (mTwoFreeCount > 0)
        mTwoFreeLength /= mTwoFreeCount;
    if (mOneFreeCount > 0)
        mOneFreeLength /= mOneFreeCount;
    if (mNoFreeCount > 0)
        mNoFreeLength /= mNoFreeCount;
}

void InterpretedMolCTMetrics::calcBondLineWidth()
{
    // Unlike the other two calculations this one does not reset its result: without a usable width
    // mLineWidth keeps its former value, -1 in a new record.
    if (!mpMolecule)
        return;
    long sum = 0;
    int count = 0;
    MolCT::BondRangeType bonds = mpMolecule->allBonds();
    for (MolCT::BondIterator it = bonds.first; it != bonds.second; ++it) {
        if (!mpMolecule->hasBondInterpretedProperty(*it))
            continue;
        const InterpretedBondPropertyStoreType* store = mpMolecule->getBondInterpretedProperty(*it).get();
        if (!store)
            continue;
        // A negative width is left out of both sum and count, while a width of 0 is included.
        for (const InterpretedBondLineType& line : store->mLines)
            if (line.mWidth >= 0) {
                sum += line.mWidth;
                ++count;
            }
    }
    // The cast keeps the fraction: widths 2 and 3 give 5 / 2 = 2.5.
    if (count > 0)
        mLineWidth = static_cast<float>(sum) / count;
}

void InterpretedMolCTMetricsListener::reset()
{
    // Records are keyed by the molecule's address and also hold that pointer, so they must not
    // outlast the molecules. Clearing also ends the life of pointers handed out by find.
    mMetrics.clear();
    mLineCount = mTwoFreeCount = mOneFreeCount = mNoFreeCount = -1;
    mLineLength = mTwoFreeLength = mOneFreeLength = mNoFreeLength = -1;
}

InterpretedMolCTMetrics* InterpretedMolCTMetricsListener::find(const InterpretedMolCT* molecule)
{
    // Looks the key up without adding it, which operator[] would do. The pointer stays good while
    // other records are added, since map nodes do not move.
    MapType::iterator it = mMetrics.find(molecule);
    return it == mMetrics.end() ? nullptr : &it->second;
}

void InterpretedMolCTMetricsListener::calcBondLine()
{
    // The four arrays here and the two in the loop share one order: all lines, two free ends, one
    // free end, none. A change to one has to be made in all of them.
    int* counts[4] = {&mLineCount, &mTwoFreeCount, &mOneFreeCount, &mNoFreeCount};
    float* lengths[4] = {&mLineLength, &mTwoFreeLength, &mOneFreeLength, &mNoFreeLength};
    int molecules[4] = {0, 0, 0, 0};
    for (int k = 0; k < 4; ++k) {
        *counts[k] = 0;
        *lengths[k] = 0;
    }
    for (MapType::value_type& entry : mMetrics) {
        InterpretedMolCTMetrics& m = entry.second;
        // Records already measured are reused, so later changes to a molecule's lines do not show
        // until its record is reset.
        if (m.mLineCount == -1 || m.mLineLength == -1)
            m.calcBondLineLength();
        const int moleculeCounts[4] = {m.mLineCount, m.mTwoFreeCount, m.mOneFreeCount, m.mNoFreeCount};
        const float moleculeLengths[4] = {m.mLineLength, m.mTwoFreeLength, m.mOneFreeLength, m.mNoFreeLength};
        // Counts are totals, but lengths are averages of the molecules' averages, so each molecule
        // weighs the same. One with 10 lines averaging 20 and one with 2 averaging 40 give 12
        // lines and a length of 30, not 23.3. A molecule without lines of a class is left out of
        // that class's divisor.
        for (int k = 0; k < 4; ++k)
            if (moleculeCounts[k] > 0) {
                *counts[k] += moleculeCounts[k];
                *lengths[k] += moleculeLengths[k];
                ++molecules[k];
            }
    }
    for (int k = 0; k < 4; ++k)
        if (molecules[k] > 0)
            *lengths[k] /= molecules[k];
}

template <typename T>
T degAngle(const MolCT& molecule, int a, int b, int c)
{
    if (!molecule.testAtom(a) || !molecule.testAtom(b) || !molecule.testAtom(c))
        return -1;
    typedef Graphics::Primitives::Point<T> PointType;
    const PointType pa(molecule.getAtomX(a), molecule.getAtomY(a));
    const PointType pb(molecule.getAtomX(b), molecule.getAtomY(b));
    const PointType pc(molecule.getAtomX(c), molecule.getAtomY(c));
    for (const PointType& p : {pb, pc}) {
        const T dx = p.x - pa.x;
        const T dy = p.y - pa.y;
        // Compares squares to save the root: 25 is 5 squared, so an atom offset by (3, 4) is still
        // too close. This also keeps out coinciding atoms, which define no direction.
        if (dx * dx + dy * dy <= 25)
            return -1;
    }
    const double angle = Graphics::Primitives::PointMetrics<T>::radAngle(pa, pb, pc);
    return static_cast<T>(angle * 180.0 / M_PI);
}

template <typename T>
T measureAverageBondLengthInBounds(const MolCT& molecule,
                                   const typename Graphics::GraphicsTraits<T>::RectangleType& rect)
{
    // The fitting moves atoms, so it works on a copy and leaves the caller's molecule as it was.
    MolCT copy(molecule);
    const typename Graphics::GraphicsTraits<T>::RectangleType bounds = measureBounds<T>(copy);
    if (bounds.width == 0 && bounds.height == 0)
        return -1;
    // A flat side gives an infinite ratio, so the other side decides and nothing is divided by 0.
    // Both sides being 0 was ruled out above.
    const double heightRatio = bounds.height == 0 ? HUGE_VAL : static_cast<double>(rect.height) / bounds.height;
    const double widthRatio = bounds.width == 0 ? HUGE_VAL : static_cast<double>(rect.width) / bounds.width;
    // The smaller ratio makes the drawing fit both ways: bounds 10 wide and 5 high in a rectangle
    // 40 by 10 give 4 and 2, so the scale is 2.
    const T scale = static_cast<T>(std::min(heightRatio, widthRatio));
    typedef Graphics::Primitives::Transform<T> TransformType;
    const TransformType toOrigin = Graphics::Primitives::TranslateTransform<T>(-(bounds.x + bounds.width / 2),
                                                                               -(bounds.y + bounds.height / 2));
    const TransformType scaling = Graphics::Primitives::ScaleTransform<T>(scale, scale);
    const TransformType toRect =
        Graphics::Primitives::TranslateTransform<T>(rect.x + rect.width / 2, rect.y + rect.height / 2);
    // The centre of the bounds goes to the origin, is scaled there and then goes to the centre of
    // the rectangle. Only the scale affects the length measured next.
    CT::Operators::transform<T>(copy, toOrigin * scaling * toRect);
    return measureAverageBondLength<T>(copy, -1);
}

// The template bodies are in this source file, so other sources can link only the types
// instantiated here; a new type needs its own lines.
template float degAngle<float>(const MolCT&, int, int, int);
template float measureAverageBondLengthInBounds<float>(const MolCT&,
                                                       const Graphics::GraphicsTraits<float>::RectangleType&);

} // namespace Metrics
} // namespace CT
