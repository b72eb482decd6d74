#include "batch/imageanalysis/CcxImage.h"

#include "batch/imageanalysis/Bitmap.h"

namespace Image {

CcxImage::CcxImage() : mpBitmap(nullptr), mResolution(0), mGroupSizes()
{
}

void CcxImage::Init(Bitmap* bitmap)
{
    mpBitmap = bitmap;
    mResolution = bitmap ? bitmap->getResolution() : 0;
}

void CcxImage::InitParameters()
{
}

int CcxImage::componentCount() const
{
    int count = 0;
    for (int size : mGroupSizes)
        count += size;
    return count;
}

int CcxImage::size(CcxGroupId group) const
{
    return group >= 0 && group < GroupCount ? mGroupSizes[group] : 0;
}

int CcxImage::size(CcxGroupMask mask) const
{
    int count = 0;
    for (int group = 0; group < GroupCount; ++group)
        if (mask & (1u << group))
            count += mGroupSizes[group];
    return count;
}

void CcxExtractor::extract(Bitmap* bitmap, CcxImage* image)
{
    if (image)
        image->Init(bitmap);
}

} // namespace Image
