/*
 * Measures how thick and how long the lines of a drawing are and rescales its raster to suit.
 * HalfInk decides which pixels count, RunHistogram gathers the ink runs along rows and columns,
 * and their median is the stroke width from which the factor functions start. Those functions only
 * read the picture; reduce and enlarge take a factor and build the new raster beside the old one.
 * The bitmap receives it in the last step, so a refused factor or a failed allocation leaves it as
 * it was.
 */
#include "batch/imageanalysis/WorkingScale.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace WorkingScale {

namespace {

// Run lengths above this count as this: a stroke is far thinner.
const int LongestRun = 255;

class RunHistogram {
public:
    RunHistogram() : mCounts(LongestRun + 1, 0) {}
    void add(int length) { ++mCounts[std::min(length, LongestRun)]; }
    // Walks up the lengths until at least half of the runs are covered, which gives the lower
    // median: for runs of 1, 1, 3 and 3, length 1 already covers 2 of 4 and is returned.
    int median() const
    {
        long long total = 0;
        for (long long count : mCounts)
            total += count;
        if (total == 0)
            return 0;
        long long seen = 0;
        for (int length = 1; length <= LongestRun; ++length) {
            seen += mCounts[length];
            if (2 * seen >= total)
                return length;
        }
        return LongestRun;
    }

private:
    std::vector<long long> mCounts;
};

// Ink for the measure: at least half way from the background to black, so
// that the grey rim an antialiased stroke leaves on each side is not counted.
class HalfInk {
public:
    // Keeps a pointer into the bitmap's buffer, so the bitmap must outlive this object and keep
    // its raster meanwhile. The background colour is taken as 0xRRGGBB.
    explicit HalfInk(const Bitmap& bitmap)
        : mpPixels(bitmap.getBuffer()), mWidth(bitmap.getWidth()), mHeight(bitmap.getHeight()),
          mRed(static_cast<int>((bitmap.getBackgroundColor() >> 16) & 0xFF)),
          mGreen(static_cast<int>((bitmap.getBackgroundColor() >> 8) & 0xFF)),
          mBlue(static_cast<int>(bitmap.getBackgroundColor() & 0xFF))
    {
    }
    // Coordinates outside the picture are no ink, which lets touchesInk probe around edge pixels
    // without checks of its own.
    bool operator()(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= mWidth || y >= mHeight)
            return false;
        const unsigned char* pixel = mpPixels + (static_cast<size_t>(y) * mWidth + x) * 3;
        // The channel differences add up to 765 between white and black, and 383 is the first sum
        // above half of that: on white, a grey of 127 gives 384 and is ink, a grey of 128 gives
        // 381 and is not.
        return std::abs(pixel[0] - mRed) + std::abs(pixel[1] - mGreen) + std::abs(pixel[2] - mBlue) > 382;
    }

private:
    const unsigned char* mpPixels;
    int mWidth;
    int mHeight;
    int mRed;
    int mGreen;
    int mBlue;
};

// Whether the one-pixel run at (x, y) touches other ink across the run's
// direction (dx, dy is along it).
bool touchesInk(const HalfInk& ink, int x, int y, int dx, int dy)
{
    // For a run along a row these are the three pixels above and the three below. Diagonals are
    // included, so the pixels of a slanted one-pixel line, which meet only at corners, still
    // count.
    for (int t = -1; t <= 1; ++t)
        for (int side = -1; side <= 1; side += 2)
            if (ink(x + t * dx + side * dy, y + t * dy + side * dx))
                return true;
    return false;
}

// Adds the runs of the line from (x, y) stepping (dx, dy), count pixels long.
void addRuns(const HalfInk& ink, int x, int y, int dx, int dy, int count, RunHistogram& runs)
{
    int length = 0;
    // Goes one step past the last pixel: that step counts as paper and closes a run that reaches
    // the edge.
    for (int i = 0; i <= count; ++i, x += dx, y += dy) {
        if (i < count && ink(x, y)) {
            ++length;
            continue;
        }
        if (length > 1 || (length == 1 && touchesInk(ink, x - dx, y - dy, dx, dy)))
            runs.add(length);
        length = 0;
    }
}

} // namespace

