/*
 * Decodes the images the engine draws into RGB pictures and keeps them in drawing order. Both draw
 * callbacks take the same path: takeWanted() checks the number of the coming image, startImage()
 * makes a buffer of the turned size, setTurned() places the samples, and SaveImage() appends the
 * picture. An image that is not wanted or gets no buffer goes to the base class and is saved as
 * null. Each callback therefore appends exactly one entry, and mImages.size() is the number of the
 * image being drawn.
 */
#include "plugins/poppler/HiresImageOutputDev.h"

#include <algorithm>
#include <cstring>

#include <GfxState.h>
#include <Stream.h>

namespace Plugins {
namespace Poppler {

namespace {

// Scales a component, full at gfxColorComp1 (65536), to 0..255. Adding 0x8000 rounds to the
// nearest value: 32768 gives 128 and 65536 gives 255. Without the clamp, a component out of range
// would wrap in the cast.
unsigned char toByte(GfxColorComp component)
{
    component = std::clamp(component, 0, gfxColorComp1);
    return static_cast<unsigned char>((component * 255 + 0x8000) >> 16);
}

struct Rgb
{
    unsigned char r, g, b;
};

Rgb toRgb(const GfxRGB& rgb)
{
    return {toByte(rgb.r), toByte(rgb.g), toByte(rgb.b)};
}

// Visits the samples of a one-bit image as visit(x, y, bit): rows start on a
// byte, the high bit first; data missing at the end reads as ones.
template <typename Visit>
void forEachBit(Stream* str, int width, int height, Visit visit)
{
    // Rounds up to whole bytes: a row of 10 samples takes 2 bytes, and the last 6 bits are
    // padding.
    const int rowBytes = (width + 7) / 8;
    str->reset();
    for (int y = 0; y < height; ++y)
        for (int b = 0; b < rowBytes; ++b)
        {
            int byte = str->getChar();
            if (byte == EOF)
                byte = 0xFF;
            for (int k = 7; k >= 0; --k)
            {
                const int x = 8 * b + 7 - k;
                // Stops at the padding bits; the next row begins with a new byte.
                if (x >= width)
                    break;
                visit(x, y, (byte >> k) & 1);
            }
        }
    str->close();
}

// Sets the sample at (x, y) of a width x height image where it lands on the
// page turned by rotation.
void setTurned(HiresImage& image, int rotation, int width, int height, int x, int y, const Rgb& rgb)
{
    int outX, outY;
    // width and height are those of the image before turning; the target image has them swapped at
    // 90 and 270.
    rotateCoords(rotation, width, height, x, y, outX, outY);
    image.SetPixel(outX, outY, rgb.r, rgb.g, rgb.b);
}

} // namespace

HiresImage::HiresImage(int width, int height)
{
    Init(width, height);
}

HiresImage::HiresImage(const HiresImage& other)
    : mWidth(other.mWidth), mHeight(other.mHeight), mPixelCount(other.mPixelCount)
{
    if (other.mPixels)
    {
        // The buffer is sized by mPixelCount, not by width times height, because SetWidth() and
        // SetHeight() change the dimensions without touching the buffer.
        mPixels.reset(new unsigned char[mPixelCount * 3]);
        std::memcpy(mPixels.get(), other.mPixels.get(), mPixelCount * 3);
    }
}

HiresImage& HiresImage::operator=(const HiresImage& other)
{
    if (this == &other)
        return *this;
    // A buffer of the same pixel count is reused. A new one is allocated before any size changes,
    // so an allocation that throws leaves this image as it was.
    if (!other.mPixels)
        mPixels.reset();
    else if (!mPixels || mPixelCount != other.mPixelCount)
        mPixels.reset(new unsigned char[other.mPixelCount * 3]);
    mWidth = other.mWidth;
    mHeight = other.mHeight;
    mPixelCount = other.mPixelCount;
    if (mPixels)
        std::memcpy(mPixels.get(), other.mPixels.get(), mPixelCount * 3);
    return *this;
}

void HiresImage::Init(int width, int height)
{
    if (width == -1)
        width = mWidth;
    if (height == -1)
        height = mHeight;
    // The product is taken in 64 bits, as 65536 x 65536 would overflow an int. Negative sizes need
    // their own test because two of them multiply to a positive count. The limit also keeps the
    // byte count, three times the pixels, within an int.
    const long long count = static_cast<long long>(width) * height;
    if (width < 0 || height < 0 || count > kMaxPixelCount)
    {
        mWidth = mHeight = mPixelCount = 0;
        mPixels.reset();
        return;
    }
    mWidth = width;
    mHeight = height;
    // Going from 4 x 6 to 6 x 4 keeps all 24 pixels with their old colours, now read in rows of 6;
    // a caller that needs black must clear them.
    if (mPixels && count == mPixelCount)
        return;
    mPixelCount = static_cast<int>(count);
    mPixels.reset(mPixelCount > 0 ? new unsigned char[mPixelCount * 3]() : nullptr);
}

void HiresImage::SetPixel(int x, int y, unsigned char r, unsigned char g, unsigned char b)
{
    if (x < 0 || x >= mWidth || y < 0 || y >= mHeight || !mPixels)
        return;
    // With a width of 10, pixel (2, 1) starts at byte (1 * 10 + 2) * 3 = 36.
    unsigned char* pixel = mPixels.get() + (static_cast<long long>(y) * mWidth + x) * 3;
    pixel[0] = r;
    pixel[1] = g;
    pixel[2] = b;
}

void rotateCoords(int rotation, int width, int height, int x, int y, int& outX, int& outY)
{
    // The turn is clockwise. In a 3 x 2 image the top right sample (2, 0) lands at (1, 2) for 90,
    // the bottom right of the 2 x 3 result, and at (0, 0) for 270.
    switch (rotation)
    {
    case 0:
        outX = x, outY = y;
        break;
    case 90:
        outX = height - 1 - y, outY = x;
        break;
    case 180:
        outX = width - 1 - x, outY = height - 1 - y;
        break;
    case 270:
        outX = y, outY = width - 1 - x;
        break;
    default:
        outX = 0, outY = 0;
        break;
    }
}

// The base starts afresh instead of being copied. Pictures are copied deeply, and null entries are
// carried over so the numbers still fit.
HiresImageOutputDev::HiresImageOutputDev(const HiresImageOutputDev& other)
    : OutputDev(), mOk(other.mOk), mWanted(other.mWanted), mWantedPosition(other.mWantedPosition)
{
    for (const auto& image : other.mImages)
        mImages.push_back(image ? std::make_unique<HiresImage>(*image) : nullptr);
}

HiresImageOutputDev& HiresImageOutputDev::operator=(const HiresImageOutputDev& other)
{
    if (this != &other)
    {
        // Copying first and moving afterwards means that an exception during the copy leaves this
        // device unchanged.
        HiresImageOutputDev copy(other);
        mOk = copy.mOk;
        mImages = std::move(copy.mImages);
        mWanted = std::move(copy.mWanted);
        mWantedPosition = copy.mWantedPosition;
    }
    return *this;
}

void HiresImageOutputDev::SetImageId(int n)
{
    mWanted.assign(1, n);
    mWantedPosition = 0;
}

// An empty list makes every image wanted. Saved images stay, so numbers go on counting from them.
void HiresImageOutputDev::SetImageId(std::vector<int> numbers)
{
    mWanted = std::move(numbers);
    mWantedPosition = 0;
}

HiresImage* HiresImageOutputDev::GetImage(int n) const
{
    if (n < 0 || n >= static_cast<int>(mImages.size()))
        return nullptr;
    return mImages[n].get();
}

// Only the next wanted number is compared. With {1, 3}, image 0 is refused, image 1 is taken and 3
// becomes the next to wait for. A repeated or descending number would never match and would block
// those after it. Must run before SaveImage(), which changes the current number.
bool HiresImageOutputDev::takeWanted()
{
    if (!mWanted.empty())
    {
        if (mWantedPosition >= static_cast<int>(mWanted.size())
            || mWanted[mWantedPosition] != static_cast<int>(mImages.size()))
            return false;
    }
    NextImageId();
    return true;
}

std::unique_ptr<HiresImage> HiresImageOutputDev::startImage(GfxState* state, int width, int height)
{
    // At 90 or 270 degrees a 30 x 20 image needs a buffer of 20 x 30.
    const int rotation = state->getRotate();
    const bool turned = rotation == 90 || rotation == 270;
    auto image = std::make_unique<HiresImage>(turned ? height : width, turned ? width : height);
    // The buffer is null when the image has no pixels or more than kMaxPixelCount.
    if (!image->GetPixels() || width <= 0 || height <= 0)
        return nullptr;
    return image;
}

void HiresImageOutputDev::SaveImage(std::unique_ptr<HiresImage> image)
{
    if (mImages.size() == mImages.capacity())
        mImages.reserve(mImages.size() + 16);
    // Growing the list moves only the owning pointers, so a pointer from GetImage() stays valid
    // while the device keeps that entry.
    mImages.push_back(std::move(image));
}

void HiresImageOutputDev::drawImageMask(GfxState* state, Object* ref, Stream* str, int width, int height,
                                        bool invert, bool interpolate, bool inlineImg)
{
    std::unique_ptr<HiresImage> image = takeWanted() ? startImage(state, width, height) : nullptr;
    if (!image)
    {
        // The base skips an inline image's data so parsing resumes after it.
        OutputDev::drawImageMask(state, ref, str, width, height, invert, interpolate, inlineImg);
        SaveImage(nullptr);
        return;
    }

    // A sample that, after the invert flag, is 1 stays unpainted: white.
    const int rotation = state->getRotate();
    const Rgb shades[2] = {{0, 0, 0}, {255, 255, 255}};
    // With invert set, a 0 bit becomes index 1, white, and a 1 bit becomes index 0, black.
    const int flip = invert ? 1 : 0;
    forEachBit(str, width, height, [&](int x, int y, int bit) {
        setTurned(*image, rotation, width, height, x, y, shades[bit ^ flip]);
    });
    SaveImage(std::move(image));
}

void HiresImageOutputDev::drawImage(GfxState* state, Object* ref, Stream* str, int width, int height,
                                    GfxImageColorMap* colorMap, bool interpolate, const int* maskColors,
                                    bool inlineImg)
{
    std::unique_ptr<HiresImage> image = takeWanted() ? startImage(state, width, height) : nullptr;
    // takeWanted() has already moved on by now, so a wanted image without a colour map still uses
    // up its number and is saved as null.
    if (!image || !colorMap)
    {
        OutputDev::drawImage(state, ref, str, width, height, colorMap, interpolate, maskColors, inlineImg);
        SaveImage(nullptr);
        return;
    }

    const int rotation = state->getRotate();
    const int components = colorMap->getNumPixelComps();
    const int bits = colorMap->getBits();
    auto put = [&](int x, int y, const Rgb& rgb) { setTurned(*image, rotation, width, height, x, y, rgb); };

    if (components == 1 && bits == 1)
    {
        // Bits are unpacked here; the colour map applies the decode array
        // and the colour space, a two-colour palette included.
        Rgb colours[2];
        // A one-bit image has just two possible colours, so they are looked up once here and not
        // for each pixel.
        for (unsigned char sample = 0; sample < 2; ++sample)
        {
            GfxRGB rgb;
            colorMap->getRGB(&sample, &rgb);
            colours[sample] = toRgb(rgb);
        }
        forEachBit(str, width, height, [&](int x, int y, int bit) { put(x, y, colours[bit]); });
    }
    else
    {
        ImageStream rows(str, width, components, bits);
        rows.reset();
        for (int y = 0; y < height; ++y)
        {
            unsigned char* line = rows.getLine();
            // If the rows stop early, the remaining pixels stay black, as the new buffer was
            // zeroed.
            if (!line)
                break;
            for (int x = 0; x < width; ++x)
            {
                GfxRGB rgb;
                // A line holds one byte per component: with 3 components, pixel 2 starts at byte
                // 6.
                colorMap->getRGB(line + static_cast<long long>(x) * components, &rgb);
                put(x, y, toRgb(rgb));
            }
        }
        rows.close();
    }
    SaveImage(std::move(image));
}

} // namespace Poppler
} // namespace Plugins
