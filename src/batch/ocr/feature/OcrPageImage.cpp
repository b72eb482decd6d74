#include "batch/ocr/feature/OcrPageImage.h"

#include "batch/ocr/CharBitmap.h"

#include <algorithm>

namespace OCR {

namespace {

const unsigned char black = 0;
const unsigned char white = 255;

} // namespace

OCR_PageImage::OCR_PageImage(CharBitmap glyph)
    : OCR_Rectangle(0, 0, std::max(0, glyph.columns) + 2 * margin - 1,
                    std::max(0, glyph.rows) + 2 * margin - 1)
{
    const int glyphColumns = std::max(0, glyph.columns);
    const int glyphRows = std::max(0, glyph.rows);
    const int imageWidth = glyphColumns + 2 * margin;
    const int imageHeight = glyphRows + 2 * margin;
    mRows.assign(static_cast<size_t>(imageHeight),
                 std::vector<unsigned char>(static_cast<size_t>(imageWidth), white));
    for (int row = 0; row < glyphRows; ++row) {
        std::vector<unsigned char>& bytes = mRows[static_cast<size_t>(row + margin)];
        for (int column = 0; column < glyphColumns; ++column)
            if (glyph.is_set(column, row))
                bytes[static_cast<size_t>(column + margin)] = black;
    }
}

int OCR_PageImage::analyse_layout(int)
{
    mZones.clear();
    mZones.push_back(*this);
    mZoneThresholds.assign(mZones.size(), mThreshold);
    return static_cast<int>(mZones.size());
}

unsigned char OCR_PageImage::pixel(int row, int column) const
{
    if (!includes(row, column))
        return white;
    return mRows[static_cast<size_t>(row - top())][static_cast<size_t>(column - left())];
}

} // namespace OCR
