#ifndef TALVO_OCR_FEATURE_OCRTRACK_H
#define TALVO_OCR_FEATURE_OCRTRACK_H

#include "batch/ocr/feature/OcrRectangle.h"

#include <cstddef>
#include <vector>

namespace OCR {

// One piece of a text line's track: a band of fixed height whose centre line
// runs straight from (left, lcenter) to (right, rcenter).
class Vrhomboid {
public:
    // Requires right >= left and height > 0; otherwise reports through
    // OCR::error.
    Vrhomboid(int left, int lcenter, int right, int rcenter, int height);

    int left() const { return mLeft; }
    int lcenter() const { return mLcenter; }
    int right() const { return mRight; }
    int rcenter() const { return mRcenter; }
    int height() const { return mHeight; }

    // Centre, first and last row of the band at column x.
    int vcenter(int x) const;
    int top(int x) const;
    int bottom(int x) const;

    // Move one end to column x, keeping the centre line's slope.
    void extend_left(int x);
    void extend_right(int x);

private:
    int mLeft;
    int mLcenter;
    int mRight;
    int mRcenter;
    int mHeight;
};

// Guide lines of a text line: a list of pieces (one, or none when empty).
class OCR_Track {
public:
    OCR_Track() = default;

    bool empty() const { return mPieces.empty(); }
    int pieces() const { return static_cast<int>(mPieces.size()); }
    const Vrhomboid& piece(int i) const { return mPieces.at(static_cast<std::size_t>(i)); }
    void clear() { mPieces.clear(); }

    // Values of the piece covering column x; 0 for an empty track.
    int vcenter(int x) const;
    int top(int x) const;
    int bottom(int x) const;

    // Rebuilds the track from character rectangles in left-to-right order.
    // A track that cannot be built reports its values and calls OCR::error.
    void set_track(const std::vector<OCR_Rectangle>& rects);

    // Test seam: while an instance lives, set_track lowers its mean height by
    // the given rows before the checks, so a test can drive the real failure
    // path from an ordinary glyph. Instances nest; single-threaded use only.
    class HeightOffsetForTest {
    public:
        explicit HeightOffsetForTest(int rows);
        ~HeightOffsetForTest();
        HeightOffsetForTest(const HeightOffsetForTest&) = delete;
        HeightOffsetForTest& operator=(const HeightOffsetForTest&) = delete;

    private:
        int mRows;
    };

private:
    const Vrhomboid* covering(int x) const;

    std::vector<Vrhomboid> mPieces;
};

} // namespace OCR

#endif
