#pragma once

#include <memory>
#include <vector>

#include <OutputDev.h>

namespace Plugins {
namespace Poppler {

// RGB pixels, 3 bytes each, rows top to bottom without padding.
class HiresImage
{
public:
    // Largest pixel count an image may have; bigger sizes leave it empty.
    static constexpr long long kMaxPixelCount = (1LL << 30) / 3;

    HiresImage() = default;
    HiresImage(int width, int height);
    HiresImage(const HiresImage& other);
    HiresImage& operator=(const HiresImage& other);

    // -1 keeps the current width or height. The buffer is kept when the
    // pixel count does not change; a new one starts black.
    void Init(int width, int height);
    // Ignored outside the image.
    void SetPixel(int x, int y, unsigned char r, unsigned char g, unsigned char b);

    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }
    unsigned char* GetPixels() const { return mPixels.get(); }
    void SetWidth(int width) { mWidth = width; }
    void SetHeight(int height) { mHeight = height; }

private:
    int mWidth = 0;
    int mHeight = 0;
    int mPixelCount = 0;
    std::unique_ptr<unsigned char[]> mPixels;
};

// Where pixel (x, y) of a width x height image lands when the image is
// turned by rotation degrees (0, 90, 180, 270; 0, 0 for anything else).
void rotateCoords(int rotation, int width, int height, int x, int y, int& outX, int& outY);

// Decodes the images the engine draws at one pixel per sample, turned with
// the page. With wanted numbers set, only those images are decoded; the
// others get a null entry so the numbering stays intact.
class HiresImageOutputDev : public OutputDev
{
public:
    HiresImageOutputDev() = default;
    HiresImageOutputDev(const HiresImageOutputDev& other);
    HiresImageOutputDev& operator=(const HiresImageOutputDev& other);
    ~HiresImageOutputDev() override = default;

    bool upsideDown() override { return true; }
    bool useDrawChar() override { return false; }
    bool interpretType3Chars() override { return false; }
    bool needNonText() override { return true; }
    void drawImageMask(GfxState* state, Object* ref, Stream* str, int width, int height, bool invert,
                       bool interpolate, bool inlineImg) override;
    void drawImage(GfxState* state, Object* ref, Stream* str, int width, int height,
                   GfxImageColorMap* colorMap, bool interpolate, const int* maskColors,
                   bool inlineImg) override;
    virtual bool isOk() { return mOk; }

    void SetImageId(int n);
    // Ascending image numbers.
    void SetImageId(std::vector<int> numbers);
    // Entry n, or null out of range or for a skipped image.
    HiresImage* GetImage(int n) const;

private:
    // True when the image about to be drawn is wanted; advances past it.
    bool takeWanted();
    std::unique_ptr<HiresImage> startImage(GfxState* state, int width, int height);
    void SaveImage(std::unique_ptr<HiresImage> image);
    void NextImageId() { ++mWantedPosition; }

    bool mOk = true;
    std::vector<std::unique_ptr<HiresImage>> mImages;
    std::vector<int> mWanted;
    int mWantedPosition = 0;
};

} // namespace Poppler
} // namespace Plugins
