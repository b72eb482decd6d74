/*
 * Holds an image as a tightly packed, row-major buffer of three bytes per pixel in the order red,
 * green, blue, with colours passed around as 0xRRGGBB numbers. The free functions take such
 * colours apart and compare them; the storage methods create, reuse, copy, turn and hand over the
 * buffer. Drawing clips shapes to the image and ends in writeAt, which also applies the xor mode,
 * while the bulk paths use memset or memcpy directly. The buffer belongs to the bitmap and is
 * given back in releasePixels, either through an adopted release callback or with free. The pixel
 * count describes the buffer and may exceed width times height after storage has been reused, so
 * rows are addressed by width.
 */
#include "batch/imageanalysis/Bitmap.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <vector>

#include <gdk-pixbuf/gdk-pixbuf.h>

// ---------------------------------------------------------------- colours

unsigned char GetCOLORComponent(const unsigned long& a, COLORComponent c)
{
    switch (c) {
    case COLOR_RED:
        return static_cast<unsigned char>((a >> 16) & 0xFF);
    case COLOR_GREEN:
        return static_cast<unsigned char>((a >> 8) & 0xFF);
    case COLOR_BLUE:
        return static_cast<unsigned char>(a & 0xFF);
    }
    return 0;
}

// A component outside the three known ones leaves the colour unchanged.
void SetCOLORComponent(unsigned long& a, unsigned char value, COLORComponent c)
{
    int shift;
    switch (c) {
    case COLOR_RED:
        shift = 16;
        break;
    case COLOR_GREEN:
        shift = 8;
        break;
    case COLOR_BLUE:
        shift = 0;
        break;
    default:
        return;
    }
    // The byte is cleared before the new one is merged in: setting green of 0x112233 to 0xFF gives
    // 0x11FF33.
    a = (a & ~(0xFFUL << shift)) | (static_cast<unsigned long>(value) << shift);
}

// Saturates instead of wrapping, so a neighbouring component is not disturbed: 250 shifted by 10
// gives 255, and 5 shifted by -10 gives 0.
void shiftCOLORComponent(unsigned long& a, int delta, COLORComponent c)
{
    long value = static_cast<long>(GetCOLORComponent(a, c)) + delta;
    unsigned char result;
    if (value <= 0)
        result = 0;
    else if (value > 254)
        result = 255;
    else
        result = static_cast<unsigned char>(value);
    SetCOLORComponent(a, result, c);
}

void shiftCOLOR(unsigned long& a, int delta)
{
    shiftCOLORComponent(a, delta, COLOR_RED);
    shiftCOLORComponent(a, delta, COLOR_GREEN);
    shiftCOLORComponent(a, delta, COLOR_BLUE);
}

// Measures how far a single colour is from grey. Without allPairs just red and green are compared:
// 0x102030 has components 16, 32 and 48, which gives 16 without allPairs and 32 with it.
int GetCOLORComponentDiff(const unsigned long& a, bool allPairs)
{
    int r = GetCOLORComponent(a, COLOR_RED);
    int g = GetCOLORComponent(a, COLOR_GREEN);
    int b = GetCOLORComponent(a, COLOR_BLUE);
    if (!allPairs)
        return std::abs(r - g);
    return std::max(std::abs(r - g), std::max(std::abs(r - b), std::abs(g - b)));
}

int GetCOLORComponentDiff(const unsigned long& a, const unsigned long& b, COLORComponent c)
{
    return std::abs(static_cast<int>(GetCOLORComponent(a, c)) - static_cast<int>(GetCOLORComponent(b, c)));
}

// Returns the largest of the three channel distances, or the smallest when largest is false.
int GetCOLORComponentDiff(const unsigned long& a, const unsigned long& b, bool largest)
{
    int dr = GetCOLORComponentDiff(a, b, COLOR_RED);
    int dg = GetCOLORComponentDiff(a, b, COLOR_GREEN);
    int db = GetCOLORComponentDiff(a, b, COLOR_BLUE);
    if (largest)
        return std::max(dr, std::max(dg, db));
    return std::min(dr, std::min(dg, db));
}

int GetCOLORComponentDiffSum(const unsigned long& a, const unsigned long& b)
{
    return GetCOLORComponentDiff(a, b, COLOR_RED) + GetCOLORComponentDiff(a, b, COLOR_GREEN)
           + GetCOLORComponentDiff(a, b, COLOR_BLUE);
}

