#pragma once

// The pixels behind bitmap handles, for the picture, clipboard and metafile
// calls of the stand-in.

#include <vector>
#include <wingdi.h>

namespace WinCompat {

struct BitmapPixels {
    LONG width = 0;
    LONG height = 0;
    std::vector<COLORREF> pixels; // rows from the top
};

// A copy of a live bitmap's pixels; false for a handle that names none.
bool readBitmap(HBITMAP bitmap, BitmapPixels& out);
// A new bitmap of these pixels; null when they do not match the size.
HBITMAP makeBitmap(const BitmapPixels& pixels);

} // namespace WinCompat
