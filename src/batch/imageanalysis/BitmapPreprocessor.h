#pragma once

// Page preprocessing: the ink threshold from the page's colour clusters, and
// magnification by 2, 3 or 4 with the hqx filters.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "batch/geometry/BasicBox.h"
#include "batch/imageanalysis/Bitmap.h"
#include "utility/BaseSingletonFactory.h"
#include "utility/Stores.h"

struct AVFrame;

// One colour cluster of a page: the colour of its first pixel, the positions
// collected (bounded) and the number of pixels (counted beyond the bound).
class BitmapColor {
public:
    static const int MaxCount = 2147483646;

    BitmapColor() : mColor(0xFFFFFF), mCount(0) {}
    // Founded by its first pixel.
    explicit BitmapColor(unsigned long colour) : mColor(colour), mCount(1) {}

    void addPixel()
    {
        if (mCount < MaxCount)
            ++mCount;
    }
    // As many addPixel calls.
    void addPixels(int count)
    {
        if (count > 0)
            mCount = static_cast<int>(std::min<long long>(MaxCount, static_cast<long long>(mCount) + count));
    }

    unsigned long getColor() const { return mColor; }
    int getCount() const { return mCount; }

private:
    unsigned long mColor;
    int mCount;
};

class BitmapColorAnalyzer : public Utility::Stores::IndexedElementStore<BitmapColor> {
public:
    static const int MaxClusters = 30;
    static const unsigned long SkippedColor = 0x011011;
    // The fringe test looks at this many pixels of a cluster at most.
    static const int MaxPositions = 2000000;

    BitmapColorAnalyzer();

    // Empties the clusters and resets the indexes, flag, threshold and tolerance.
    void reset(Bitmap* bitmap);
    void collectBitmapColors();
    // Moves the threshold to a fringe cluster around the ink, if there is one.
    void calcBlackWhiteBinaryThreshold();
    // The share factor of the way from the background to the ink, as a sum of
    // channel distances: the measure a pixel is compared with to count as ink.
    static int inkThreshold(unsigned long background, unsigned long ink, float factor);
    // The first MaxPositions pixels of a cluster of the last survey, column
    // by column.
    std::vector<BasicPoint<int>> clusterPixels(int index) const;

    Bitmap* getBitmap() const { return mpBitmap; }
    int getBackgroundIndex() const { return mBackground; }
    void setBackgroundIndex(int index) { mBackground = index; }
    int getForegroundIndex() const { return mForeground; }
    void setForegroundIndex(int index) { mForeground = index; }
    bool isBlackWhite() const { return mBlackWhite; }
    void setBlackWhite(bool blackWhite) { mBlackWhite = blackWhite; }
    int getThreshold() const { return mThreshold; }
    void setThreshold(int threshold) { mThreshold = threshold; }
    int getColorTolerance() const { return mColorTolerance; }
    // Whether the last refinement found a fringe cluster around the ink.
    bool hasFringe() const { return mFringe; }

private:
    bool nearForeground(int x, int y, unsigned long foreground);
    // Calls visit(x, y) for the first MaxPositions pixels of a cluster of the
    // last survey, column by column.
    template <class Visit>
    void forEachClusterPixel(int index, Visit visit) const;

    Bitmap* mpBitmap; // not owned
    // The cluster of every pixel of the last survey, column by column; -1 for
    // none.
    std::vector<int8_t> mMembership;
    int mMembershipHeight = 0;
    int mBackground;
    int mForeground;
    bool mBlackWhite;
    int mThreshold;
    int mColorTolerance;
    bool mFringe = false;
};

// Runs the hqx filter of FFmpeg's libavfilter over the page. Nothing in the
// page changes until the magnified raster is complete, so a refused or failed
// magnification leaves the bitmap as it was.
class BitmapMagnifier {
public:
    // Coordinates of components and contours are 16-bit.
    static const int MaxMagnifiedSide = 32767;

    BitmapMagnifier();
    ~BitmapMagnifier();
    BitmapMagnifier(const BitmapMagnifier&) = delete;
    BitmapMagnifier& operator=(const BitmapMagnifier&) = delete;

    void setBitmap(Bitmap* bitmap) { mpBitmap = bitmap; }
    Bitmap* getBitmap() const { return mpBitmap; }
    void setFactor(int factor) { mFactor = factor; }
    int getFactor() const { return mFactor; }

    // True when the bitmap was magnified; a refusal prints a warning.
    bool magnify();
    // Sizes and the source words; false (with a warning) when refused.
    bool init();
    // Runs the filter into the destination words.
    bool hqx();
    // Replaces the bitmap's raster by the magnified one.
    bool finalize();

