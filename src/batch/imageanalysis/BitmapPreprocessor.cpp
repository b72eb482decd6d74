#include "batch/imageanalysis/BitmapPreprocessor.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include <dlfcn.h>

#include "batch/imageanalysis/WorkingScale.h"
#include "batch/settings/RecognitionRules.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace {

const float InitialThresholdFactor = 0.27f;
const float UpperThresholdFactor = 0.52f;
const double FringeTouchRatio = 0.75;
// The ink is the farthest cluster that holds at least this share of the
// pixels outside the background: the few darkest pixels of a blurred or
// JPEG-compressed scan are noise at the stroke cores, not the ink colour.
// One of at most 30 clusters always holds that share.
const double InkClusterMinShare = 0.02;
const int DefaultTolerance = 30;
// A blurred page keeps its faint strokes down to this share of the way from
// the background to the ink (between the two factors above).
const float BlurredStrokeFactor = 0.37f;
// Letter cores of a blurred page: darker than this share of the way from the
// background to black. Blurred bond lines stay lighter.
const float LetterCoreShare = 0.41f;
// A letter core: at least this many pixels, filling at least this share of
// its box, and not line-like (smaller over larger spread of its pixels).
const int LetterCoreMinPixels = 12;
// A scan's blur darkens the spots where bonds meet into small cores as well;
// there a letter core holds at least this many pixels (an r's some 20 on a
// 150-dpi scan).
const int ScanLetterCoreMinPixels = 18;
const double LetterCoreMinFill = 0.25;
const double LetterCoreMinSpreadRatio = 0.15;
// The pixels this close to a letter core are its strokes, its blur or the
// blur that bridges it to a stroke; the page sharpened tells them apart.
const int LetterHaloReach = 2;
// There the sharpened page is ink when darker than this share of the way
// from the background to black. The blurred letters of a 150-dpi scan keep
// their thin parts (a crossbar, the ends of an S) and the gaps between them.
const float SharpLetterShare = 0.5f;
// Only a page whose faint pixels lie mostly away from the cores (strokes
// drawn in faint pixels alone) is blurred; elsewhere they are a fringe.
const double FaintStrokeMinShare = 0.25;
// A scanned page is noisy: of its pixels near the commonest grey level, fewer
// than this share hold that level exactly. A rendered page's background is
// one level.
const double ScanBackgroundMaxShare = 0.5;
const int ScanBackgroundReach = 24;
// A scan's blur turns the close dashes of a hashed bond into a faint grey
// band, lighter than the threshold. Unsharp masking (the page plus the gain
// times its difference from a Gaussian blur) restores the dashes; broad
// strokes keep their cores and only get sharper edges.
const double SharpenSigma = 1.0;
const double SharpenGain = 2.5;
// Pixels of one column strip of the colour survey, about 256 KiB.
const int StripCells = 65536;
// A two-colour page whose thin strokes were printed dithered holds many
// one-pixel holes (background pixels whose four side neighbours are ink):
// some 2 to 3 % of its ink pixels. Solid strokes leave a few tenths of a
// per cent at the corners of their steps.
const double DitherHoleMinShare = 0.012;
// There a background pixel with this many of its eight neighbours ink at
// least lies inside a dithered stroke.
const int DitherFillNeighbours = 4;
// A two-colour page under a halftone screen: at least this share of its ink
// pixels stand alone, without ink among their eight neighbours. Speckled
// pages reach some 6 %.
const double HalftoneDotMinShare = 0.2;
// Clearing the screen keeps the pixels of 2 x 2 blocks of ink; it is only
// done when the strokes are broad enough to survive it: this share of the ink
// beyond the lone dots at least lies in such blocks. A thin drawing among
// specks has next to none.
const double HalftoneSolidMinShare = 0.5;

// Uneven lighting: the paper's level in each block of LightingBlockPx
// square is the level that LightingPaperShare of the block's pixels do not
// exceed, so that ink covering less than the rest of a block, and lone
// light specks, leave it alone.
const int LightingBlockPx = 16;
const double LightingPaperShare = 0.8;
// A quadratic surface is fitted to the blocks' paper levels, leaving out,
// fit after fit, the blocks darker than it by more than this (ink fills
// them).
const double LightingInlierLevels = 12;
const int LightingFits = 4;
// The page is lit unevenly when the surface falls by this many levels at
// least across the page and this share of the blocks lies within the
// inlier reach of it; a photograph or a page of dark areas follows no
// such surface.
const double LightingMinFallLevels = 24;
const double LightingMinInlierShare = 0.6;
// Surfaces darker than this somewhere are not paper.
const double LightingMinPaperLevel = 48;

// On a grey page, the blur around a stroke reaches the next stroke or letter
// a pixel or two away and, darker than the threshold, joins them. Ink
// lighter than this share of the darkest ink within HaloReach pixels (by
// distance from the background) is that halo; a thin grey line is its own
// darkest ink and stays.
const float HaloCoreShare = 0.65f;
const int HaloReach = 2;
// A blurred page: its faint ink, beyond FaintInkShare of the way from the
// background to its ink level, spreads this many times as far as its ink
// beyond half way. A sharp antialiased render gives some 1.3, a blur of half
// a pixel or more 1.55 and up. The ink level is the one InkLevelShare of the
// inked pixels reach.
const double BlurSpreadRatio = 1.5;
const double FaintInkShare = 0.15;
const double InkLevelShare = 0.05;
// Strokes of one pixel (a small picture, enlarged or not) are their own
// grey, not a blurred core; along an aliased line the darkness varies.
const int HaloMinStrokePx = 2;

// The bitmap's width and height when it has pixels for all of them.
bool pixelExtent(const Bitmap* bitmap, int& width, int& height)
{
    if (!bitmap || !bitmap->hasPixels())
        return false;
    width = bitmap->getWidth();
    height = bitmap->getHeight();
    return width > 0 && height > 0 && static_cast<long long>(width) * height <= bitmap->getPixelCount();
}

// Rounds as std::lround does a value of [0, 255].
inline int roundedLevel(float value)
{
    const int level = static_cast<int>(value);
    return level + (value - static_cast<float>(level) >= 0.5f ? 1 : 0);
}

// Unsharp masking in place: each channel plus the gain times its difference
// from a Gaussian blur; a grey page filters one channel and copies it.
void unsharpMask(unsigned char* pixels, int width, int height, bool grey)
{
    const long long count = static_cast<long long>(width) * height;
    const int reach = static_cast<int>(std::ceil(3 * SharpenSigma));
    std::vector<float> kernel(static_cast<size_t>(2 * reach + 1));
    float total = 0;
    for (int k = -reach; k <= reach; ++k)
        total += kernel[k + reach] = static_cast<float>(std::exp(-k * k / (2 * SharpenSigma * SharpenSigma)));
    for (float& weight : kernel)
        weight /= total;
    // Rows, then columns; pixels beyond the page repeat its edge. Every sum
    // adds its terms from the lowest offset up, inside the page as at its
    // edges, so that the result does not depend on where a pixel lies.
    std::vector<float> rows(static_cast<size_t>(count));
    std::vector<float> padded(static_cast<size_t>(width + 2 * reach));
    std::vector<float> blurred(static_cast<size_t>(width));
    std::vector<int> levels(static_cast<size_t>(width));
    const float gain = static_cast<float>(SharpenGain);
    for (int channel = 0; channel < (grey ? 1 : 3); ++channel) {
        for (int y = 0; y < height; ++y) {
            const unsigned char* row = pixels + 3 * static_cast<long long>(y) * width + channel;
            for (int i = 0; i < width + 2 * reach; ++i)
                padded[i] = row[3 * std::min(width - 1, std::max(0, i - reach))];
            float* out = rows.data() + static_cast<long long>(y) * width;
            std::fill(out, out + width, 0.0f);
            for (int k = 0; k <= 2 * reach; ++k) {
                const float weight = kernel[k];
                const float* source = padded.data() + k;
                for (int x = 0; x < width; ++x)
                    out[x] += weight * source[x];
            }
        }
        for (int y = 0; y < height; ++y) {
            std::fill(blurred.begin(), blurred.end(), 0.0f);
            for (int k = -reach; k <= reach; ++k) {
                const float weight = kernel[k + reach];
                const long long row = std::min(height - 1, std::max(0, y + k));
                const float* source = rows.data() + row * width;
                for (int x = 0; x < width; ++x)
                    blurred[x] += weight * source[x];
            }
            unsigned char* pixel = pixels + 3 * static_cast<long long>(y) * width + channel;
            for (int x = 0; x < width; ++x) {
                const float level = pixel[3 * x];
                const float value = level + gain * (level - blurred[x]);
                levels[x] = roundedLevel(std::min(255.0f, std::max(0.0f, value)));
            }
            for (int x = 0; x < width; ++x)
                pixel[3 * x] = static_cast<unsigned char>(levels[x]);
            if (grey)
                for (int x = 0; x < width; ++x)
                    pixel[3 * x + 1] = pixel[3 * x + 2] = pixel[3 * x];
        }
    }
}

