#pragma once

// The page raster: RGB pixels with an ink rule (distance from a background
// colour above a threshold), drawing primitives, sub-images and saving.

#include <cstdlib>
#include <string>

#include "batch/geometry/BasicBox.h"

// Colours are 0xRRGGBB values.
enum COLORComponent { COLOR_RED = 0, COLOR_GREEN = 1, COLOR_BLUE = 2 };

unsigned char GetCOLORComponent(const unsigned long& a, COLORComponent c);
void SetCOLORComponent(unsigned long& a, unsigned char value, COLORComponent c);
void shiftCOLORComponent(unsigned long& a, int delta, COLORComponent c);
void shiftCOLOR(unsigned long& a, int delta);
int GetCOLORComponentDiff(const unsigned long& a, bool allPairs);
int GetCOLORComponentDiff(const unsigned long& a, const unsigned long& b, COLORComponent c);
int GetCOLORComponentDiff(const unsigned long& a, const unsigned long& b, bool largest);
int GetCOLORComponentDiffSum(const unsigned long& a, const unsigned long& b);
int GetCOLORComponentMin(const unsigned long& a, const unsigned long& b, COLORComponent c);
int GetCOLORComponentMax(const unsigned long& a, const unsigned long& b, COLORComponent c);
int GetCOLORBinaryThreshold(const unsigned long& a, const unsigned long& b, COLORComponent c, float factor);
int GetCOLORBinaryThreshold(const unsigned long& a, const unsigned long& b, float factor);
int Round(double x);
// Orders the pair so that a <= b.
void swap(int& a, int& b);

// Drawing interface shared by the page raster and the glyph matrices.
class DRAWABLE {
public:
    virtual ~DRAWABLE() {}

    virtual void draw_pixel(int x, int y, unsigned long colour) = 0;
    virtual void draw(int x1, int y1, int x2, int y2, unsigned long colour) = 0;
    virtual void clear_pixel(int x, int y) = 0;
    virtual void horizontal(int y, int x1, int x2, unsigned long colour) = 0;
    virtual void vertical(int x, int y1, int y2, unsigned long colour) = 0;
    virtual void trapeze(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4,
                         unsigned long colour) = 0;
    virtual void inside_trapeze(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4,
                                unsigned long colour) = 0;
    virtual bool is_set(int x, int y) = 0;
    virtual bool is_color(int x, int y, unsigned long colour) = 0;
    virtual unsigned long get_color(int x, int y) = 0;
};

class Bitmap : public DRAWABLE {
public:
    static const int DefaultResolution = 300;
    static const unsigned long DefaultBackground = 0xFFFFFF;
    static const int DefaultThreshold = 210;
    // The largest picture a loader decodes, checked from the file's header
    // before any pixel is allocated: a 600-dpi A3 page is about 70 million.
    static constexpr long long MaxPicturePixels = 100000000;
    // Whether a width x height picture may be decoded.
    static bool fitsPictureBudget(long long width, long long height)
    {
        return width > 0 && height > 0 && width <= MaxPicturePixels / height;
    }

    // Frees a buffer handed over with adoptPixels.
    typedef void (*PixelRelease)(void* owner);

    Bitmap();
    Bitmap(const Bitmap& other);
    // Copy of the inclusive box of source; empty when the box leaves the source.
    Bitmap(Bitmap* source, const BasicBox<int>& box);
    Bitmap& operator=(const Bitmap& other);
    ~Bitmap() override;

    void init();
    // A white width x height raster; an impossible size gives an empty one.
    void init(int width, int height);
    // A white width x height raster in the present storage when it is large
    // enough (settings back to the defaults but the resolution), else init.
    void reserve(int width, int height);
    // As reserve, but only the width x height pixels in use are whitened: the
    // storage past them keeps its old pixels. For a scratch raster reused for
    // many small drawings read through (x, y) only.
    void reserveInUse(int width, int height);
    void copy(const Bitmap& other);
    void destroy();
    void clear();
    void createPixels(int count);
    void destroyPixels();
    bool hasPixels() const;
    // Swaps rasters and settings with other without allocating.
    void exchange(Bitmap& other);
    // Turns the raster clockwise by quarter turns (taken modulo 4), keeping
    // its settings; false, changing nothing, when the turned raster cannot
    // be allocated.
    bool turn(int quarterTurns);
    // Takes over a decoder's buffer of at least 3 x width x height bytes,
    // rows without padding, instead of copying it: release(owner) frees it
    // (null release: the buffer came from malloc). Settings go back to the
    // defaults. False, with the buffer released, for an impossible size.
    bool adoptPixels(unsigned char* pixels, int width, int height, PixelRelease release = nullptr,
                     void* owner = nullptr);
    unsigned char* getBuffer() { return mpPixels; }
    const unsigned char* getBuffer() const { return mpPixels; }