int GetCOLORComponentMin(const unsigned long& a, const unsigned long& b, COLORComponent c)
{
    return std::min(GetCOLORComponent(a, c), GetCOLORComponent(b, c));
}

int GetCOLORComponentMax(const unsigned long& a, const unsigned long& b, COLORComponent c)
{
    return std::max(GetCOLORComponent(a, c), GetCOLORComponent(b, c));
}

// Gives a point between the two component values, counted from the smaller one, so the order of a
// and b does not matter. Values 100 and 200 with factor 0.5 give 100 + 50 = 150; the scaled
// distance loses its fraction.
int GetCOLORBinaryThreshold(const unsigned long& a, const unsigned long& b, COLORComponent c, float factor)
{
    float scaled = static_cast<float>(GetCOLORComponentDiff(a, b, c)) * factor;
    return GetCOLORComponentMin(a, b, c) + static_cast<int>(scaled);
}

// Adds the three channel thresholds, so the result is on the scale of a red + green + blue sum,
// not of a single component.
int GetCOLORBinaryThreshold(const unsigned long& a, const unsigned long& b, float factor)
{
    return GetCOLORBinaryThreshold(a, b, COLOR_RED, factor) + GetCOLORBinaryThreshold(a, b, COLOR_GREEN, factor)
           + GetCOLORBinaryThreshold(a, b, COLOR_BLUE, factor);
}

int Round(double x)
{
    // NaN and values beyond the int range are answered before the cast below, because converting
    // them to int is undefined.
    if (std::isnan(x))
        return 0;
    if (x >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (x <= static_cast<double>(INT_MIN))
        return INT_MIN;
    int whole = static_cast<int>(x);
    // The cast drops the fraction, so a remainder of one half or more moves a positive value up:
    // 2.5 becomes 3 and 2.4 stays 2.
    if (x - whole >= 0.5 && whole < INT_MAX)
        ++whole;
    return whole;
}

// Puts the pair in ascending order, exchanging the values just when a is larger. The span drawing
// methods depend on this to accept their end points in either order.
void swap(int& a, int& b)
{
    if (a > b)
        std::swap(a, b);
}

// ---------------------------------------------------------------- storage

Bitmap::Bitmap()
    : mXorDrawing(false), mWidth(0), mHeight(0), mPixelCount(0), mResolution(DefaultResolution), mpPixels(nullptr),
      mBackgroundColor(DefaultBackground), mBinaryThreshold(DefaultThreshold), mpRelease(nullptr), mpPixelOwner(nullptr)
{
}

// Delegating to the default constructor gives the members valid values first, since copy()
// inspects the current buffer and drawing mode.
Bitmap::Bitmap(const Bitmap& other) : Bitmap()
{
    copy(other);
}

// Cuts out a box whose limits are inclusive: xMin 2 and xMax 5 give a width of 4. A null source, a
// box reaching outside the source or a reversed box leaves an empty bitmap.
Bitmap::Bitmap(Bitmap* source, const BasicBox<int>& box) : Bitmap()
{
    if (!source)
        return;
    int sourceWidth = source->getWidth();
    int sourceHeight = source->getHeight();
    auto insideX = [sourceWidth](int x) { return x >= 0 && x < sourceWidth; };
    auto insideY = [sourceHeight](int y) { return y >= 0 && y < sourceHeight; };
    if (!insideX(box.xMin) || !insideX(box.xMax) || !insideY(box.yMin) || !insideY(box.yMax))
        return;
    int width = box.xMax - box.xMin + 1;
    int height = box.yMax - box.yMin + 1;
    if (width <= 0 || height <= 0)
        return;
    init(width, height);
    // init() keeps the requested dimensions when memory runs out, so they are reset here to leave
    // a consistent empty bitmap.
    if (!mpPixels) {
        destroy();
        return;
    }
    // These are copied after init(), which sets them back to their defaults.
    mResolution = source->getResolution();
    mBackgroundColor = source->getBackgroundColor();
    mBinaryThreshold = source->getBinaryThreshold();
    for (int j = box.yMin; j <= box.yMax; ++j)
        for (int i = box.xMin; i <= box.xMax; ++i)
            draw_pixel(i - box.xMin, j - box.yMin, source->get_color(i, j));
}

Bitmap& Bitmap::operator=(const Bitmap& other)
{
    if (this != &other)
        copy(other);
    return *this;
}

Bitmap::~Bitmap()
{
    releasePixels();
}

// Hands the buffer back the way it was obtained: an adopted one through its callback with the
// owner pointer, an allocated one through free. Width, height and pixel count are left alone, so
// callers must bring them in line.
void Bitmap::releasePixels()
{
    if (mpRelease)
        mpRelease(mpPixelOwner);
    else
        std::free(mpPixels);
    // Clearing all three pointers makes a repeated call harmless and stops a later malloc buffer
    // from going to an old callback.
    mpPixels = nullptr;
    mpRelease = nullptr;
    mpPixelOwner = nullptr;
}

void Bitmap::resetSettings()
{
    mResolution = DefaultResolution;
    mBackgroundColor = DefaultBackground;
    mBinaryThreshold = DefaultThreshold;
}

// Replaces the buffer without initialising the new one. A count of zero or less succeeds with a
// null buffer, so success alone does not mean there are pixels; the pixel count is the caller's
// job.
bool Bitmap::allocate(long long count)
{
    releasePixels();
    if (count <= 0)
        return true;
    mpPixels = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(count) * 3));
    return mpPixels != nullptr;
}