// A scan's background is noise around one grey level; a rendered page's is
// that level exactly. `grey` tells whether every pixel is grey.
bool scannedPage(const unsigned char* pixels, long long count, bool& grey)
{
    std::vector<long long> levels(3 * 255 + 1, 0);
    grey = true;
    for (long long i = 0; i < count; ++i) {
        const unsigned char* pixel = pixels + 3 * i;
        ++levels[pixel[0] + pixel[1] + pixel[2]];
        grey = grey && pixel[0] == pixel[1] && pixel[1] == pixel[2];
    }
    const int common = static_cast<int>(std::max_element(levels.begin(), levels.end()) - levels.begin());
    long long near = 0;
    for (int level = std::max(0, common - ScanBackgroundReach);
         level <= std::min(3 * 255, common + ScanBackgroundReach); ++level)
        near += levels[level];
    return static_cast<double>(levels[common]) < ScanBackgroundMaxShare * static_cast<double>(near);
}

// Per pixel, how many of its eight neighbours are ink; beyond the page is
// background.
std::vector<unsigned char> inkNeighbours(const std::vector<unsigned char>& ink, int width, int height)
{
    // Sums of three along the rows, then of three such rows.
    std::vector<unsigned char> across(ink.size(), 0);
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = ink.data() + static_cast<long long>(y) * width;
        unsigned char* out = across.data() + static_cast<long long>(y) * width;
        for (int x = 0; x < width; ++x)
            out[x] = static_cast<unsigned char>((x > 0 ? row[x - 1] : 0) + row[x] + (x + 1 < width ? row[x + 1] : 0));
    }
    std::vector<unsigned char> count(ink.size(), 0);
    for (int y = 0; y < height; ++y) {
        const long long row = static_cast<long long>(y) * width;
        for (int x = 0; x < width; ++x) {
            int sum = across[row + x] - ink[row + x];
            if (y > 0)
                sum += across[row - width + x];
            if (y + 1 < height)
                sum += across[row + width + x];
            count[row + x] = static_cast<unsigned char>(sum);
        }
    }
    return count;
}

// Paints the pixels whose ink changed from `before` to `after` in the ink or
// the background colour.
void paintInkChanges(Bitmap* bitmap, const std::vector<unsigned char>& before, const std::vector<unsigned char>& after,
                     unsigned long ink)
{
    const unsigned long background = bitmap->getBackgroundColor();
    unsigned char* pixels = bitmap->getBuffer();
    for (size_t i = 0; i < before.size(); ++i) {
        if (before[i] == after[i])
            continue;
        const unsigned long colour = after[i] ? ink : background;
        unsigned char* pixel = pixels + 3 * i;
        pixel[0] = static_cast<unsigned char>(GetCOLORComponent(colour, COLOR_RED));
        pixel[1] = static_cast<unsigned char>(GetCOLORComponent(colour, COLOR_GREEN));
        pixel[2] = static_cast<unsigned char>(GetCOLORComponent(colour, COLOR_BLUE));
    }
}

// The ink of a page of two colours at most, and what the texture steps
// measure of it.
struct TwoColourInk {
    std::vector<unsigned char> ink;    // 1 a pixel; empty when the page holds a third colour
    std::vector<unsigned char> around; // ink pixels among the eight neighbours
    long long inkPixels = 0;
    long long alone = 0; // ink pixels without ink around
    long long holes = 0; // background pixels whose four side neighbours are ink
};

TwoColourInk surveyTwoColourInk(Bitmap* bitmap, int width, int height)
{
    TwoColourInk survey;
    const long long count = static_cast<long long>(width) * height;
    const unsigned char* pixels = bitmap->getBuffer();
    auto colourAt = [pixels](long long i) {
        const unsigned char* pixel = pixels + 3 * i;
        return (static_cast<uint32_t>(pixel[0]) << 16) | (static_cast<uint32_t>(pixel[1]) << 8) | pixel[2];
    };
    const uint32_t first = colourAt(0);
    long long secondAt = -1;
    for (long long i = 1; i < count; ++i) {
        const uint32_t colour = colourAt(i);
        if (colour == first)
            continue;
        if (secondAt < 0)
            secondAt = i;
        else if (colour != colourAt(secondAt))
            return survey;
    }
    // Whether each colour is ink, asked of one pixel of it.
    const unsigned char firstInk = bitmap->is_set(0) ? 1 : 0;
    const unsigned char secondInk = secondAt >= 0 && bitmap->is_set(static_cast<int>(secondAt)) ? 1 : 0;
    survey.ink.resize(static_cast<size_t>(count));
    for (long long i = 0; i < count; ++i)
        survey.ink[i] = colourAt(i) == first ? firstInk : secondInk;
    survey.around = inkNeighbours(survey.ink, width, height);
    const std::vector<unsigned char>& ink = survey.ink;
    for (int y = 0; y < height; ++y) {
        const long long row = static_cast<long long>(y) * width;
        for (int x = 0; x < width; ++x) {
            const long long i = row + x;
            if (ink[i]) {
                ++survey.inkPixels;
                if (survey.around[i] == 0)
                    ++survey.alone;
            } else if (x > 0 && x + 1 < width && y > 0 && y + 1 < height && ink[i - 1] && ink[i + 1]
                       && ink[i - width] && ink[i + width])
                ++survey.holes;
        }
    }
    return survey;
}

// The steps below change a two-colour page in place; each returns whether it
// did.

bool fillDithered(Bitmap* bitmap, const TwoColourInk& survey, unsigned long inkColour, int width, int height)
{
    if (survey.inkPixels == 0
        || static_cast<double>(survey.holes) < DitherHoleMinShare * static_cast<double>(survey.inkPixels))
        return false;
    const std::vector<unsigned char>& ink = survey.ink;
    std::vector<unsigned char> filled(ink.size());
    for (size_t i = 0; i < ink.size(); ++i)
        filled[i] = ink[i] || survey.around[i] >= DitherFillNeighbours ? 1 : 0;
    // A filled pixel with ink on two opposite sides and none on the other
    // two is a one-pixel bridge across the gap between two letters, or a
    // letter and a line, not a hole of a stroke: it stays background.
    std::vector<long long> bridges;
    for (int y = 0; y < height; ++y) {
        const long long row = static_cast<long long>(y) * width;
        for (int x = 0; x < width; ++x) {
            const long long i = row + x;
            if (ink[i] || !filled[i])
                continue;
            const bool left = x > 0 && filled[i - 1], right = x + 1 < width && filled[i + 1];
            const bool up = y > 0 && filled[i - width], down = y + 1 < height && filled[i + width];
            if ((left && right && !up && !down) || (up && down && !left && !right))
                bridges.push_back(i);
        }
    }
    for (long long i : bridges)
        filled[i] = 0;
    const std::vector<unsigned char> aroundFilled = inkNeighbours(filled, width, height);
    for (size_t i = 0; i < filled.size(); ++i)
        if (aroundFilled[i] == 0)
            filled[i] = 0;
    paintInkChanges(bitmap, ink, filled, inkColour);
    return true;
}

bool clearHalftone(Bitmap* bitmap, const TwoColourInk& survey, unsigned long inkColour, int width, int height)
{
    if (survey.inkPixels == 0
        || static_cast<double>(survey.alone) < HalftoneDotMinShare * static_cast<double>(survey.inkPixels))
        return false;
    const std::vector<unsigned char>& ink = survey.ink;
    // Marks the four pixels of every 2 x 2 block of ink.
    std::vector<unsigned char> solid(ink.size(), 0);
    for (int y = 0; y + 1 < height; ++y) {
        const long long row = static_cast<long long>(y) * width;
        for (int x = 0; x + 1 < width; ++x) {
            const long long i = row + x;
            if (ink[i] && ink[i + 1] && ink[i + width] && ink[i + width + 1])
                solid[i] = solid[i + 1] = solid[i + width] = solid[i + width + 1] = 1;
        }
    }
    const long long solidPixels = std::count(solid.begin(), solid.end(), 1);
    if (static_cast<double>(solidPixels) < HalftoneSolidMinShare * static_cast<double>(survey.inkPixels - survey.alone))
        return false;
    paintInkChanges(bitmap, ink, solid, inkColour);
    return true;
}

// Remembers, per exact colour, the cluster that took it. Clusters are only
// ever appended, so the first match of a colour never changes once found,
// and a colour whose entry another took is matched again to the same one.
class ClusterCache {
public:
    static const int Unknown = -1;
    static const int Dropped = -2;

    ClusterCache() : mEntries(Slots) {}

    // Colours are 24-bit RGB values.
    int find(unsigned long colour) const
    {
        const Entry& entry = mEntries[slot(colour)];
        return entry.colour == colour ? entry.cluster : Unknown;
    }
    void store(unsigned long colour, int cluster)
    {
        Entry& entry = mEntries[slot(colour)];
        entry.colour = static_cast<uint32_t>(colour);
        entry.cluster = cluster;
    }

private:
    // Eight bytes an entry: 32 KiB, written once per survey. A grey page has
    // 256 colours at most; a bigger table costs more to fault in and fill
    // than a colour page's collisions cost to match again.
    struct Entry {
        uint32_t colour = ~0U;
        int32_t cluster = Unknown;
    };
    static const size_t Slots = 1 << 12;
    static size_t slot(unsigned long colour) { return ((colour * 2654435761UL) >> 8) & (Slots - 1); }

