#include "batch/vectorisation/Vectorizers.h"

namespace Vectorizers {

void CcxVectorizer::vectorize(CCX* ccx, Image::CcxImage* image)
{
    setCcx(ccx);
    setImage(image);
    // Polygon, fractions and vectors come with the vectoriser proper.
}

void CcxVectorizer::fixVectors()
{
}

void CcxVectorizer::changeToReactionArrow(int, int)
{
}

} // namespace Vectorizers
