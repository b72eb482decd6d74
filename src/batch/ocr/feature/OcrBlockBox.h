#pragma once

#include "batch/ocr/feature/OcrCharset.h"
#include "batch/ocr/feature/OcrRectangle.h"

namespace OCR {

// A block's box in the notation of the feature tests: corners, size and
// centre, with rows and columns at a percentage of the extent.
struct BlockBox {
    int x0, y0, x1, y1, W, H, xc, yc;

    explicit BlockBox(const OCR_Rectangle& r)
        : x0(r.left()), y0(r.top()), x1(r.right()), y1(r.bottom()),
          W(x1 - x0 + 1), H(y1 - y0 + 1), xc((x0 + x1) / 2), yc((y0 + y1) / 2) {}

    int row(int p) const { return y0 + (y1 - y0) * p / 100; }
    int column(int p) const { return x0 + (x1 - x0) * p / 100; }
};

// Whether a Latin-1 or Latin-5 letter may be answered.
inline bool latinEnabled(const OCR_Charset& charset)
{
    return charset.enabled(OCR_Charset::iso_8859_15) || charset.enabled(OCR_Charset::iso_8859_9);
}

} // namespace OCR
