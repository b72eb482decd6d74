#pragma once

// Glyph matrices for the single-glyph reader tests: from text pictures and
// from the pictures rendered by render_page_inputs.py.

#include <string>
#include <vector>

#include "batch/imageanalysis/Bitmap.h"
#include "batch/ocr/CharBitmap.h"
#include "batch/ocr/support/GlyphComponents.h"

namespace PageTest {

// '#' is ink, anything else blank; short rows are padded.
inline CharBitmap glyphFromAscii(const std::vector<std::string>& picture)
{
    size_t columns = 0;
    for (const std::string& row : picture)
        columns = std::max(columns, row.size());
    CharBitmap glyph(static_cast<int>(picture.size()), static_cast<int>(columns));
    for (size_t y = 0; y < picture.size(); ++y)
        for (size_t x = 0; x < picture[y].size(); ++x)
            if (picture[y][x] == '#')
                glyph.cells[x][y] = 1.0f;
    return glyph;
}

// A solid matrix of the given size.
inline CharBitmap solidGlyph(int rows, int columns)
{
    CharBitmap glyph(rows, columns);
    for (auto& column : glyph.cells)
        for (float& cell : column)
            cell = 1.0f;
    return glyph;
}

inline std::string inputPath(const std::string& name)
{
    return std::string(TALVO_BINARY_DIR) + "/tests/ocr_page_inputs/" + name;
}

// The whole binarised picture as one glyph matrix; false when unreadable.
inline bool glyphFromFile(const std::string& path, CharBitmap& glyph)
{
    Bitmap bitmap;
    if (!GlyphTest::loadBinarisedBitmap(path, bitmap))
        return false;
    glyph.Init(bitmap.getHeight(), bitmap.getWidth());
    for (int y = 0; y < bitmap.getHeight(); ++y)
        for (int x = 0; x < bitmap.getWidth(); ++x)
            if (bitmap.is_set(x, y))
                glyph.cells[x][y] = 1.0f;
    return true;
}

} // namespace PageTest