// Runs along and across the strokes share one histogram, and the short ones across outnumber the
// others: a bar of 100 by 3 pixels gives 3 runs of 100 along the rows and 100 runs of 3 along the
// columns, so the median is 3.
int medianStrokeWidthPx(const Bitmap& bitmap)
{
    const int width = bitmap.getWidth();
    const int height = bitmap.getHeight();
    if (width <= 0 || height <= 0 || !bitmap.hasPixels())
        return 0;
    const HalfInk ink(bitmap);
    RunHistogram runs;
    for (int y = 0; y < height; ++y)
        addRuns(ink, 0, y, 1, 0, width, runs);
    for (int x = 0; x < width; ++x)
        addRuns(ink, x, 0, 0, 1, height, runs);
    return runs.median();
}

// A box of 200 by 100 pixels with 2000 ink pixels and a stroke of 2 holds 1000 pixels of line, so
// the estimate is 20000 / 1000 = 20. strokePx is expected from medianStrokeWidthPx, whose positive
// result implies a bitmap with pixels.
double bondLengthPx(const Bitmap& bitmap, int strokePx)
{
    const HalfInk ink(bitmap);
    long long inkPixels = 0;
    int xMin = bitmap.getWidth();
    int yMin = bitmap.getHeight();
    int xMax = -1;
    int yMax = -1;
    for (int y = 0; y < bitmap.getHeight(); ++y)
        for (int x = 0; x < bitmap.getWidth(); ++x)
            if (ink(x, y)) {
                ++inkPixels;
                xMin = std::min(xMin, x);
                xMax = std::max(xMax, x);
                yMin = std::min(yMin, y);
                yMax = std::max(yMax, y);
            }
    if (inkPixels == 0 || strokePx <= 0)
        return 0;
    const double area = static_cast<double>(xMax - xMin + 1) * static_cast<double>(yMax - yMin + 1);
    return area * strokePx / static_cast<double>(inkPixels);
}

// The limits are quarters of the 765 between white and black: sums of 192 to 572 are grey, 573 and
// more full ink, less is background. HalfInk would drop part of the grey rim sought here.
bool isAntialiased(const Bitmap& bitmap)
{
    const unsigned char* pixels = bitmap.getBuffer();
    if (!pixels || bitmap.getWidth() <= 0 || bitmap.getHeight() <= 0)
        return false;
    const unsigned long background = bitmap.getBackgroundColor();
    const int red = static_cast<int>((background >> 16) & 0xFF);
    const int green = static_cast<int>((background >> 8) & 0xFF);
    const int blue = static_cast<int>(background & 0xFF);
    const long long count = static_cast<long long>(bitmap.getWidth()) * bitmap.getHeight();
    long long marked = 0;
    long long grey = 0;
    for (long long i = 0; i < count; ++i) {
        const unsigned char* pixel = pixels + i * 3;
        const int distance = std::abs(pixel[0] - red) + std::abs(pixel[1] - green) + std::abs(pixel[2] - blue);
        if (distance <= 191)
            continue;
        ++marked;
        if (distance < 573)
            ++grey;
    }
    return marked > 0 && 10 * grey >= marked;
}

int workingScaleFactor(Bitmap& bitmap)
{
    const int stroke = medianStrokeWidthPx(bitmap);
    if (stroke != 1 || !isAntialiased(bitmap))
        return 1;
    const double bond = bondLengthPx(bitmap, stroke);
    if (!(bond > 0))
        return 1;
    if (bond >= EnlargedBelowBondPx)
        return 1;
    const int factor = EnlargingFactor;
    // The size limits are those of enlarge, so it does not refuse a factor returned here for size.
    // At a factor of 3, sides up to 10922 pixels pass.
    const long long width = static_cast<long long>(bitmap.getWidth()) * factor;
    const long long height = static_cast<long long>(bitmap.getHeight()) * factor;
    if (width > MaxSidePx || height > MaxSidePx || !Bitmap::fitsPictureBudget(width, height))
        return 1;
    return factor;
}