void Bitmap::paintWhite()
{
    if (!mpPixels)
        return;
    if (!mXorDrawing) {
        std::memset(mpPixels, 0xFF, static_cast<size_t>(mPixelCount) * 3);
        return;
    }
    for (long long i = 0; i < mPixelCount; ++i)
        writeAt(i, 0xFFFFFF);
}

void Bitmap::init()
{
    destroy();
    resetSettings();
}

// Starts afresh with default settings. A negative size or more pixels than an int can count leaves
// an empty bitmap, but a failed allocation keeps the dimensions with a null buffer, which callers
// detect through mpPixels.
void Bitmap::init(int width, int height)
{
    destroy();
    resetSettings();
    // Widened before multiplying, so the limit check sees the true product and not an overflowed
    // int.
    long long count = static_cast<long long>(width) * height;
    if (width < 0 || height < 0 || count > INT_MAX)
        return;
    mWidth = width;
    mHeight = height;
    mPixelCount = static_cast<int>(count);
    if (mPixelCount > 0 && allocate(mPixelCount))
        paintWhite();
}

// Fits a new size into the existing buffer if it is large enough. mPixelCount is deliberately not
// lowered, as it records the capacity: a 100 by 100 buffer reused for 50 by 40 still counts 10000
// pixels while the image covers 2000. Unlike init(), this keeps the resolution.
bool Bitmap::reuseStorage(int width, int height)
{
    long long count = static_cast<long long>(width) * height;
    if (width < 0 || height < 0 || count > mPixelCount || !mpPixels)
        return false;
    mWidth = width;
    mHeight = height;
    mBackgroundColor = DefaultBackground;
    mBinaryThreshold = DefaultThreshold;
    return true;
}

void Bitmap::reserve(int width, int height)
{
    if (!reuseStorage(width, height)) {
        init(width, height);
        return;
    }
    paintWhite();
}

