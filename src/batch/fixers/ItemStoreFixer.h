#pragma once

// The fourteen item fixers, run in a fixed order over the current item
// store before grouping; each sees the store as the earlier ones left it.

#include "batch/fixers/BondLineFixers.h"
#include "batch/fixers/DashedBondFixers.h"
#include "batch/fixers/LetterFixers.h"
#include "batch/fixers/SuperatomFixers.h"

namespace CtBuilders {

class CtItemStoreFixer {
public:
    // Runs every fixer once; true when one of them fixed an item.
    bool fix();

    DotFixer mDotFixer;
    HorizontalLetterFixer mHorizontalLetterFixer;
    PlusLetterFixer mPlusLetterFixer;
    SuperatomFixer mSuperatomFixer;
    VerticalLetterFixer mVerticalLetterFixer;
    WrongLetterFixer mWrongLetterFixer;
    CrossedBondLineWithGapFixer mCrossedBondLineWithGapFixer;
    DoubleSingleBondLineFixer mDoubleSingleBondLineFixer;
    ExtraShortBondLineFixer mExtraShortBondLineFixer;
    LostDashFixer mLostDashFixer;
    TouchedLongBondLineFixer mTouchedLongBondLineFixer;
    TripleSingleBondLineFixer mTripleSingleBondLineFixer;
    WrongDashedBondFixer mWrongDashedBondFixer;
    ShortDashedBondFixer mShortDashedBondFixer;
    NoiseBondLineFixer mNoiseBondLineFixer;
};

} // namespace CtBuilders