int reductionFactor(const Bitmap& bitmap)
{
    const int stroke = medianStrokeWidthPx(bitmap);
    // The division rounds down, so strokes keep ReducedStrokePx or more: 10 pixels give 3, 14 give
    // 4 and shrink to 3.5.
    if (stroke >= ReducedFromStrokePx)
        return stroke / ReducedStrokePx;
    if (stroke >= 2 * HalvedMinStrokePx && bondLengthPx(bitmap, stroke) > HalvedAboveBondPx)
        return 2;
    return 1;
}

double reductionFactor(const Bitmap& bitmap, double letterHeightPx)
{
    const int byStrokes = reductionFactor(bitmap);
    if (!(letterHeightPx > 0) || byStrokes <= 1)
        return byStrokes;
    // With a stroke factor of 4, letters of 75 pixels lower it to 2.5, letters of 200 leave it at
    // 4 and letters of 20 give 1. A result between 1 and MinFractionalFactor is possible, and
    // reduce answers it with false.
    const double byLetters = std::min(letterHeightPx, static_cast<double>(MaxSidePx)) / WorkingLetterPx;
    return std::max(1.0, std::min(static_cast<double>(byStrokes), byLetters));
}

int magnifyingFactor(const Bitmap& bitmap, int requested, int* strokePx)
{
    const int factor = requested == 2 || requested == 3 ? requested : 4;
    const int stroke = medianStrokeWidthPx(bitmap);
    // Written before the return for a picture without ink, so the caller receives that 0 too.
    if (strokePx)
        *strokePx = stroke;
    if (stroke <= 0)
        return factor;
    // A one-pixel stroke allows 2 at most and a two-pixel stroke 1; from three pixels on the
    // quotient is 0 and max lifts it to 1.
    return std::max(1, std::min(factor, MaxMagnifiedStrokePx / stroke));
}

