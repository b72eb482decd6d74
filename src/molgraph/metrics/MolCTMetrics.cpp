/*
 * Measures connection tables in the plane and computes how to place one relative to another. The
 * basic measures are bond length, bounds, closest atoms and neighbours lying far apart. To join a
 * fragment to a target, the code derives a scale from the two bond lengths, collects candidate
 * rotations, applies each to a copy of the fragment and keeps the one that leaves the atoms least
 * crowded. Atoms and bonds are reached through the table's ranges, which a filter may narrow, so a
 * count from the table can exceed what a loop visits. An index of -1 stands for no atom.
 */
#include "molgraph/metrics/MolCTMetrics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "molgraph/ct/MolCT.h"

namespace CT {

namespace {

template <typename T>
typename Graphics::GraphicsTraits<T>::PointType positionOf(const MolCT& ct, int atom)
{
    std::pair<float, float> xy = ct.getAtomXY(atom);
    return typename Graphics::GraphicsTraits<T>::PointType(static_cast<T>(xy.first), static_cast<T>(xy.second));
}

template <typename T>
T squaredDistance(const Graphics::Primitives::Point<T>& a, const Graphics::Primitives::Point<T>& b)
{
    T dx = a.x - b.x;
    T dy = a.y - b.y;
    return dx * dx + dy * dy;
}

template <typename T>
T distance(const Graphics::Primitives::Point<T>& a, const Graphics::Primitives::Point<T>& b)
{
    return std::sqrt(squaredDistance(a, b));
}

// Holds the atoms the range shows, which can be fewer than atomCount(). Code that goes through
// pairs or rereads the list uses this copy.
std::vector<int> atomsOf(const MolCT& ct)
{
    std::vector<int> atoms;
    MolCT::AtomRangeType range = ct.allAtoms();
    for (MolCT::AtomIterator it = range.first; it != range.second; ++it)
        atoms.push_back(*it);
    return atoms;
}

std::vector<int> neighboursOf(const MolCT& ct, int atom)
{
    std::vector<int> atoms;
    MolCT::AtomRangeType range = ct.attachedAtoms(atom);
    for (MolCT::AtomIterator it = range.first; it != range.second; ++it)
        atoms.push_back(*it);
    return atoms;
}

} // namespace

namespace Metrics {

// Adds up, for each atom of a, the squared distance to the nearest atom of b. With a at (0,0) and
// (3,0) and b at (0,4) the sum is 16 + 25 = 41. The result depends on the order of the arguments,
// because atoms of b that are nearest to nothing add nothing.
template <typename T>
T calculateDistance2(const MolCT& a, const MolCT& b)
{
    // Limits what one atom can add: beyond 256 units (256 * 256 = 65536) more distance no longer
    // counts. If b shows no atoms, each atom of a adds exactly this value.
    const T cap = static_cast<T>(65536);
    std::vector<int> atomsOfB = atomsOf(b);
    T sum = 0;
    MolCT::AtomRangeType range = a.allAtoms();
    for (MolCT::AtomIterator it = range.first; it != range.second; ++it) {
        typename Graphics::GraphicsTraits<T>::PointType p = positionOf<T>(a, *it);
        T nearest = cap;
        for (int other : atomsOfB) {
            T d2 = squaredDistance(p, positionOf<T>(b, other));
            if (d2 < nearest)
                nearest = d2;
        }
        sum += nearest;
    }
    return sum;
}

// Returns 0 for a table with at most one atom, and also when two atoms coincide. If the table
// counts more atoms but shows fewer than two, no pair is compared and the largest value of T comes
// back; callers have to test for it.
template <typename T>
T measureMinimumAtomPairDistance(const MolCT& ct)
{
    if (ct.atomCount() <= 1)
        return 0;
    std::vector<int> atoms = atomsOf(ct);
    T minimum = std::numeric_limits<T>::max();
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        typename Graphics::GraphicsTraits<T>::PointType p = positionOf<T>(ct, atoms[i]);
        // Starting at i + 1 visits each pair once and never compares an atom with itself.
        for (std::size_t j = i + 1; j < atoms.size(); ++j) {
            T d = distance(p, positionOf<T>(ct, atoms[j]));
            if (d < minimum)
                minimum = d;
        }
    }
    return minimum;
}

// Tries the mean over the shown bonds first, then the smallest distance between atoms, then
// defaultValue. Bonds of length 1 and 2 give 1.5. A result of 0 is replaced by defaultValue, so
// callers that divide by the length can pass a marker such as -1 and test for it.
template <typename T>
T measureAverageBondLength(const MolCT& ct, T defaultValue)
{
    if (ct.bondCount() > 0) {
        T sum = 0;
        int count = 0;
        MolCT::BondRangeType bonds = ct.allBonds();
        for (MolCT::BondIterator it = bonds.first; it != bonds.second; ++it) {
            std::pair<int, int> ends = ct.bondToAtoms(*it);
            sum += distance(positionOf<T>(ct, ends.first), positionOf<T>(ct, ends.second));
            ++count;
        }
        // A filter that hides every bond leaves nothing to average: measure
        // as for a table without bonds.
        if (count > 0) {
            T mean = sum / static_cast<T>(count);
            // A mean of 0 means that all bonds have coinciding ends; the distance between atoms is
            // not tried in that case.
            return mean == 0 ? defaultValue : mean;
        }
    }
    if (ct.atomCount() > 1) {
        T minimum = measureMinimumAtomPairDistance<T>(ct);
        // The largest value means fewer than two atoms are shown.
        if (minimum == 0 || minimum == std::numeric_limits<T>::max())
            return defaultValue;
        return minimum;
    }
    return defaultValue;
}

// The rectangle is given as corner, width and height: atoms at (1,5) and (4,2) give corner (1,2),
// width 3 and height 3. One atom gives a rectangle of size 0 at its position, no atoms one of size
// 0 at the origin.
template <typename T>
typename Graphics::GraphicsTraits<T>::RectangleType measureBounds(const MolCT& ct)
{
    std::vector<int> atoms = atomsOf(ct);
    if (atoms.empty())
        return typename Graphics::GraphicsTraits<T>::RectangleType(0, 0, 0, 0);
    typename Graphics::GraphicsTraits<T>::PointType first = positionOf<T>(ct, atoms.front());
    // Starting from a real atom, not from 0, keeps the origin out of the bounds when all atoms lie
    // away from it.
    T minX = first.x, maxX = first.x, minY = first.y, maxY = first.y;
    for (int atom : atoms) {
        typename Graphics::GraphicsTraits<T>::PointType p = positionOf<T>(ct, atom);
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return typename Graphics::GraphicsTraits<T>::RectangleType(minX, minY, maxX - minX, maxY - minY);
}

// Both results stay -1 unless the atom exists, has two bonds or more and shows at least two
// neighbours. Comparing squared distances gives the same order as distances and saves the roots.
template <typename T>
void getTwoFurthermostAttachedAtoms(const MolCT& ct, int atom, int& first, int& second)
{
    first = -1;
    second = -1;
    if (!ct.testAtom(atom) || ct.attachedBondCount(atom) < 2)
        return;
    std::vector<int> neighbours = neighboursOf(ct, atom);
    // Below any squared distance, so that even two coinciding neighbours are chosen. On a tie the
    // pair found first stays.
    T best = -1;
    for (std::size_t i = 0; i < neighbours.size(); ++i) {
        typename Graphics::GraphicsTraits<T>::PointType p = positionOf<T>(ct, neighbours[i]);
        for (std::size_t j = i + 1; j < neighbours.size(); ++j) {
            T d2 = squaredDistance(p, positionOf<T>(ct, neighbours[j]));
            if (d2 > best) {
                best = d2;
                first = neighbours[i];
                second = neighbours[j];
            }
        }
    }
}

// Unlike the method above, this one also reports a single neighbour: first is set, second stays -1
// and the result is 0. Without neighbours both are -1 and so is the result.
template <typename T>
T findFarestAttachedAtoms(const MolCT& ct, int atom, int& first, int& second)
{
    first = -1;
    second = -1;
    std::vector<int> farAtoms;
    MolCT::BondRangeType bonds = ct.attachedBonds(atom);
    for (MolCT::BondIterator it = bonds.first; it != bonds.second; ++it)
        farAtoms.push_back(ct.bondToOtherAtom(*it, atom).first);
    if (farAtoms.empty())
        return -1;
    if (ct.attachedBondCount(atom) == 1) {
        first = farAtoms.front();
        return 0;
    }
    T best = -1;
    for (std::size_t i = 0; i < farAtoms.size(); ++i)
        for (std::size_t j = 0; j < farAtoms.size(); ++j) {
            if (i == j)
                continue;
            T d = distance(positionOf<T>(ct, farAtoms[i]), positionOf<T>(ct, farAtoms[j]));
            if (d > best) {
                best = d;
                first = farAtoms[i];
                second = farAtoms[j];
            }
        }
    return best;
}

// Fills angles with the rotations, in radians, worth trying for the fragment about fragmentAtom.
// An empty list means that no direction can be derived, for instance because one of the atoms has
// no neighbours; the caller then places the fragment unrotated. Two entries leave the choice to
// the caller.
template <typename T>
void radAnglesForRotation(const MolCT& target, int targetAtom, const MolCT& fragment, int fragmentAtom,
                          std::list<double>& angles)
{
    typedef typename Graphics::GraphicsTraits<T>::PointType PointType;
    typedef Graphics::Primitives::PointMetrics<T> PointMetricsType;

    angles.clear();
    if (!fragment.testAtom(fragmentAtom))
        return;
    std::vector<int> targetNeighbours = neighboursOf(target, targetAtom);
    std::vector<int> fragmentNeighbours = neighboursOf(fragment, fragmentAtom);
    if (targetNeighbours.empty() || fragmentNeighbours.empty())
        return;

    PointType a = positionOf<T>(target, targetAtom);
    PointType b = positionOf<T>(fragment, fragmentAtom);
    PointType firstOfA = positionOf<T>(target, targetNeighbours.front());
    PointType firstOfB = positionOf<T>(fragment, fragmentNeighbours.front());
    // Directions from each joining atom to its first neighbour, taken relative to that atom so
    // that both can be compared about a common origin. On the target side only this first
    // neighbour counts.
    PointType u(firstOfA.x - a.x, firstOfA.y - a.y);
    PointType v(firstOfB.x - b.x, firstOfB.y - b.y);
    const PointType origin;

    if (fragment.attachedBondCount(fragmentAtom) == 1) {
        std::pair<int, bool> bond = fragment.atomsToBond(fragmentAtom, fragmentNeighbours.front());
        if (!bond.second)
            return;
        // Order 3 asks for a straight line, so 180 degrees is the only candidate. Other orders get
        // a bend of 120 degrees, which can go to either side: 120 and 240.
        if (fragment.getBondOrder(bond.first) == 3) {
            angles.push_back(PointMetricsType::radAngleForRotation(origin, u, v, 3.141592653589793));
        } else {
            angles.push_back(PointMetricsType::radAngleForRotation(origin, u, v, 2.0943951023931953));
            angles.push_back(PointMetricsType::radAngleForRotation(origin, u, v, 4.1887902047863905));
        }
        return;
    }

    int i1 = -1;
    int i2 = -1;
    getTwoFurthermostAttachedAtoms<T>(fragment, fragmentAtom, i1, i2);
    if (i1 == -1 || i2 == -1)
        return;
    PointType p1 = positionOf<T>(fragment, i1);
    PointType p2 = positionOf<T>(fragment, i2);
    double radians = PointMetricsType::radAngle(b, p1, p2);
    float degrees = static_cast<float>(radians * 180.0 / 3.141592653589793);
    // Near a straight angle the midpoint of the two neighbours falls almost on fragmentAtom and
    // gives no usable direction: (1,0) and (-1,0) around (0,0) have the midpoint (0,0). The
    // direction to one neighbour is used instead, with the two perpendicular positions, 90 and 270
    // degrees, as candidates.
    if (degrees > 170.0f) {
        v = PointType(p1.x - b.x, p1.y - b.y);
        angles.push_back(PointMetricsType::radAngleForRotation(origin, u, v, 1.5707963267948966));
        angles.push_back(PointMetricsType::radAngleForRotation(origin, u, v, 4.71238898038469));
    } else {
        const T half = static_cast<T>(0.5);
        // The midpoint stands for the side on which the fragment's neighbours lie: (1,0) and (0,1)
        // around (0,0) give the direction (0.5,0.5). The 180 degrees asked for below set that side
        // against the target's first neighbour.
        PointType middle((p1.x + p2.x) * half, (p1.y + p2.y) * half);
        v = PointType(middle.x - b.x, middle.y - b.y);
        angles.push_back(PointMetricsType::radAngleForRotation(origin, u, v, 3.141592653589793));
    }
}

// Builds the transform that brings fragmentAtom onto targetAtom at the target's bond length.
// Scaling and rotation stand between the two translations, so they act about fragmentAtom; this
// relies on the left factor of a product being applied first.
template <typename T>
typename Graphics::GraphicsTraits<T>::TransformType
calculateMolCTPositioningTransform(const MolCT& target, int targetAtom, const MolCT& fragment, int fragmentAtom)
{
    typedef typename Graphics::GraphicsTraits<T>::TransformType TransformType;
    typedef typename Graphics::GraphicsTraits<T>::PointType PointType;

    PointType a = positionOf<T>(target, targetAtom);
    PointType b = positionOf<T>(fragment, fragmentAtom);
    TransformType toOrigin = Graphics::Primitives::TranslateTransform<T>(-b.x, -b.y);
    TransformType toTarget = Graphics::Primitives::TranslateTransform<T>(a.x, a.y);

    T targetLength = measureAverageBondLength<T>(target, static_cast<T>(-1));
    T fragmentLength = measureAverageBondLength<T>(fragment, static_cast<T>(-1));
    T scale = 1;
    // Lengths of 30 and 1.5 give a scale of 20. If the target has no length, or the fragment's is
    // missing (-1) or at most 0.05, the scale stays 1, which avoids a division by almost nothing.
    if (targetLength != static_cast<T>(-1) && static_cast<double>(fragmentLength) > 0.05)
        scale = targetLength / fragmentLength;
    TransformType scaling = Graphics::Primitives::ScaleTransform<T>(scale, scale);

    std::list<double> angles;
    radAnglesForRotation<T>(target, targetAtom, fragment, fragmentAtom, angles);
    if (angles.empty())
        return toOrigin * scaling * toTarget;
    if (angles.size() == 1)
        return toOrigin * scaling
             * Graphics::Primitives::RotateTransform<T>(static_cast<T>(angles.front())) * toTarget;

    TransformType best = toOrigin * scaling * toTarget;
    // Scores are sums of squares and not below 0, so the first candidate replaces this start
    // value; on a tie the earlier candidate stays.
    T bestScore = -1;
    for (double angle : angles) {
        TransformType candidate =
            toOrigin * scaling * Graphics::Primitives::RotateTransform<T>(static_cast<T>(angle)) * toTarget;
        // A fresh copy for each angle: the fragment itself stays unchanged and every candidate
        // starts from the original coordinates.
        MolCT placed(fragment);
        Operators::transform<T>(placed, candidate);
        // A larger sum means that the target's atoms are further from the placed fragment, so the
        // least crowded candidate wins.
        T score = calculateDistance2<T>(target, placed);
        if (score > bestScore) {
            bestScore = score;
            best = candidate;
        }
    }
    return best;
}

template <typename T>
typename Graphics::GraphicsTraits<T>::TransformType
calculatePositioningTransform(const typename Graphics::GraphicsTraits<T>::PointType& targetPoint,
                              const typename Graphics::GraphicsTraits<T>::PointType& sourcePoint, T targetLength,
                              T sourceLength)
{
    // Scales and shifts without rotating, so that sourcePoint lands on targetPoint. With target
    // (10,20), source (2,3) and lengths 30 and 15 the scale is 2 and the shifts are 6 and 14: 2 *
    // 2 + 6 = 10 and 2 * 3 + 14 = 20. A source length of 0 keeps the scale at 1.
    T scale = sourceLength != 0 ? targetLength / sourceLength : static_cast<T>(1);
    return typename Graphics::GraphicsTraits<T>::TransformType(scale, 0, targetPoint.x - scale * sourcePoint.x, 0,
                                                               scale, targetPoint.y - scale * sourcePoint.y);
}

// Finds a free position next to the atom, on the side away from its neighbours, and turns it about
// the atom by angleDeg. A positive angle turns from the x axis towards the y axis.
template <typename T>
void calcOppositePositionFromAttachedAtoms(const MolCT& ct, int atom,
                                           typename Graphics::GraphicsTraits<T>::PointType& result, int angleDeg)
{
    typedef typename Graphics::GraphicsTraits<T>::PointType PointType;

    T phi = static_cast<T>(angleDeg * 3.141592653589793 / 180.0);
    T c = std::cos(phi);
    T s = std::sin(phi);
    PointType p = positionOf<T>(ct, atom);

    int i1 = -1;
    int i2 = -1;
    findFarestAttachedAtoms<T>(ct, atom, i1, i2);
    if (i1 == -1) {
        // Without a neighbour there is no side to avoid: the position is 10 units along y, and
        // angleDeg has no effect.
        result = PointType(p.x, p.y + static_cast<T>(10));
        return;
    }
    PointType w;
    T k = 1;
    PointType n1 = positionOf<T>(ct, i1);
    if (i2 == -1) {
        // With one neighbour the position is its mirror image through the atom, at the same
        // distance: atom (0,0) and neighbour (-2,0) give (2,0), or (0,2) for 90 degrees.
        w = PointType(p.x - n1.x, p.y - n1.y);
    } else {
        PointType n2 = positionOf<T>(ct, i2);
        const T half = static_cast<T>(0.5);
        PointType middle((n1.x + n2.x) * half, (n1.y + n2.y) * half);
        w = PointType(p.x - middle.x, p.y - middle.y);
        // Brings the offset close to the mean distance of the two neighbours; the added 0.5 keeps
        // the divisor above 0 when the atom lies on their midpoint. For atom (0,0) and neighbours
        // (-3,4) and (-3,-4), w is (3,0), the mean 5 and k = 5 / 3.5, about 1.43, so the position
        // is about (4.29,0).
        k = (distance(p, n1) + distance(p, n2)) * half / (half + std::sqrt(w.x * w.x + w.y * w.y));
    }
    w = PointType(k * w.x, k * w.y);
    result = PointType(p.x + (c * w.x - s * w.y), p.y + (s * w.x + c * w.y));
}

// The template bodies are only in this source file, so other sources can link just the types
// instantiated here. Another type needs its own line for each function.
template float calculateDistance2<float>(const MolCT&, const MolCT&);
template float measureMinimumAtomPairDistance<float>(const MolCT&);
template float measureAverageBondLength<float>(const MolCT&, float);
template Graphics::GraphicsTraits<float>::RectangleType measureBounds<float>(const MolCT&);
template void getTwoFurthermostAttachedAtoms<float>(const MolCT&, int, int&, int&);
template float findFarestAttachedAtoms<float>(const MolCT&, int, int&, int&);
template void radAnglesForRotation<float>(const MolCT&, int, const MolCT&, int, std::list<double>&);
template Graphics::GraphicsTraits<float>::TransformType calculateMolCTPositioningTransform<float>(const MolCT&, int,
                                                                                                 const MolCT&, int);
template Graphics::GraphicsTraits<float>::TransformType
calculatePositioningTransform<float>(const Graphics::GraphicsTraits<float>::PointType&,
                                     const Graphics::GraphicsTraits<float>::PointType&, float, float);
template void calcOppositePositionFromAttachedAtoms<float>(const MolCT&, int, Graphics::GraphicsTraits<float>::PointType&,
                                                           int);

} // namespace Metrics

namespace Operators {

// Moves every shown atom in place; atoms hidden by a filter keep their coordinates. Elements 0 to
// 2 make the new x and 3 to 5 the new y, with the shift in 2 and 5, the same order in which
// calculatePositioningTransform() passes them.
template <typename T>
void transform(CT::MolCT& ct, const typename Graphics::GraphicsTraits<T>::TransformType& transform)
{
    std::vector<int> atoms = atomsOf(ct);
    for (int atom : atoms) {
        std::pair<float, float> xy = ct.getAtomXY(atom);
        T x = static_cast<T>(xy.first);
        T y = static_cast<T>(xy.second);
        // Both new values are computed from the old x and y before either is stored.
        T newX = transform[0] * x + transform[1] * y + transform[2];
        T newY = transform[3] * x + transform[4] * y + transform[5];
        ct.setAtomXY(atom, static_cast<float>(newX), static_cast<float>(newY));
    }
}

template void transform<float>(CT::MolCT&, const Graphics::GraphicsTraits<float>::TransformType&);

} // namespace Operators
} // namespace CT
