#pragma once

// Relations between two structure items: whether a line touches a label,
// whether two lines touch, run parallel or are separated by a label, and
// where a line attaches to a label. Stateless; the tolerances are the page's.

#include "batch/ctbuilders/CtItems.h"
#include "batch/geometry/BasicBox.h"
#include "batch/vectorisation/Section.h"

#include <utility>

namespace CtBuilders {

template <typename T> class AtomItemCharacterMetrics {
public:
    // The first character box that contains box, passing over one equal to
    // it; the character count when none does.
    static int enclosingCharacterId(const AtomItem& atom, const BasicBox<int>& box);
};

// The smaller distance from the atom box to either end of the line.
int atomItemBondLineEndDistance(const AtomItem& atom, const BondLineItem& line);

// True when the atom box centre, or a character box centre, lies within 40
// degrees of the line's direction or its opposite, seen from the line's
// midpoint.
bool atomItemInLineDirection(const AtomItem& atom, const BondLineItem& line);

template <typename T> class AtomItemBondLineItemMetrics {
public:
    // Smallest distance from a character box to either end; 65536 without
    // character boxes.
    static int charDistance(const AtomItem& atom, const BondLineItem& line);
    // first: the character nearest to the line end that faces the label (-1
    // without character boxes); second: 1 when that end is the start, else 0.
    static std::pair<int, int> getRelation(const AtomItem& atom, const BondLineItem& line);
    static bool overlapX(const AtomItem& atom, const BondLineItem& line);
    static bool overlapY(const AtomItem& atom, const BondLineItem& line);
    // Whether the line is a bond drawn to this label.
    static bool touch(const AtomItem& atom, const BondLineItem& line, int margin);
};

template <typename T> class AtomItemPairMetrics {
public:
    // Smallest gap between a character box of a and one of b; 65536 when
    // either has none.
    static int characterBoxDistance(const AtomItem& a, const AtomItem& b);
};

template <typename T> class AtomItemPairBondLineItemMetrics {
public:
    static bool isBetweenTwoAtoms(const BondLineItem& line, const AtomItem& a, const AtomItem& b);
};

template <typename T> class BondLineItemPairMetrics {
public:
    static bool similarStyled(const BondLineItem& a, const BondLineItem& b);
    // How close the ends of the two lines must be to touch.
    static T getDistanceTol(const BondLineItem& a, const BondLineItem& b);
    // Not less than getDistanceTol(line, other) for any other line.
    static T touchReach(const BondLineItem& line);
    static bool touch(const BondLineItem& a, const BondLineItem& b);
    // The point is within the character size of the nearer end of the line.
    static bool close(const BondLineItem& line, const BasicPoint<int>& point);
    static bool separated(const BondLineItem& a, const BondLineItem& b, const BasicBox<int>& box);
    static bool separated(const BondLineItem& a, const BondLineItem& b, const AtomItem& atom);
    // Whether the two lines are strokes of one multiple bond; a negative
    // angle tolerance is chosen from the lines.
    static bool parallel(const BondLineItem& a, const BondLineItem& b, int angleTolerance);
};

// Whether the two sections lie on one line and follow each other; span
// receives the distance between their far ends when they lie on one line.
bool sectionsFollowOnOneLine(const Vectorizers::Section& s, const Vectorizers::Section& t, int& span);
bool sectionsFollowOnOneLine(const Vectorizers::Section& s, const Vectorizers::Section& t);

// Shared helpers of the item relations.
namespace ItemGeometry {
BasicPoint<int> centre(const BasicBox<int>& box);
BasicPoint<int> midpoint(const Vectorizers::Section& section);
// The end of a section named by an end-pair code: the first of the pair
// for mine true, else the second.
const BasicPoint<int>& pairEnd(const Vectorizers::Section& section, int code, bool mine);
// Closest end pair code of two sections (0 start-start ... 3 end-end).
int closestEndPair(const Vectorizers::Section& a, const Vectorizers::Section& b);
// The angle in degrees at vertex between the rays to p and q.
float degreeAngle(const BasicPoint<int>& vertex, const BasicPoint<int>& p, const BasicPoint<int>& q);
// Sign of the side of p relative to the infinite line of the section.
int sideOf(const Vectorizers::Section& section, const BasicPoint<int>& p);
bool isSolidWedge(int style);
// Plain, bold and the two solid wedges.
bool isSolidFamily(int style);
long long squaredDistance(const BasicPoint<int>& p, const BasicPoint<int>& q);
bool isHashedWedge(int style);
// Dashed, hashed or a hashed wedge.
bool isDashStyled(int style);
} // namespace ItemGeometry

extern template class AtomItemCharacterMetrics<float>;
extern template class AtomItemBondLineItemMetrics<float>;
extern template class AtomItemPairMetrics<float>;
extern template class AtomItemPairBondLineItemMetrics<float>;
extern template class BondLineItemPairMetrics<float>;

} // namespace CtBuilders
