#pragma once

// Ink pictures written as text rows for the recogniser tests: '#' is ink,
// anything else blank; the first cell is (top, left).

#include "batch/ocr/feature/OcrBitmap.h"
#include "batch/ocr/feature/OcrBlock.h"

#include <algorithm>
#include <string>
#include <vector>

namespace OcrTest {

template <typename BitmapType>
BitmapType fromPicture(const std::vector<std::string>& rows, int left = 0, int top = 0)
{
    std::size_t width = 1;
    for (const std::string& row : rows)
        width = std::max(width, row.size());
    const int height = rows.empty() ? 1 : static_cast<int>(rows.size());
    BitmapType bitmap(left, top, left + static_cast<int>(width) - 1, top + height - 1);
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x)
            if (rows[y][x] == '#')
                bitmap.set_cell(top + static_cast<int>(y), left + static_cast<int>(x), 1);
    return bitmap;
}

// The block of the picture with its holes found.
inline OCR::OCR_Block blockFromPicture(const std::vector<std::string>& rows, int left, int top)
{
    OCR::OCR_Block block = fromPicture<OCR::OCR_Block>(rows, left, top);
    block.find_holes();
    return block;
}

// The bitmap's cells as '#' and '.' rows.
inline std::vector<std::string> toPicture(const OCR::OCR_Bitmap& bitmap)
{
    std::vector<std::string> rows;
    for (int y = bitmap.top(); y <= bitmap.bottom(); ++y) {
        std::string row;
        for (int x = bitmap.left(); x <= bitmap.right(); ++x)
            row += bitmap.cell(y, x) != 0 ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

} // namespace OcrTest