// Like reserve(), but whitens just the pixels of the new size; those further on in a larger buffer
// keep their old contents.
void Bitmap::reserveInUse(int width, int height)
{
    // The memset below bypasses writeAt, so xor mode takes the general route.
    if (mXorDrawing || !reuseStorage(width, height)) {
        reserve(width, height);
        return;
    }
    std::memset(mpPixels, 0xFF, static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
}

// Takes over size, settings and pixels, but not the drawing mode: the destination's own xor flag
// stays and decides how the pixels are written. A buffer with the same pixel count is kept, even
// when width and height differ.
void Bitmap::copy(const Bitmap& other)
{
    if (this == &other)
        return;
    mResolution = other.mResolution;
    mBackgroundColor = other.mBackgroundColor;
    mBinaryThreshold = other.mBinaryThreshold;
    if (mPixelCount != other.mPixelCount || !mpPixels) {
        if (!allocate(other.mPixelCount)) {
            destroy(); // out of memory: an empty bitmap
            return;
        }
        mPixelCount = other.mPixelCount;
    }
    mWidth = other.mWidth;
    mHeight = other.mHeight;
    if (!mpPixels)
        return;
    if (!mXorDrawing && other.mpPixels) {
        std::memcpy(mpPixels, other.mpPixels, static_cast<size_t>(mPixelCount) * 3);
        return;
    }
    // In xor mode the source is combined with what the destination holds. A source with a count
    // but no buffer reads as colour 0.
    for (long long i = 0; i < mPixelCount; ++i)
        writeAt(i, other.mpPixels ? other.colourAt(i) : 0);
}

// Empties the bitmap but leaves resolution, background and threshold, which resetSettings()
// handles separately.
void Bitmap::destroy()
{
    releasePixels();
    mWidth = mHeight = mPixelCount = 0;
}

void Bitmap::clear()
{
    paintWhite();
}

// Changes just the count and the buffer; width and height stay as they were and the new pixels are
// uninitialised.
void Bitmap::createPixels(int count)
{
    mPixelCount = count;
    if (count > 0)
        allocate(count);
    else
        releasePixels();
}

void Bitmap::destroyPixels()
{
    mPixelCount = 0;
    releasePixels();
}

bool Bitmap::hasPixels() const
{
    // Both are tested because a failed allocation can leave a non-zero count with a null buffer.
    return mPixelCount != 0 && mpPixels != nullptr;
}

// Release callback and owner travel with the buffer they belong to. The xor flag is not exchanged
// and stays with each object.
void Bitmap::exchange(Bitmap& other)
{
    std::swap(mWidth, other.mWidth);
    std::swap(mHeight, other.mHeight);
    std::swap(mPixelCount, other.mPixelCount);
    std::swap(mResolution, other.mResolution);
    std::swap(mpPixels, other.mpPixels);
    std::swap(mBackgroundColor, other.mBackgroundColor);
    std::swap(mBinaryThreshold, other.mBinaryThreshold);
    std::swap(mpRelease, other.mpRelease);
    std::swap(mpPixelOwner, other.mpPixelOwner);
}

// Turns clockwise by the given number of quarters. Having nothing to do counts as success; false
// means the memory was not available, and the bitmap is then unchanged because the work happens in
// a separate one.
bool Bitmap::turn(int quarterTurns)
{
    // The extra addition brings negative turns into 0 to 3, since % keeps the sign: -1 becomes 3.
    const int turns = ((quarterTurns % 4) + 4) % 4;
    if (turns == 0 || !mpPixels || mWidth <= 0 || mHeight <= 0)
        return true;
    const int width = turns == 2 ? mWidth : mHeight;
    const int height = turns == 2 ? mHeight : mWidth;
    Bitmap turned;
    turned.init(width, height);
    if (turned.mWidth != width || turned.mHeight != height || !turned.mpPixels)
        return false;
    for (int y = 0; y < mHeight; ++y) {
        const unsigned char* source = mpPixels + static_cast<long long>(y) * mWidth * 3;
        for (int x = 0; x < mWidth; ++x, source += 3) {
            int tx = x;
            int ty = y;
            // In a 3 by 2 image, one quarter turn makes the result 2 wide and 3 high: the top left
            // pixel (0, 0) goes to (1, 0) and the bottom right (2, 1) to (0, 2).
            if (turns == 1) {
                tx = mHeight - 1 - y;
                ty = x;
            } else if (turns == 2) {
                tx = mWidth - 1 - x;
                ty = mHeight - 1 - y;
            } else {
                tx = y;
                ty = mWidth - 1 - x;
            }
            std::memcpy(turned.mpPixels + (static_cast<long long>(ty) * width + tx) * 3, source, 3);
        }
    }
    turned.mResolution = mResolution;
    turned.mBackgroundColor = mBackgroundColor;
    turned.mBinaryThreshold = mBinaryThreshold;
    // The old buffer moves into the local bitmap, whose destructor releases it with its own
    // callback.
    exchange(turned);
    return true;
}

// Takes ownership of the pixels even when it returns false. They must be packed rows of three
// bytes per pixel, and with a null release they must come from malloc, because free is used.
bool Bitmap::adoptPixels(unsigned char* pixels, int width, int height, PixelRelease release, void* owner)
{
    destroy();
    resetSettings();
    // Stored before the arguments are checked, so that the failure path can release them through
    // releasePixels().
    mpPixels = pixels;
    mpRelease = release;
    mpPixelOwner = owner;
    const long long count = static_cast<long long>(width) * height;
    if (!pixels || width <= 0 || height <= 0 || count > INT_MAX) {
        releasePixels();
        return false;
    }
    mWidth = width;
    mHeight = height;
    mPixelCount = static_cast<int>(count);
    return true;
}

// ---------------------------------------------------------------- pixels

void Bitmap::writeAt(long long index, unsigned long colour)
{
    unsigned char* pixel = mpPixels + index * 3;
    unsigned char r = GetCOLORComponent(colour, COLOR_RED);
    unsigned char g = GetCOLORComponent(colour, COLOR_GREEN);
    unsigned char b = GetCOLORComponent(colour, COLOR_BLUE);
    // Xor mode stores the inverted xor. White leaves a pixel as it is, black inverts it (0x30
    // becomes 0xCF), and writing the same colour twice restores the first value.
    if (mXorDrawing) {
        r = static_cast<unsigned char>(~(pixel[0] ^ r));
        g = static_cast<unsigned char>(~(pixel[1] ^ g));
        b = static_cast<unsigned char>(~(pixel[2] ^ b));
    }
    pixel[0] = r;
    pixel[1] = g;
    pixel[2] = b;
}

unsigned long Bitmap::colourAt(long long index) const
{
    const unsigned char* pixel = mpPixels + index * 3;
    return (static_cast<unsigned long>(pixel[0]) << 16) | (static_cast<unsigned long>(pixel[1]) << 8) | pixel[2];
}

void Bitmap::draw_pixel(int x, int y, unsigned long colour)
{
    // The index is computed in 64 bits, and coordinates outside the bitmap are silently ignored,
    // which lets the shapes pass points beyond the edge.
    if (validPixel(x, y))
        writeAt(static_cast<long long>(y) * mWidth + x, colour);
}

void Bitmap::draw_pixel(int index, unsigned long colour)
{
    if (validIndex(index))
        writeAt(index, colour);
}

void Bitmap::clear_pixel(int x, int y)
{
    draw_pixel(x, y, mBackgroundColor);
}

bool Bitmap::is_set(int index)
{
    return mPixelCount != 0 && validIndex(index) && inkAt(index);
}

bool Bitmap::is_color(int x, int y, unsigned long colour)
{
    // Stored colours have 24 bits, so higher bits of the argument are masked off or they would
    // prevent a match.
    return validPixel(x, y) && colourAt(static_cast<long long>(y) * mWidth + x) == (colour & 0xFFFFFF);
}

bool Bitmap::is_color(int index, unsigned long colour)
{
    return validIndex(index) && colourAt(index) == (colour & 0xFFFFFF);
}

// Outside the bitmap the answer is 0, the same as for a black pixel.
unsigned long Bitmap::get_color(int x, int y)
{
    return validPixel(x, y) ? colourAt(static_cast<long long>(y) * mWidth + x) : 0;
}

unsigned long Bitmap::get_color(int index)
{
    return validIndex(index) ? colourAt(index) : 0;
}

// ---------------------------------------------------------------- drawing

void Bitmap::draw(int x1, int y1, int x2, int y2, unsigned long colour)
{
    if (mPixelCount == 0 || !mpPixels)
        return;
    // The start point is drawn here and the loops advance before plotting, so each point of the
    // line is written once; in xor mode a second write would undo the first.
    draw_pixel(x1, y1, colour);
    // 64-bit error terms: far-off end points must not overflow.
    long long dx = std::llabs(static_cast<long long>(x2) - x1);
    long long dy = std::llabs(static_cast<long long>(y2) - y1);
    // Equal coordinates give a step of -1, but it is not used: with no distance on the minor axis
    // the error term stays negative.
    int sx = x2 > x1 ? 1 : -1;
    int sy = y2 > y1 ? 1 : -1;
    long long x = x1;
    long long y = y1;
    auto plot = [&]() {
        if (x >= INT_MIN && x <= INT_MAX && y >= INT_MIN && y <= INT_MAX)
            draw_pixel(static_cast<int>(x), static_cast<int>(y), colour);
    };
    if (dx > dy) {
        // The sign of e decides when the minor axis moves. From (0, 0) to (4, 1), e starts at -2,
        // reaches 0 after the first step and then moves y, giving (1, 0), (2, 1), (3, 1), (4, 1).
        long long e = 2 * dy - dx;
        for (long long i = 0; i < dx; ++i) {
            if (e >= 0) {
                y += sy;
                e += 2 * dy - 2 * dx;
            } else {
                e += 2 * dy;
            }
            x += sx;
            plot();
        }
    } else {
        if (dy == 0)
            return;
        long long e = 2 * dx - dy;
        for (long long i = 0; i < dy; ++i) {
            if (e >= 0) {
                x += sx;
                e += 2 * dx - 2 * dy;
            } else {
                e += 2 * dx;
            }
            y += sy;
            plot();
        }
    }
}

// Both ends are included and may come in either order; the span is cut to the bitmap before the
// loop.
void Bitmap::horizontal(int y, int x1, int x2, unsigned long colour)
{
    if (y < 0 || y >= mHeight)
        return;
    ::swap(x1, x2);
    if (x2 < 0 || x1 >= mWidth)
        return;
    x1 = std::max(x1, 0);
    x2 = std::min(x2, mWidth - 1);
    for (int x = x1; x <= x2; ++x)
        draw_pixel(x, y, colour);
}

// The larger y is excluded, unlike in horizontal(): rows 2 to 5 draw 2, 3 and 4.
void Bitmap::vertical(int x, int y1, int y2, unsigned long colour)
{
    if (x < 0 || x >= mWidth)
        return;
    ::swap(y1, y2);
    if (y2 < 0 || y1 >= mHeight)
        return;
    y1 = std::max(y1, 0);
    y2 = std::min(y2, mHeight - 1);
    for (int y = y1; y < y2; ++y)
        draw_pixel(x, y, colour);
}

// The horizontal lines supply the corners, including the bottom ones that vertical() leaves out.
void Bitmap::rectangle(int x1, int y1, int x2, int y2, unsigned long colour)
{
    horizontal(y1, x1, x2, colour);
    horizontal(y2, x1, x2, colour);
    vertical(x1, y1, y2, colour);
    vertical(x2, y1, y2, colour);
}

// Fills columns up to and including the larger x, but rows up to and not including the larger y:
// corners (1, 1) and (4, 3) fill columns 1 to 4 of rows 1 and 2.
void Bitmap::inside_rectangle(int x1, int y1, int x2, int y2, unsigned long colour)
{
    ::swap(y1, y2);
    ::swap(x1, x2);
    // Rows outside the bitmap would draw nothing anyway.
    int last = std::min(y2, mHeight);
    for (int y = std::max(y1, 0); y < last; ++y)
        horizontal(y, x1, x2, colour);
}

void Bitmap::trapeze(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, unsigned long colour)
{
    draw(x1, y1, x2, y2, colour);
    draw(x2, y2, x3, y3, colour);
    draw(x3, y3, x4, y4, colour);
    draw(x4, y4, x1, y1, colour);
}

// Rotates the corners so that the topmost comes first, keeping their cyclic order and therefore
// the same edges. With y values 5, 2, 8, 9 the new order is corner 2, 3, 4, 1. On a tie the
// earlier corner wins.
void Bitmap::sort(int& x1, int& y1, int& x2, int& y2, int& x3, int& y3, int& x4, int& y4)
{
    // Copied first, because the outputs are the same variables as the inputs.
    int xs[4] = {x1, x2, x3, x4};
    int ys[4] = {y1, y2, y3, y4};
    int first = 0;
    for (int i = 1; i < 4; ++i)
        if (ys[i] < ys[first])
            first = i;
    int* outX[4] = {&x1, &x2, &x3, &x4};
    int* outY[4] = {&y1, &y2, &y3, &y4};
    for (int i = 0; i < 4; ++i) {
        *outX[i] = xs[(first + i) % 4];
        *outY[i] = ys[(first + i) % 4];
    }
}

namespace {

// Per-row extent of the points of a Bresenham walk, kept for rows 0..height-1.
struct RowSpans {
    // A row starts with its minimum above its maximum, which marks it as untouched until add()
    // reaches it.
    explicit RowSpans(int height) : minX(height, INT_MAX), maxX(height, INT_MIN) {}

    // Steps along the line with the same error rule as Bitmap::draw, but records points instead of
    // plotting them. The long axis moves at each step, the short one when e is not negative.
    void walk(int x1, int y1, int x2, int y2)
    {
        long long dx = std::llabs(static_cast<long long>(x2) - x1);
        long long dy = std::llabs(static_cast<long long>(y2) - y1);
        int sx = x2 > x1 ? 1 : -1;
        int sy = y2 > y1 ? 1 : -1;
        long long x = x1;
        long long y = y1;
        add(x, y);
        bool xMajor = dx > dy;
        long long major = xMajor ? dx : dy;
        long long minor = xMajor ? dy : dx;
        long long e = 2 * minor - major;
        for (long long i = 0; i < major; ++i) {
            if (e >= 0) {
                (xMajor ? y : x) += xMajor ? sy : sx;
                e += 2 * minor - 2 * major;
            } else {
                e += 2 * minor;
            }
            (xMajor ? x : y) += xMajor ? sx : sy;
            add(x, y);
        }
    }

    void add(long long x, long long y)
    {
        if (y < 0 || y >= static_cast<long long>(minX.size()))
            return;
        // Columns outside the bitmap are kept, not dropped, since they still set the span: points
        // at -5 and 10 must fill 0 to 10. horizontal() does the cutting later.
        int clipped = static_cast<int>(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, x)));
        minX[y] = std::min(minX[y], clipped);
        maxX[y] = std::max(maxX[y], clipped);
    }

    std::vector<int> minX;
    std::vector<int> maxX;
};

} // namespace

