#include "batch/imageanalysis/RegionDetection.h"

void RegionDetection::Merge(RegionDetection* other)
{
    if (!other || other == this)
        return;
    mGraphicalBlockCount += other->mGraphicalBlockCount;
    mNoninterpretableBlockCount += other->mNoninterpretableBlockCount;
    mTextBlockCount += other->mTextBlockCount;
    mNoninterpretableRegions.insert(mNoninterpretableRegions.end(), other->mNoninterpretableRegions.begin(),
                                    other->mNoninterpretableRegions.end());
}