    std::vector<Entry> mEntries;
};

// Calls `at(j)` for the index of every pixel of the 3 x 3 block around
// (x, y) that lies on the page, (x, y) itself included.
template <class At>
void forEachNeighbour(int width, int height, int x, int y, At at)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < width && ny < height)
                at(static_cast<long long>(ny) * width + nx);
        }
}

// Per pixel, whether a pixel `in` holds lies within `reach` of it in x and
// in y: the marks spread along the rows, then down the columns.
template <class In>
std::vector<char> nearAny(int width, int height, int reach, In in)
{
    const long long count = static_cast<long long>(width) * height;
    std::vector<char> rows(static_cast<size_t>(count), 0);
    for (int y = 0; y < height; ++y) {
        const long long row = static_cast<long long>(y) * width;
        for (int x = 0; x < width; ++x)
            if (in(row + x))
                for (int nx = std::max(0, x - reach); nx <= std::min(width - 1, x + reach); ++nx)
                    rows[row + nx] = 1;
    }
    std::vector<char> result(static_cast<size_t>(count), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (rows[static_cast<long long>(y) * width + x])
                for (int ny = std::max(0, y - reach); ny <= std::min(height - 1, y + reach); ++ny)
                    result[static_cast<long long>(ny) * width + x] = 1;
    return result;
}

// Numbers the 8-connected pieces of the pixels `in` holds, in raster order of
// their first pixel, into `label` (-1 elsewhere); calls `visit(piece, x, y)`
// for every pixel. Returns the number of pieces.
template <class In, class Visit>
int labelPieces(int width, int height, In in, std::vector<int>& label, Visit visit)
{
    const long long count = static_cast<long long>(width) * height;
    label.assign(static_cast<size_t>(count), -1);
    std::vector<long long> stack;
    int pieces = 0;
    for (long long start = 0; start < count; ++start) {
        if (label[start] >= 0 || !in(start))
            continue;
        const int id = pieces++;
        label[start] = id;
        stack.assign(1, start);
        while (!stack.empty()) {
            const long long i = stack.back();
            stack.pop_back();
            const int x = static_cast<int>(i % width), y = static_cast<int>(i / width);
            visit(id, x, y);
            forEachNeighbour(width, height, x, y, [&](long long j) {
                if (label[j] < 0 && in(j)) {
                    label[j] = id;
                    stack.push_back(j);
                }
            });
        }
    }
    return pieces;
}

} // namespace

namespace {

// The six terms of a quadratic surface at (u, v).
void quadraticTerms(double u, double v, double terms[6])
{
    terms[0] = 1;
    terms[1] = u;
    terms[2] = v;
    terms[3] = u * u;
    terms[4] = u * v;
    terms[5] = v * v;
}

double quadraticAt(const double coefficients[6], double u, double v)
{
    double terms[6];
    quadraticTerms(u, v, terms);
    double value = 0;
    for (int k = 0; k < 6; ++k)
        value += coefficients[k] * terms[k];
    return value;
}

// Least squares of the surface through the points `use` marks; false when
// they do not fix it.
bool fitQuadratic(const std::vector<double>& us, const std::vector<double>& vs, const std::vector<double>& levels,
                  const std::vector<char>& use, double coefficients[6])
{
    double normal[6][7] = {};
    for (size_t i = 0; i < levels.size(); ++i) {
        if (!use[i])
            continue;
        double terms[6];
        quadraticTerms(us[i], vs[i], terms);
        for (int r = 0; r < 6; ++r) {
            for (int c = 0; c < 6; ++c)
                normal[r][c] += terms[r] * terms[c];
            normal[r][6] += terms[r] * levels[i];
        }
    }
    // Gaussian elimination with partial pivoting.
    for (int col = 0; col < 6; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 6; ++r)
            if (std::fabs(normal[r][col]) > std::fabs(normal[pivot][col]))
                pivot = r;
        if (std::fabs(normal[pivot][col]) < 1e-9)
            return false;
        for (int c = 0; c < 7; ++c)
            std::swap(normal[col][c], normal[pivot][c]);
        for (int r = 0; r < 6; ++r) {
            if (r == col)
                continue;
            const double factor = normal[r][col] / normal[col][col];
            for (int c = col; c < 7; ++c)
                normal[r][c] -= factor * normal[col][c];
        }
    }
    for (int k = 0; k < 6; ++k)
        coefficients[k] = normal[k][6] / normal[k][k];
    return true;
}

} // namespace

bool BitmapPreprocessor::evenLighting()
{
    int width = 0, height = 0;
    if (!pixelExtent(mpBitmap, width, height))
        return false;
    const int columns = width / LightingBlockPx, rows = height / LightingBlockPx;
    // Fewer blocks than the surface has terms, many times over, fix nothing.
    if (columns < 4 || rows < 4)
        return false;
    unsigned char* pixels = mpBitmap->getBuffer();
    std::vector<double> us, vs, levels;
    std::vector<int> histogram(256);
    for (int by = 0; by < rows; ++by) {
        for (int bx = 0; bx < columns; ++bx) {
            std::fill(histogram.begin(), histogram.end(), 0);
            for (int y = by * LightingBlockPx; y < (by + 1) * LightingBlockPx; ++y) {
                const unsigned char* pixel = pixels + 3 * (static_cast<long long>(y) * width + bx * LightingBlockPx);
                for (int x = 0; x < LightingBlockPx; ++x, pixel += 3)
                    ++histogram[(pixel[0] + pixel[1] + pixel[2]) / 3];
            }
            const int wanted = static_cast<int>(LightingPaperShare * LightingBlockPx * LightingBlockPx);
            int level = 0;
            for (int seen = 0; level < 255; ++level) {
                seen += histogram[level];
                if (seen >= wanted)
                    break;
            }
            us.push_back((bx + 0.5) * LightingBlockPx / width);
            vs.push_back((by + 0.5) * LightingBlockPx / height);
            levels.push_back(level);
        }
    }
    std::vector<char> inlier(levels.size(), 1);
    double coefficients[6] = {};
    for (int fit = 0; fit < LightingFits; ++fit) {
        if (!fitQuadratic(us, vs, levels, inlier, coefficients))
            return false;
        for (size_t i = 0; i < levels.size(); ++i)
            inlier[i] = levels[i] >= quadraticAt(coefficients, us[i], vs[i]) - LightingInlierLevels;
    }
    double lowest = 255, highest = 0;
    long long within = 0;
    for (size_t i = 0; i < levels.size(); ++i) {
        const double fitted = quadraticAt(coefficients, us[i], vs[i]);
        lowest = std::min(lowest, fitted);
        highest = std::max(highest, fitted);
        within += std::fabs(levels[i] - fitted) <= LightingInlierLevels ? 1 : 0;
    }
    if (highest - lowest < LightingMinFallLevels || lowest < LightingMinPaperLevel
        || static_cast<double>(within) < LightingMinInlierShare * static_cast<double>(levels.size()))
        return false;
    const double top = std::min(255.0, highest);
    for (int y = 0; y < height; ++y) {
        const double v = (y + 0.5) / height;
        unsigned char* pixel = pixels + 3 * static_cast<long long>(y) * width;
        for (int x = 0; x < width; ++x, pixel += 3) {
            const double paper = std::max(LightingMinPaperLevel, quadraticAt(coefficients, (x + 0.5) / width, v));
            const double gain = top / paper;
            for (int c = 0; c < 3; ++c)
                pixel[c] = static_cast<unsigned char>(std::min(255.0, std::floor(pixel[c] * gain + 0.5)));
        }
    }
    return true;
}

