// Feature tests for dots, dashes, bars, commas, quotes and slashes.
#include "batch/ocr/feature/OcrFeatures.h"

#include "batch/ocr/feature/OcrBlock.h"
#include "batch/ocr/feature/OcrCharset.h"

#include <algorithm>
#include <cstdlib>

namespace OCR {

namespace {

const int graveAccent = 96;

int inkInRow(const OCR_Bitmap& bitmap, int row)
{
    int count = 0;
    for (int x = bitmap.left(); x <= bitmap.right(); ++x)
        if (bitmap.cell(row, x))
            ++count;
    return count;
}

} // namespace

// Recognises filled shapes and answers a character code, or 0 for none. Holes and uneven outlines
// are ruled out first, then the fill is measured, and last the proportions and the place within
// the character box choose the mark.
int OCR_Features::test_solid(const OCR_Rectangle& charbox) const
{
    const int x0 = block.left(), y0 = block.top(), x1 = block.right(), y1 = block.bottom();
    const int W = x1 - x0 + 1, H = y1 - y0 + 1;
    const int vc = (charbox.top() + charbox.bottom()) / 2;
    const OCR_Profile& PL = left_profile;
    const OCR_Profile& PT = top_profile;
    const OCR_Profile& PR = right_profile;
    const OCR_Profile& PB = bottom_profile;
    const OCR_Profile& PW = width_profile;

    if (block.holes() > 0)
        return 0;
    // Outlines are checked only when both sides exceed 4 cells. The top and bottom count unless
    // the shape is at least twice as wide as high, the left and right unless it is at least twice
    // as high as wide.
    if (y1 - y0 > 3 && x1 - x0 > 3) {
        if (W < 2 * H && (PT.minima(-1) != 1 || PB.minima(-1) != 1))
            return 0;
        if (H < 2 * W && (PL.minima(-1) != 1 || PR.minima(-1) != 1))
            return 0;
    }

    int black = 0, inner = 0, penalty = 0;
    bool dotChecks = false;
    // A shape this thin has no interior to measure. Leaving inner and penalty at 0 makes it pass
    // the later fill test.
    if (x1 - x0 < 2 || y1 - y0 < 2) {
        black = block.area();
        dotChecks = similar(H, PW.max(), 20, 2);
    } else {
        for (int y = y0 + 1; y <= y1 - 1; ++y) {
            int white = 0;
            for (int x = x0 + 1; x <= x1 - 1; ++x) {
                if (block.cell(y, x))
                    ++black;
                else
                    ++white;
            }
            // A row is penalised when its white cells exceed a fifth of the span. With a width of
            // 21, 4 white cells cost nothing and 5 add 25 / 21 = 1.
            if (5 * white > x1 - x0)
                penalty += 5 * white / W;
        }
        inner = (x1 - x0 - 1) * (y1 - y0 - 1);
        if (100 * black < 70 * inner)
            return 0;
        dotChecks = similar(H, PW.max(), 20, 2);
        // A shape without dot proportions has to be fuller: 85 percent, or 95 percent once there
        // is a penalty, which may not exceed 1.
        if (!dotChecks && (penalty > 1 || 100 * black < 85 * inner || (penalty > 0 && 100 * black < 95 * inner)))
            return 0;
    }

    if (dotChecks) {
        const int s = std::min(W, H);
        // Compares the ink on the two diagonals, since a slanted stroke fills one far more than
        // the other. For s = 10 a difference of 5 is refused and 4 is accepted.
        if (s >= 6) {
            int D = 0;
            for (int i = 0; i < s; ++i) {
                if (block.cell(y0 + i, x0 + i))
                    ++D;
                if (block.cell(y0 + i, x1 - i))
                    --D;
            }
            if (2 * std::abs(D) >= s - 1)
                return 0;
        }
        if (penalty > 0 || 100 * black < 75 * inner) {
            if (x1 - x0 < 6 || y1 - y0 < 6)
                return 0;
            const int octagon = 100 * block.area_octagon();
            if (octagon < 95 * block.size_octagon() && octagon < 95 * block.area())
                return 0;
        }
        return '.';
    }

    // A long flat bar is an underscore if it lies nearer the bottom of the character box than its
    // middle. For a box from 0 to 40 and a bar on rows 34 to 36, 4 < 14 gives '_'.
    if (y1 - y0 < x1 - x0) {
        if (W < 6 * H)
            return '-';
        return charbox.bottom() - y1 < y0 - vc ? '_' : '-';
    }
    if (x1 - x0 == y1 - y0)
        return 0;
    // An upright bar crossing the middle row is '|', one ending at or above it is a quote, and one
    // starting below it is a comma.
    if (y0 <= vc)
        return vc < y1 ? '|' : '\'';
    return ',';
}

// Looks for a heavy head over a thinner tail and leaves the position to the caller. For a width of
// 6, the top 6 rows need at least 4 * 4 = 16 ink cells.
bool OCR_Features::test_comma() const
{
    const int x0 = block.left(), y0 = block.top(), x1 = block.right(), y1 = block.bottom();
    const int W = x1 - x0 + 1;

    if (block.holes() > 0 || !(x1 - x0 < y1 - y0 && y1 - y0 < 3 * W))
        return false;
    if (x1 - x0 < 2 || y1 - y0 < 2)
        return true;
    int head = 0;
    for (int y = y0; y <= y0 + (x1 - x0); ++y)
        head += inkInRow(block, y);
    if (head < (x1 - x0 - 1) * (x1 - x0 - 1))
        return false;
    return inkInRow(block, y1 - 1) < inkInRow(block, y0 + 1);
}

// Tries the solid marks first, then uses the position: commas starting at or below the middle row,
// quotes and accents ending at or above it.
int OCR_Features::test_easy(const OCR_Rectangle& charbox) const
{
    const int x0 = block.left(), y0 = block.top(), x1 = block.right(), y1 = block.bottom();
    const int H = y1 - y0 + 1;
    const int vc = (charbox.top() + charbox.bottom()) / 2;
    const OCR_Profile& PT = top_profile;
    const OCR_Profile& PB = bottom_profile;
    const OCR_Profile& PW = width_profile;

    const int solid = test_solid(charbox);
    if (solid != 0)
        return solid;
    if (y0 >= vc && test_comma())
        return ',';
    if (y1 <= vc && x1 - x0 < y1 - y0 && PB.minima(-1) == 1) {
        // Ink nearest the top lies in the left half and ink nearest the bottom in the right half,
        // so the mark falls to the right.
        if (PT.iminimum(0, -1) < PT.pos(50) && PB.iminimum(0, -1) > PB.pos(50))
            return graveAccent;
        return '\'';
    }
    if (3 * PW.max() >= 2 * H)
        return 0;
    if (y0 < vc)
        return 0;
    return PB.minima(-1) == 1 ? ',' : 0;
}

// Recognises straight slanted marks from the direction of their edges, by the side profiles first
// and by top and bottom for flatter shapes.
int OCR_Features::test_line(const OCR_Rectangle& charbox) const
{
    const int x0 = block.left(), y0 = block.top(), x1 = block.right(), y1 = block.bottom();
    const int W = x1 - x0 + 1, H = y1 - y0 + 1;
    const int vc = (charbox.top() + charbox.bottom()) / 2;
    const OCR_Profile& PL = left_profile;
    const OCR_Profile& PT = top_profile;
    const OCR_Profile& PR = right_profile;
    const OCR_Profile& PB = bottom_profile;
    const bool spansMiddle = y0 <= vc && vc <= y1;

    if (PT.minima(-1) != 1)
        return 0;

    int rl = 0, rr = 0;
    if (PL.minima(-1) == 1 && PR.minima(-1) == 1 && x1 - x0 < 2 * H && PL.straight(&rl)
        && PR.straight(&rr)) {
        // Profiles measure distance from their own side. A falling left and a rising right profile
        // therefore both lean like '/', while two falling ones widen downwards, as in '^'.
        if (rl < 0 && rr < 0 && PB.minima(-1) == 2)
            return '^';
        if (PB.minima(-1) != 1)
            return 0;
        if (rl < 0 && rr > 0) {
            if (spansMiddle) {
                // Sparse ink means a slash. In a box 10 wide and 30 high the limit is 90 cells;
                // with more, the shape is steep enough to be 'l'.
                if (10 * block.area() < 3 * H * W)
                    return '/';
                return y1 - y0 >= 2 * W ? 'l' : 0;
            }
            return y0 < vc ? '\'' : ',';
        }
        if (rl < 0)
            return 0;
        if (rl > 0 && rr < 0) {
            if (y1 <= vc)
                return graveAccent;
            return y1 - y0 < 2 * W ? '\\' : 0;
        }
        return 0;
    }

    int rt = 0, rb = 0;
    if (PB.minima(-1) == 1 && y1 - y0 < 2 * W && PT.straight(&rt) && PB.straight(&rb)) {
        const int leftDips = PL.minima(-1), rightDips = PR.minima(-1);
        // Both edges closing in on the right side leave the opening there, which shows as two dips
        // in the right profile.
        if (rt < 0 && rb < 0 && leftDips == 1 && rightDips == 2)
            return '<';
        if (rt > 0 && rb > 0 && leftDips == 2 && rightDips == 1)
            return '>';
        if (leftDips == 1 && rightDips == 1) {
            if (rt < 0) {
                if (rb <= 0)
                    return 0;
                if (spansMiddle)
                    return '/';
                return y0 < vc ? '\'' : ',';
            }
            if (rt > 0 && rb < 0) {
                if (y1 <= vc)
                    return graveAccent;
                return y1 - y0 < 2 * W ? '\\' : 0;
            }
        }
        return 0;
    }
    return 0;
}

} // namespace OCR