void Bitmap::inside_trapeze(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, unsigned long colour)
{
    // Also keeps a negative height from becoming a huge vector size in RowSpans.
    if (!hasPixels() || mHeight <= 0)
        return;
    sort(x1, y1, x2, y2, x3, y3, x4, y4);
    // Both walkers run from corner 1 to corner 3, one by way of corner 2 and
    // the other by way of corner 4; each row is filled between them.
    RowSpans spans(mHeight);
    // Overlapping edges are merged per row, so each row is drawn once, from its smallest to its
    // largest x.
    spans.walk(x1, y1, x2, y2);
    spans.walk(x2, y2, x3, y3);
    spans.walk(x1, y1, x4, y4);
    spans.walk(x4, y4, x3, y3);
    for (int y = 0; y < mHeight; ++y)
        if (spans.minX[y] <= spans.maxX[y])
            horizontal(y, spans.minX[y], spans.maxX[y], colour);
}

// ---------------------------------------------------------------- whole image

void Bitmap::ClearPart(int x, int y)
{
    // The start pixel is cleared and expanded whether or not it holds ink.
    clear_pixel(x, y);
    // Explicit work list: a page-sized region must not exhaust the stack.
    // A pixel is expanded only when clearing it took away its ink, so every
    // pixel is expanded at most once even when clearing cannot unset it.
    std::vector<std::pair<int, int>> work;
    work.emplace_back(x, y);
    // The clearing spreads up, left and diagonally up-left: from (5, 5) it looks at (4, 4), (4, 5)
    // and (5, 4).
    static const int offsets[3][2] = {{-1, -1}, {-1, 0}, {0, -1}};
    while (!work.empty()) {
        std::pair<int, int> current = work.back();
        work.pop_back();
        for (const auto& offset : offsets) {
            int nx = current.first + offset[0];
            int ny = current.second + offset[1];
            if (!is_set(nx, ny))
                continue;
            clear_pixel(nx, ny);
            if (!is_set(nx, ny))
                work.emplace_back(nx, ny);
        }
    }
}

