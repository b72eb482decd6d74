#include "batch/imageanalysis/CcxImageMetricsMeta.h"

namespace Image {

int CcxImageMetricsMeta::getAvgCharacterSize(CcxImage* image, bool)
{
    return image ? 20 : -1;
}

float CcxImageMetricsMeta::getAvgCharacterSizeInGraphics(CcxImage*, bool)
{
    return 0;
}

} // namespace Image
