#pragma once

#include <list>

#include "molgraph/graphics/Primitives.h"

namespace CT {

class MolCT;

// Measures on the drawing coordinates of a table, always through its view.
// Only the float instances exist.
namespace Metrics {

// Sum over the atoms of a of the squared distance to the nearest atom of b,
// each term at most 65536.
template <typename T>
T calculateDistance2(const MolCT& a, const MolCT& b);

// Smallest distance between two atoms of the view; 0 for a table of at most
// one atom, the largest finite value when fewer than two atoms are shown.
template <typename T>
T measureMinimumAtomPairDistance(const MolCT& ct);

// Mean length of the bonds of the view; without (visible) bonds the minimum
// atom pair distance; the default when there is nothing to measure.
template <typename T>
T measureAverageBondLength(const MolCT& ct, T defaultValue);

// Smallest rectangle holding the atoms of the view; 0, 0, 0, 0 when none.
template <typename T>
typename Graphics::GraphicsTraits<T>::RectangleType measureBounds(const MolCT& ct);

// The two neighbours of the atom furthest apart; -1 each when the atom has
// fewer than two bonds.
template <typename T>
void getTwoFurthermostAttachedAtoms(const MolCT& ct, int atom, int& first, int& second);

// The two neighbours furthest apart and their distance; a single-bonded atom
// answers its neighbour and 0, an atom without visible bonds -1.
template <typename T>
T findFarestAttachedAtoms(const MolCT& ct, int atom, int& first, int& second);

// Candidate turns (radians) that set the fragment's atom b against the
// target's atom a; empty when either has no neighbour.
template <typename T>
void radAnglesForRotation(const MolCT& target, int targetAtom, const MolCT& fragment, int fragmentAtom,
                          std::list<double>& angles);

// Puts fragment atom b on target atom a, scaled to the target's bond length
// and turned away from the target's atoms.
template <typename T>
typename Graphics::GraphicsTraits<T>::TransformType
calculateMolCTPositioningTransform(const MolCT& target, int targetAtom, const MolCT& fragment, int fragmentAtom);

// p -> s (p - source) + target with s = targetLength / sourceLength
// (s = 1 when the source length is 0).
template <typename T>
typename Graphics::GraphicsTraits<T>::TransformType
calculatePositioningTransform(const typename Graphics::GraphicsTraits<T>::PointType& targetPoint,
                              const typename Graphics::GraphicsTraits<T>::PointType& sourcePoint, T targetLength,
                              T sourceLength);

// A point beyond the atom, opposite its neighbours and turned by the angle
// (degrees); 10 above the atom when it has none.
template <typename T>
void calcOppositePositionFromAttachedAtoms(const MolCT& ct, int atom,
                                           typename Graphics::GraphicsTraits<T>::PointType& result, int angleDeg);

} // namespace Metrics

namespace Operators {

// Maps the coordinates of every atom of the view; hidden atoms stay put.
template <typename T>
void transform(CT::MolCT& ct, const typename Graphics::GraphicsTraits<T>::TransformType& transform);

} // namespace Operators
} // namespace CT