    int getWidth() const { return mWidth; }
    int getHeight() const { return mHeight; }
    int getPixelCount() const { return mPixelCount; }
    int getResolution() const { return mResolution; }
    void setResolution(int resolution) { mResolution = resolution; }
    unsigned long getBackgroundColor() const { return mBackgroundColor; }
    void setBackgroundColor(unsigned long colour) { mBackgroundColor = colour; }
    int getBinaryThreshold() const { return mBinaryThreshold; }
    void setBinaryThreshold(int threshold) { mBinaryThreshold = threshold; }
    bool getXorDrawing() const { return mXorDrawing; }
    void setXorDrawing(bool on) { mXorDrawing = on; }

    // (x, y) forms check each coordinate; index forms check 0 <= i < count.
    void draw_pixel(int x, int y, unsigned long colour) override;
    void draw_pixel(int index, unsigned long colour);
    void clear_pixel(int x, int y) override;
    // Final and inline: the probes of the vectoriser call it millions of times.
    bool is_set(int x, int y) final;
    bool is_set(int index);
    bool is_color(int x, int y, unsigned long colour) override;
    bool is_color(int index, unsigned long colour);
    unsigned long get_color(int x, int y) override;
    unsigned long get_color(int index);

    void draw(int x1, int y1, int x2, int y2, unsigned long colour) override;
    void horizontal(int y, int x1, int x2, unsigned long colour) override;
    // The end row y2 is not drawn.
    void vertical(int x, int y1, int y2, unsigned long colour) override;
    void rectangle(int x1, int y1, int x2, int y2, unsigned long colour);
    void inside_rectangle(int x1, int y1, int x2, int y2, unsigned long colour);
    void trapeze(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4,
                 unsigned long colour) override;
    void inside_trapeze(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4,
                        unsigned long colour) override;
    // Rotates the corners so that the first has the smallest y.
    void sort(int& x1, int& y1, int& x2, int& y2, int& x3, int& y3, int& x4, int& y4);

    // Clears (x, y) and the ink reachable from it through its left, upper
    // and upper-left neighbours.
    void ClearPart(int x, int y);
    // sides: left column, top row, right column, bottom row; null means all.
    void ClearSides(int* sides);
    // Row y as bits, first pixel in the high bit of byte 0; at most length bytes.
    void getLine(int y, unsigned char* buffer, int length);
    void createBinarizedBitmap(Bitmap& out);
    // Saves through GDK-Pixbuf ("png", "jpeg", ...); false and a warning on failure.
    bool write(const char* path, const char* type);
    bool write(const std::string& path, const char* type);

private:
    bool validPixel(int x, int y) const
    {
        return mpPixels && x >= 0 && y >= 0 && x < mWidth && y < mHeight
               && static_cast<long long>(y) * mWidth + x < mPixelCount;
    }
    bool validIndex(int index) const { return mpPixels && index >= 0 && index < mPixelCount; }
    void writeAt(long long index, unsigned long colour);
    bool inkAt(long long index) const;
    unsigned long colourAt(long long index) const;
    bool allocate(long long count);
    // Takes width x height in the present storage when it is large enough,
    // settings back to the defaults but the resolution; false, changing
    // nothing, otherwise.
    bool reuseStorage(int width, int height);
    void releasePixels();
    void paintWhite();
    void resetSettings();

    bool mXorDrawing;
    int mWidth;
    int mHeight;
    int mPixelCount;
    int mResolution;
    unsigned char* mpPixels; // malloc'ed, or adopted; loaders fill it through getBuffer
    unsigned long mBackgroundColor;
    int mBinaryThreshold;
    // Set for an adopted buffer: frees it instead of free().
    PixelRelease mpRelease;
    void* mpPixelOwner;
};

inline bool Bitmap::inkAt(long long index) const
{
    const unsigned char* pixel = mpPixels + index * 3;
    int sum = std::abs(pixel[0] - static_cast<int>((mBackgroundColor >> 16) & 0xFF))
              + std::abs(pixel[1] - static_cast<int>((mBackgroundColor >> 8) & 0xFF))
              + std::abs(pixel[2] - static_cast<int>(mBackgroundColor & 0xFF));
    return sum > mBinaryThreshold;
}

inline bool Bitmap::is_set(int x, int y)
{
    return mPixelCount != 0 && validPixel(x, y) && inkAt(static_cast<long long>(y) * mWidth + x);
}
