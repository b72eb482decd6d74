#pragma once

// The connection table of one recognised structure with the bounds of its
// drawing on the page.

#include "molgraph/ct/MolCT.h"
#include "molgraph/graphics/Primitives.h"

namespace CT {

class InterpretedMolCT : public MolCT {
public:
    // The molecule store's bounds, normalised; all 0 without a store.
    Graphics::Primitives::Rectangle<float> getBounds() const
    {
        if (!hasMoleculeInterpretedProperty())
            return Graphics::Primitives::Rectangle<float>();
        return getMoleculeInterpretedProperty()->mBounds;
    }

    void setBounds(const Graphics::Primitives::Rectangle<float>& bounds)
    {
        MoleculeInterpretedPropertyType store = getMoleculeInterpretedProperty();
        store->mBounds = bounds;
        setMoleculeInterpretedProperty(store);
    }
};

} // namespace CT