int BitmapPreprocessor::clearStrokeHalo()
{
    int width = 0, height = 0;
    if (!pixelExtent(mpBitmap, width, height))
        return 0;
    const long long count = static_cast<long long>(width) * height;
    unsigned char* pixels = mpBitmap->getBuffer();
    // A page of two colours has no halo.
    bool third = false;
    for (long long i = 1, second = -1; i < count && !third; ++i) {
        if (std::memcmp(pixels + 3 * i, pixels, 3) == 0)
            continue;
        if (second < 0)
            second = i;
        else
            third = std::memcmp(pixels + 3 * i, pixels + 3 * second, 3) != 0;
    }
    bool grey = true;
    if (!third || scannedPage(pixels, count, grey))
        return 0;
    const int strokePx = mStrokeWidthPx > 0 ? mStrokeWidthPx : WorkingScale::medianStrokeWidthPx(*mpBitmap);
    if (strokePx < HaloMinStrokePx)
        return 0;
    const unsigned long background = mpBitmap->getBackgroundColor();
    const int channels[3] = {static_cast<int>(GetCOLORComponent(background, COLOR_RED)),
                             static_cast<int>(GetCOLORComponent(background, COLOR_GREEN)),
                             static_cast<int>(GetCOLORComponent(background, COLOR_BLUE))};
    std::vector<unsigned short> distance(static_cast<size_t>(count));
    for (long long i = 0; i < count; ++i) {
        const unsigned char* pixel = pixels + 3 * i;
        distance[i] = static_cast<unsigned short>(std::abs(pixel[0] - channels[0]) + std::abs(pixel[1] - channels[1])
                                                  + std::abs(pixel[2] - channels[2]));
    }
    // Only on a blurred page: a sharp render's thin letter parts are lighter
    // than the stems beside them too.
    std::vector<long long> levels(3 * 255 + 1, 0);
    for (unsigned short d : distance)
        ++levels[d];
    long long inked = 0;
    for (int d = 3 * 255; d > 3 * 255 / 10; --d)
        inked += levels[d];
    int inkLevel = 3 * 255;
    for (long long seen = 0; inkLevel > 0 && static_cast<double>(seen) < InkLevelShare * static_cast<double>(inked);
         --inkLevel)
        seen += levels[inkLevel];
    long long faint = 0, dark = 0;
    for (int d = 0; d <= 3 * 255; ++d) {
        faint += d > FaintInkShare * inkLevel ? levels[d] : 0;
        dark += d > 0.5 * inkLevel ? levels[d] : 0;
    }
    if (dark == 0 || static_cast<double>(faint) < BlurSpreadRatio * static_cast<double>(dark))
        return 0;
    // The darkest ink around each pixel: along the rows, then the columns.
    std::vector<unsigned short> across(static_cast<size_t>(count));
    for (int y = 0; y < height; ++y) {
        const unsigned short* row = distance.data() + static_cast<long long>(y) * width;
        unsigned short* out = across.data() + static_cast<long long>(y) * width;
        for (int x = 0; x < width; ++x) {
            unsigned short most = 0;
            for (int nx = std::max(0, x - HaloReach); nx <= std::min(width - 1, x + HaloReach); ++nx)
                most = std::max(most, row[nx]);
            out[x] = most;
        }
    }
    const int threshold = mpBitmap->getBinaryThreshold();
    std::vector<long long> halo;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const long long i = static_cast<long long>(y) * width + x;
            if (distance[i] <= threshold)
                continue;
            unsigned short most = 0;
            for (int ny = std::max(0, y - HaloReach); ny <= std::min(height - 1, y + HaloReach); ++ny)
                most = std::max(most, across[static_cast<long long>(ny) * width + x]);
            if (distance[i] < HaloCoreShare * most)
                halo.push_back(i);
        }
    }
    for (long long i : halo) {
        unsigned char* pixel = pixels + 3 * i;
        for (int c = 0; c < 3; ++c)
            pixel[c] = static_cast<unsigned char>(channels[c]);
    }
    return static_cast<int>(halo.size());
}

// ---------------------------------------------------------------- analyzer

BitmapColorAnalyzer::BitmapColorAnalyzer()
    : Utility::Stores::IndexedElementStore<BitmapColor>(MaxClusters), mpBitmap(nullptr), mBackground(-1),
      mForeground(-1), mBlackWhite(true), mThreshold(Bitmap::DefaultThreshold), mColorTolerance(DefaultTolerance)
{
}

void BitmapColorAnalyzer::reset(Bitmap* bitmap)
{
    mpBitmap = bitmap;
    clear();
    mBackground = -1;
    mForeground = -1;
    mBlackWhite = true;
    mThreshold = Bitmap::DefaultThreshold;
    mColorTolerance = DefaultTolerance;
    mFringe = false;
    mMembership.clear();
    mMembershipHeight = 0;
}

void BitmapColorAnalyzer::collectBitmapColors()
{
    int width = 0, height = 0;
    if (!pixelExtent(mpBitmap, width, height))
        return;
    const unsigned char* pixels = mpBitmap->getBuffer();
    ClusterCache cache;
    // The clusters depend on the order colours are met in, column by column.
    // The columns are visited a strip at a time, copied row by row into a
    // column-major buffer, so that the raster is read along its rows.
    const int stripWidth = std::max(1, std::min(width, StripCells / height));
    std::vector<uint32_t> strip(static_cast<size_t>(stripWidth) * height);
    static_assert(MaxClusters <= INT8_MAX, "a cluster index fits a byte");
    mMembership.assign(static_cast<size_t>(width) * height, -1);
    mMembershipHeight = height;
    unsigned long lastColour = SkippedColor;
    int lastCluster = ClusterCache::Dropped;
    for (int left = 0; left < width; left += stripWidth) {
        const int columns = std::min(stripWidth, width - left);
        for (int y = 0; y < height; ++y) {
            const unsigned char* pixel = pixels + 3 * (static_cast<size_t>(y) * width + left);
            for (int i = 0; i < columns; ++i, pixel += 3)
                strip[static_cast<size_t>(i) * height + y] =
                    (static_cast<uint32_t>(pixel[0]) << 16) | (static_cast<uint32_t>(pixel[1]) << 8) | pixel[2];
        }
        for (int i = 0; i < columns; ++i) {
            const int x = left + i;
            const uint32_t* column = strip.data() + static_cast<size_t>(i) * height;
            int8_t* membership = mMembership.data() + static_cast<size_t>(x) * height;
            for (int y = 0, end = 0; y < height; y = end) {
                const unsigned long colour = column[y];
                for (end = y + 1; end < height && column[end] == colour;)
                    ++end;
                if (colour == SkippedColor)
                    continue;
                // A colour keeps the cluster it first took, so a run of one
                // colour needs one look-up.
                int cluster = colour == lastColour ? lastCluster : cache.find(colour);
                bool founded = false;
                if (cluster == ClusterCache::Unknown) {
                    cluster = ClusterCache::Dropped;
                    for (int k = 0; k < size(); ++k) {
                        if (GetCOLORComponentDiff(mElements[k].getColor(), colour, true) <= mColorTolerance) {
                            cluster = k;
                            break;
                        }
                    }
                    if (cluster == ClusterCache::Dropped && size() < MaxClusters) {
                        add(BitmapColor(colour)); // counts its first pixel
                        cluster = size() - 1;
                        founded = true;
                    }
                    cache.store(colour, cluster);
                }
                lastColour = colour;
                lastCluster = cluster;
                if (cluster >= 0) {
                    if (end - y == 1) {
                        membership[y] = static_cast<int8_t>(cluster);
                        if (!founded)
                            mElements[cluster].addPixel();
                    } else {
                        std::memset(membership + y, cluster, static_cast<size_t>(end - y));
                        mElements[cluster].addPixels(founded ? end - y - 1 : end - y);
                    }
                }
            }
        }
    }
}

template <class Visit>
void BitmapColorAnalyzer::forEachClusterPixel(int index, Visit visit) const
{
    if (mMembershipHeight <= 0)
        return;
    if (index < INT8_MIN || index > INT8_MAX)
        return;
    const int8_t* membership = mMembership.data();
    const size_t count = mMembership.size();
    int visited = 0;
    for (size_t i = 0; i < count && visited < MaxPositions; ++i) {
        const void* found = std::memchr(membership + i, static_cast<int8_t>(index), count - i);
        if (!found)
            break;
        i = static_cast<size_t>(static_cast<const int8_t*>(found) - membership);
        visit(static_cast<int>(i / static_cast<size_t>(mMembershipHeight)),
              static_cast<int>(i % static_cast<size_t>(mMembershipHeight)));
        ++visited;
    }
}

std::vector<BasicPoint<int>> BitmapColorAnalyzer::clusterPixels(int index) const
{
    std::vector<BasicPoint<int>> pixels;
    forEachClusterPixel(index, [&pixels](int x, int y) { pixels.emplace_back(x, y); });
    return pixels;
}

bool BitmapColorAnalyzer::nearForeground(int x, int y, unsigned long foreground)
{
    int width = 0, height = 0;
    if (pixelExtent(mpBitmap, width, height)) {
        // The raster read in place: this runs for every pixel of a cluster.
        const unsigned char* pixels = mpBitmap->getBuffer();
        const int red = static_cast<int>((foreground >> 16) & 0xFF);
        const int green = static_cast<int>((foreground >> 8) & 0xFF);
        const int blue = static_cast<int>(foreground & 0xFF);
        for (int ny = std::max(0, y - 2); ny <= std::min(height - 1, y + 2); ++ny) {
            for (int nx = std::max(0, x - 2); nx <= std::min(width - 1, x + 2); ++nx) {
                if (nx == x && ny == y)
                    continue;
                const unsigned char* pixel = pixels + 3 * (static_cast<long long>(ny) * width + nx);
                const int difference =
                    std::max(std::abs(pixel[0] - red), std::max(std::abs(pixel[1] - green), std::abs(pixel[2] - blue)));
                if (difference <= mColorTolerance)
                    return true;
            }
        }
        return false;
    }
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            if (dx == 0 && dy == 0)
                continue;
            int nx = x + dx;
            int ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= mpBitmap->getWidth() || ny >= mpBitmap->getHeight())
                continue;
            if (GetCOLORComponentDiff(mpBitmap->get_color(nx, ny), foreground, true) <= mColorTolerance)
                return true;
        }
    }
    return false;
}

