#pragma once

// Page metrics of a component image. Until the image's metrics exist, the
// average character size has only its fall-backs.

namespace Image {

class CcxImage;

class CcxImageMetricsMeta {
public:
    // -1 for a null image; 20, the value for too few characters, otherwise.
    static int getAvgCharacterSize(CcxImage* image, bool recompute);
    // Over the graphical regions only; 0 until the metrics exist.
    static float getAvgCharacterSizeInGraphics(CcxImage* image, bool recompute);
};

} // namespace Image
