#include "batch/imageanalysis/CcxImageMetricsMeta.h"

namespace Image {

int CcxImageMetricsMeta::getAvgCharacterSize(CcxImage* image, bool)
{
    return image ? 20 : -1;
}

} // namespace Image