int BitmapColorAnalyzer::inkThreshold(unsigned long background, unsigned long ink, float factor)
{
    // Not a grey level: a pixel is ink by its distance from the background,
    // so grey ink on white stays ink whatever its level.
    int threshold = 0;
    for (COLORComponent c : {COLOR_RED, COLOR_GREEN, COLOR_BLUE})
        threshold += static_cast<int>(static_cast<float>(GetCOLORComponentDiff(background, ink, c)) * factor);
    return threshold;
}

void BitmapColorAnalyzer::calcBlackWhiteBinaryThreshold()
{
    mFringe = false;
    if (!mBlackWhite)
        return;
    const unsigned long background = get(mBackground).getColor();
    const unsigned long reference = mBackground >= 0 ? background : 0xFFFFFF;
    const int upper = inkThreshold(background, get(mForeground).getColor(), UpperThresholdFactor);
    const int lower = mThreshold;
    if (empty() || !mpBitmap) {
        mThreshold = upper;
        return;
    }
    const unsigned long foreground = mForeground >= 0 ? get(mForeground).getColor() : 0;
    int best = -1;
    for (int index = 0; index < size(); ++index) {
        const BitmapColor& cluster = mElements[static_cast<size_t>(index)];
        int d = GetCOLORComponentDiffSum(cluster.getColor(), reference);
        if (d < lower || d >= upper || d <= best || cluster.getCount() <= 0)
            continue;
        long long touching = 0;
        forEachClusterPixel(index, [&](int x, int y) {
            if (nearForeground(x, y, foreground))
                ++touching;
        });
        if (static_cast<double>(touching) / cluster.getCount() >= FringeTouchRatio)
            best = d;
    }
    mFringe = best >= 0;
    mThreshold = mFringe ? best : upper;
}

// ---------------------------------------------------------------- magnifier

namespace {

// FFmpeg's filter library brings some 160 shared libraries with it, whose
// loading costs a run more than most pages take. Only magnification uses it,
// so it is opened on the first page magnified.
struct AvLibrary {
    decltype(&::av_frame_alloc) av_frame_alloc = nullptr;
    decltype(&::av_frame_free) av_frame_free = nullptr;
    decltype(&::av_frame_get_buffer) av_frame_get_buffer = nullptr;
    decltype(&::avfilter_graph_alloc) avfilter_graph_alloc = nullptr;
    decltype(&::avfilter_graph_free) avfilter_graph_free = nullptr;
    decltype(&::avfilter_get_by_name) avfilter_get_by_name = nullptr;
    decltype(&::avfilter_graph_create_filter) avfilter_graph_create_filter = nullptr;
    decltype(&::avfilter_link) avfilter_link = nullptr;
    decltype(&::avfilter_graph_config) avfilter_graph_config = nullptr;
    decltype(&::av_buffersrc_add_frame_flags) av_buffersrc_add_frame_flags = nullptr;
    decltype(&::av_buffersink_get_frame) av_buffersink_get_frame = nullptr;
};

std::atomic<const AvLibrary*> loadedAvLibrary{nullptr};

bool loadAvLibrary(AvLibrary& library)
{
    void* handle = dlopen(TALVO_AVFILTER_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return false;
    bool found = true;
    // The handle's own scope holds the filter library and those it needs.
    auto bind = [&](auto& function, const char* name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
        found = found && function;
    };
    bind(library.av_frame_alloc, "av_frame_alloc");
    bind(library.av_frame_free, "av_frame_free");
    bind(library.av_frame_get_buffer, "av_frame_get_buffer");
    bind(library.avfilter_graph_alloc, "avfilter_graph_alloc");
    bind(library.avfilter_graph_free, "avfilter_graph_free");
    bind(library.avfilter_get_by_name, "avfilter_get_by_name");
    bind(library.avfilter_graph_create_filter, "avfilter_graph_create_filter");
    bind(library.avfilter_link, "avfilter_link");
    bind(library.avfilter_graph_config, "avfilter_graph_config");
    bind(library.av_buffersrc_add_frame_flags, "av_buffersrc_add_frame_flags");
    bind(library.av_buffersink_get_frame, "av_buffersink_get_frame");
    return found; // the handle stays open for the run either way
}

// Null when the library or one of its functions is missing.
const AvLibrary* openAvLibrary()
{
    static std::once_flag once;
    static AvLibrary library;
    std::call_once(once, [] {
        if (loadAvLibrary(library))
            loadedAvLibrary = &library;
    });
    return loadedAvLibrary;
}

} // namespace

BitmapMagnifier::BitmapMagnifier()
    : mpBitmap(nullptr), mFactor(4), mSourceWidth(0), mSourceHeight(0), mMagnifiedWidth(0), mMagnifiedHeight(0),
      mpSource(nullptr), mpDestination(nullptr), mSourceSize(0), mDestinationSize(0)
{
}

BitmapMagnifier::~BitmapMagnifier()
{
    release();
}

void BitmapMagnifier::release()
{
    // Frames exist only once the library is open; never open it here.
    if (const AvLibrary* av = loadedAvLibrary) {
        av->av_frame_free(&mpSource);
        av->av_frame_free(&mpDestination);
    }
    mSourceSize = 0;
    mDestinationSize = 0;
}

bool BitmapMagnifier::refuse(const char* reason)
{
    std::cerr << "WARNING: The page is not magnified by " << mFactor << ": " << reason << std::endl;
    release();
    return false;
}

bool BitmapMagnifier::magnify()
{
    bool done = init() && hqx() && finalize();
    release();
    return done;
}

bool BitmapMagnifier::init()
{
    release();
    if (!mpBitmap || !mpBitmap->hasPixels())
        return false;
    mSourceWidth = mpBitmap->getWidth();
    mSourceHeight = mpBitmap->getHeight();
    if (mSourceWidth <= 0 || mSourceHeight <= 0
        || static_cast<int64_t>(mSourceWidth) * mSourceHeight > mpBitmap->getPixelCount())
        return false;
    // Any factor other than 2 or 3 magnifies by 4.
    if (mFactor != 2 && mFactor != 3)
        mFactor = 4;
    int64_t width = static_cast<int64_t>(mFactor) * mSourceWidth;
    int64_t height = static_cast<int64_t>(mFactor) * mSourceHeight;
    if (width > MaxMagnifiedSide || height > MaxMagnifiedSide) {
        char reason[160];
        std::snprintf(reason, sizeof reason, "the result of %lld x %lld pixels would exceed %d pixels a side",
                      static_cast<long long>(width), static_cast<long long>(height), MaxMagnifiedSide);
        return refuse(reason);
    }
    // The result keeps to the picture budget of the loaders: the largest
    // smaller factor that does is the fallback.
    if (!Bitmap::fitsPictureBudget(width, height)) {
        char reason[200];
        std::snprintf(reason, sizeof reason,
                      "the result of %lld x %lld pixels would be larger than the limit of %lld pixels",
                      static_cast<long long>(width), static_cast<long long>(height), Bitmap::MaxPicturePixels);
        int smaller = mFactor - 1;
        while (smaller >= 2 && !Bitmap::fitsPictureBudget(static_cast<int64_t>(smaller) * mSourceWidth,
                                                          static_cast<int64_t>(smaller) * mSourceHeight))
            --smaller;
        if (smaller < 2)
            return refuse(reason);
        std::cerr << "WARNING: The page is magnified by " << smaller << ", not " << mFactor << ": " << reason
                  << std::endl;
        mFactor = smaller;
        width = static_cast<int64_t>(mFactor) * mSourceWidth;
        height = static_cast<int64_t>(mFactor) * mSourceHeight;
    }
    mMagnifiedWidth = static_cast<int>(width);
    mMagnifiedHeight = static_cast<int>(height);
    mSourceSize = static_cast<int64_t>(mSourceWidth) * mSourceHeight * 4;
    mDestinationSize = width * height * 4;

    const AvLibrary* av = openAvLibrary();
    if (!av)
        return refuse("the hqx filter is not available");
    mpSource = av->av_frame_alloc();
    if (!mpSource)
        return refuse("out of memory");
    mpSource->width = mSourceWidth;
    mpSource->height = mSourceHeight;
    mpSource->format = AV_PIX_FMT_RGB32;
    if (av->av_frame_get_buffer(mpSource, 0) < 0)
        return refuse("out of memory");
    // RGB32 words are 0xAARRGGBB in host order, so the filter's red is ours.
    const unsigned char* pixels = mpBitmap->getBuffer();
    for (int y = 0; y < mSourceHeight; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(mpSource->data[0] + static_cast<int64_t>(y) * mpSource->linesize[0]);
        const unsigned char* pixel = pixels + static_cast<size_t>(y) * mSourceWidth * 3;
        for (int x = 0; x < mSourceWidth; ++x, pixel += 3)
            row[x] = 0xFF000000u | (static_cast<uint32_t>(pixel[0]) << 16) | (static_cast<uint32_t>(pixel[1]) << 8)
                     | pixel[2];
    }
    return true;
}

namespace {

// The hqx filter builds a 64 MiB colour table whenever it is set up, which
// costs far more than magnifying a page. The last graph is kept for the next
// page of the same size and factor, so a document's pages pay it once.
class HqxGraph {
public:
    ~HqxGraph() { clear(); }

