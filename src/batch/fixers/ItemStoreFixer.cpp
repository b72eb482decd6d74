/*
 * Runs the fixer passes one after another and folds their results into one flag, so the caller
 * learns only whether something was fixed.
 */
#include "batch/fixers/ItemStoreFixer.h"

namespace CtBuilders {

bool CtItemStoreFixer::fix()
{
    // The |= below does not short-circuit: later passes run whatever the earlier ones returned.
    bool fixed = false;
    fixed |= mVerticalLetterFixer.fix();
    fixed |= mDotFixer.fix();
    fixed |= mPlusLetterFixer.fix();
    fixed |= mHorizontalLetterFixer.fix();
    fixed |= mSuperatomFixer.fix();
    fixed |= mWrongLetterFixer.fix();
    fixed |= mLostDashFixer.fix();
    fixed |= mWrongDashedBondFixer.fix();
    fixed |= mShortDashedBondFixer.fix();
    fixed |= mCrossedBondLineWithGapFixer.fix();
    fixed |= mExtraShortBondLineFixer.fix();
    fixed |= mTripleSingleBondLineFixer.fix();
    fixed |= mDoubleSingleBondLineFixer.fix();
    fixed |= mTouchedLongBondLineFixer.fix();
    fixed |= mNoiseBondLineFixer.fix();
    return fixed;
}

} // namespace CtBuilders