// Clears ink that touches the borders. The four entries stand for left, top, right and bottom, a
// positive value selecting the side; a null pointer selects all four.
void Bitmap::ClearSides(int* sides)
{
    auto wanted = [sides](int i) { return !sides || sides[i] > 0; };
    if (wanted(0))
        for (int y = 0; y < mHeight; ++y)
            if (is_set(0, y))
                ClearPart(0, y);
    if (wanted(1))
        for (int x = 0; x < mWidth; ++x)
            if (is_set(x, 0))
                ClearPart(x, 0);
    if (wanted(2))
        for (int y = 0; y < mHeight; ++y)
            if (is_set(mWidth - 1, y))
                ClearPart(mWidth - 1, y);
    if (wanted(3))
        for (int x = 0; x < mWidth; ++x)
            if (is_set(x, mHeight - 1))
                ClearPart(x, mHeight - 1);
}

// Packs one row into bits, the leftmost pixel in the highest bit and 1 for ink. Bytes past the
// row, or an entire invalid row, are zero.
void Bitmap::getLine(int y, unsigned char* buffer, int length)
{
    if (!buffer || length <= 0)
        return;
    std::memset(buffer, 0, static_cast<size_t>(length));
    if (y < 0 || y >= mHeight || !mpPixels || mPixelCount == 0)
        return;
    // is_set's ink test without its per-pixel checks, along the row's pixels
    // inside the buffer.
    const long long rowStart = static_cast<long long>(y) * mWidth;
    // Stops at the end of the counted pixels, in case the buffer holds fewer than the dimensions
    // ask for.
    const long long inBuffer = std::max(0LL, static_cast<long long>(mPixelCount) - rowStart);
    // The test on length keeps length * 8 from overflowing.
    const int width = static_cast<int>(
        std::min<long long>(std::min(mWidth, length > INT_MAX / 8 ? INT_MAX : length * 8), inBuffer));
    const int red = static_cast<int>((mBackgroundColor >> 16) & 0xFF);
    const int green = static_cast<int>((mBackgroundColor >> 8) & 0xFF);
    const int blue = static_cast<int>(mBackgroundColor & 0xFF);
    const int threshold = mBinaryThreshold;
    const unsigned char* pixel = mpPixels + rowStart * 3;
    for (int x = 0; x < width; x += 8) {
        const int count = std::min(8, width - x);
        unsigned bits = 0;
        for (int i = 0; i < count; ++i, pixel += 3) {
            // Ink is a pixel whose summed channel distance from the background exceeds the
            // threshold; an equal distance is still background.
            const int sum = std::abs(pixel[0] - red) + std::abs(pixel[1] - green) + std::abs(pixel[2] - blue);
            // Ink in the first and third pixel gives 0x80 + 0x20 = 0xA0. In a last group of fewer
            // than eight pixels the low bits stay 0.
            bits |= static_cast<unsigned>(sum > threshold) << (7 - i);
        }
        buffer[x / 8] = static_cast<unsigned char>(bits);
    }
}