    // Set before the first graph is made.
    void setLibrary(const AvLibrary* av) { mpAv = av; }

    std::mutex& lock() { return mLock; }

    // False, with the reason, when the filter cannot be set up.
    bool prepare(int width, int height, int factor, const char** failure)
    {
        if (mpGraph && width == mWidth && height == mHeight && factor == mFactor)
            return true;
        clear();
        mpGraph = mpAv->avfilter_graph_alloc();
        if (!mpGraph) {
            *failure = "out of memory";
            return false;
        }
        mpGraph->nb_threads = 1; // the recognition side runs on the main thread only
        char sourceArgs[128];
        std::snprintf(sourceArgs, sizeof sourceArgs, "video_size=%dx%d:pix_fmt=%d:time_base=1/1:pixel_aspect=1/1", width,
                      height, static_cast<int>(AV_PIX_FMT_RGB32));
        char filterArgs[16];
        std::snprintf(filterArgs, sizeof filterArgs, "n=%d", factor);
        const AVFilter* sourceFilter = mpAv->avfilter_get_by_name("buffer");
        const AVFilter* hqxFilter = mpAv->avfilter_get_by_name("hqx");
        const AVFilter* sinkFilter = mpAv->avfilter_get_by_name("buffersink");
        AVFilterContext* filter = nullptr;
        if (!sourceFilter || !hqxFilter || !sinkFilter)
            *failure = "the hqx filter is not available";
        else if (mpAv->avfilter_graph_create_filter(&mpSource, sourceFilter, "in", sourceArgs, nullptr, mpGraph) < 0
                 || mpAv->avfilter_graph_create_filter(&filter, hqxFilter, "hqx", filterArgs, nullptr, mpGraph) < 0
                 || mpAv->avfilter_graph_create_filter(&mpSink, sinkFilter, "out", nullptr, nullptr, mpGraph) < 0
                 || mpAv->avfilter_link(mpSource, 0, filter, 0) < 0 || mpAv->avfilter_link(filter, 0, mpSink, 0) < 0
                 || mpAv->avfilter_graph_config(mpGraph, nullptr) < 0)
            *failure = "the hqx filter cannot be set up for this size";
        else {
            mWidth = width;
            mHeight = height;
            mFactor = factor;
            return true;
        }
        clear();
        return false;
    }

    // One frame through the graph; on failure the graph is dropped.
    bool run(AVFrame* source, AVFrame* destination, const char** failure)
    {
        source->pts = mNextPts++;
        if (mpAv->av_buffersrc_add_frame_flags(mpSource, source, AV_BUFFERSRC_FLAG_KEEP_REF) < 0)
            *failure = "the hqx filter refused the page";
        else if (mpAv->av_buffersink_get_frame(mpSink, destination) < 0)
            *failure = "the hqx filter gave no result";
        else
            return true;
        clear();
        return false;
    }

