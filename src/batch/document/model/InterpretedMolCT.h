#pragma once

// The connection table of one recognised structure with the bounds of its
// drawing on the page, the drawn lines of its bonds and the checkers' marks.

#include "molgraph/ct/MolCT.h"
#include "molgraph/graphics/Primitives.h"

namespace CT {

class InterpretedMolCT : public MolCT {
public:
    typedef Graphics::Primitives::Rectangle<float> RectangleType;

    // The molecule store's bounds, normalised; all 0 without a store.
    RectangleType getBounds() const
    {
        if (!hasMoleculeInterpretedProperty())
            return mEmptyBounds;
        return getMoleculeInterpretedProperty()->mBounds;
    }

    void setBounds(const RectangleType& bounds)
    {
        MoleculeInterpretedPropertyType store = getMoleculeInterpretedProperty();
        store->mBounds = bounds;
        setMoleculeInterpretedProperty(store);
    }

    // Larger extent wins; otherwise the one with more atoms.
    bool isBigger(const InterpretedMolCT& other) const;

    // Unites the rectangle into the bounds; never gives a molecule its first
    // bounds. The flag changes nothing.
    void mergeBounds(const RectangleType& rect, bool flag);

    // The empty line for a bond without lines or an index out of range.
    const InterpretedBondLineType& getInterpretedBondLine(int bond, int index) const;

    // The raw type and element fields say carbon; false for no atom.
    bool isCarbonAtom(int atom) const;

    // Set for molecules read from embedded structure files: their
    // coordinates are in file units and they have no drawn lines, so the
    // checkers and the fixer leave them alone.
    bool isReadFromFile() const { return mReadFromFile; }
    void setReadFromFile(bool readFromFile) { mReadFromFile = readFromFile; }

    static const RectangleType mEmptyBounds;
    static const InterpretedBondLineType mEmptyBondLine;

private:
    bool mReadFromFile = false;
};

} // namespace CT
