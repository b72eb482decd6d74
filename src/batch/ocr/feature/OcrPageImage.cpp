/*
 * Turns a glyph's set cells into a black on white image with a margin all round and presents it as
 * one zone. The constructor fills the pixels and the ink rectangle once. The zone lists stay empty
 * until analyse_layout is called, which rebuilds them on each call.
 */
#include "batch/ocr/feature/OcrPageImage.h"

#include "batch/ocr/CharBitmap.h"

#include <algorithm>

namespace OCR {

namespace {

const unsigned char black = 0;

} // namespace

OCR_PageImage::OCR_PageImage(CharBitmap glyph)
    : OCR_Rectangle(0, 0, std::max(0, glyph.columns) + 2 * margin - 1,
                    std::max(0, glyph.rows) + 2 * margin - 1)
{
    // Negative sizes count as 0, so a blank glyph still gives a white image of 100 by 100.
    const int glyphColumns = std::max(0, glyph.columns);
    const int glyphRows = std::max(0, glyph.rows);
    mWidth = glyphColumns + 2 * margin;
    const int imageHeight = glyphRows + 2 * margin;
    mPixels.assign(static_cast<size_t>(mWidth) * static_cast<size_t>(imageHeight), white);
    for (int row = 0; row < glyphRows; ++row) {
        unsigned char* bytes = &mPixels[static_cast<size_t>(row + margin) * static_cast<size_t>(mWidth)];
        for (int column = 0; column < glyphColumns; ++column)
            if (glyph.is_set(column, row))
                bytes[column + margin] = black;
    }
    mHasInk = glyphRows > 0 && glyphColumns > 0;
    if (mHasInk)
        mInk = OCR_Rectangle(margin, margin, margin + glyphColumns - 1, margin + glyphRows - 1);
}

int OCR_PageImage::analyse_layout(int)
{
    mZones.clear();
    mZones.push_back(*this);
    mZoneThresholds.assign(mZones.size(), mThreshold);
    return static_cast<int>(mZones.size());
}

} // namespace OCR
