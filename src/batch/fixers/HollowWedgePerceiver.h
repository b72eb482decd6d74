#pragma once

// Whether two converging lines, closed or not by a short stroke, outline
// one hollow wedge.

#include "batch/ctbuilders/CtItems.h"
#include "batch/ctbuilders/ItemNeighbours.h"

namespace CtBuilders {

class HollowWedgedBondLinePerceiver {
public:
    // The caller sets the lines and clears mCollinearMismatch first; on
    // false, mCollinearMismatch tells whether the collinear test failed.
    bool isHollowWedged();

    const BondLineItem* mpClosingLine = nullptr; // not owned; may be null
    const BondLineItem* mpFirstLine = nullptr;   // not owned
    const BondLineItem* mpSecondLine = nullptr;  // not owned
    BondLineItemNeighbour mFirstNeighbour;
    BondLineItemNeighbour mSecondNeighbour;
    bool mCollinearMismatch = false;
};

} // namespace CtBuilders
