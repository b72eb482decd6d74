/*
 * Models the band of rows in which a text line runs and fits it to the character rectangles.
 * set_track averages their sizes, looks for a dependable character near each end and joins the two
 * by a straight centre line. Queries by column then pick a piece through covering and interpolate
 * on it. The rectangles must come from left to right, since the first and last ones fix the ends
 * of the band.
 */
#include "batch/ocr/feature/OcrTrack.h"

#include "batch/ocr/feature/OcrCharset.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace OCR {

namespace {

int sHeightOffset = 0;

// Integer division rounds the result towards lcenter: from (0, 10) to (100, 20), x = 55 gives 10 +
// 550 / 100 = 15. An x outside the ends extrapolates, which extend_left and extend_right rely on.
int centreOf(int left, int lcenter, int right, int rcenter, int x)
{
    if (right == left || rcenter == lcenter)
        return lcenter;
    const long long rise = static_cast<long long>(x - left) * (rcenter - lcenter);
    return lcenter + static_cast<int>(rise / (right - left));
}

// Reference search over one end of the line. The grade starts at 3 and only
// falls; 0 (two normal characters with level bottoms) ends the search.
struct Reference {
    int grade = 3;
    int index = -1;

    void consider(const std::vector<OCR_Rectangle>& rects, int ia, int ic, int mh, int mw)
    {
        const OCR_Rectangle& a = rects[static_cast<size_t>(ia)];
        const OCR_Rectangle& c = rects[static_cast<size_t>(ic)];
        const int ha = a.height();
        const int hc = c.height();
        // Both must reach three quarters of the mean height, 15 rows for mh = 20, and at least one
        // the mean width. That keeps out low marks such as dots and dashes.
        if (!(3 * mh <= 4 * ha && 3 * mh <= 4 * hc && (mw <= a.width() || mw <= c.width())))
            return;
        const bool level = 10 * std::abs(a.vcenter() - c.vcenter()) <= mh;
        const int higherBottom = c.bottom() < a.bottom() ? ic : ia;
        // With mh = 20, a height of 26 or more gives grade 2; one of 23 to 25, or bottoms more
        // than 2 rows apart, gives grade 1; the rest gives 0. Grades 2 and 1 also need centres at
        // most 2 rows apart, and a grade replaces only a worse one.
        if (5 * mh < 4 * ha || 5 * mh < 4 * hc) {
            if (grade == 3 && level) {
                grade = 2;
                index = higherBottom;
            }
        } else if (10 * mh < 9 * ha || 10 * mh < 9 * hc || mh < 10 * std::abs(a.bottom() - c.bottom())) {
            if (grade != 1 && level) {
                grade = 1;
                index = higherBottom;
            }
        } else {
            grade = 0;
            index = (c.bottom() - c.top() < a.bottom() - a.top()) ? ic : ia;
        }
    }
};

} // namespace

Vrhomboid::Vrhomboid(int left, int lcenter, int right, int rcenter, int height)
    : mLeft(left), mLcenter(lcenter), mRight(right), mRcenter(rcenter), mHeight(height)
{
    if (right < left || height <= 0) {
        std::fprintf(stderr, "l = %d, lc = %d, r = %d, rc = %d, h = %d\n", left, lcenter, right,
                     rcenter, height);
        error("bad parameter building a Vrhomboid");
    }
}

int Vrhomboid::vcenter(int x) const
{
    return centreOf(mLeft, mLcenter, mRight, mRcenter, x);
}

// Together with bottom() this spans exactly mHeight rows: height 7 runs from centre - 3 to centre
// + 3, height 10 from centre - 4 to centre + 5.
int Vrhomboid::top(int x) const
{
    return vcenter(x) - mHeight + mHeight / 2 + 1;
}

int Vrhomboid::bottom(int x) const
{
    return vcenter(x) + mHeight / 2;
}

void Vrhomboid::extend_left(int x)
{
    if (x > mRight)
        error("extend_left, bad parameter resizing a Vrhomboid");
    // Computed before mLeft moves, as vcenter interpolates between the present ends.
    mLcenter = vcenter(x);
    mLeft = x;
}

void Vrhomboid::extend_right(int x)
{
    if (x < mLeft)
        error("extend_right, bad parameter resizing a Vrhomboid");
    mRcenter = vcenter(x);
    mRight = x;
}

