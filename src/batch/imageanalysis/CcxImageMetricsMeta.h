#pragma once

// Page measures of a component image, cached in its metrics listener: the
// average character size overall, in text and in graphical regions, and the
// long-vector averages of its graphics. The short forms use the image of the
// last configuration.

namespace Image {

class CcxImage;
template <typename T> class CcxImageMetricsListener;

class CcxImageMetricsMeta {
public:
    static void reset();
    static void configure(CcxImage* image);
    // Forgets the listener when it is the remembered one (its image is going).
    static void forget(const CcxImageMetricsListener<int>* listener);

    // -1 for a null image or without listener; 20 when group 0 gives no size.
    static int getAvgCharacterSize(CcxImage* image, bool recompute);
    static int getAvgCharacterSize(bool recompute);
    // -1 without group metrics or with group 0 empty; 0 with no member there.
    static int getAvgCharacterSizeInText(CcxImage* image, bool recompute);
    static int getAvgCharacterSizeInText(bool recompute);
    static int getAvgCharacterSizeInGraphics(CcxImage* image, bool recompute);
    static int getAvgCharacterSizeInGraphics(bool recompute);
    static int getAvgLongVectorLengthOfAllGraphics(CcxImage* image, bool recompute);
    static int getAvgLongVectorLengthOfAllGraphics(bool recompute);
    static int getAvgLongVectorWidthOfAllGraphics(CcxImage* image, bool recompute);
    static int getAvgLongVectorWidthOfAllGraphics(bool recompute);

    // While one lives, the character-size averages are computed once for the
    // configured image and a recompute request answers from them: for passes
    // that move no component between groups and change no region kind.
    class Hold {
    public:
        Hold();
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
    };

private:
    static int averages(bool recompute, int which);
    static int longVectors(bool recompute, bool width);

    static CcxImageMetricsListener<int>* sListener; // the configured image's, not owned
    static int sHolds;
    static const CcxImageMetricsListener<int>* sHeldFor; // computed during the hold
};

} // namespace Image
