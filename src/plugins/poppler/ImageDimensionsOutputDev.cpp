/*
 * Appends one size to mDimensions for each image callback and hands the sizes back by index. Plain
 * images and stencil masks then go on to the base class, while images with a mask of their own end
 * here.
 */
#include "plugins/poppler/ImageDimensionsOutputDev.h"

namespace Plugins {
namespace Poppler {

void ImageDimensionsOutputDev::setDefaultCTM(const double* ctm)
{
    // Nothing of ours depends on it; the base keeps the matrix defined for
    // the engine's own conversions.
    OutputDev::setDefaultCTM(ctm);
}

void ImageDimensionsOutputDev::drawImageMask(GfxState* state, Object* ref, Stream* str, int width,
                                             int height, bool invert, bool interpolate, bool inlineImg)
{
    mDimensions.push_back({width, height});
    // The base skips the data of an inline image, so parsing resumes after it.
    OutputDev::drawImageMask(state, ref, str, width, height, invert, interpolate, inlineImg);
}

void ImageDimensionsOutputDev::drawImage(GfxState* state, Object* ref, Stream* str, int width,
                                         int height, GfxImageColorMap* colorMap, bool interpolate,
                                         const int* maskColors, bool inlineImg)
{
    mDimensions.push_back({width, height});
    // As with masks, the base must still read past inline image data.
    OutputDev::drawImage(state, ref, str, width, height, colorMap, interpolate, maskColors, inlineImg);
}

void ImageDimensionsOutputDev::drawMaskedImage(GfxState*, Object*, Stream*, int width, int height,
                                               GfxImageColorMap*, bool, Stream*, int, int, bool, bool)
{
    // The base class would pass a masked image on to drawImage(), which would record it a second
    // time, so it is not called. The mask's own size is not kept.
    mDimensions.push_back({width, height});
}

void ImageDimensionsOutputDev::drawSoftMaskedImage(GfxState*, Object*, Stream*, int width, int height,
                                                   GfxImageColorMap*, bool, Stream*, int, int,
                                                   GfxImageColorMap*, bool)
{
    // Not passed to the base either, for the same reason: one drawn image must give one entry.
    mDimensions.push_back({width, height});
}

void ImageDimensionsOutputDev::GetImageDimension(int index, int* width, int* height) const
{
    // This also covers an empty list, where every index gives 0 and 0.
    const bool inRange = index >= 0 && index < static_cast<int>(mDimensions.size());
    if (width)
        *width = inRange ? mDimensions[index].width : 0;
    if (height)
        *height = inRange ? mDimensions[index].height : 0;
}

} // namespace Poppler
} // namespace Plugins
