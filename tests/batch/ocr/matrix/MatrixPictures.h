#pragma once

// A glyph matrix as text rows for the matrix tests.

#include <string>
#include <vector>

#include "batch/ocr/CharBitmap.h"

// The matrix as text rows, '#' for cells equal to 1.
inline std::vector<std::string> pictureOf(CharBitmap& matrix)
{
    std::vector<std::string> picture;
    for (int y = 0; y < matrix.rows; ++y) {
        std::string line;
        for (int x = 0; x < matrix.columns; ++x)
            line += matrix.is_set(x, y) ? '#' : '.';
        picture.push_back(line);
    }
    return picture;
}
