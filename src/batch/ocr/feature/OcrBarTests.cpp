// Feature tests for hole-free blocks built from bars and single curved
// strokes: 7 1 l I T F { } ( ), and J L v T + E F ¬ z I l { } ( ) [ ] C 1.
#include "batch/ocr/feature/OcrFeatures.h"

#include "batch/ocr/feature/OcrBlockBox.h"
#include "batch/ocr/feature/OcrBlock.h"
#include "batch/ocr/feature/OcrCharset.h"

#include <algorithm>
#include <cstdlib>

namespace OCR {

namespace {

// Latin-1 code of ¬, returned only by test_CEFIJLlT, and there only when the charset enables Latin
// and the block is wider than tall.
const int notSign = 172;

} // namespace

// Runs a cascade in which the first match returns its character code and 0 means no match. The
// order carries meaning, since later tests rely on shapes already taken by earlier ones.
int OCR_Features::test_misc() const
{
    const BlockBox b(block);
    const OCR_Profile& PL = left_profile;
    const OCR_Profile& PT = top_profile;
    const OCR_Profile& PR = right_profile;
    const OCR_Profile& PB = bottom_profile;
    const OCR_Profile& PW = width_profile;
    // The count guards each index into hb below, so a new test must check bars before it touches
    // hb[n].
    const int bars = hbars();
    const std::vector<OCR_Rectangle>& hb = hbar_rectangles();

    // A 7 with a flat top bar: for H = 40 and W = 30 the bar starts within 4 rows of the top, is
    // at most 10 thick and at least 24 wide. The last condition rejects a right side that steps in
    // sharply just under the bar. It must stay last, because the limits on the bar's position and
    // thickness keep the index bottom + 2 inside the profile.
    if (bars == 1 && hb[0].top() <= b.y0 + b.H / 10) {
        const OCR_Rectangle& hb0 = hb[0];
        if (b.H >= 4 * hb0.height() && 5 * hb0.width() >= 4 * b.W
            && PR.increasing(hb0.vcenter() - b.y0)
            && PR[hb0.bottom() - b.y0 + 2] - PR[hb0.bottom() - b.y0] < b.W / 4)
            return '7';
    }
    if (b.x1 - b.x0 < b.y1 - b.y0 && PR.increasing(1) && block.seek_left(b.yc, b.xc, true) <= b.x0)
        return '7';
    // A narrow block whose right profile increases gets this far only if the search left from the
    // centre stopped before the box edge; otherwise the test above has already made it a 7.
    if (b.y1 - b.y0 >= 2 * b.W && PR.increasing(1) && PT.decreasing(1) && PL.iscpit(25))
        return '1';

    if (PT.minima(b.H / 4) == 1 && PB.minima(b.H / 4) == 1) {
        if (b.y1 - b.y0 >= 2 * PW.max()) {
            if (bars == 1 && hb[0].bottom() >= b.y1 - 1)
                return 'l';
            if (bars == 2 && hb[0].bottom() < b.row(25) && hb[1].bottom() >= b.y1 - 1) {
                // A base bar centred at or beyond the right end of the top bar fits none of the
                // letters here, so the whole cascade is given up, not just this branch.
                if (hb[1].hcenter() >= hb[0].right())
                    return 0;
                // With a top bar 10 wide, a base of 14 passes (28 < 30) and can be an I, while a
                // base of 15 does not and gives l.
                if (2 * hb[1].width() < 3 * hb[0].width() && b.y1 - b.y0 < 3 * PW.max())
                    return 'I';
                return 'l';
            }
        }
        // The second bar allowed here is a foot serif, which must stay under three quarters of the
        // top bar's width.
        if (bars == 1
            || (bars == 2 && hb[1].bottom() >= b.y1 - 1
                && 4 * hb[1].width() < 3 * hb[0].width())) {
            if (b.y1 - b.y0 >= 3 * hb[0].height() && hb[0].top() <= b.y0 + 1) {
                const int i = PL.pos(40);
                // The stem is probed 40 percent down, clear of both bars. With x1 - x0 = 29 and W
                // = 30 it may be 9 wide at most and needs a margin of at least 7 on each side.
                if (b.x1 - b.x0 >= 3 * PW[i] && b.W < 5 * PL[i] && b.W < 5 * PR[i])
                    return 'T';
            }
        }
        if ((bars == 2 || bars == 3) && hb[0].top() <= b.y0 + 1 && hb[1].includes_vcenter(block)
            && 4 * hb[1].width() < 3 * hb[0].width()) {
            if (bars == 2)
                return 'F';
            // Only three bars are left at this point, so hb[2] exists. A short bottom bar is taken
            // as a foot serif; a longer one would suit an E, so it is not accepted.
            if (hb[2].bottom() >= b.y1 - 1 && 4 * hb[2].width() < 3 * hb[0].width())
                return 'F';
        }
    }

    // What follows are brackets and braces, accepted only when at least three times as tall as
    // their widest row.
    if (b.y1 - b.y0 < 3 * PW.max())
        return 0;
    // A tip on one side facing a pit on the other means the stroke bends; istpit then separates
    // the brace from the parenthesis. The next test is the mirror image.
    if (PR.istip() && PL.ispit())
        return PL.istpit() ? '{' : '(';
    if (PL.istip() && PR.ispit())
        return PR.istpit() ? '}' : ')';
    // A bowed stroke spans more columns than any single row covers, which is what the factor of
    // two measures.
    if (b.x1 - b.x0 >= 2 * PW.max() && PR.isconvex())
        return ')';
    return 0;
}

// Tries the hook shapes first, then blocks with one vertical bar by where that stem lies, and last
// a plus without that requirement. The first match returns; 0 means none.
int OCR_Features::test_CEFIJLlT(const OCR_Charset& charset) const
{
    const BlockBox b(block);
    const OCR_Profile& PL = left_profile;
    const OCR_Profile& PT = top_profile;
    const OCR_Profile& PR = right_profile;
    const OCR_Profile& PB = bottom_profile;
    const OCR_Profile& PW = width_profile;

    if (!(PT.minima(b.H / 4) == 1 && PB.minima(b.H / 4) == 1))
        return 0;

    // A hook at the bottom, looked for when the probe column is open at the top.
    const int w = b.x1 - b.x0 < 2 * PL[PL.pos(50)] ? b.column(25) : b.column(75);
    // The probe runs on the side away from the stroke: with x1 - x0 = 20 and a left margin of 11
    // at mid-height, the stroke is in the right half and column 25 is used.
    const int E = block.seek_top(b.yc, w, true);
    if (E <= b.y0 || (E < b.row(25) && block.escape_top(E, w))) {
        int u = 0;
        // The sign of u gives the side of the hook and its size must exceed half the height, so
        // smaller hooks fall through to the bar tests.
        if (block.bottom_hook(&u)) {
            if (u > b.H / 2 && PR.increasing(PR.pos(75)))
                return 'J';
            // Low down, an L still hugs the left edge while a v has moved inwards. For W = 20 a
            // left margin of 7 gives L and 8 gives v.
            if (u < -b.H / 2)
                return 5 * PL[PL.pos(80)] < 2 * b.W ? 'L' : 'v';
        }
    }

    // The slack for edge and centring tests grows with the smaller side: 1 for a 20 by 40 block, 3
    // for 60 by 90. F and B are the rows a bar must reach to count as touching the top or bottom.
    const int q = std::min(b.W, b.H) / 30 + 1;
    const int F = b.y0 + q;
    const int B = b.y1 - q;
    const int hcount = hbars();
    const int vcount = vbars();
    const std::vector<OCR_Rectangle>& hb = hbar_rectangles();
    const std::vector<OCR_Rectangle>& vb = vbar_rectangles();

    if (vcount == 1 && vb[0].width() >= 2) {
        const OCR_Rectangle& vb0 = vb[0];
        const int stemWidth = vb0.width();

        // A centred stem.
        if (b.x1 - b.x0 >= 2 * stemWidth && std::abs(vb0.hcenter() - b.xc) <= q
            && std::abs((vb0.left() - b.x0) + (vb0.right() - b.x1)) <= 2 * q) {
            if (hcount == 1 && b.H >= 4 * hb[0].height()) {
                if (hb[0].top() <= F)
                    return 'T';
                if (std::abs(hb[0].vcenter() - b.yc) <= 1 && similar(b.H, b.W, 50, 1))
                    return '+';
            }
            if (hcount == 2 && b.H >= 4 * hb[0].height() && hb[0].top() <= F
                && hb[1].bottom() >= B && 4 * hb[1].width() < 3 * hb[0].width())
                return 'T';
        }

        if (b.W >= 2 * stemWidth) {
            if (vb0.right() <= b.xc) {
                // The stem lies in the left half.
                if (hcount == 3 && hb[0].top() <= F
                    && hb[0].width() >= hb[1].right() - hb[1].left()
                    && 2 * hb[1].width() >= 3 * stemWidth && vb0.h_overlaps(hb[1])) {
                    // An E needs top and bottom bars of nearly equal width. This has to precede
                    // the F test below, which accepts a shorter bottom bar as a serif.
                    if (similar(hb[0].width(), hb[2].width(), 10, 1)
                        && 10 * hb[2].width() >= 9 * hb[1].width()
                        && hb[0].left() <= hb[1].left() + 1)
                        return 'E';
                    if (hb[2].right() - hb[2].left() < hb[0].right() - hb[0].left()
                        && hb[1].includes_vcenter(block))
                        return 'F';
                }
                if (hcount == 2) {
                    if (hb[0].top() <= F && hb[0].width() >= hb[1].right() - hb[1].left()
                        && 2 * hb[1].width() >= 3 * stemWidth && hb[1].includes_vcenter(block))
                        return 'F';
                    // An L with a serif on its head: the short top bar is centred on the stem, and
                    // the right profile's minimum lies in the lowest 30 percent, where the foot
                    // sticks out.
                    if (hb[1].bottom() >= B && b.x1 - b.x0 < b.y1 - b.y0
                        && hb[0].right() - hb[0].left() < hb[1].right() - hb[1].left()
                        && std::abs(vb0.hcenter() - hb[0].hcenter()) < 2
                        && PR.iminimum(0, -1) > PR.pos(70))
                        return 'L';
                }
                if (hcount == 1 && similar(hb[0].width(), b.W, 10, 1)) {
                    if (hb[0].bottom() >= B && block.escape_top(b.yc, b.column(75)))
                        return 'L';
                    // An F whose middle arm was not found as a bar: with x1 - x0 = 20, the row at
                    // half height must be wider than 10 and the row at three quarters at most 5.
                    if (hb[0].top() <= F && b.x1 - b.x0 < 2 * PW[PW.pos(50)]
                        && 4 * PW[PW.pos(75)] <= b.x1 - b.x0
                        && block.escape_right(b.row(25), b.xc))
                        return 'F';
                }
            } else if (b.xc < vb0.left() && hcount == 1 && hb[0].top() <= F
                       && hb[0].width() >= b.x1 - b.x0) {
                // The stem lies in the right half under a full-width bar.
                return (latinEnabled(charset) && b.y1 - b.y0 < b.x1 - b.x0) ? notSign : 0;
            }
        }

        if (PT.minima(-1) == 1 && PB.minima(-1) == 1) {
            if (4 * b.W < 3 * b.H && similar(vb0.left() - b.x0, b.x1 - vb0.right(), 30, 2)) {
                // A centred stem in a tall block.
                if (PR.istip() && PL.istip() && b.y1 - b.y0 < 3 * PW.max()) {
                    // Between 40 and 60 percent of the height the left margin shrinks and the
                    // right one grows, each by more than q, so the ink runs down to the left as a
                    // z's diagonal does.
                    if (b.y1 - b.y0 < 3 * b.W && PL[PL.pos(60)] + q < PL[PL.pos(40)]
                        && PR[PR.pos(40)] + q < PR[PR.pos(60)])
                        return 'z';
                    return 'I';
                }
                if (PR.isflats()) {
                    if (PL.istip() || PL.isflats())
                        return 'l';
                    if (PL.isctip(50) && PL.minima(-1) == 2 && PL.iminimum(0, -1) < PL.pos(30)
                        && PL.iminimum(1, -1) > PL.pos(80))
                        return 'l';
                }
                if (b.y1 - b.y0 >= 3 * PW.max()) {
                    // The left side's closest point must lie near mid-height, so a stroke that
                    // bulges elsewhere is not read as a bracket.
                    if (PR.istip() && PL.ispit() && similar(PL.iminimum(0, -1), PR.pos(50), 10, 1))
                        return PL.istpit() ? '{' : '(';
                    if (PL.istip() && PR.ispit() && similar(PR.iminimum(0, -1), PR.pos(50), 10, 1))
                        return PR.istpit() ? '}' : ')';
                    // An ink area of at most twice the stem's rectangle leaves room for small
                    // serifs only.
                    if (PR.isflats() && block.area() <= 2 * vb0.height() * stemWidth)
                        return 'l';
                }
                if (3 * b.W < 2 * b.H && PL.minima(-1) <= 2
                    && (PR.isflats() || PR.minima(-1) == 1)) {
                    if (vb0.right() >= b.column(70)
                        || block.escape_top(b.row(75), std::min(b.x1, vb0.right() + 1))) {
                        // Looks for a foot left of the stem: a column with ink below row 75 whose
                        // bottom margin is at most q. The outermost column is left out.
                        for (int i = vb0.left() - 1; i >= b.x0 + 1; --i) {
                            if (block.seek_bottom(b.row(75), i, true) < b.y1 && PB[i - b.x0] <= q)
                                return 'l';
                        }
                    }
                }
            }

            if (vb0.left() <= b.x0 + 1 && b.y1 - b.y0 >= 2 * b.W && PR.istip()) {
                // A stem at the left edge.
                if (b.W < 2 * PR[PR.pos(50)]) {
                    // From the centre, finds the arms above and below, then searches right along
                    // each. Meeting ink again before the right edge on both means the ends curl
                    // back, as in a C; otherwise it is a square bracket.
                    const int t = block.seek_top(b.yc, b.xc, true);
                    const int bot = block.seek_bottom(b.yc, b.xc, true);
                    if (block.seek_right(t, b.xc, true) < b.x1
                        && block.seek_right(bot, b.xc, true) < b.x1)
                        return 'C';
                }
                return '[';
            }

            if (vb0.right() >= b.x1 - 1) {
                // A stem at the right edge.
                if (PL.istip() && b.y1 - b.y0 >= 2 * b.W) {
                    if (PW.max() >= 2 * stemWidth && PL[PL.pos(50)] >= b.W / 2)
                        return ']';
                    if (b.H >= 3 * b.W)
                        return 'l';
                }
                // The row where the left side reaches out furthest. For a 1 this is the tip of the
                // flag, so it must lie between 10 and 40 percent down.
                const int dip = PL.iminimum(0, -1);
                if (3 * b.W <= 2 * b.H && vb0.height() >= 3 * stemWidth && PL.istpit()
                    && PL.minima(-1) == 1 && PL.pos(10) < dip && dip < PL.pos(40))
                    return '1';
            }
        }
    }

    // Catches a plus that the centred-stem test did not accept, for instance when no single
    // vertical bar was found; pits in the top and bottom profiles stand in for the stem.
    if (hcount == 1 && std::abs(hb[0].vcenter() - b.yc) <= 1 && similar(b.H, b.W, 50, 1)
        && PT.isupit() && PB.isupit())
        return '+';
    return 0;
}

} // namespace OCR