// Ink pixels keep their own colour and the others become the background colour, so the result can
// hold more than two colours. The output has default settings from init(), not those of this
// bitmap.
void Bitmap::createBinarizedBitmap(Bitmap& out)
{
    // init() on the output would destroy the pixels still to be read, so the work is done from a
    // copy.
    if (&out == this) {
        Bitmap source(*this);
        source.createBinarizedBitmap(out);
        return;
    }
    out.init(mWidth, mHeight);
    if (!out.mpPixels)
        return;
    // The source count can exceed width times height after storage reuse, so the smaller count
    // limits the loop.
    int count = std::min(mPixelCount, out.mPixelCount);
    for (int i = 0; i < count; ++i)
        out.draw_pixel(i, is_set(i) ? get_color(i) : mBackgroundColor);
}

bool Bitmap::write(const char* path, const char* type)
{
    const char* shownPath = path ? path : "";
    if (!path || !type) {
        std::cerr << "WARNING: Cannot save the bitmap to '" << shownPath << "': no path or type" << std::endl;
        return false;
    }
    // Protects the call below: the row stride must fit an int, and the buffer must hold the full
    // width times height that the library will read.
    if (!hasPixels() || mWidth <= 0 || mHeight <= 0 || mWidth > INT_MAX / 3
        || static_cast<long long>(mWidth) * mHeight > mPixelCount) {
        std::cerr << "WARNING: Cannot save the bitmap to '" << path << "': the bitmap is empty" << std::endl;
        return false;
    }
    // The pixbuf borrows the pixels without copying them. The null destroy function means that
    // dropping the reference later leaves the bitmap's buffer alone.
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(mpPixels, GDK_COLORSPACE_RGB, FALSE, 8, mWidth, mHeight,
                                                 mWidth * 3, nullptr, nullptr);
    if (!pixbuf) {
        std::cerr << "WARNING: Cannot save the bitmap to '" << path << "'" << std::endl;
        return false;
    }
    GError* error = nullptr;
    gboolean saved = gdk_pixbuf_save(pixbuf, path, type, &error, nullptr);
    g_object_unref(pixbuf);
    if (!saved) {
        std::cerr << "WARNING: Cannot save the bitmap to '" << path << "'";
        if (error && error->message)
            std::cerr << ": " << error->message;
        std::cerr << std::endl;
        // An error filled in by the library belongs to the caller, so it is freed once its message
        // has been printed.
        if (error)
            g_error_free(error);
        return false;
    }
    return true;
}

bool Bitmap::write(const std::string& path, const char* type)
{
    return write(path.c_str(), type);
}
