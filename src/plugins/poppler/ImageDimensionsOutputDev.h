/*
 * Declares an output device that paints nothing and keeps only image sizes. The engine runs a
 * page's content against it, the four image callbacks each add an entry, and the other drawing and
 * state callbacks are mostly empty. Sizes are read by index after the page has been run.
 */
#pragma once

#include <vector>

#include <OutputDev.h>

namespace Plugins {
namespace Poppler {

// Records the pixel size of every image the engine draws, in drawing order.
class ImageDimensionsOutputDev : public OutputDev
{
public:
    // Size in samples as the image is stored, not the size it takes up on the page.
    struct image_dimension
    {
        int width;
        int height;
    };

    ImageDimensionsOutputDev() = default;
    ~ImageDimensionsOutputDev() override = default;

    bool upsideDown() override { return true; }
    bool useDrawChar() override { return false; }
    // The drawing procedures of Type 3 glyphs are not run, so images inside such glyphs are not
    // recorded.
    bool interpretType3Chars() override { return false; }
    // Must stay true: the engine can skip images for a device that wants text only.
    bool needNonText() override { return true; }
    void setDefaultCTM(const double* ctm) override;
    void saveState(GfxState*) override {}
    void restoreState(GfxState*) override {}
    // The base version would call a series of single update methods, which recording sizes has no
    // use for.
    void updateAll(GfxState*) override {}
    void updateCTM(GfxState*, double, double, double, double, double, double) override {}
    void updateLineDash(GfxState*) override {}
    void updateFlatness(GfxState*) override {}
    void updateLineJoin(GfxState*) override {}
    void updateLineCap(GfxState*) override {}
    void updateMiterLimit(GfxState*) override {}
    void updateLineWidth(GfxState*) override {}
    void updateFillColor(GfxState*) override {}
    void updateStrokeColor(GfxState*) override {}
    void updateFillOpacity(GfxState*) override {}
    void updateStrokeOpacity(GfxState*) override {}
    void updateFont(GfxState*) override {}
    void stroke(GfxState*) override {}
    void fill(GfxState*) override {}
    void eoFill(GfxState*) override {}
    // Clips are ignored, so an image is recorded even when a clip would hide it.
    void clip(GfxState*) override {}
    void eoClip(GfxState*) override {}
    void drawImageMask(GfxState* state, Object* ref, Stream* str, int width, int height, bool invert,
                       bool interpolate, bool inlineImg) override;
    void drawImage(GfxState* state, Object* ref, Stream* str, int width, int height,
                   GfxImageColorMap* colorMap, bool interpolate, const int* maskColors,
                   bool inlineImg) override;
    // Records the size of the image only; maskWidth and maskHeight are left out.
    void drawMaskedImage(GfxState* state, Object* ref, Stream* str, int width, int height,
                         GfxImageColorMap* colorMap, bool interpolate, Stream* maskStr, int maskWidth,
                         int maskHeight, bool maskInvert, bool maskInterpolate) override;
    void drawSoftMaskedImage(GfxState* state, Object* ref, Stream* str, int width, int height,
                             GfxImageColorMap* colorMap, bool interpolate, Stream* maskStr,
                             int maskWidth, int maskHeight, GfxImageColorMap* maskColorMap,
                             bool maskInterpolate) override;
    // Groups need no surface of their own here; images drawn inside one still reach the callbacks
    // above and are recorded in turn.
    void beginTransparencyGroup(GfxState*, const double*, GfxColorSpace*, bool, bool, bool) override {}
    void endTransparencyGroup(GfxState*) override {}
    void paintTransparencyGroup(GfxState*, const double*) override {}
    void setSoftMask(GfxState*, const double*, bool, Function*, GfxColor*) override {}
    void clearSoftMask(GfxState*) override {}

    // Entry index, or 0 and 0 out of range; a null pointer is skipped.
    void GetImageDimension(int index, int* width, int* height) const;

private:
    // Nothing empties this list, so a device used for several pages keeps counting, and the first
    // image of a later page follows the last one of the page before.
    std::vector<image_dimension> mDimensions;
};

} // namespace Poppler
} // namespace Plugins