    void clear()
    {
        if (mpGraph)
            mpAv->avfilter_graph_free(&mpGraph);
        mpSource = nullptr;
        mpSink = nullptr;
        mWidth = mHeight = mFactor = 0;
        mNextPts = 0;
    }

private:
    std::mutex mLock;
    const AvLibrary* mpAv = nullptr;
    AVFilterGraph* mpGraph = nullptr;
    AVFilterContext* mpSource = nullptr; // owned by the graph
    AVFilterContext* mpSink = nullptr;   // owned by the graph
    int mWidth = 0;
    int mHeight = 0;
    int mFactor = 0;
    int64_t mNextPts = 0;
};

HqxGraph& hqxGraph()
{
    static HqxGraph graph;
    return graph;
}

} // namespace

bool BitmapMagnifier::hqx()
{
    if (!mpSource)
        return false;
    const char* failure = nullptr;
    {
        HqxGraph& graph = hqxGraph();
        std::lock_guard<std::mutex> guard(graph.lock());
        const AvLibrary* av = loadedAvLibrary; // opened by init
        graph.setLibrary(av);
        mpDestination = av->av_frame_alloc();
        if (!mpDestination)
            failure = "out of memory";
        else if (graph.prepare(mSourceWidth, mSourceHeight, mFactor, &failure)
                 && graph.run(mpSource, mpDestination, &failure)
                 && (mpDestination->width != mMagnifiedWidth || mpDestination->height != mMagnifiedHeight
                     || mpDestination->format != AV_PIX_FMT_RGB32)) {
            failure = "the hqx filter gave a result of another size or format";
            graph.clear();
        }
    }
    if (failure)
        return refuse(failure);
    return true;
}

bool BitmapMagnifier::finalize()
{
    if (!mpBitmap || !mpDestination)
        return false;
    // The new raster is complete before the old one is given up.
    Bitmap magnified;
    magnified.init(mMagnifiedWidth, mMagnifiedHeight);
    if (!magnified.hasPixels())
        return refuse("out of memory");
    magnified.setBackgroundColor(mpBitmap->getBackgroundColor());
    magnified.setBinaryThreshold(mpBitmap->getBinaryThreshold());
    unsigned char* pixel = magnified.getBuffer();
    for (int y = 0; y < mMagnifiedHeight; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(
            mpDestination->data[0] + static_cast<int64_t>(y) * mpDestination->linesize[0]);
        for (int x = 0; x < mMagnifiedWidth; ++x, pixel += 3) {
            pixel[0] = static_cast<unsigned char>(row[x] >> 16);
            pixel[1] = static_cast<unsigned char>(row[x] >> 8);
            pixel[2] = static_cast<unsigned char>(row[x]);
        }
    }
    mpBitmap->exchange(magnified);
    release();
    return true;
}

// ---------------------------------------------------------------- preprocessor

BitmapPreprocessor::BitmapPreprocessor()
    : mpBitmap(nullptr), mMode(Binarize), mMagnifyingFactor(4), mGreyTolerance(DefaultTolerance)
{
}

void BitmapPreprocessor::chooseThreshold()
{
    mAnalyzer.reset(mpBitmap);
    mGreyTolerance = DefaultTolerance;
    mAnalyzer.collectBitmapColors();

    int background = -1;
    for (int i = 0, largest = -1; i < mAnalyzer.size(); ++i) {
        if (mAnalyzer.get(i).getCount() > largest) {
            largest = mAnalyzer.get(i).getCount();
            background = i;
        }
    }
    mAnalyzer.setBackgroundIndex(background);

    if (background >= 0) {
        const unsigned long backgroundColour = mAnalyzer.get(background).getColor();
        long long outside = 0;
        for (int i = 0; i < mAnalyzer.size(); ++i)
            if (i != background)
                outside += mAnalyzer.get(i).getCount();
        const double minInkCount = InkClusterMinShare * static_cast<double>(outside);
        int foreground = -1;
        int largestSum = -1;
        bool blackWhite = true;
        for (int i = 0; i < mAnalyzer.size(); ++i) {
            const unsigned long colour = mAnalyzer.get(i).getColor();
            if (blackWhite && GetCOLORComponentDiff(colour, true) > mGreyTolerance)
                blackWhite = false;
            if (i == background)
                continue;
            int sum = GetCOLORComponentDiffSum(colour, backgroundColour);
            if (sum > largestSum && mAnalyzer.get(i).getCount() >= minInkCount) {
                largestSum = sum;
                foreground = i;
            }
        }
        mAnalyzer.setForegroundIndex(foreground);
        mAnalyzer.setBlackWhite(blackWhite);
    }

    // A missing cluster reads as the store's default white element.
    const unsigned long backgroundColour = mAnalyzer.get(background).getColor();
    const unsigned long foregroundColour = mAnalyzer.get(mAnalyzer.getForegroundIndex()).getColor();
    mAnalyzer.setThreshold(BitmapColorAnalyzer::inkThreshold(backgroundColour, foregroundColour, InitialThresholdFactor));
    mAnalyzer.calcBlackWhiteBinaryThreshold();

    mpBitmap->setBackgroundColor(background >= 0 ? backgroundColour : 0xFFFFFF);
    mpBitmap->setBinaryThreshold(mAnalyzer.getThreshold());
}

namespace {

// What the scan clean-up rules of one page share: the preprocessor holding
// the page and its two colours.
struct ScanCleanUp {
    BitmapPreprocessor& preprocessor;
    unsigned long background;
    unsigned long ink;
    bool fringeKept = false; // the fringe threshold stands, its letters not cut free
};

std::string thresholdWords(const Bitmap& bitmap)
{
    return "threshold " + std::to_string(bitmap.getBinaryThreshold());
}

// A two-colour page has no blur to undo, but may carry the texture of its
// printing.
bool printTexture(ScanCleanUp& s)
{
    if (!s.preprocessor.clearPrintTexture(s.ink))
        return false;
    Talvo::Rules::ruleFired("page", "print texture -> solid ink");
    return true;
}

// The blur of a pale scan makes a fringe cluster too. Its letters are cut
// free as on any blurred page, measured against the threshold without a
// fringe; elsewhere the fringe threshold stays. Settles the page.
bool fringeLetters(ScanCleanUp& s)
{
    if (!s.preprocessor.getAnalyzer().hasFringe())
        return false;
    Bitmap& bitmap = *s.preprocessor.getBitmap();
    const int fringe = bitmap.getBinaryThreshold();
    bitmap.setBinaryThreshold(BitmapColorAnalyzer::inkThreshold(s.background, s.ink, UpperThresholdFactor));
    if (!s.preprocessor.separateBlurredLetters(s.background, s.ink)) {
        bitmap.setBinaryThreshold(fringe);
        s.fringeKept = true;
    } else if (Talvo::Rules::loggingRules())
        Talvo::Rules::ruleFired("page", "fringe threshold " + std::to_string(fringe) + " -> letters cut free, "
                                            + thresholdWords(bitmap));
    return true;
}

// Without a fringe the threshold fell to the upper bound, which breaks the
// faint strokes of a blurred grey scan.
bool blurredLetters(ScanCleanUp& s)
{
    const int before = s.preprocessor.getBitmap()->getBinaryThreshold();
    if (!s.preprocessor.separateBlurredLetters(s.background, s.ink))
        return false;
    if (Talvo::Rules::loggingRules())
        Talvo::Rules::ruleFired("page", "threshold " + std::to_string(before) + " -> letters cut free, "
                                            + thresholdWords(*s.preprocessor.getBitmap()));
    return true;
}

// A noisy scan is sharpened and thresholded again; the ink the sharpening
// added between two pieces is cleared.
bool sharpenedScan(ScanCleanUp& s)
{
    std::vector<unsigned char> unsharpened;
    if (!s.preprocessor.sharpenScan(&unsharpened))
        return false;
    s.preprocessor.chooseThreshold();
    const int cleared = s.preprocessor.clearAddedBridges(unsharpened);
    if (Talvo::Rules::loggingRules())
        Talvo::Rules::ruleFired("page", "scan -> sharpened, " + thresholdWords(*s.preprocessor.getBitmap()) + ", "
                                            + std::to_string(cleared) + " bridge pixels cleared");
    return true;
}

// What the lighting rules of one page share: the preprocessor holding it.
struct PageLighting {
    BitmapPreprocessor& preprocessor;
};

bool evenLighting(PageLighting& s)
{
    if (!s.preprocessor.evenLighting())
        return false;
    Talvo::Rules::ruleFired("page", "uneven lighting -> paper at one level");
    return true;
}

const Talvo::Rules::Rule<PageLighting> kPageLightingRules[] = {
#define TALVO_RULE(name, order, function, meaning, test) {{#name, order, meaning, test}, &function},
#include "batch/imageanalysis/PageLightingRules.def"
};

// What the ink rules of one page share: the preprocessor holding it.
struct InkEdges {
    BitmapPreprocessor& preprocessor;
};

bool strokeHalo(InkEdges& s)
{
    const int cleared = s.preprocessor.clearStrokeHalo();
    if (cleared == 0)
        return false;
    if (Talvo::Rules::loggingRules())
        Talvo::Rules::ruleFired("page", std::to_string(cleared) + " halo pixels -> background");
    return true;
}

const Talvo::Rules::Rule<InkEdges> kInkEdgesRules[] = {
#define TALVO_RULE(name, order, function, meaning, test) {{#name, order, meaning, test}, &function},
#include "batch/imageanalysis/InkEdgesRules.def"
};

const Talvo::Rules::Rule<ScanCleanUp> kScanCleanUpRules[] = {
#define TALVO_RULE(name, order, function, meaning, test) {{#name, order, meaning, test}, &function},
#include "batch/imageanalysis/ScanCleanUpRules.def"
};

} // namespace

void BitmapPreprocessor::binarize()
{
    if (!mpBitmap)
        return;
    PageLighting lighting{*this};
    Talvo::Rules::runEach(kPageLightingRules, lighting);
    chooseThreshold();
    const int background = mAnalyzer.getBackgroundIndex();
    if (background < 0 || !mAnalyzer.isBlackWhite())
        return;
    ScanCleanUp page{*this, mAnalyzer.get(background).getColor(),
                     mAnalyzer.get(mAnalyzer.getForegroundIndex()).getColor()};
    Talvo::Rules::runUntilOneFires(kScanCleanUpRules, page);
    // Its halo is what the fringe threshold, where it stands, takes in.
    if (page.fringeKept) {
        InkEdges edges{*this};
        Talvo::Rules::runEach(kInkEdgesRules, edges);
    }
}

bool BitmapPreprocessor::sharpenScan(std::vector<unsigned char>* inkBefore)
{
    int width = 0, height = 0;
    if (!pixelExtent(mpBitmap, width, height))
        return false;
    const long long count = static_cast<long long>(width) * height;
    unsigned char* pixels = mpBitmap->getBuffer();
    bool grey = true;
    if (!scannedPage(pixels, count, grey))
        return false;
    if (inkBefore) {
        inkBefore->resize(static_cast<size_t>(count));
        for (long long i = 0; i < count; ++i)
            (*inkBefore)[i] = mpBitmap->is_set(static_cast<int>(i)) ? 1 : 0;
    }

    unsharpMask(pixels, width, height, grey);
    return true;
}

int BitmapPreprocessor::clearAddedBridges(const std::vector<unsigned char>& inkBefore)
{
    int width = 0, height = 0;
    if (!pixelExtent(mpBitmap, width, height))
        return 0;
    const long long count = static_cast<long long>(width) * height;
    if (static_cast<long long>(inkBefore.size()) != count)
        return 0;
    std::vector<int> before;
    labelPieces(
        width, height, [&](long long i) { return inkBefore[i] != 0; }, before, [](int, int, int) {});
    // Pieces of the added ink, with the pieces of the old ink they touch.
    std::vector<int> added;
    std::vector<std::vector<int>> touched;
    labelPieces(
        width, height, [&](long long i) { return !inkBefore[i] && mpBitmap->is_set(static_cast<int>(i)); }, added,
        [&](int id, int x, int y) {
            if (id >= static_cast<int>(touched.size()))
                touched.resize(static_cast<size_t>(id) + 1);
            forEachNeighbour(width, height, x, y, [&](long long j) {
                const int piece = before[j];
                std::vector<int>& pieces = touched[id];
                if (piece >= 0 && std::find(pieces.begin(), pieces.end(), piece) == pieces.end())
                    pieces.push_back(piece);
            });
        });
    std::vector<char> bridge(touched.size(), 0);
    for (size_t id = 0; id < touched.size(); ++id)
        bridge[id] = touched[id].size() >= 2;
    const unsigned long background = mpBitmap->getBackgroundColor();
    unsigned char* pixels = mpBitmap->getBuffer();
    int cleared = 0;
    for (long long i = 0; i < count; ++i) {
        if (added[i] < 0 || !bridge[added[i]])
            continue;
        unsigned char* pixel = pixels + 3 * i;
        pixel[0] = static_cast<unsigned char>(GetCOLORComponent(background, COLOR_RED));
        pixel[1] = static_cast<unsigned char>(GetCOLORComponent(background, COLOR_GREEN));
        pixel[2] = static_cast<unsigned char>(GetCOLORComponent(background, COLOR_BLUE));
        ++cleared;
    }
    return cleared;
}

bool BitmapPreprocessor::clearPrintTexture(unsigned long ink)
{
    int width = 0, height = 0;
    if (!pixelExtent(mpBitmap, width, height))
        return false;
    const TwoColourInk survey = surveyTwoColourInk(mpBitmap, width, height);
    return !survey.ink.empty()
           && (clearHalftone(mpBitmap, survey, ink, width, height) || fillDithered(mpBitmap, survey, ink, width, height));
}

namespace {

// The bar of a blurred H is a pixel or two thin where it meets a stem; the
// sharpening beside the stem lightens it, or the stem, too thin to be a
// letter core, is left out of the letter's zone. A gap of one or two pixels
// of the zone (level: 0 background, 1 faint, 2 core; zone: 0 outside, 1
// background there, 2 ink) that was ink before, between two pieces of ink
// side by side (sharing three quarters of their joint height), in the
// middle half of that height and no wider together than tall, is the bar
// and stays ink. Two letters side by side are wider than tall.
void restoreLetterBars(int width, int height, const std::vector<unsigned char>& level,
                       std::vector<unsigned char>& zone)
{
    const long long count = static_cast<long long>(width) * height;
    struct PieceBox {
        int xMin = INT_MAX, xMax = -1, yMin = INT_MAX, yMax = -1;
    };
    std::vector<PieceBox> boxes;
    std::vector<int> piece;
    labelPieces(
        width, height, [&](long long i) { return zone[i] == 2 || (zone[i] == 0 && level[i] != 0); }, piece,
        [&](int id, int x, int y) {
            if (id >= static_cast<int>(boxes.size()))
                boxes.resize(static_cast<size_t>(id) + 1);
            PieceBox& b = boxes[static_cast<size_t>(id)];
            b.xMin = std::min(b.xMin, x);
            b.xMax = std::max(b.xMax, x);
            b.yMin = std::min(b.yMin, y);
            b.yMax = std::max(b.yMax, y);
        });
    const auto gapPixel = [&](long long i) { return zone[i] == 1 && level[i] != 0; };
    std::vector<long long> bars;
    for (long long i = 0; i < count; ++i) {
        const int x = static_cast<int>(i % width);
        const int y = static_cast<int>(i / width);
        if (!gapPixel(i) || x == 0 || piece[i - 1] < 0)
            continue;
        const int run = x + 1 < width && gapPixel(i + 1) ? 2 : 1;
        if (x + run >= width || piece[i + run] < 0 || piece[i - 1] == piece[i + run])
            continue;
        const PieceBox& l = boxes[static_cast<size_t>(piece[i - 1])];
        const PieceBox& r = boxes[static_cast<size_t>(piece[i + run])];
        const int top = std::min(l.yMin, r.yMin), bottom = std::max(l.yMax, r.yMax);
        const int joinedHeight = bottom - top + 1;
        const int joinedWidth = std::max(l.xMax, r.xMax) - std::min(l.xMin, r.xMin) + 1;
        const int shared = std::min(l.yMax, r.yMax) - std::max(l.yMin, r.yMin) + 1;
        const bool sideBySide = 4 * shared >= 3 * joinedHeight;
        const bool middle = 4 * (y - top) >= joinedHeight && 4 * (bottom - y) >= joinedHeight;
        if (sideBySide && middle && joinedWidth <= joinedHeight)
            for (int k = 0; k < run; ++k)
                bars.push_back(i + k);
    }
    for (long long i : bars)
        zone[i] = 2;
}

} // namespace

bool BitmapPreprocessor::separateBlurredLetters(unsigned long background, unsigned long ink)
{
    int width = 0, height = 0;
    if (!pixelExtent(mpBitmap, width, height))
        return false;
    const long long count = static_cast<long long>(width) * height;
    const int faint = BitmapColorAnalyzer::inkThreshold(background, ink, BlurredStrokeFactor);
    const int core = BitmapColorAnalyzer::inkThreshold(background, 0x000000, LetterCoreShare);
    if (faint >= mpBitmap->getBinaryThreshold() || core <= faint)
        return false;
    unsigned char* pixels = mpBitmap->getBuffer();
    const int channels[3] = {static_cast<int>(GetCOLORComponent(background, COLOR_RED)),
                             static_cast<int>(GetCOLORComponent(background, COLOR_GREEN)),
                             static_cast<int>(GetCOLORComponent(background, COLOR_BLUE))};
    // 0 background, 1 faint stroke, 2 core.
    std::vector<unsigned char> level(static_cast<size_t>(count), 0);
    long long faintPixels = 0;
    for (long long i = 0; i < count; ++i) {
        const unsigned char* pixel = pixels + 3 * i;
        const int sum =
            std::abs(pixel[0] - channels[0]) + std::abs(pixel[1] - channels[1]) + std::abs(pixel[2] - channels[2]);
        if (sum > core)
            level[i] = 2;
        else if (sum > faint) {
            level[i] = 1;
            ++faintPixels;
        }
    }
    if (faintPixels == 0)
        return false;
    const std::vector<char> nearCore =
        nearAny(width, height, LetterHaloReach, [&](long long j) { return level[j] == 2; });
    long long alone = 0;
    for (long long i = 0; i < count; ++i)
        if (level[i] == 1 && !nearCore[i])
            ++alone;
    if (alone < FaintStrokeMinShare * static_cast<double>(faintPixels))
        return false;

    // Cores, 8-connected; the letter-like ones are marked.
    struct CoreShape {
        long long n = 0;
        double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
        int xMin = INT_MAX, xMax = -1, yMin = INT_MAX, yMax = -1;
    };
    std::vector<CoreShape> cores;
    std::vector<int> label;
    labelPieces(
        width, height, [&](long long i) { return level[i] == 2; }, label,
        [&](int id, int x, int y) {
            if (id >= static_cast<int>(cores.size()))
                cores.resize(static_cast<size_t>(id) + 1);
            CoreShape& c = cores[id];
            ++c.n;
            c.sx += x;
            c.sy += y;
            c.sxx += static_cast<double>(x) * x;
            c.syy += static_cast<double>(y) * y;
            c.sxy += static_cast<double>(x) * y;
            c.xMin = std::min(c.xMin, x);
            c.xMax = std::max(c.xMax, x);
            c.yMin = std::min(c.yMin, y);
            c.yMax = std::max(c.yMax, y);
        });
    bool grey = true;
    const bool scanned = scannedPage(pixels, count, grey);
    const int minPixels = scanned ? ScanLetterCoreMinPixels : LetterCoreMinPixels;
    std::vector<char> letter(cores.size(), 0);
    for (size_t id = 0; id < cores.size(); ++id) {
        const CoreShape& c = cores[id];
        const long long n = c.n;
        const double box = static_cast<double>(c.xMax - c.xMin + 1) * (c.yMax - c.yMin + 1);
        if (n >= minPixels && n >= LetterCoreMinFill * box) {
            const double mx = c.sx / n, my = c.sy / n;
            const double vxx = c.sxx / n - mx * mx, vyy = c.syy / n - my * my, vxy = c.sxy / n - mx * my;
            const double half = (vxx + vyy) / 2;
            const double spread = std::sqrt(std::max(0.0, half * half - (vxx * vyy - vxy * vxy)));
            letter[id] = half + spread > 0 && (half - spread) >= LetterCoreMinSpreadRatio * (half + spread);
        }
    }

    auto letterCore = [&](long long j) { return label[j] >= 0 && letter[label[j]]; };
    const std::vector<char> nearLetter = nearAny(width, height, LetterHaloReach, letterCore);
    // 0 outside the zone around the letter cores, 1 background there, 2 ink.
    std::vector<unsigned char> zone(static_cast<size_t>(count), 0);
    if (!scanned) {
        // A rendered page has no blur for sharpening to undo: the faint
        // pixels there, a letter's soft edge or the thin stroke it touches,
        // are cleared and the letter is cut free at its core.
        for (long long i = 0; i < count; ++i)
            if (level[i] == 1 && nearLetter[i])
                zone[i] = 1;
    } else {
        // On a scan the sharpened page decides what is ink there: the thin
        // parts of a letter stay, its blur and the gaps to the next letter
        // open up.
        std::vector<unsigned char> sharp(pixels, pixels + 3 * count);
        unsharpMask(sharp.data(), width, height, grey);
        const int dark = BitmapColorAnalyzer::inkThreshold(background, 0x000000, SharpLetterShare);
        for (long long i = 0; i < count; ++i) {
            if (!nearLetter[i])
                continue;
            const unsigned char* sharpened = sharp.data() + 3 * i;
            const int sum = std::abs(sharpened[0] - channels[0]) + std::abs(sharpened[1] - channels[1])
                            + std::abs(sharpened[2] - channels[2]);
            zone[i] = sum > dark ? 2 : 1;
        }
        // Pieces of the dark pixels there that were no core: a piece that
        // reaches a stroke beyond the zone, or a core other than a letter's,
        // is the blur bridging the letter to it and stays background.
        std::vector<char> bridge;
        std::vector<int> added;
        labelPieces(
            width, height, [&](long long i) { return zone[i] == 2 && level[i] != 2; }, added,
            [&](int id, int x, int y) {
                if (id >= static_cast<int>(bridge.size()))
                    bridge.resize(static_cast<size_t>(id) + 1, 0);
                forEachNeighbour(width, height, x, y, [&](long long j) {
                    if ((zone[j] == 0 && level[j] != 0) || (level[j] == 2 && !letterCore(j)))
                        bridge[id] = 1;
                });
            });
        for (long long i = 0; i < count; ++i)
            if (added[i] >= 0 && bridge[added[i]])
                zone[i] = 1;
        restoreLetterBars(width, height, level, zone);
    }
    const unsigned char inkChannels[3] = {static_cast<unsigned char>(GetCOLORComponent(ink, COLOR_RED)),
                                          static_cast<unsigned char>(GetCOLORComponent(ink, COLOR_GREEN)),
                                          static_cast<unsigned char>(GetCOLORComponent(ink, COLOR_BLUE))};
    for (long long i = 0; i < count; ++i) {
        if (zone[i] == 0)
            continue;
        unsigned char* pixel = pixels + 3 * i;
        for (int c = 0; c < 3; ++c)
            pixel[c] = zone[i] == 2 ? inkChannels[c] : static_cast<unsigned char>(channels[c]);
    }
    mpBitmap->setBinaryThreshold(faint);
    return true;
}

bool BitmapPreprocessor::magnify()
{
    if (!mpBitmap)
        return false;
    mMagnifier.setBitmap(mpBitmap);
    mMagnifier.setFactor(mMagnifyingFactor);
    return mMagnifier.magnify();
}

void BitmapPreprocessor::preprocess()
{
    switch (mMode) {
    case Binarize:
        binarize();
        break;
    case Magnify:
        magnify();
        break;
    case BinarizeMagnify:
        binarize();
        magnify();
        break;
    case MagnifyBinarize:
        magnify();
        binarize();
        break;
    default:
        break;
    }
}