    int getMagnifiedWidth() const { return mMagnifiedWidth; }
    int getMagnifiedHeight() const { return mMagnifiedHeight; }

private:
    void release();
    bool refuse(const char* reason);

    Bitmap* mpBitmap; // not owned
    int mFactor;
    int mSourceWidth;
    int mSourceHeight;
    int mMagnifiedWidth;
    int mMagnifiedHeight;
    AVFrame* mpSource;      // 32-bit words 0x00RRGGBB, owned while magnifying
    AVFrame* mpDestination; // the filter's output, owned while magnifying
    int64_t mSourceSize;
    int64_t mDestinationSize;
};

class BitmapPreprocessor {
public:
    enum Mode { Binarize = 0, Magnify = 1, BinarizeMagnify = 2, MagnifyBinarize = 3 };

    BitmapPreprocessor();

    void setBitmap(Bitmap* bitmap) { mpBitmap = bitmap; }
    Bitmap* getBitmap() const { return mpBitmap; }
    void setMode(int mode) { mMode = mode; }
    int getMode() const { return mMode; }
    void setMagnifyingFactor(int factor) { mMagnifyingFactor = factor; }
    int getMagnifyingFactor() const { return mMagnifyingFactor; }
    int getGreyTolerance() const { return mGreyTolerance; }
    BitmapColorAnalyzer& getAnalyzer() { return mAnalyzer; }
    BitmapMagnifier& getMagnifier() { return mMagnifier; }

    // Sets the bitmap's background colour and binary threshold.
    void binarize();
    // Hands bitmap and factor to the magnifier and runs it.
    bool magnify();
    // Binarisation and/or magnification as the mode says.
    void preprocess();
    // On a blurred grey page: the threshold that keeps the faint strokes,
    // with the letters cut free of the strokes they blur into. False, and
    // nothing changed, when the page has no such grey strokes.
    bool separateBlurredLetters(unsigned long background, unsigned long ink);

    // On a two-colour page laid over a halftone screen (a large share of its
    // ink lone dots), keeps only the ink of solid strokes: the pixels of a
    // 2 x 2 block of ink. Else, on one whose thin strokes were dithered
    // (drawn in grey and printed as a pixel pattern full of one-pixel holes),
    // fills the holes so that the strokes are solid again, and clears lone
    // pixels. Changed pixels take `ink` or the background colour. False, and
    // nothing changed, on any other page.
    bool clearPrintTexture(unsigned long ink);

    // On a noisy grey page (a scan), sharpens the raster in place and, given
    // `inkBefore`, fills it with the ink before (1 a pixel). False, and
    // nothing changed, on any other page.
    bool sharpenScan(std::vector<unsigned char>* inkBefore = nullptr);
    // After sharpening and a new threshold: the added ink that joins two
    // pieces of the ink before (a letter and the line beside it, a wedge's
    // tip and the ring it points at) is the darkened blur in the gap between
    // them, and is cleared. Returns the pixels cleared.
    int clearAddedBridges(const std::vector<unsigned char>& inkBefore);
    // On a page whose paper grows darker across it (a scan lit unevenly, a
    // photograph), brings the paper to its brightest level: every pixel is
    // divided by the paper's level there, a smooth surface fitted to the
    // brightest levels of the page's blocks. False, and nothing changed, on a
    // page lit evenly or whose blocks follow no such surface.
    bool evenLighting();
    // On a grey page of more than two colours and strokes of two pixels or
    // more, after its threshold: clears the ink lighter than a share of the
    // darkest ink near it: the blur that joins a stroke to the next.
    // Returns the pixels cleared.
    int clearStrokeHalo();
    // The stroke width of the picture as it came, before it was brought to
    // the working scale; 0, the default, measures the bitmap.
    void setStrokeWidthPx(int strokePx) { mStrokeWidthPx = strokePx; }
    // The colour clusters, the background, the ink and the threshold:
    // binarize's first step, and again after a clean-up that changes the
    // pixels.
    void chooseThreshold();

private:
    Bitmap* mpBitmap; // not owned
    int mMode;
    int mMagnifyingFactor;
    BitmapColorAnalyzer mAnalyzer;
    int mGreyTolerance;
    int mStrokeWidthPx = 0;
    BitmapMagnifier mMagnifier;
};

class BitmapPreprocessorFactory : public Utility::BaseSingletonFactory<BitmapPreprocessor> {
};
