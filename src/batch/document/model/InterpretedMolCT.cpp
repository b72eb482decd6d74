/*
 * Works out how a molecule's drawing compares and grows, through its bounds, drawn lines and raw
 * atom fields, with missing data ending in an empty value, an unchanged box or false.
 */
#include "batch/document/model/InterpretedMolCT.h"

#include <algorithm>
#include <cmath>

namespace CT {

const InterpretedMolCT::RectangleType InterpretedMolCT::mEmptyBounds;
// Has static storage so that getInterpretedBondLine can return a reference even when there is no
// line to refer to.
const InterpretedBondLineType InterpretedMolCT::mEmptyBondLine;

namespace {

float extent(const InterpretedMolCT::RectangleType& r)
{
    return std::max(std::fabs(r.width), std::fabs(r.height));
}

bool isEmpty(const InterpretedMolCT::RectangleType& r)
{
    return r.width == 0 && r.height == 0;
}

} // namespace

bool InterpretedMolCT::isBigger(const InterpretedMolCT& other) const
{
    if (extent(getBounds()) > extent(other.getBounds()))
        return true;
    return other.atomCount() < atomCount();
}

void InterpretedMolCT::mergeBounds(const RectangleType& rect, bool)
{
    const RectangleType a = getBounds();
    const RectangleType b = rect;
    if (isEmpty(b) || isEmpty(a))
        return;
    const float x = std::min(a.x, b.x);
    const float width = std::max({a.width, b.width, a.x - b.x + a.width, b.x - a.x + b.width});
    // y + height is taken as the edge where a rectangle starts, reaching height further from
    // there. Starts 0 and 5 with heights of 10 give max(10, 10, 5, 15) = 15, and y becomes 0 - 15
    // = -15, so y + height is again the smaller start, 0.
    const float t1 = a.y + a.height;
    const float t2 = b.y + b.height;
    const float height = std::max({a.height, b.height, t1 - t2 + a.height, t2 - t1 + b.height});
    setBounds(RectangleType(x, std::min(t1, t2) - height, width, height));
}

bool InterpretedMolCT::isCarbonAtom(int atom) const
{
    if (!testAtom(atom))
        return false;
    const AtomSpecificPropertyType& fields = getAtomProperty(atom).mSpecific;
    // Both fields must match: 6 is carbon's atomic number, but it does not count under another
    // type.
    return fields.getType() == 1 && fields.getElement() == 6;
}

const InterpretedBondLineType& InterpretedMolCT::getInterpretedBondLine(int bond, int index) const
{
    if (index < 0 || !hasBondInterpretedProperty(bond))
        return mEmptyBondLine;
    const InterpretedBondPropertyStoreType* store = getBondInterpretedProperty(bond).get();
    if (!store || index >= static_cast<int>(store->mLines.size()))
        return mEmptyBondLine;
    // Refers into the store's vector, so the reference lasts only until mLines is changed or the
    // store goes away.
    return store->mLines[static_cast<size_t>(index)];
}

} // namespace CT