// Takes the first piece whose right end reaches x. A column beyond the last piece falls to that
// piece, which then extrapolates.
const Vrhomboid* OCR_Track::covering(int x) const
{
    if (mPieces.empty())
        return nullptr;
    if (x <= mPieces.front().right() || mPieces.size() == 1)
        return &mPieces.front();
    for (size_t i = 1; i < mPieces.size(); ++i)
        if (mPieces[i].right() >= x)
            return &mPieces[i];
    return &mPieces.back();
}

int OCR_Track::vcenter(int x) const
{
    const Vrhomboid* p = covering(x);
    return p ? p->vcenter(x) : 0;
}

int OCR_Track::top(int x) const
{
    const Vrhomboid* p = covering(x);
    return p ? p->top(x) : 0;
}

int OCR_Track::bottom(int x) const
{
    const Vrhomboid* p = covering(x);
    return p ? p->bottom(x) : 0;
}

void OCR_Track::set_track(const std::vector<OCR_Rectangle>& rects)
{
    mPieces.clear();
    const int n = static_cast<int>(rects.size());
    if (n == 0)
        return;

    long long sumHeight = 0;
    long long sumWidth = 0;
    long long sumVcenter = 0;
    for (const OCR_Rectangle& r : rects) {
        sumHeight += r.height();
        sumWidth += r.width();
        sumVcenter += r.vcenter();
    }
    const int mh = static_cast<int>(sumHeight / n) - sHeightOffset;
    const int mw = static_cast<int>(sumWidth / n);
    const int mvc = static_cast<int>(sumVcenter / n);
    const OCR_Rectangle& first = rects.front();
    const OCR_Rectangle& last = rects.back();

    // Too few characters to search both ends, so the line is taken as level at the mean centre.
    if (n < 8) {
        // The constructor reports a reversed piece or a height below 1.
        mPieces.emplace_back(first.hcenter(), mvc, last.hcenter(), mvc, mh);
        return;
    }

    // Pairs lie at most two places apart. For n = 8 they are (0,1), (0,2), (1,2) on the left and
    // (7,6), (7,5), (6,5) on the right, so the two references can never be the same character.
    const int quarter = n / 4;
    Reference leftRef;
    for (int i = 0; i < quarter && leftRef.grade != 0; ++i)
        for (int j = i + 1; j <= std::min(i + 2, quarter) && leftRef.grade != 0; ++j)
            leftRef.consider(rects, i, j, mh, mw);

    const int rightEnd = n - 1 - quarter;
    Reference rightRef;
    for (int i = n - 1; i > rightEnd && rightRef.grade != 0; --i)
        for (int j = i - 1; j >= std::max(i - 2, rightEnd) && rightRef.grade != 0; --j)
            rightRef.consider(rects, i, j, mh, mw);

    int lx = first.hcenter();
    int ly = mvc;
    if (leftRef.index >= 0) {
        const OCR_Rectangle& r = rects[static_cast<size_t>(leftRef.index)];
        lx = r.hcenter();
        // Chosen so that the band's bottom at this column, ly + mh / 2, is the character's own
        // bottom row.
        ly = r.bottom() - mh / 2;
    }
    int rx = last.hcenter();
    int ry = mvc;
    if (rightRef.index >= 0) {
        const OCR_Rectangle& r = rects[static_cast<size_t>(rightRef.index)];
        rx = r.hcenter();
        ry = r.bottom() - mh / 2;
    }

    Vrhomboid piece(lx, ly, rx, ry, mh);
    // With index 0 or -1 the piece already starts at the first character's centre; only a
    // reference further in needs the stretch.
    if (leftRef.index > 0)
        piece.extend_left(first.hcenter());
    if (rightRef.index >= 0 && rightRef.index != n - 1)
        piece.extend_right(last.hcenter());
    mPieces.push_back(piece);
}

OCR_Track::HeightOffsetForTest::HeightOffsetForTest(int rows) : mRows(rows)
{
    sHeightOffset += mRows;
}

OCR_Track::HeightOffsetForTest::~HeightOffsetForTest()
{
    sHeightOffset -= mRows;
}

} // namespace OCR
