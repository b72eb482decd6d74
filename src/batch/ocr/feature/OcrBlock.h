#ifndef TALVO_OCR_FEATURE_OCRBLOCK_H
#define TALVO_OCR_FEATURE_OCRBLOCK_H

#include "batch/ocr/feature/OcrBitmap.h"

#include <memory>
#include <vector>

namespace OCR {

// One connected piece of ink with the blank regions it encloses. Each hole is
// a bitmap in page coordinates whose ink cells are the hole's cells.
class OCR_Block : public OCR_Bitmap {
public:
    OCR_Block(int left, int top, int right, int bottom);
    explicit OCR_Block(OCR_Bitmap const& bitmap);
    OCR_Block(OCR_Block const& other);
    OCR_Block& operator=(OCR_Block const& other);
    OCR_Block(OCR_Block&&) = default;
    OCR_Block& operator=(OCR_Block&&) = default;
    ~OCR_Block() = default;

    using OCR_Bitmap::left;
    using OCR_Bitmap::top;
    using OCR_Bitmap::right;
    using OCR_Bitmap::bottom;
    using OCR_Bitmap::height;
    using OCR_Bitmap::width;

    // Moving an edge inwards deletes the holes no longer strictly inside.
    void left(int value);
    void top(int value);
    void right(int value);
    void bottom(int value);
    void height(int value);
    void width(int value);
    bool adjust_height();

    int holes() const { return static_cast<int>(mHoles.size()); }
    // The hole with that index; null for an index out of range.
    const OCR_Bitmap* hole(int index) const;
    // 0 outside the rectangle or background, 1 ink, -(i + 1) in hole i.
    int id(int row, int column) const;
    void fill_hole(int index);
    void find_holes();

private:
    void dropHolesOutside();

    std::vector<std::unique_ptr<OCR_Bitmap>> mHoles;
};

} // namespace OCR

#endif