namespace {

// An empty picture of the reduced size; false where memory runs short.
bool makeReduced(Bitmap& reduced, int outWidth, int outHeight)
{
    try {
        reduced.init(outWidth, outHeight);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The callers write outWidth pixels per row straight into the buffer, so a picture without
    // pixels or of another width counts as a failure too.
    return reduced.hasPixels() && reduced.getWidth() == outWidth;
}

// The reduced picture takes the source's place, with its resolution,
// background and threshold.
void adoptReduced(Bitmap& bitmap, Bitmap& reduced)
{
    reduced.setResolution(bitmap.getResolution());
    reduced.setBackgroundColor(bitmap.getBackgroundColor());
    reduced.setBinaryThreshold(bitmap.getBinaryThreshold());
    bitmap.exchange(reduced);
}

} // namespace

bool reduce(Bitmap& bitmap, int factor)
{
    const int width = bitmap.getWidth();
    const int height = bitmap.getHeight();
    if (factor < 2 || width < factor || height < factor || !bitmap.hasPixels())
        return false;
    // Rounded up, so a remainder gets a block of its own: 10 pixels at a factor of 3 give 4
    // columns, the last covering one pixel. No block is empty, so the division by its count below
    // holds.
    const int outWidth = (width + factor - 1) / factor;
    const int outHeight = (height + factor - 1) / factor;
    Bitmap reduced;
    if (!makeReduced(reduced, outWidth, outHeight))
        return false;
    const unsigned char* source = bitmap.getBuffer();
    unsigned char* target = reduced.getBuffer();
    std::vector<long long> sums(static_cast<size_t>(outWidth) * 3);
    std::vector<int> counts(static_cast<size_t>(outWidth));
    for (int outY = 0; outY < outHeight; ++outY) {
        std::fill(sums.begin(), sums.end(), 0);
        std::fill(counts.begin(), counts.end(), 0);
        const int lastY = std::min(height, (outY + 1) * factor);
        for (int y = outY * factor; y < lastY; ++y) {
            const unsigned char* row = source + static_cast<size_t>(y) * width * 3;
            for (int x = 0; x < width; ++x) {
                const int outX = x / factor;
                sums[outX * 3] += row[x * 3];
                sums[outX * 3 + 1] += row[x * 3 + 1];
                sums[outX * 3 + 2] += row[x * 3 + 2];
                ++counts[outX];
            }
        }
        unsigned char* out = target + static_cast<size_t>(outY) * outWidth * 3;
        // Adding half the count rounds to the nearest value: nine pixels summing to 1000 give
        // (1000 + 4) / 9 = 111.
        for (int outX = 0; outX < outWidth; ++outX)
            for (int c = 0; c < 3; ++c)
                out[outX * 3 + c] = static_cast<unsigned char>((sums[outX * 3 + c] + counts[outX] / 2) / counts[outX]);
    }
    adoptReduced(bitmap, reduced);
    return true;
}

namespace {

// The source pixels an output pixel covers along one axis, each weighted by
// the share of the pixel's span it fills.
struct Taps {
    int first = 0;
    std::vector<double> weights;
};

// Output pixel o spans low to high in source pixels. At a factor of 2.5, pixel 0 takes source
// pixels 0, 1 and 2 with weights 1, 1 and 0.5, normalised to 0.4, 0.4 and 0.2; pixel 1 begins with
// the other half of source pixel 2.
std::vector<Taps> tapsOf(int count, int outCount, double factor)
{
    std::vector<Taps> taps(static_cast<size_t>(outCount));
    for (int o = 0; o < outCount; ++o) {
        const double low = o * factor;
        const double high = std::min(static_cast<double>(count), (o + 1) * factor);
        Taps& tap = taps[static_cast<size_t>(o)];
        tap.first = std::min(count - 1, static_cast<int>(std::floor(low)));
        const int last = std::max(tap.first, std::min(count - 1, static_cast<int>(std::ceil(high)) - 1));
        double total = 0;
        for (int i = tap.first; i <= last; ++i) {
            const double weight = std::max(0.0, std::min(i + 1.0, high) - std::max(static_cast<double>(i), low));
            tap.weights.push_back(weight);
            total += weight;
        }
        // Weights that sum to 1 keep the brightness, also where the edge cuts the last span short.
        // If rounding leaves no span at all, the taps share equally.
        for (double& weight : tap.weights)
            weight = total > 0 ? weight / total : 1.0 / static_cast<double>(tap.weights.size());
    }
    return taps;
}

} // namespace

// The area a source pixel shares with an output pixel is its row share times its column share, so
// one list of taps per axis serves the whole picture. Whole factors go to the integer version.
bool reduce(Bitmap& bitmap, double factor)
{
    const int width = bitmap.getWidth();
    const int height = bitmap.getHeight();
    if (!(factor >= MinFractionalFactor) || factor > width || factor > height || !bitmap.hasPixels())
        return false;
    if (factor == std::floor(factor))
        return reduce(bitmap, static_cast<int>(factor));
    const int outWidth = static_cast<int>(std::ceil(width / factor));
    const int outHeight = static_cast<int>(std::ceil(height / factor));
    const std::vector<Taps> columns = tapsOf(width, outWidth, factor);
    const std::vector<Taps> rows = tapsOf(height, outHeight, factor);
    Bitmap reduced;
    if (!makeReduced(reduced, outWidth, outHeight))
        return false;
    const unsigned char* source = bitmap.getBuffer();
    unsigned char* target = reduced.getBuffer();
    std::vector<double> sums(static_cast<size_t>(outWidth) * 3);
    for (int outY = 0; outY < outHeight; ++outY) {
        std::fill(sums.begin(), sums.end(), 0.0);
        const Taps& rowTaps = rows[static_cast<size_t>(outY)];
        for (size_t r = 0; r < rowTaps.weights.size(); ++r) {
            const unsigned char* row = source + static_cast<size_t>(rowTaps.first + static_cast<int>(r)) * width * 3;
            for (int outX = 0; outX < outWidth; ++outX) {
                const Taps& columnTaps = columns[static_cast<size_t>(outX)];
                for (size_t k = 0; k < columnTaps.weights.size(); ++k) {
                    const double weight = rowTaps.weights[r] * columnTaps.weights[k];
                    const unsigned char* pixel = row + static_cast<size_t>(columnTaps.first + static_cast<int>(k)) * 3;
                    for (int c = 0; c < 3; ++c)
                        sums[static_cast<size_t>(outX) * 3 + c] += weight * pixel[c];
                }
            }
        }
        unsigned char* out = target + static_cast<size_t>(outY) * outWidth * 3;
        // Rounding errors in the sums could stray past the ends, and a value outside 0 to 255 must
        // not reach the cast.
        for (size_t k = 0; k < sums.size(); ++k)
            out[k] = static_cast<unsigned char>(std::min(255.0, std::max(0.0, std::round(sums[k]))));
    }
    adoptReduced(bitmap, reduced);
    return true;
}

bool enlarge(Bitmap& bitmap, int factor)
{
    const int width = bitmap.getWidth();
    const int height = bitmap.getHeight();
    if (factor < 2 || width <= 0 || height <= 0 || !bitmap.hasPixels())
        return false;
    const long long outWidth = static_cast<long long>(width) * factor;
    const long long outHeight = static_cast<long long>(height) * factor;
    if (outWidth > MaxSidePx || outHeight > MaxSidePx || !Bitmap::fitsPictureBudget(outWidth, outHeight))
        return false;

    Bitmap enlarged;
    try {
        enlarged.init(static_cast<int>(outWidth), static_cast<int>(outHeight));
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!enlarged.hasPixels() || enlarged.getWidth() != outWidth)
        return false;

    const unsigned char* source = bitmap.getBuffer();
    unsigned char* target = enlarged.getBuffer();
    const size_t sourceRow = static_cast<size_t>(width) * 3;
    const size_t targetRow = static_cast<size_t>(outWidth) * 3;
    // Each target pixel samples the source at its centre, mapped back.
    std::vector<int> left(static_cast<size_t>(outWidth));
    std::vector<int> weight(static_cast<size_t>(outWidth));
    // At a factor of 3, target column 0 maps to -0.33 and is clamped to 0, column 2 maps to 0.33
    // with weight 85 of 256, column 3 to 0.67 with weight 171. The last source column has no right
    // neighbour; its weight of 0 keeps x1 inside the row.
    for (long long x = 0; x < outWidth; ++x) {
        const double at = std::max(0.0, (x + 0.5) / factor - 0.5);
        const int x0 = std::min(static_cast<int>(at), width - 1);
        left[x] = x0;
        weight[x] = x0 + 1 < width ? static_cast<int>((at - x0) * 256.0 + 0.5) : 0;
    }
    for (long long y = 0; y < outHeight; ++y) {
        const double at = std::max(0.0, (y + 0.5) / factor - 0.5);
        const int y0 = std::min(static_cast<int>(at), height - 1);
        const int y1 = std::min(y0 + 1, height - 1);
        const int wy = y1 != y0 ? static_cast<int>((at - y0) * 256.0 + 0.5) : 0;
        const unsigned char* upper = source + static_cast<size_t>(y0) * sourceRow;
        const unsigned char* lower = source + static_cast<size_t>(y1) * sourceRow;
        unsigned char* out = target + static_cast<size_t>(y) * targetRow;
        for (long long x = 0; x < outWidth; ++x) {
            const int x0 = left[x];
            const int x1 = weight[x] ? x0 + 1 : x0;
            const int wx = weight[x];
            for (int c = 0; c < 3; ++c) {
                const int top = upper[x0 * 3 + c] * (256 - wx) + upper[x1 * 3 + c] * wx;
                const int bottom = lower[x0 * 3 + c] * (256 - wx) + lower[x1 * 3 + c] * wx;
                // The row and column weights multiply to 65536 in total, which the shift divides
                // out; 32768 rounds to nearest. The largest sum still shifts to 255, so no clamp
                // is needed.
                out[x * 3 + c] = static_cast<unsigned char>((top * (256 - wy) + bottom * wy + 32768) >> 16);
            }
        }
    }
    enlarged.setResolution(bitmap.getResolution());
    enlarged.setBackgroundColor(bitmap.getBackgroundColor());
    enlarged.setBinaryThreshold(bitmap.getBinaryThreshold());
    bitmap.exchange(enlarged);
    return true;
}

} // namespace WorkingScale
