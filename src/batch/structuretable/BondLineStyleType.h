#pragma once

namespace Ct {

// Drawn style of a bond line. The pairs 5/6 and 7/8 are one directional
// style seen from either end.
enum BondLineStyleType : int {
    PlainLine = 0,
    DashedLine = 1,
    HashedLine = 2,
    WavyLine = 4,
    SolidWedgeToEnd = 5,
    SolidWedgeToStart = 6,
    HashedWedgeToEnd = 7,
    HashedWedgeToStart = 8,
    ArrowToEnd = 9,
    ArrowToStart = 10
};

} // namespace Ct
