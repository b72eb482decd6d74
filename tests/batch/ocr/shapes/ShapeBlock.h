#pragma once

// Ink blocks drawn as text rows for the shape tests: '#' is ink, anything
// else blank. The block sits away from the page origin, as blocks of a page
// image do, so that page and block coordinates cannot be mixed up unseen.

#include "batch/ocr/feature/OcrBlock.h"
#include "batch/ocr/feature/OcrCharset.h"
#include "batch/ocr/feature/OcrRectangle.h"
#include "batch/ocr/support/OcrPictures.h"

#include <algorithm>
#include <string>
#include <vector>

namespace ShapeTest {

const int pictureLeft = 17;
const int pictureTop = 11;

// The block of the picture with its holes found.
inline OCR::OCR_Block blockFromPicture(const std::vector<std::string>& rows,
                                       int left = pictureLeft, int top = pictureTop)
{
    return OcrTest::blockFromPicture(rows, left, top);
}

// The block's own rectangle, the charbox of a glyph read on its own.
inline OCR::OCR_Rectangle boxOf(const OCR::OCR_Rectangle& block)
{
    return OCR::OCR_Rectangle(block.left(), block.top(), block.right(), block.bottom());
}

// A charbox whose middle row is the given row; it spans the block's columns.
inline OCR::OCR_Rectangle charboxCentredAt(const OCR::OCR_Rectangle& block, int middleRow)
{
    const int half = std::max(1, block.height() / 2);
    return OCR::OCR_Rectangle(block.left(), middleRow - half, block.right(), middleRow + half);
}

inline OCR::OCR_Charset charsetOf(const std::vector<const char*>& names)
{
    OCR::OCR_Charset charset;
    for (const char* name : names)
        charset.enable(name);
    return charset;
}

// A printable name of an answer code for failure messages.
inline std::string codeName(int code)
{
    if (code == 0)
        return "0";
    if (code > 32 && code < 127)
        return std::string("'") + static_cast<char>(code) + "'";
    return std::to_string(code);
}

} // namespace ShapeTest
