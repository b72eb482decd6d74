#pragma once

// Small ink blocks drawn as text rows for the feature tests: '#' is ink,
// anything else blank.

#include "batch/ocr/feature/OcrBlock.h"
#include "batch/ocr/support/OcrPictures.h"

#include <algorithm>
#include <string>
#include <vector>

namespace FeatureTest {

// The block of the picture with its top-left cell at (top, left), holes found.
inline OCR::OCR_Block blockFromAscii(const std::vector<std::string>& rows, int left = 10,
                                     int top = 10)
{
    return OcrTest::blockFromPicture(rows, left, top);
}

// A bitmap whose left profile holds the given values: row i has one ink cell
// at column values[i], none when the value equals limit.
inline OCR::OCR_Bitmap leftProfileBitmap(const std::vector<int>& values, int limit)
{
    OCR::OCR_Bitmap bitmap(0, 0, limit - 1, static_cast<int>(values.size()) - 1);
    for (int i = 0; i < static_cast<int>(values.size()); ++i)
        if (values[static_cast<std::size_t>(i)] < limit)
            bitmap.set_cell(i, values[static_cast<std::size_t>(i)], 1);
    return bitmap;
}

} // namespace FeatureTest
