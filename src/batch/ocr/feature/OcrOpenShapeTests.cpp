// Feature tests for hole-free blocks told apart by the openings of their
// background: ( ) c, G, the three-stroke shapes 2 3 5 E F f s z ç Ç *, and ş.
#include "batch/ocr/feature/OcrFeatures.h"

#include "batch/ocr/feature/OcrBlockBox.h"
#include "batch/ocr/feature/OcrBlock.h"
#include "batch/ocr/feature/OcrCharset.h"

#include <algorithm>

namespace OCR {

namespace {

const int cCedillaSmall = 231;
const int cCedillaCapital = 199;
const int sCedillaSmall = 351;

} // namespace

// Tells '(' and ')' from 'c' by the curve of the sides and by where the white at the centre leads.
// Rows t and bot are where the searches up and down from the centre stop.
int OCR_Features::test_c() const
{
    const BlockBox b(block);
    const OCR_Profile& PL = left_profile;
    const OCR_Profile& PT = top_profile;
    const OCR_Profile& PR = right_profile;
    const OCR_Profile& PB = bottom_profile;
    const OCR_Profile& PW = width_profile;

    const int t = block.seek_top(b.yc, b.xc, true);
    const int bot = block.seek_bottom(b.yc, b.xc, true);

    if (PL.isconvex() || PL.ispit()) {
        // At this height the shape can be a bracket: either no row is wider than two thirds of the
        // box, or the right side is indented by more than half the width at both t and bot.
        if (b.y1 - b.y0 >= 2 * b.W) {
            if (3 * PW.max() <= 2 * b.W
                || (b.x1 - b.x0 < 2 * PR[t - b.y0] && b.x1 - b.x0 < 2 * PR[bot - b.y0]))
                return PL.isconvex() ? '(' : 0;
        }
        // A 'c' needs ink above and below the centre, a right side notched in the middle, and a
        // way out to the right.
        if (b.y0 < t && bot < b.y1 && PR.isctip(50)
            && (PB.ispit() || PT.ispit() || (PB.islpit() && PT.islpit()))
            && block.escape_right(b.yc, b.xc))
            return 'c';
        if (b.y1 - b.y0 < 2 * b.W)
            return 0;
    } else if (b.y1 - b.y0 < 2 * b.W) {
        return 0;
    }

    if (PR.isconvex()) {
        if (3 * PW.max() <= 2 * b.W
            || (b.x1 - b.x0 < 2 * PL[t - b.y0] && b.x1 - b.x0 < 2 * PL[bot - b.y0]))
            return ')';
    }
    return 0;
}

// Finds the deep opening on the right, then checks that a bar juts into it from below while the
// gap above the bar still leads out.
int OCR_Features::test_G() const
{
    const BlockBox b(block);
    const OCR_Profile& PL = left_profile;
    const OCR_Profile& PR = right_profile;

    if (!(PL.isconvex() || PL.ispit()))
        return 0;

    // The deepest notch of the right side in the middle rows.
    int d = 0, i = PR.pos(40);
    // The strict comparison keeps the topmost row among equally deep ones.
    for (int k = PR.pos(40); k <= PR.pos(60); ++k) {
        if (PR[k] > d) {
            d = PR[k];
            i = k;
        }
    }
    if (d == 0)
        return 0;

    // First white column of the notch, which must lie left of the centre. With x1 = 30 and centre
    // column 15, a depth of 20 gives 11 and passes, while 10 gives 21 and fails.
    const int f = b.x1 - d + 1;
    if (!(b.x0 < f && f < b.xc))
        return 0;

    const int g = (f + b.xc) / 2;
    const int h = block.seek_bottom(b.y0 + i, g, true);
    if (h >= b.y1 || !block.escape_right(h, g) || block.escape_bottom(h, b.xc))
        return 0;

    // Climbs the centre column from the lower bowl: j passes the rows where ink blocks the way
    // right and stops at the first open one, then k passes the open rows up to the next blocked
    // one.
    int j = h - 1;
    while (j > b.y0 && block.seek_right(j, b.xc, true) < b.x1)
        --j;
    int k = j - 1;
    while (k > b.y0 && block.seek_right(k, b.xc, true) >= b.x1)
        --k;
    if (!(j + 2 < h && b.y0 < k - 1))
        return 0;

    // Compares the ink to the right at the upper end (m) with that at the bar (n). If the gap is
    // not above the centre row, the bar must be wider by more than 2.
    const int m = block.seek_left(k - 1, b.x1, true) - block.seek_right(k - 1, b.xc, true);
    const int n = block.seek_left(j + 2, b.x1, true) - block.seek_right(j + 2, b.xc, true);
    if (j < b.yc || m + 2 < n)
        return 'G';
    return 0;
}

// Walks down near the centre through top stroke, gap, middle stroke, gap and bottom stroke, then
// picks the character by the sides to which the two gaps open. The first pair of columns that fits
// this pattern settles the answer, even if it is 0.
int OCR_Features::test_235Esz(const OCR_Charset& charset) const
{
    const BlockBox b(block);
    const OCR_Profile& PL = left_profile;
    const OCR_Profile& PT = top_profile;
    const OCR_Profile& PR = right_profile;
    const OCR_Profile& PB = bottom_profile;
    const OCR_Profile& PW = width_profile;

    if (!(b.x1 - b.x0 >= 8 && b.y1 - b.y0 < 3 * b.W && PB.minima(b.H / 2) <= 1))
        return 0;

    // Side columns are tried in case the centre one misses a stroke. A block of 40 by 60 gives 40
    // / 15 + 1 = 3, so they lie 3 cells either side. The second column starts out equal to the
    // first.
    const int step = std::min(b.W, b.H) / 15 + 1;
    static const int firstOffsets[3] = {0, -1, 1};
    static const int secondOffsets[3][3] = {{0, -1, 1}, {-1, 0, 1}, {1, 0, -1}};
    const bool latin = latinEnabled(charset);

    for (int p = 0; p < 3; ++p) {
        const int c1 = b.xc + firstOffsets[p] * step;

        // The top stroke and the upper gap along c1.
        int r1 = b.y0 + PT[c1 - b.x0];
        while (r1 < b.y1 && block.cell(r1, c1))
            ++r1;
        if (r1 > b.row(30))
            continue;
        // g1 is the last white row of the upper gap, so the middle stroke starts on the row after
        // it.
        const int g1 = block.seek_bottom(r1, c1, true);
        if (g1 >= b.y1)
            continue;
        const int s2 = g1 + 1;

        for (int q = 0; q < 3; ++q) {
            const int c2 = b.xc + secondOffsets[p][q] * step;

            // The middle stroke must join c2 to c1 along its first row.
            if (c2 != c1) {
                const int dir = c2 < c1 ? 1 : -1;
                bool joined = true;
                for (int x = c2; x != c1; x += dir) {
                    if (!block.cell(s2, x)) {
                        joined = false;
                        break;
                    }
                }
                if (!joined)
                    continue;
            }
            int e2 = s2 + 1;
            while (e2 <= b.y1 && block.cell(e2, c2))
                ++e2;
            if (e2 >= b.y1)
                continue;
            // The lower gap runs from e2 to s3 - 1, and the bottom stroke starts at s3.
            int s3 = e2 + 1;
            while (s3 <= b.y1 && !block.cell(s3, c2))
                ++s3;
            if (s3 > b.y1)
                continue;
            if (!(s3 > b.row(70)))
                continue;

            // If the upper gap leads out at the top and the lower one at the bottom, the strokes
            // are separate arms: a star when the centre is inked, otherwise nothing.
            const bool eb = block.escape_bottom(s3 - 1, c2);
            const bool et = block.escape_top(r1, c1);
            const int star = block.cell(b.yc, b.xc) ? '*' : 0;

            if (block.escape_left(e2, c2)) {
                if (block.escape_left(g1, c1)) {
                    if (et && eb)
                        return star;
                    if (et || eb)
                        return 0;
                    // Both gaps open to the left, as in '3'. The left side must show two or three
                    // dips, the right two, or one whose lowest point is above the 80 percent mark.
                    const int a = PL.minima(-1);
                    const int bm = PR.minima(-1);
                    if (a != 2 && a != 3)
                        return 0;
                    if (bm == 2)
                        return '3';
                    if (bm == 1 && PR.iminimum(0, -1) < PR.pos(80))
                        return '3';
                    return 0;
                }
                if (block.escape_right(g1, c1)) {
                    if (et && eb)
                        return star;
                    int v = 0;
                    const bool hook = block.top_hook(&v);
                    if (c1 - b.x0 <= PR[r1 + 1 - b.y0]
                        && (PL[e2 + 1 - b.y0] < c2 - b.x0 || PL[s3 - 2 - b.y0] < c2 - b.x0)
                        && (!hook || 5 * v >= 4 * b.H))
                        return '5';
                    // A low upper gap with ink to its right suggests that the middle stroke is the
                    // bottom of a c and the last stroke its cedilla. The depth of the gap then
                    // decides between small and capital.
                    if (!latin || g1 <= b.row(55) || block.seek_right(g1 - 1, c1, true) >= b.x1)
                        return 's';
                    return g1 <= b.row(63) ? cCedillaSmall : cCedillaCapital;
                }
                return 0;
            }

            if (block.escape_right(e2, c2)) {
                if (block.escape_right(g1, c1)) {
                    if (et && eb)
                        return star;
                    if (PB.minima(b.H / 5) != 1)
                        return 0;
                    const int m = (s3 - 1 + e2) / 2;
                    if (b.x1 - b.x0 < 8 * PL[m - b.y0] && block.escape_top((g1 + r1) / 2, b.x0)
                        && !block.escape_top(m, b.x0))
                        return 'f';
                    // An 'E' has its lower gap closed below, or more than two dips on the right;
                    // both gaps must be at least two rows high.
                    if (PR.minima(b.W / 8) > 2 || !eb)
                        return (s3 - 1 > e2 && g1 > r1) ? 'E' : 0;
                    // The lower gap runs out at the bottom.
                    if (latin && PR[PR.pos(95)] < 2 * PL[PL.pos(95)])
                        return g1 <= b.row(63) ? cCedillaSmall : cCedillaCapital;
                    // With Latin enabled, 'F' is reached only if the white at the right near the
                    // foot is at least twice that at the left, as beside a stem.
                    return 'F';
                }
                if (block.escape_left(g1, c1)) {
                    // A gap open left above one open right is '2' when the top is rounded and the
                    // middle reaches into the left half; otherwise a low, level bottom edge makes
                    // it 'z'.
                    if (!(et && eb) && b.x1 - b.x0 < 2 * PL[PL.pos(50)] + 2
                        && (PT.isconvex() || (PT.ispit() && !PB.ispit())))
                        return '2';
                    if (2 * PW.max() <= b.y1 - b.y0)
                        return 0;
                    if (PB[PB.pos(75)] <= b.H / 10)
                        return 'z';
                    return 0;
                }
                return 0;
            }
            return 0;
        }
    }
    return 0;
}

// Looks for a column near the centre crossing exactly four strokes: three of the s and the
// cedilla. The gaps between them must open right, left and left.
int OCR_Features::test_s_cedilla() const
{
    const BlockBox b(block);

    for (int column = b.xc - 1; column <= b.xc + 1; ++column) {
        int runs = 0;
        int d = b.y0, e = b.y0, c = b.y0;
        bool inRun = false;
        for (int y = b.y0; y <= b.y1; ++y) {
            const bool ink = block.cell(y, column) != 0;
            // Stores the last white row before each stroke. Strokes starting on rows 0, 12, 24 and
            // 32 give d = 11, e = 23 and c = 31.
            if (ink && !inRun) {
                ++runs;
                if (runs == 2)
                    d = y - 1;
                else if (runs == 3)
                    e = y - 1;
                else if (runs == 4)
                    c = y - 1;
            }
            inRun = ink;
        }
        if (runs == 4 && d < b.row(50) && c >= b.row(70)) {
            if (block.escape_right(d, column) && block.escape_left(e, column)
                && block.escape_left(c, column))
                return sCedillaSmall;
            return 0;
        }
    }
    return 0;
}

} // namespace OCR
