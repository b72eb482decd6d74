#ifndef TALVO_OCR_FEATURE_OCRPAGEIMAGE_H
#define TALVO_OCR_FEATURE_OCRPAGEIMAGE_H

#include "batch/ocr/feature/OcrRectangle.h"

#include <vector>

class CharBitmap;

namespace OCR {

// Grey image of one glyph with a white margin of 50 pixels on every side,
// and the zones to be read. 0 is black, 255 white. The extent starts at
// (0, 0).
class OCR_PageImage : public OCR_Rectangle {
public:
    static const int margin = 50;
    static constexpr unsigned char white = 255;

    // Takes a copy: the caller's matrix is left as it is.
    explicit OCR_PageImage(CharBitmap glyph);

    // Makes the whole image the one zone to read; answers the zone count.
    int analyse_layout(int unused);

    // The byte at (row, column); white outside the image.
    unsigned char pixel(int row, int column) const
    {
        if (!includes(row, column))
            return white;
        return mPixels[static_cast<size_t>(row - top()) * static_cast<size_t>(mWidth)
                       + static_cast<size_t>(column - left())];
    }

    // Every byte outside this rectangle is white; empty for a blank glyph.
    bool has_ink() const { return mHasInk; }
    const OCR_Rectangle& ink() const { return mInk; }

    const std::vector<OCR_Rectangle>& zones() const { return mZones; }
    const std::vector<unsigned char>& zone_thresholds() const { return mZoneThresholds; }
    unsigned char threshold() const { return mThreshold; }

private:
    std::vector<unsigned char> mPixels; // row by row
    int mWidth = 0;
    OCR_Rectangle mInk;
    bool mHasInk = false;
    std::vector<OCR_Rectangle> mZones;
    std::vector<unsigned char> mZoneThresholds;
    unsigned char mThreshold = 127;
};

} // namespace OCR

#endif
